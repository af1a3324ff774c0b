// P00 files: the header, the names and their 8-character bases, the lookup by
// CBM name and the creation of a new file.
#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstring>

#include "media/fsdevice_internal.h"

namespace {

// Connects CBM names with host files that carry the name in a header. A lookup scans the directory
// and compares header names, because the file name holds only a shortened form. For a new file,
// the CBM name is reduced to a base of at most 8 characters, a type letter and a free version
// number complete the entry name, and the file is created with its header in place. Both header
// writers share header_make, so they produce the same layout.
constexpr char P00_MAGIC[8] = {'C', '6', '4', 'F', 'i', 'l', 'e', 0};
constexpr int P00_MAGIC_SIZE = 8;
// p00_read_header compares the zero byte after the letters too, so it is stricter than the lookup.
constexpr int P00_MAGIC_CHECKED = 7;  // the lookup compares the letters only
constexpr int P00_NAME_OFFSET = 8;
constexpr int P00_RECORD_LENGTH_OFFSET = 25;
constexpr int P00_BASE_MAX = 8;
constexpr int P00_VERSIONS = 100;
// Indexed by CBM type, from CBM_DEL at "D" to CBM_REL at "R"; the order must follow those
// constants.
constexpr char TYPE_LETTERS[] = "DSPUR";

// strchr also finds the terminating zero, hence the extra test.
bool is_vowel(char c) { return std::strchr("AEIOU", c) != nullptr && c != 0; }
bool is_letter(char c) { return c >= 'A' && c <= 'Z'; }
bool any_char(char) { return true; }
bool is_underscore(char c) { return c == '_'; }

// Removes characters that pass the test, from the right end towards the
// start, until the base has 8 characters or fewer.
void remove_from_right(char *base, bool (*test)(char)) {
  for (int i = static_cast<int>(std::strlen(base)) - 1;
       i >= 0 && std::strlen(base) > static_cast<size_t>(P00_BASE_MAX); i--) {
    // Moves the tail with its terminator one place left. Characters right of i have been tested
    // already, so going on to i - 1 skips none.
    if (test(base[i])) std::memmove(base + i, base + i + 1, std::strlen(base + i + 1) + 1);
  }
}

// The header as it is written: magic, the name cut to 16 and zero-padded,
// the terminator and the record length.
void header_make(uint8_t *header, const uint8_t *name, size_t length, unsigned record_length) {
  // Clearing first supplies both the padding of a short name and the terminator after a full one.
  std::memset(header, 0, P00_HEADER_SIZE);
  std::memcpy(header, P00_MAGIC, P00_MAGIC_SIZE);
  if (length > static_cast<size_t>(P00_NAME_SIZE)) length = P00_NAME_SIZE;
  std::memcpy(header + P00_NAME_OFFSET, name, length);
  header[P00_RECORD_LENGTH_OFFSET] = static_cast<uint8_t>(record_length);
}

}  // namespace

char fsdevice_type_letter(int type) {
  // A type out of range gets the letter of PRG.
  return type >= CBM_DEL && type <= CBM_REL ? TYPE_LETTERS[type] : TYPE_LETTERS[CBM_PRG];
}

int p00_type_from_name(const char *name) {
  if (name == nullptr) return -1;
  const char *dot = std::strrchr(name, '.');
  if (dot == nullptr) return -1;
  const char *ext = dot + 1;
  // The extension must be one type letter and two digits: "GAME.P00" gives 2 (CBM_PRG), while
  // "GAME.PRG" gives -1.
  if (std::strlen(ext) != 3 || !std::isdigit(static_cast<unsigned char>(ext[1])) ||
      !std::isdigit(static_cast<unsigned char>(ext[2])))
    return -1;
  const char *found = std::strchr(TYPE_LETTERS, std::toupper(static_cast<unsigned char>(ext[0])));
  if (found == nullptr || *found == 0) return -1;
  return static_cast<int>(found - TYPE_LETTERS);
}

int p00_read_header(FILE *stream, uint8_t *name, unsigned *record_length) {
  uint8_t header[P00_HEADER_SIZE];
  // Reads from the stream's current position and, on success, leaves it at the data after the
  // header.
  if (stream == nullptr || std::fread(header, 1, sizeof header, stream) != sizeof header) return -1;
  if (std::memcmp(header, P00_MAGIC, P00_MAGIC_SIZE) != 0) return -1;
  std::memcpy(name, header + P00_NAME_OFFSET, P00_NAME_SIZE);
  // name needs P00_NAME_SIZE + 1 bytes for this terminator.
  name[P00_NAME_SIZE] = 0;
  if (record_length) *record_length = header[P00_RECORD_LENGTH_OFFSET];
  return 0;
}

int p00_write_header(FILE *stream, const uint8_t *name, unsigned record_length) {
  if (std::fseek(stream, 0, SEEK_SET) != 0) return -1;
  uint8_t header[P00_HEADER_SIZE];
  // Takes the full field from name whatever its text length, so the caller must supply
  // P00_NAME_SIZE readable bytes.
  header_make(header, name, P00_NAME_SIZE, record_length);
  // Gives 1 when the header was written and 0 when not; -1 is kept for a failed seek.
  return static_cast<int>(std::fwrite(header, sizeof header, 1, stream));
}

