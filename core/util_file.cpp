// Path splitting, line reading, whole-file and little-endian array I/O.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/dos_paths.h"
#include "core/util.h"

// Handles path strings, whole files, text lines and dword arrays through stdio and POSIX calls.
// New path strings are heap blocks that the caller frees. file_replace joins several parts:
// path_follow_links finds the real target, temp_file_create makes a file beside it, the caller's
// writer fills that, and a rename puts it in place. For text, text_file_open filters what may be
// read and the line readers then fill a line_buffer that is reused from line to line. Where errno
// carries the reason of a failure, it is saved across the clean-up calls.
void path_split(const char *path, char **dir, char **name) {
  if (!path) {
    if (dir) *dir = nullptr;
    if (name) *name = nullptr;
    return;
  }
  const char *slash = std::strrchr(path, '/');
  const char *back = std::strrchr(path, '\\');
  // The later of the two separators wins: "a/b\c" splits into "a/b" and "c". With neither, sep is
  // nullptr.
  const char *sep = (!slash || (back && back > slash)) ? back : slash;
  if (!sep) {
    if (dir) *dir = nullptr;
    if (name) *name = mem_strdup(path);
    return;
  }
  if (dir) {
    size_t n = static_cast<size_t>(sep - path);
    *dir = static_cast<char *>(mem_alloc(n + 1));
    std::memcpy(*dir, path, n);
    (*dir)[n] = '\0';
  }
  if (name) *name = mem_strdup(sep + 1);
}

char *current_dir_alloc() {
  static size_t size = 128;  // grows when a directory did not fit, remembered for later calls
  for (;;) {
    char *buf = static_cast<char *>(mem_alloc(size));
    if (getcwd(buf, size)) return buf;
    int err = errno;
    std::free(buf);
    // ERANGE alone means that the buffer was too small; retrying on another error might never end.
    if (err != ERANGE) return nullptr;
    size *= 2;
  }
}

int path_is_relative(const char *path) {
  if (!path) return 0;
  return dos_is_relative_path(path) ? 1 : 0;
}

namespace {

// The most links path_follow_links follows, as the host's own limit.
constexpr int MAX_FOLLOWED_LINKS = 40;

}  // namespace

char *path_follow_links(const char *path) {
  char *current = mem_strdup(path);
  for (int i = 0; i <= MAX_FOLLOWED_LINKS; i++) {
    struct stat st;
    // A name that does not exist ends the walk too, which is how a dangling link yields the name
    // it points at.
    if (lstat(current, &st) != 0 || !S_ISLNK(st.st_mode)) return current;
    if (i == MAX_FOLLOWED_LINKS) break;
    // A target too long for a path name could not be opened anyway.
    char target[PATH_MAX];
    const ssize_t n = readlink(current, target, sizeof target);
    // readlink adds no zero and cuts silently, so a full buffer may hold a cut target.
    if (n < 0 || static_cast<size_t>(n) >= sizeof target) {
      const int err = n < 0 ? errno : ENAMETOOLONG;
      std::free(current);
      errno = err;
      return nullptr;
    }
    target[n] = '\0';
    // A relative target counts from the link's own folder.
    const char *slash = std::strrchr(current, '/');
    char *next;
    if (target[0] != '/' && slash) {
      // Cut behind the last '/': for /a/b/l with the target ../f the next name is /a/b/../f.
      current[slash - current + 1] = '\0';
      next = str_join(current, target, nullptr);
    } else {
      next = mem_strdup(target);
    }
    std::free(current);
    current = next;
  }
  std::free(current);
  errno = ELOOP;
  return nullptr;
}

char *backup_name_of(const char *file_name) {
  const char *slash = std::strrchr(file_name, '/');
  const char *back = std::strrchr(file_name, '\\');
  const char *base = file_name;
  if (slash && slash + 1 > base) base = slash + 1;
  if (back && back + 1 > base) base = back + 1;
  // Searched in the last part only, so a dot in a folder's name is left alone: "a.b/GAME.D64"
  // becomes "a.b/GAME.BAK".
  const char *dot = std::strrchr(base, '.');
  size_t keep = dot ? static_cast<size_t>(dot - file_name) : std::strlen(file_name);
  char *result = static_cast<char *>(mem_alloc(keep + 5));
  std::memcpy(result, file_name, keep);
  std::memcpy(result + keep, ".BAK", 5);
  return result;
}

