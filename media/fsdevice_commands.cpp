// The DOS commands of channel 15: change, make and remove a directory,
// scratch and rename. Every name stays inside the unit's directory.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/charset.h"
#include "media/dos_errors.h"
#include "media/fsdevice_internal.h"

namespace {

// Runs one collected command from its raw bytes to a DOS status. The bytes are split once into a
// word and an argument, kept both as PETSCII and as ASCII, and the word picks a handler. The
// handlers do their host calls through in_unit_dir, relative to a descriptor of the unit's
// directory that lives only for that call. Directory commands use the ASCII path alone, while
// scratch and rename first look for a P00 file by its PETSCII header name and then fall back to
// the host name. The status goes to fsdevice_set_error at the end.
constexpr mode_t NEW_DIR_MODE = 0770;
constexpr int P00_NAME_OFFSET = 8;
constexpr int P00_VERSIONS = 100;
constexpr uint8_t CARRIAGE_RETURN = 0x0D;

// One command split into its word and argument, as PETSCII and as ASCII.
struct command_parts {
  // Both arrays hold the command byte for byte, so an offset in one fits the other. The pointers
  // below point into these arrays, so a copied command_parts would still refer to the original.
  char ascii[FSDEVICE_COMMAND_MAX + 1];
  uint8_t petscii[FSDEVICE_COMMAND_MAX + 1];
  const char *word;          // ASCII, leading blanks skipped
  const char *argument;      // ASCII, after the first ":" ("" without one)
  const uint8_t *cbm_name;   // PETSCII argument
  size_t cbm_length;
};

void command_split(const fs_unit &u, command_parts *c) {
  int n = u.command_length;
  while (n > 0 && u.command[n - 1] == CARRIAGE_RETURN) n--;
  std::memcpy(c->petscii, u.command, static_cast<size_t>(n));
  // The array is one byte longer than the command buffer, so the terminator fits even after a full
  // command.
  c->petscii[n] = 0;
  fsdevice_to_ascii(c->petscii, static_cast<size_t>(n), c->ascii);
  const auto *pcolon = static_cast<const uint8_t *>(std::memchr(c->petscii, ':', n));
  // Without a colon the name points at the terminator, which makes its length 0.
  c->cbm_name = pcolon ? pcolon + 1 : c->petscii + n;
  c->cbm_length = static_cast<size_t>(c->petscii + n - c->cbm_name);
  char *word = c->ascii;
  while (*word == ' ') word++;
  char *colon = std::strchr(word, ':');
  // Ends the word in place, so "cd:games" becomes the two strings "cd" and "games".
  if (colon) *colon = 0;
  c->word = word;
  c->argument = colon ? colon + 1 : c->ascii + n;
}

// The errno of a failed change, make or remove as a status.
int errno_status(int fallback) { return errno == EPERM ? DOS_PERMISSION_DENIED : fallback; }

// Runs fn on the unit's directory; a unit directory that cannot be opened is 62.
template <typename Fn>
int in_unit_dir(const fs_unit &u, Fn fn) {
  const int dir_fd = fsdevice_unit_dir_open(u.unit);
  if (dir_fd < 0) return DOS_FILE_NOT_FOUND;
  // fn must have read errno into its status before it returns, and must not keep dir_fd, which is
  // closed next.
  const int status = fn(dir_fd);
  close(dir_fd);
  return status;
}

int change_dir(fs_unit &u, const char *path) {
  return in_unit_dir(u, [&](int dir_fd) {
    // Opened only to prove that the path is a directory reachable without links; the unit's
    // setting itself is a string, built below.
    const int fd = fsdevice_subdir_open(dir_fd, path);
    if (fd < 0) return errno == EINVAL ? DOS_INVALID_FILE_NAME : errno_status(DOS_FILE_NOT_FOUND);
    close(fd);
    const char *dir = fsdevice_dir(u.unit);
    // An unset directory becomes ".", which also keeps dir[n - 1] below inside the string.
    if (dir == nullptr || dir[0] == 0) dir = ".";
    const size_t n = std::strlen(dir);
    char next[FSDEVICE_PATH_MAX];
    const int written = std::snprintf(next, sizeof next, "%s%s%s", dir,
                                      dir[n - 1] == '/' ? "" : "/", path);
    // snprintf returns the length it wanted to write. A cut path could name another directory, so
    // it is refused and the old setting stays.
    if (written < 0 || static_cast<size_t>(written) >= sizeof next) return DOS_LINE_TOO_LONG;
    fsdevice_change_dir(u.unit, next);
    return DOS_OK;
  });
}

int make_dir(fs_unit &u, const char *path) {
  return in_unit_dir(u, [&](int dir_fd) {
    const char *last;
    // For "a/b/c" this opens a/b and leaves last at "c" inside path. Parents are not created.
    const int parent = fsdevice_parent_open(dir_fd, path, &last);
    if (parent < 0) return errno == EINVAL ? DOS_INVALID_FILE_NAME : DOS_FILE_NOT_FOUND;
    const int rc = mkdirat(parent, last, NEW_DIR_MODE);
    // Saved first because close may change errno.
    const int err = errno;
    close(parent);
    if (rc == 0) return DOS_OK;
    switch (err) {
      case EEXIST: return DOS_FILE_EXISTS;
      case EACCES: return DOS_PERMISSION_DENIED;
      case ENOENT: return DOS_FILE_NOT_FOUND;
      default: return DOS_INVALID_COMMAND;
    }
  });
}

int remove_dir(fs_unit &u, const char *path) {
  return in_unit_dir(u, [&](int dir_fd) {
    const char *last;
    const int parent = fsdevice_parent_open(dir_fd, path, &last);
    if (parent < 0) return errno == EINVAL ? DOS_INVALID_FILE_NAME : DOS_DIRECTORY_NOT_EMPTY;
    // AT_REMOVEDIR makes unlinkat act like rmdir, so plain files and directories with entries are
    // refused by the host.
    const int rc = unlinkat(parent, last, AT_REMOVEDIR);
    const int err = errno;
    close(parent);
    if (rc == 0) return DOS_OK;
    // Any failure other than EPERM takes this status, a missing directory included.
    return err == EPERM ? DOS_PERMISSION_DENIED : DOS_DIRECTORY_NOT_EMPTY;
  });
}

int scratch(fs_unit &u, const command_parts &c) {
  if (!fsdevice_name_is_safe(c.argument)) return DOS_INVALID_FILE_NAME;
  return in_unit_dir(u, [&](int dir_fd) {
    char entry[FSDEVICE_NAME_MAX];
    const char *victim = c.argument;
    // The CBM name may hold wildcards here, and the first P00 file that matches is the only one
    // removed. The host name below is taken literally.
    if (fsdevice_p00_find(dir_fd, c.cbm_name, c.cbm_length, true, entry) == 0)
      victim = entry;
    else if (fsdevice_hide_cbm_files(u.unit))
      return DOS_FILE_NOT_FOUND;
    if (unlinkat(dir_fd, victim, 0) != 0) return errno_status(DOS_FILE_NOT_FOUND);
    return DOS_FILES_SCRATCHED;
  });
}

// A P00 file takes the new CBM name into its header and, when the new name
// has another base, the first free file name of that base.
int rename_p00(int dir_fd, const char *entry, const uint8_t *name, size_t length) {
  uint8_t field[P00_NAME_SIZE] = {};
  // The whole zero-padded field is written, so nothing of a longer old name remains: "AB" is
  // followed by zeros to the field's end.
  std::memcpy(field, name, length < sizeof field ? length : sizeof field);
  const int fd = openat(dir_fd, entry, O_RDWR | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return DOS_FILE_NOT_FOUND;
  // Only the name field changes; the magic before it and the record length after it stay.
  const ssize_t wrote = pwrite(fd, field, sizeof field, P00_NAME_OFFSET);
  close(fd);
  if (wrote != static_cast<ssize_t>(sizeof field)) return DOS_FILE_NOT_FOUND;
  char base[P00_NAME_SIZE + 1];
  fsdevice_dos_name(name, static_cast<int>(length), base);
  const char *dot = std::strrchr(entry, '.');
  if (dot == nullptr) return DOS_OK;
  const size_t old_length = static_cast<size_t>(dot - entry);
  // Entry "GAME.P01" with the new base "GAME" keeps its file name, since the header already
  // carries the change.
  if (old_length == std::strlen(base) && std::memcmp(entry, base, old_length) == 0) return DOS_OK;
  for (int version = 0; version < P00_VERSIONS; version++) {
    char next[FSDEVICE_NAME_MAX];
    // dot[1] carries over the type letter in its present case. Two digits give the versions 00 to
    // 99.
    std::snprintf(next, sizeof next, "%s.%c%02d", base, dot[1], version);
    // renameat would replace a file of that name, so taken names are passed over. If no version
    // can be used, the entry keeps its old file name and the new header name still counts.
    if (fsdevice_entry_exists(dir_fd, next)) continue;
    if (renameat(dir_fd, entry, dir_fd, next) == 0) break;
  }
  return DOS_OK;
}

int rename_file(fs_unit &u, const command_parts &c) {
  // The argument reads new=old and is cut at the first "=" in both encodings. For "NEW=OLD" the
  // PETSCII lengths come out as 3 and 3.
  const char *equals = std::strchr(c.argument, '=');
  const auto *pequals = static_cast<const uint8_t *>(std::memchr(c.cbm_name, '=', c.cbm_length));
  if (equals == nullptr || pequals == nullptr) return DOS_SYNTAX_ERROR;
  char new_name[FSDEVICE_COMMAND_MAX + 1];
  std::snprintf(new_name, sizeof new_name, "%.*s", static_cast<int>(equals - c.argument), c.argument);
  const char *old_name = equals + 1;
  if (!fsdevice_name_is_safe(new_name) || !fsdevice_name_is_safe(old_name))
    return DOS_INVALID_FILE_NAME;
  const uint8_t *cbm_old = pequals + 1;
  const size_t cbm_old_length = static_cast<size_t>(c.cbm_name + c.cbm_length - cbm_old);
  const size_t cbm_new_length = static_cast<size_t>(pequals - c.cbm_name);
  return in_unit_dir(u, [&](int dir_fd) {
    char entry[FSDEVICE_NAME_MAX];
    // The old name is looked up among the P00 headers first, so a P00 file wins over a host file
    // of the same name.
    if (fsdevice_p00_find(dir_fd, cbm_old, cbm_old_length, true, entry) == 0)
      return rename_p00(dir_fd, entry, c.cbm_name, cbm_new_length);
    if (fsdevice_hide_cbm_files(u.unit)) return DOS_FILE_NOT_FOUND;
    // Renaming onto an existing file would destroy it.
    if (fsdevice_entry_exists(dir_fd, new_name)) return DOS_FILE_EXISTS;
    if (renameat(dir_fd, old_name, dir_fd, new_name) != 0) return errno_status(DOS_FILE_NOT_FOUND);
    return DOS_OK;
  });
}

}  // namespace

void fsdevice_execute_command(fs_unit &u) {
  command_parts c;
  command_split(u, &c);
  int status;
  // The two-letter words come before the single letters, otherwise "rd" would run as a rename. The
  // word ends only at a colon, so "cd games" is a syntax error.
  if (std::strcmp(c.word, "cd") == 0)
    status = change_dir(u, c.argument);
  else if (std::strcmp(c.word, "md") == 0)
    status = make_dir(u, c.argument);
  else if (std::strcmp(c.word, "rd") == 0)
    status = remove_dir(u, c.argument);
  else if (c.word[0] == 's')
    status = scratch(u, c);
  else if (c.word[0] == 'r')
    status = rename_file(u, c);
  else
    status = DOS_SYNTAX_ERROR;
  // Emptied whatever the status, so the next command does not add to this one.
  u.command_length = 0;
  fsdevice_set_error(u.unit, status);
}