void fsdevice_dos_name(const uint8_t *name, int length, char *base) {
  char work[P00_NAME_SIZE + 1];
  int n = 0;
  for (int i = 0; i < length && i < P00_NAME_SIZE; i++) {
    // Characters that fit none of the cases are dropped. "MY GAME-2" becomes "MY_GAME_2" and is
    // then shortened to "MY_GAME2".
    const int c = name[i];
    if (c == ' ' || c == '-')
      work[n++] = '_';
    else if (c >= 'a' && c <= 'z')
      work[n++] = static_cast<char>(c - 'a' + 'A');
    else if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
      work[n++] = static_cast<char>(c);
  }
  // A name with no usable character still needs a base.
  if (n == 0) work[n++] = '_';
  work[n] = 0;
  fsdevice_shorten_name(work);
  std::memcpy(base, work, std::strlen(work) + 1);
}

void fsdevice_shorten_name(char *base) {
  // The least telling characters go first, and any_char guarantees the limit. "MY_LONG_GAME" loses
  // both underscores, then E and A from the right, and ends as "MYLONGGM".
  bool (*const steps[])(char) = {is_underscore, is_vowel, is_letter, any_char};
  for (auto step : steps) remove_from_right(base, step);
}

bool fsdevice_prefix_match(const uint8_t *pattern, size_t pattern_length, const uint8_t *name,
                           size_t name_length) {
  for (size_t i = 0; i < pattern_length; i++) {
    // Tested before the length, so "AB*" also matches "AB".
    if (pattern[i] == '*') return true;
    if (i >= name_length) return false;
    if (pattern[i] != '?' && pattern[i] != name[i]) return false;
  }
  return true;
}

int fsdevice_p00_find(int dir_fd, const uint8_t *name, size_t length, bool whole, char *entry) {
  // closedir closes the descriptor it was given, so the caller's is duplicated. Both share one
  // reading position, so a scan from the start needs a dir_fd not read before.
  const int fd = dup(dir_fd);
  if (fd < 0) return -1;
  DIR *dir = fdopendir(fd);
  if (dir == nullptr) {
    close(fd);
    return -1;
  }
  int result = -1;
  while (const dirent *e = readdir(dir)) {
    // Cheap test on the name first, so only likely P00 files are opened.
    if (p00_type_from_name(e->d_name) < 0) continue;
    // O_NOFOLLOW makes the open fail for symbolic links, which are then passed over.
    const int file = openat(dir_fd, e->d_name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (file < 0) continue;
    uint8_t header[P00_HEADER_SIZE];
    const ssize_t got = pread(file, header, sizeof header, 0);
    close(file);
    if (got != static_cast<ssize_t>(sizeof header)) continue;
    if (std::memcmp(header, P00_MAGIC, P00_MAGIC_CHECKED) != 0) continue;
    const uint8_t *header_name = header + P00_NAME_OFFSET;
    const size_t header_length = strnlen(reinterpret_cast<const char *>(header_name), P00_NAME_SIZE);
    const bool match = whole ? fsdevice_pattern_match(name, length, header_name, header_length)
                             : fsdevice_prefix_match(name, length, header_name, header_length);
    if (!match) continue;
    // The first match in directory order wins. Without a match entry is left unchanged.
    std::snprintf(entry, FSDEVICE_NAME_MAX, "%s", e->d_name);
    result = 0;
    break;
  }
  closedir(dir);
  return result;
}

int fsdevice_p00_free_entry(int dir_fd, const uint8_t *name, size_t length, int type, char *entry) {
  char base[P00_BASE_MAX + 1];
  fsdevice_dos_name(name, static_cast<int>(length), base);
  for (int version = 0; version < P00_VERSIONS; version++) {
    std::snprintf(entry, FSDEVICE_NAME_MAX, "%s.%c%02d", base, fsdevice_type_letter(type), version);
    // The name is only found free, not reserved; O_EXCL in fsdevice_p00_create decides if it is
    // taken meanwhile.
    if (!fsdevice_entry_exists(dir_fd, entry)) return 0;
  }
  return -1;
}

FILE *fsdevice_p00_create(int dir_fd, const char *entry, const uint8_t *name, size_t length) {
  // O_EXCL refuses an existing entry, so the unlinkat calls below remove only a file made here.
  const int fd = openat(dir_fd, entry, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return nullptr;
  uint8_t header[P00_HEADER_SIZE];
  header_make(header, name, length, 0);
  FILE *stream = fdopen(fd, "wb");
  if (stream == nullptr) {
    // Without a stream nothing else owns fd; further down fclose closes it.
    close(fd);
    unlinkat(dir_fd, entry, 0);
    return nullptr;
  }
  // The flush sends the header to the host now, so a failed write is noticed before the caller
  // gets the stream.
  if (std::fwrite(header, sizeof header, 1, stream) != 1 || std::fflush(stream) != 0) {
    std::fclose(stream);
    unlinkat(dir_fd, entry, 0);
    return nullptr;
  }
  return stream;
}