int file_rename_to_backup(const char *file_name) {
  char *backup = backup_name_of(file_name);
  int rc = std::rename(file_name, backup) == 0 ? 0 : -1;
  std::free(backup);
  return rc;
}

int file_can_open(const char *file_name) {
  if (!file_name) return 0;
  FILE *f = std::fopen(file_name, "rb");
  if (!f) return 0;
  // A directory opens for reading on this host but is not a file.
  struct stat st;
  int ok = fstat(fileno(f), &st) == 0 && !S_ISDIR(st.st_mode);
  std::fclose(f);
  return ok ? 1 : 0;
}

long fd_size(int fd) {
  struct stat st;
  if (fstat(fd, &st) != 0) return -1;
  return static_cast<long>(st.st_size);
}

int file_read_all(const char *file_name, void *buf, size_t size) {
  FILE *f = std::fopen(file_name, "rb");
  if (!f) return -1;
  size_t got = std::fread(buf, 1, size, f);
  std::fclose(f);
  // A longer file passes, with its first size bytes read; a shorter one fails with buf partly
  // filled.
  return got == size ? 0 : -1;
}

int file_write_all(const char *file_name, const void *buf, size_t size) {
  FILE *f = std::fopen(file_name, "wb");
  if (!f) return -1;
  size_t put = std::fwrite(buf, 1, size, f);
  // Buffered data may be written only in fclose, so its result counts as well.
  int closed = std::fclose(f);
  return (put == size && closed == 0) ? 0 : -1;
}

int temp_file_create(char *name_template) {
  const int fd = mkstemp(name_template);
  if (fd < 0) return -1;
  // mkstemp makes the file private; a saved file keeps the usual mode.
  const mode_t mask = umask(0);
  // The mask can only be read by setting it, so it is put straight back. A mask of 022 gives the
  // file mode 0644.
  umask(mask);
  fchmod(fd, 0666 & ~mask);
  return fd;
}

int file_replace(const char *name, int (*write)(const char *file_name, void *data), void *data) {
  char *followed = path_follow_links(name);
  const std::string target = followed ? followed : name;
  std::free(followed);
  struct stat st {};
  // A directory cannot be written into: it goes the rename way, which fails and keeps it.
  if (stat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
    // Cleared so that a value left from an earlier call is not taken for the writer's; a failure
    // that sets no errno becomes EIO.
    errno = 0;
    if (write(name, data) < 0) {
      if (errno == 0) errno = EIO;
      return FILE_REPLACE_WRITE_FAILED;
    }
    return 0;
  }
  // Beside the target because rename cannot cross file systems. temp_file_create puts the real
  // name into this string.
  std::string temporary = target + ".XXXXXX";
  const int fd = temp_file_create(temporary.data());
  if (fd < 0) return FILE_REPLACE_NO_TEMPORARY;
  close(fd);
  errno = 0;
  int rc = write(temporary.c_str(), data) < 0 ? FILE_REPLACE_WRITE_FAILED : 0;
  if (rc == 0) {
    // On the disk before it takes the old file's place.
    const int sync_fd = open(temporary.c_str(), O_RDONLY);
    // The writer was given a name, not a descriptor, so the file is opened again for the sync.
    if (sync_fd < 0 || fsync(sync_fd) != 0) rc = FILE_REPLACE_WRITE_FAILED;
    if (sync_fd >= 0) close(sync_fd);
  }
  if (rc == 0 && std::rename(temporary.c_str(), target.c_str()) != 0) rc = FILE_REPLACE_RENAME_FAILED;
  if (rc < 0) {
    const int err = errno ? errno : EIO;
    std::remove(temporary.c_str());
    errno = err;
  }
  return rc;
}

namespace {

static_assert(TEXT_FILE_LIMIT == 16 * 1024 * 1024, "the refusal text names the limit");
constexpr const char *NOT_REGULAR = "not a regular file";
constexpr const char *TOO_LARGE = "larger than 16 MiB";

const char *stat_refusal(const struct stat &st) {
  if (!S_ISREG(st.st_mode)) return NOT_REGULAR;
  if (static_cast<unsigned long long>(st.st_size) > TEXT_FILE_LIMIT) return TOO_LARGE;
  return nullptr;
}

}  // namespace

