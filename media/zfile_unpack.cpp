// Recognising a compressed or archived file and unpacking it to a temporary
// file. The recognisers are tried in order; the first that accepts wins.
#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/log.h"
#include "core/util.h"
#include "media/lynx.h"
#include "media/zfile.h"
#include "media/zipcode.h"

namespace {

// Lynx archives start as a BASIC program loaded at $0801; after the BASIC line's
// end (three zero bytes) come CR and the number of directory blocks.
constexpr uint8_t LYNX_LOAD_LOW = 0x01;
constexpr uint8_t LYNX_LOAD_HIGH = 0x08;
constexpr int LYNX_ZEROS_BEFORE_HEADER = 3;
constexpr uint8_t LYNX_CR = 0x0d;
constexpr int LYNX_COUNT_ROOM = 254;

// A fresh temporary file's name (the file exists, empty), or "" on failure.
std::string temp_name_create() {
  const char *dir = std::getenv("TMPDIR");
  std::string name = std::string(dir && *dir ? dir : "/tmp") + "/trel-zfile-XXXXXX";
  const int fd = temp_file_create(name.data());
  if (fd < 0) {
    log_err(zfile_log(), "Cannot create a temporary file: %s.", std::strerror(errno));
    return "";
  }
  close(fd);
  return name;
}

bool ends_with_nocase(const char *name, size_t len, const char *ext) {
  const size_t ext_len = std::strlen(ext);
  return len > ext_len && strcasecmp(name + len - ext_len, ext) == 0;
}

// The file's first bytes are those given.
bool starts_with(const char *name, const uint8_t *magic, size_t count) {
  uint8_t head[4] = {};
  if (count > sizeof head) return false;
  FILE *f = std::fopen(name, "rb");
  if (!f) return false;
  const size_t got = std::fread(head, 1, count, f);
  std::fclose(f);
  return got == count && std::memcmp(head, magic, count) == 0;
}

// Runs "program -cd -- name" into a fresh temporary file; the file's name when
// the program worked, else "" (and no file).
std::string unpack_with(const char *program, const char *name) {
  std::string temp = temp_name_create();
  if (temp.empty()) return "";
  if (zfile_run_packer(program, "-cd", name, temp.c_str()) == 0) return temp;
  std::remove(temp.c_str());
  return "";
}

// A recogniser: the kind it accepted (and *temp set), or zfile_kind::none.
struct recogniser {
  zfile_kind (*try_file)(const char *name, bool writing, std::string *temp);
};

zfile_kind try_gzip(const char *name, bool writing, std::string *temp) {
  (void)writing;
  static constexpr uint8_t magic[] = {0x1f, 0x8b};
  if (!zfile_gzip_name_rule(name) && !starts_with(name, magic, sizeof magic))
    return zfile_kind::none;
  *temp = unpack_with("gzip", name);
  return temp->empty() ? zfile_kind::none : zfile_kind::gzip;
}

zfile_kind try_bzip2(const char *name, bool writing, std::string *temp) {
  (void)writing;
  static constexpr uint8_t magic[] = {'B', 'Z', 'h'};
  if (!zfile_bzip2_name_rule(name) && !starts_with(name, magic, sizeof magic))
    return zfile_kind::none;
  *temp = unpack_with("bzip2", name);
  return temp->empty() ? zfile_kind::none : zfile_kind::bzip2;
}

// Sets and archives are converted to a disk image and cannot be written back.
zfile_kind convert_read_only(const char *name, bool writing, std::string *temp, zfile_kind kind,
                             int (*convert)(const char *, const char *)) {
  temp->clear();
  if (writing) return kind;
  *temp = temp_name_create();
  if (temp->empty()) return zfile_kind::none;
  if (convert(name, temp->c_str()) == 0) return kind;
  std::remove(temp->c_str());
  temp->clear();
  return zfile_kind::none;
}

zfile_kind try_zipcode(const char *name, bool writing, std::string *temp) {
  if (!zipcode_check_file(name)) return zfile_kind::none;
  return convert_read_only(name, writing, temp, zfile_kind::zipcode, zipcode_convert);
}

zfile_kind try_lynx(const char *name, bool writing, std::string *temp) {
  if (!zfile_lynx_check(name)) return zfile_kind::none;
  return convert_read_only(name, writing, temp, zfile_kind::lynx, zfile_lynx_convert);
}

constexpr std::array<recogniser, 4> recognisers = {{
    {.try_file = try_gzip},
    {.try_file = try_bzip2},
    {.try_file = try_zipcode},
    {.try_file = try_lynx},
}};

}  // namespace

int zfile_run_packer(const char *program, const char *option, const char *file_name,
                     const char *out_name) {
  std::string prog = program, opt = option, end = "--", file = file_name;
  char *const argv[] = {prog.data(), opt.data(), end.data(), file.data(), nullptr};
  return command_run_redirected(program, argv, out_name, nullptr) == 0 ? 0 : -1;
}

int zfile_gzip_name_rule(const char *name) {
  const size_t len = std::strlen(name);
  if (ends_with_nocase(name, len, ".gz") || ends_with_nocase(name, len, ".z")) return 1;
  // A three-letter extension ending in z: ".d6z", ".k4z".
  return len >= 4 && name[len - 4] == '.' && (name[len - 1] == 'z' || name[len - 1] == 'Z') ? 1
                                                                                              : 0;
}

int zfile_bzip2_name_rule(const char *name) {
  const size_t len = std::strlen(name);
  return len >= 5 && ends_with_nocase(name, len, ".bz2") ? 1 : 0;
}

int zfile_lynx_check(const char *name) {
  FILE *f = std::fopen(name, "rb");
  if (!f) return 0;
  int ok = std::fgetc(f) == LYNX_LOAD_LOW && std::fgetc(f) == LYNX_LOAD_HIGH ? 1 : 0;
  for (int zeros = 0; ok && zeros < LYNX_ZEROS_BEFORE_HEADER;) {
    const int c = std::fgetc(f);
    if (c == EOF) ok = 0;
    zeros = c == 0 ? zeros + 1 : 0;
  }
  if (ok && std::fgetc(f) != LYNX_CR) ok = 0;
  if (ok) {
    char count[LYNX_COUNT_ROOM + 1];
    int used = 0, c = EOF;
    while (used < LYNX_COUNT_ROOM && (c = std::fgetc(f)) != EOF && c != LYNX_CR)
      count[used++] = static_cast<char>(c);
    count[used] = '\0';
    ok = c == LYNX_CR && std::strtol(count, nullptr, 10) != 0 ? 1 : 0;
  }
  std::fclose(f);
  return ok;
}

int zfile_lynx_convert(const char *name, const char *image_name) {
  return lynx_convert(name, image_name);
}

zfile_kind zfile_unpack(const char *name, bool writing, std::string *temp_name) {
  temp_name->clear();
  for (const recogniser &r : recognisers) {
    const zfile_kind kind = r.try_file(name, writing, temp_name);
    if (kind != zfile_kind::none) return kind;
  }
  temp_name->clear();
  return zfile_kind::none;
}
