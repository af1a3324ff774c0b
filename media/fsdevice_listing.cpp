// The directory listing of channel 0: a host directory as a CBM BASIC
// program, one line at a time, with the line links of its place in memory.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cctype>
#include <cstring>

#include "core/charset.h"
#include "media/dos_errors.h"
#include "media/fsdevice_internal.h"

namespace {

// Produces a directory listing as a stream of bytes, holding one line at a time in the channel.
// Opening splits the name into a path and a wildcard pattern, opens the directory and builds the
// header line. Reading hands out that line and, once it is used up, has next_line walk the
// directory until an entry passes the filters or the end mark is due. link_line ties the lines
// together: it stores each line's link and carries the emulated address in the channel to the
// following line.
constexpr unsigned LISTING_START = 0x0401;
constexpr uint8_t REVERSE_ON = 0x12;
constexpr int HEADER_NAME_WIDTH = 16;
constexpr int HEADER_FIELD_WIDTH = 22;  // the path and the blanks after it
constexpr int ENTRY_FIELD_WIDTH = 17;   // the name and the blanks after it
constexpr int ENTRY_LINE_WIDTH = 31;    // from the link to the padding, without the zero byte
constexpr int BLOCK_SIZE = 254;
constexpr int P00_MAGIC_LETTERS = 7;
constexpr int P00_NAME_OFFSET = 8;
const char *const TYPE_NAMES[] = {"DEL", "SEQ", "PRG", "USR", "REL"};

// A line under construction; bytes past the buffer are dropped, never written.
struct line_builder {
  uint8_t *buf;
  int length;
  void put(uint8_t b) {
    if (length < FSDEVICE_LINE_MAX) buf[length++] = b;
  }
  void put_text(const char *text) {
    while (*text) put(static_cast<uint8_t>(*text++));
  }
  void put_blanks(int n) {
    for (int i = 0; i < n; i++) put(' ');
  }
  void put_word(unsigned value) {
    // Words are stored low byte first.
    put(static_cast<uint8_t>(value & 0xFF));
    put(static_cast<uint8_t>((value >> 8) & 0xFF));
  }
  // Overwrites a word already put, for a link known only once the line is complete.
  void set_word(int at, unsigned value) {
    if (at + 1 < FSDEVICE_LINE_MAX) {
      buf[at] = static_cast<uint8_t>(value & 0xFF);
      buf[at + 1] = static_cast<uint8_t>((value >> 8) & 0xFF);
    }
  }
};

void lower_case(char *text) {
  for (; *text; text++) *text = static_cast<char>(std::tolower(static_cast<unsigned char>(*text)));
}

// Fills in the link of the line that starts at from (its length counted to
// the zero byte inclusive) and moves the address on.
void link_line(fs_channel &ch, line_builder &line, int from) {
  // The link is the address just past this line. A header line of 30 bytes at 0x0401 links to
  // 0x041F, and a usual entry line of 32 bytes from there links to 0x043F.
  const unsigned next = ch.line_address + static_cast<unsigned>(line.length - from);
  line.set_word(from, next);
  ch.line_address = next;
  // Counts from the buffer's start, so the load address before the header line is delivered too.
  ch.line_left = line.length;
  ch.line_pos = 0;
}

// A listed entry: its CBM name, its type and whether it is a P00 file.
struct listed_entry {
  uint8_t name[FSDEVICE_NAME_MAX];
  size_t length;
  int type;
  bool p00;
};

void entry_describe(int unit, int dir_fd, const char *host_name, listed_entry *e) {
  e->p00 = false;
  // The host name and PRG stand unless all the P00 checks below succeed; each early return leaves
  // them in place.
  e->type = CBM_PRG;
  const size_t n = strnlen(host_name, sizeof e->name - 1);
  for (size_t i = 0; i < n; i++)
    e->name[i] = ascii_char_to_petscii(static_cast<uint8_t>(host_name[i]));
  e->length = n;
  const int type = p00_type_from_name(host_name);
  if (!fsdevice_convert_p00(unit) || type < 0) return;
  const int fd = openat(dir_fd, host_name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return;
  uint8_t header[P00_HEADER_SIZE];
  const ssize_t got = pread(fd, header, sizeof header, 0);
  close(fd);
  // A file that reaches the end of the name field is enough, as nothing behind it is used here.
  if (got < P00_NAME_OFFSET + P00_NAME_SIZE || std::memcmp(header, "C64File", P00_MAGIC_LETTERS) != 0)
    return;
  // The name ends at its first zero byte or fills the field without one.
  e->length = strnlen(reinterpret_cast<const char *>(header + P00_NAME_OFFSET), P00_NAME_SIZE);
  std::memcpy(e->name, header + P00_NAME_OFFSET, e->length);
  e->type = type;
  e->p00 = true;
}

// One entry's line into the channel; false when the entry is not listed.
bool entry_line(fs_unit &u, fs_channel &ch, const char *host_name) {
  const int dir_fd = dirfd(ch.dir);
  listed_entry e;
  entry_describe(u.unit, dir_fd, host_name, &e);
  // Directories are left out as well, since they are never P00 entries.
  if (fsdevice_hide_cbm_files(u.unit) && !e.p00) return false;
  if (ch.pattern[0] &&
      !fsdevice_pattern_match(reinterpret_cast<const uint8_t *>(ch.pattern), std::strlen(ch.pattern),
                              e.name, e.length))
    return false;
  struct stat st;
  // A symbolic link is described itself, not its target. If the call fails, the entry is still
  // listed with 0 blocks.
  const bool have_stat = fstatat(dir_fd, host_name, &st, AT_SYMLINK_NOFOLLOW) == 0;
  const long long size = have_stat ? static_cast<long long>(st.st_size) : 0;
  // Rounds up: 254 bytes give 1 block and 255 give 2. The mask keeps the count within the line's
  // two-byte number.
  const unsigned blocks = static_cast<unsigned>(((size + BLOCK_SIZE - 1) / BLOCK_SIZE) & 0xFFFF);
  line_builder line{ch.line, 0};
  line.put_word(0);
  line.put_word(blocks);
  // Fewer digits get more blanks, 4 for one digit and 1 for four, so the names line up when the
  // number is printed.
  line.put_blanks((blocks < 10) + (blocks < 100) + (blocks < 1000) + 1);
  line.put('"');
  for (size_t i = 0; i < e.length; i++) line.put(e.name[i]);
  line.put('"');
  // Longer names make this count negative; put_blanks then adds nothing and the type moves right.
  line.put_blanks(ENTRY_FIELD_WIDTH - static_cast<int>(e.length));
  line.put_text(have_stat && S_ISDIR(st.st_mode) ? "DIR" : TYPE_NAMES[e.type]);
  line.put_blanks(ENTRY_LINE_WIDTH - line.length);
  line.put(0);
  link_line(ch, line, 0);
  return true;
}

void next_line(fs_unit &u, fs_channel &ch) {
  while (const dirent *d = readdir(ch.dir)) {
    if (std::strcmp(d->d_name, ".") == 0 || std::strcmp(d->d_name, "..") == 0) continue;
    if (entry_line(u, ch, d->d_name)) return;
  }
  line_builder line{ch.line, 0};
  // A zero link ends a BASIC program, so link_line must not fill this one in.
  line.put_word(0);
  ch.line_left = line.length;
  ch.line_pos = 0;
  // Set while the two bytes are still to be read; the reader tests it only after line_left has
  // reached 0.
  ch.eof = 1;
}

}  // namespace

bool fsdevice_pattern_match(const uint8_t *pattern, size_t pattern_length, const uint8_t *name,
                            size_t name_length) {
  size_t p = 0, n = 0;
  while (p < pattern_length) {
    if (pattern[p] == '*') {
      // A final "*" accepts the rest of the name, even an empty one.
      if (p + 1 == pattern_length) return true;
      // An inner "*" skips to the first place where the next pattern character occurs: "A*C" on
      // "ABC" moves from B to C and matches there.
      const uint8_t next = pattern[p + 1];
      while (n < name_length && name[n] != next) n++;
      if (n == name_length) return false;
      p++;
      continue;
    }
    if (n >= name_length) return false;
    if (pattern[p] != '?' && pattern[p] != name[n]) return false;
    p++;
    n++;
  }
  // Characters left over in the name mean no match, unlike in the prefix match.
  return n == name_length;
}

int fsdevice_listing_open(fs_unit &u, const uint8_t *cbm_name, size_t length) {
  fs_channel &ch = u.channels[0];
  char name[FSDEVICE_NAME_MAX];
  if (length >= sizeof name) length = sizeof name - 1;
  fsdevice_to_ascii(cbm_name, length, name);
  const char *slash = std::strrchr(name, '/');
  const char *tail = slash ? slash + 1 : name;
  char path[FSDEVICE_PATH_MAX] = "";
  ch.pattern[0] = 0;
  // Without wildcards the whole name is a directory to list. With them only the part before the
  // last slash is: "GAMES/A*" lists GAMES with the pattern "A*".
  if (std::strpbrk(tail, "*?") == nullptr) {
    std::snprintf(path, sizeof path, "%s", name);
  } else {
    // The pattern stays in PETSCII, as the names it is compared with.
    const size_t from = static_cast<size_t>(tail - name);
    // The offset from the ASCII copy fits the PETSCII name because the conversion keeps one byte
    // per character.
    std::memcpy(ch.pattern, cbm_name + from, length - from);
    ch.pattern[length - from] = 0;
    if (slash) std::snprintf(path, sizeof path, "%.*s", static_cast<int>(slash - name), name);
  }
  const int unit_fd = fsdevice_unit_dir_open(u.unit);
  if (unit_fd < 0) return fs_fail(u, DOS_FILE_NOT_FOUND);
  int fd;
  if (path[0] == 0) {
    // A duplicate, because unit_fd is closed below on either branch while the listing keeps its
    // own descriptor.
    fd = dup(unit_fd);
    const char *dir = fsdevice_dir(u.unit);
    std::snprintf(ch.dir_path, sizeof ch.dir_path, "%s", dir ? dir : "");
  } else {
    fd = fsdevice_subdir_open(unit_fd, path);
    // A path refused with EINVAL is not tried again. The second try changes path itself, so the
    // header shows the lower-case form.
    if (fd < 0 && errno != EINVAL) {
      lower_case(path);
      fd = fsdevice_subdir_open(unit_fd, path);
    }
    std::snprintf(ch.dir_path, sizeof ch.dir_path, "%s", path);
  }
  // Noted before close can change errno.
  const int refused = fd < 0 && errno == EINVAL;
  close(unit_fd);
  if (fd < 0) return fs_fail(u, refused ? DOS_INVALID_FILE_NAME : DOS_FILE_NOT_FOUND);
  // On success the stream owns fd and closedir will close it; on failure fd still has to be closed
  // here.
  ch.dir = fdopendir(fd);
  if (ch.dir == nullptr) {
    close(fd);
    return fs_fail(u, DOS_FILE_NOT_FOUND);
  }
  ch.mode = fs_mode::listing;
  ch.eof = 0;
  ch.line_address = LISTING_START;
  line_builder line{ch.line, 0};
  // In order: the load address, a link filled in later and line number 0.
  line.put_word(LISTING_START);
  line.put_word(0);
  line.put_word(0);
  line.put(REVERSE_ON);
  line.put('"');
  const int path_length = static_cast<int>(std::strlen(ch.dir_path));
  for (int i = 0; i < path_length; i++)
    line.put(ascii_char_to_petscii(static_cast<uint8_t>(ch.dir_path[i])));
  line.put_blanks(HEADER_NAME_WIDTH - path_length);
  line.put('"');
  // A path of 5 characters gets 11 blanks inside the quotes and 6 after them.
  line.put_blanks(HEADER_FIELD_WIDTH - (path_length > HEADER_NAME_WIDTH ? path_length : HEADER_NAME_WIDTH));
  line.put(0);
  // The load address comes before the first line and is not part of it.
  constexpr int first_line = 2;
  link_line(ch, line, first_line);
  return FSDEVICE_OK;
}

int fsdevice_listing_read(fs_unit &u, fs_channel &ch, uint8_t *byte) {
  if (ch.line_left == 0) {
    if (ch.eof) {
      *byte = FSDEVICE_NO_DATA;
      return FSDEVICE_EOF;
    }
    // Leaves at least the two bytes of the end mark in the line, so the read below has data.
    next_line(u, ch);
  }
  *byte = ch.line[ch.line_pos++];
  ch.line_left--;
  return FSDEVICE_OK;
}