FILE *text_file_open(const char *name, const char **refusal) {
  *refusal = nullptr;
  int fd;
  do {
    // Without O_NONBLOCK the open of a FIFO would wait for a writer before its type could be
    // tested.
    fd = open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return nullptr;
  struct stat st;
  if (fstat(fd, &st) != 0) {
    const int err = errno;
    close(fd);
    errno = err;
    return nullptr;
  }
  if ((*refusal = stat_refusal(st)) != nullptr) {
    close(fd);
    errno = EINVAL;
    return nullptr;
  }
  const int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  // From here the stream owns fd and fclose closes both; only when fdopen fails is fd closed by
  // hand.
  FILE *f = fdopen(fd, "r");
  if (!f) {
    const int err = errno;
    close(fd);
    errno = err;
  }
  return f;
}

const char *text_stream_refusal(FILE *stream) {
  struct stat st;
  if (fstat(fileno(stream), &st) != 0) return std::strerror(errno);
  return stat_refusal(st);
}

const char *file_read_refusal(const char *name) {
  struct stat st;
  if (!name || stat(name, &st) != 0 || S_ISREG(st.st_mode)) return nullptr;
  errno = EINVAL;
  return NOT_REGULAR;
}

int line_read_whole(line_buffer *line, FILE *stream, int *had_newline) {
  size_t len = 0;
  bool any = false;
  int newline = 0;
  for (int c; (c = std::getc(stream)) != EOF;) {
    any = true;
    if (c == '\n') {
      newline = 1;
      break;
    }
    // Tested after the newline, so a line of exactly TEXT_FILE_LIMIT characters is still taken.
    if (len >= TEXT_FILE_LIMIT) {
      std::ungetc(c, stream);
      if (had_newline) *had_newline = 0;
      return LINE_TOO_LONG;
    }
    // One byte stays free for the ending zero: a room of 256 holds 255 characters.
    if (len + 1 >= line->room) {
      line->room = line->room ? line->room * 2 : 256;
      line->text = static_cast<char *>(mem_realloc(line->text, line->room));
    }
    line->text[len++] = static_cast<char>(c);
  }
  if (had_newline) *had_newline = newline;
  // An empty line has any set and returns length 0; -1 means that no character was left at all.
  if (!any) return -1;
  if (!line->text) {
    line->room = 256;
    line->text = static_cast<char *>(mem_alloc(line->room));
  }
  line->text[len] = '\0';
  return static_cast<int>(len);
}

int line_read_trimmed(line_buffer *line, FILE *stream) {
  int newline = 0;
  const int len = line_read_whole(line, stream, &newline);
  if (len < 0) return len;
  // The DOS runtime reads text files with CR LF translated to LF; do the same.
  if (newline && len > 0 && line->text[len - 1] == '\r') line->text[len - 1] = '\0';
  str_trim_spaces(line->text);
  // Counted anew, as the CR and the spaces are gone: "  ab \r\n" gives "ab" and 2.
  return static_cast<int>(std::strlen(line->text));
}

int dword_array_read(int fd, uint32_t *array, size_t byte_count) {
  uint8_t *bytes = static_cast<uint8_t *>(mem_alloc(byte_count));
  size_t got = 0;
  while (got < byte_count) {
    ssize_t n = read(fd, bytes + got, byte_count - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  // The array is filled only after all the bytes have arrived, so a short read leaves it
  // untouched.
  if (got < byte_count) {
    std::free(bytes);
    return -1;
  }
  // Bytes beyond the last full dword are read but dropped: a byte_count of 10 fills two entries.
  for (size_t i = 0; i < byte_count / 4; i++) {
    const uint8_t *b = bytes + 4 * i;
    array[i] = static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
               static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24;
  }
  std::free(bytes);
  return 0;
}

int dword_array_write(int fd, const uint32_t *array, size_t byte_count) {
  // Rounded down to whole dwords: a byte_count of 10 writes 8 bytes, and that counts as success.
  size_t count = byte_count / 4;
  size_t total = count * 4;
  uint8_t *bytes = static_cast<uint8_t *>(mem_alloc(total));
  for (size_t i = 0; i < count; i++) {
    uint32_t v = array[i];
    bytes[4 * i] = static_cast<uint8_t>(v);
    bytes[4 * i + 1] = static_cast<uint8_t>(v >> 8);
    bytes[4 * i + 2] = static_cast<uint8_t>(v >> 16);
    bytes[4 * i + 3] = static_cast<uint8_t>(v >> 24);
  }
  size_t put = 0;
  while (put < total) {
    // write may take only part of the data, so the rest is offered again.
    ssize_t n = write(fd, bytes + put, total - put);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    put += static_cast<size_t>(n);
  }
  std::free(bytes);
  return put == total ? 0 : -1;
}
