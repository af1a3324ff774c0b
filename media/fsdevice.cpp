// The file-system device's registration, its status and its bus operations:
// opening, reading, writing and closing files and the command channel.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/charset.h"
#include "core/log.h"
#include "media/dos_errors.h"
#include "media/fsdevice_internal.h"

// Serves host directories as drives: each unit's record holds its channels, command buffer and
// status line, and comes back from the bus as the context of its operations. An open parses the
// name, picks a mode and prepares a stream or a listing, after which reads and writes move one
// byte at a time. A new file is written under a temporary name and gets its real one only when the
// bus closes the channel. Command bytes gather until a flush runs them, and the outcome waits in
// the status line for the command channel.
fs_unit fs_units[FSDEVICE_UNITS];

namespace {

constexpr const char *FSDEVICE_NAME = "1541 FS Drive";
constexpr const char *FSDEVICE_IDENTIFICATION = "TREL FS DRIVER V2.0";

// Access values of the file-name parser.
constexpr int ACCESS_READ = 0;
constexpr int ACCESS_WRITE = 1;
constexpr int ACCESS_APPEND = 2;
constexpr int ACCESS_NONE = -1;
constexpr int TYPE_NONE = -1;

constexpr unsigned LOAD_CHANNEL = 0;
constexpr unsigned SAVE_CHANNEL = 1;

constexpr bus_device_ops fsdevice_ops = {
    .read = fsdevice_read,
    .write = fsdevice_write,
    .open = fsdevice_open,
    .close = fsdevice_close,
    .flush = fsdevice_flush,
};

bool is_fs_unit(int unit) { return unit >= FSDEVICE_FIRST_UNIT && unit <= FSDEVICE_LAST_UNIT; }

// A parsed file name: the name bytes (PETSCII), the type and the access.
struct parsed_name {
  // Cut to FSDEVICE_NAME_MAX - 1 bytes and ended by a 0 that length does not count.
  uint8_t name[FSDEVICE_NAME_MAX];
  size_t length;
  int type;
  int access;
};

// The file-name form of the drives: a drive prefix up to ":" is dropped
// (without one a name starting "$" is empty), the name runs to the first ","
// and each option after a "," counts by its first letter. 0, or -1.
int parse_name(const char *text, int length, parsed_name *out) {
  if (text == nullptr || length <= 0) return -1;
  const auto *bytes = reinterpret_cast<const uint8_t *>(text);
  const auto *end = bytes + length;
  // The first ":" counts: "0:GAME,S,W" gives GAME, SEQ and write, and "$0:A*" gives A*, while
  // "$A*" gives an empty name and no options.
  const auto *colon = static_cast<const uint8_t *>(std::memchr(bytes, ':', length));
  const uint8_t *p;
  if (colon)
    p = colon + 1;
  else if (bytes[0] == '$')
    p = end;
  else
    p = bytes;
  out->length = 0;
  while (p < end && *p != ',') {
    if (out->length < sizeof out->name - 1) out->name[out->length++] = *p;
    p++;
  }
  out->name[out->length] = 0;
  out->type = TYPE_NONE;
  out->access = ACCESS_NONE;
  while (p < end) {
    p++;  // the ","
    // A "," with nothing behind it is refused.
    if (p >= end) return -1;
    switch (*p) {
      case 'S': out->type = CBM_SEQ; break;
      case 'P': out->type = CBM_PRG; break;
      case 'U': out->type = CBM_USR; break;
      case 'L':
        out->type = CBM_REL;
        if (p + 1 < end && p[1] == ',') p += 2;  // the record length follows
        break;
      case 'R': out->access = ACCESS_READ; break;
      case 'W': out->access = ACCESS_WRITE; break;
      case 'A':
        // The type must come before the append: "LOG,S,A" passes, "LOG,A" and "LOG,A,S" do not.
        if (out->type != CBM_SEQ) return -1;
        out->access = ACCESS_APPEND;
        break;
      default:
        if (*p == 'C' || *p == 'J' || *p == 'F') break;  // types the device keeps as PRG
        return -1;
    }
    while (p < end && *p != ',') p++;
  }
  return 0;
}

// Bounds both the search for an unused temporary name and the renames tried for a P00 file.
constexpr int SAVE_TEMP_TRIES = 100;
// Shared by the units and channels, so that saves open at the same time get different temporary
// names.
unsigned save_counter = 0;

// Ends the save of the channel: its stream closed, the temporary file named
// as the file when it is whole (keep), else removed. 0, or -1 when the file
// was not kept.
int save_end(fs_channel &ch, bool keep) {
  // A non-empty save_temp is the mark of a pending save; stream and save_dir_fd are valid with it.
  if (ch.save_temp[0] == 0) return -1;
  const int fd = fileno(ch.stream);
  // The data is flushed and synced before the rename, so the final name does not appear while
  // bytes are still in a buffer. One failed write earlier on is enough to drop the file.
  keep = keep && !ch.save_failed && std::fflush(ch.stream) == 0 && fsync(fd) == 0;
  // fclose stands first in the test so that the stream is closed even when keep is already false.
  keep = std::fclose(ch.stream) == 0 && keep;
  ch.stream = nullptr;
  int rc = -1;
  for (int version = 0; keep && rc != 0 && version < SAVE_TEMP_TRIES; version++) {
    // A P00 name is taken at the close; a name that appeared meanwhile is never replaced.
    char entry[FSDEVICE_NAME_MAX];
    // An empty save_name marks a P00 save, whose entry name is worked out afresh in each round.
    if (ch.save_name[0] != 0)
      std::snprintf(entry, sizeof entry, "%s", ch.save_name);
    else if (fsdevice_p00_free_entry(ch.save_dir_fd, ch.save_cbm, ch.save_cbm_length, ch.type, entry) != 0)
      break;
    rc = renameat2(ch.save_dir_fd, ch.save_temp, ch.save_dir_fd, entry, RENAME_NOREPLACE);
    // Only a P00 save tries again, and only when its name was taken in between. A plain file has
    // just one name it may use, so a clash ends the save.
    if (rc != 0 && (errno != EEXIST || ch.save_name[0] != 0)) break;
  }
  if (rc != 0) unlinkat(ch.save_dir_fd, ch.save_temp, 0);
  close(ch.save_dir_fd);
  ch.save_temp[0] = 0;
  ch.save_failed = 0;
  return rc;
}

void channel_close(fs_channel &ch) {
  // A save that is not closed through the bus is not whole.
  if (ch.save_temp[0] != 0) save_end(ch, false);
  // After save_end the stream is null, so it is not closed twice.
  if (ch.stream) std::fclose(ch.stream);
  if (ch.dir) closedir(ch.dir);
  ch.stream = nullptr;
  ch.dir = nullptr;
  ch.line_left = 0;
  ch.eof = 0;
}

// The first host file of the directory matching the wildcard name that is
// not a P00 file; its name replaces name. Nothing when none does.
void wildcard_resolve(int dir_fd, char *name) {
  // closedir also closes the descriptor under it, so the scan gets a duplicate and dir_fd stays
  // open for the caller.
  const int fd = dup(dir_fd);
  if (fd < 0) return;
  DIR *dir = fdopendir(fd);
  if (dir == nullptr) {
    close(fd);
    return;
  }
  const size_t length = std::strlen(name);
  while (const dirent *e = readdir(dir)) {
    if (!fsdevice_name_is_safe(e->d_name) || p00_type_from_name(e->d_name) >= 0) continue;
    if (fsdevice_prefix_match(reinterpret_cast<const uint8_t *>(name), length,
                              reinterpret_cast<const uint8_t *>(e->d_name), std::strlen(e->d_name))) {
      std::snprintf(name, FSDEVICE_NAME_MAX, "%s", e->d_name);
      break;
    }
  }
  closedir(dir);
}

FILE *open_entry(int dir_fd, const char *entry, int flags, const char *mode) {
  // O_NOFOLLOW makes the open fail when the entry is a symbolic link. The mode 0666, reduced by
  // the umask, matters only with O_CREAT.
  const int fd = openat(dir_fd, entry, flags | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return nullptr;
  FILE *stream = fdopen(fd, mode);
  if (stream == nullptr) close(fd);
  return stream;
}

// Creates the temporary file of a save in the directory (a P00 header for
// the CBM name when p00 is set); the stream with its name in ch.save_temp,
// or nullptr.
FILE *save_temp_create(fs_channel &ch, int dir_fd, const parsed_name &pn, bool p00) {
  for (int i = 0; i < SAVE_TEMP_TRIES; i++) {
    // The process id keeps programs sharing a directory apart, the counter keeps this program's
    // saves apart. A name in use gives EEXIST and another round; any other error ends the search.
    std::snprintf(ch.save_temp, sizeof ch.save_temp, ".trel-save-%ld-%u", static_cast<long>(getpid()),
                  save_counter++);
    FILE *stream = p00 ? fsdevice_p00_create(dir_fd, ch.save_temp, pn.name, pn.length)
                       : open_entry(dir_fd, ch.save_temp, O_WRONLY | O_CREAT | O_EXCL, "wb");
    if (stream || errno != EEXIST) {
      // A save_temp left set without a stream would make the next close treat the channel as a
      // pending save.
      if (stream == nullptr) ch.save_temp[0] = 0;
      return stream;
    }
  }
  ch.save_temp[0] = 0;
  return nullptr;
}

// Starts a save: checks that the name is new, opens the temporary file and leaves in the channel
// what save_end needs to name it. An existing plain file is refused, and with P00 conversion on so
// is a name that a P00 file already holds.
int open_write(fs_unit &u, fs_channel &ch, int dir_fd, const parsed_name &pn, const char *host) {
  char entry[FSDEVICE_NAME_MAX];
  if (fsdevice_entry_exists(dir_fd, host) ||
      (fsdevice_convert_p00(u.unit) &&
       fsdevice_p00_find(dir_fd, pn.name, pn.length, true, entry) == 0))
    return fs_fail(u, DOS_FILE_EXISTS);
  const bool p00 = fsdevice_save_p00(u.unit);
  // open_file closes dir_fd on return, but the rename at the close still needs the directory, so
  // the save owns a descriptor of its own until save_end closes it.
  const int save_dir_fd = fcntl(dir_fd, F_DUPFD_CLOEXEC, 0);
  // A file that cannot be created is reported, not left as a channel that
  // swallows every byte.
  if (save_dir_fd < 0 || (p00 && fsdevice_p00_free_entry(dir_fd, pn.name, pn.length, ch.type, entry) != 0) ||
      (ch.stream = save_temp_create(ch, dir_fd, pn, p00)) == nullptr) {
    if (save_dir_fd >= 0) close(save_dir_fd);
    return fs_fail(u, DOS_FILE_EXISTS);
  }
  ch.save_dir_fd = save_dir_fd;
  // Left empty for P00. The entry found above only showed that a name was free; save_end picks the
  // one that is used.
  std::snprintf(ch.save_name, sizeof ch.save_name, "%s", p00 ? "" : host);
  std::memcpy(ch.save_cbm, pn.name, pn.length);
  ch.save_cbm_length = pn.length;
  ch.save_failed = 0;
  return FSDEVICE_OK;
}

// Writes straight into the existing file, without a temporary copy. O_APPEND puts the bytes at the
// end, so a P00 header needs no skipping.
int open_append(fs_unit &u, fs_channel &ch, int dir_fd, const parsed_name &pn, const char *host) {
  char entry[FSDEVICE_NAME_MAX];
  if (fsdevice_entry_exists(dir_fd, host))
    ch.stream = open_entry(dir_fd, host, O_WRONLY | O_APPEND, "ab");
  else if (fsdevice_convert_p00(u.unit) &&
           fsdevice_p00_find(dir_fd, pn.name, pn.length, false, entry) == 0)
    ch.stream = open_entry(dir_fd, entry, O_WRONLY | O_APPEND, "ab");
  if (ch.stream == nullptr) return fs_fail(u, DOS_FILE_NOT_FOUND);
  return FSDEVICE_OK;
}

int open_read(fs_unit &u, fs_channel &ch, int dir_fd, const parsed_name &pn, const char *host) {
  char entry[FSDEVICE_NAME_MAX];
  if (fsdevice_entry_exists(dir_fd, host)) {
    // A plain file hides a P00 file of the same name. With plain files hidden it is reported as
    // 62, and no P00 file is looked for.
    if (fsdevice_hide_cbm_files(u.unit)) return fs_fail(u, DOS_FILE_NOT_FOUND);
    ch.stream = open_entry(dir_fd, host, O_RDONLY, "rb");
  } else if (fsdevice_convert_p00(u.unit) &&
             fsdevice_p00_find(dir_fd, pn.name, pn.length, false, entry) == 0) {
    ch.stream = open_entry(dir_fd, entry, O_RDONLY, "rb");
    // The contents start behind the 26-byte header, so the first byte read is the one at offset
    // 26.
    if (ch.stream && std::fseek(ch.stream, P00_HEADER_SIZE, SEEK_SET) != 0) {
      std::fclose(ch.stream);
      ch.stream = nullptr;
    }
  }
  if (ch.stream == nullptr) return fs_fail(u, DOS_FILE_NOT_FOUND);
  return FSDEVICE_OK;
}

int open_file(fs_unit &u, fs_channel &ch, unsigned sa, const parsed_name &pn) {
  // Channels 0 and 1 fix the direction whatever the options say: "GAME,P,W" on channel 0 still
  // reads.
  if (sa == LOAD_CHANNEL) ch.mode = fs_mode::read;
  if (sa == SAVE_CHANNEL) ch.mode = fs_mode::write;
  char host[FSDEVICE_NAME_MAX];
  fsdevice_to_ascii(pn.name, pn.length, host);
  if (!fsdevice_name_is_safe(host)) return fs_fail(u, DOS_INVALID_FILE_NAME);
  const bool wildcard = std::strpbrk(host, "*?") != nullptr;
  // A pattern can pick an existing file but cannot name a new one or choose an append target.
  if (wildcard && ch.mode != fs_mode::read) return fs_fail(u, DOS_INVALID_FILE_NAME);
  const int dir_fd = fsdevice_unit_dir_open(u.unit);
  if (dir_fd < 0) return fs_fail(u, DOS_FILE_NOT_FOUND);
  // Without a match host keeps its pattern, and open_read can still find a P00 file through the
  // CBM name.
  if (wildcard) wildcard_resolve(dir_fd, host);
  int result;
  switch (ch.mode) {
    case fs_mode::write: result = open_write(u, ch, dir_fd, pn, host); break;
    case fs_mode::append: result = open_append(u, ch, dir_fd, pn, host); break;
    default: result = open_read(u, ch, dir_fd, pn, host); break;
  }
  close(dir_fd);
  return result;
}

int read_status(fs_unit &u, uint8_t *byte) {
  if (u.status_length == 0) fsdevice_set_error(u.unit, DOS_OK);
  // The end is reported by a separate read after the last byte. It also puts the 00 line in place,
  // which clears a pending error, so reading on gives "00,OK,00,00".
  if (u.status_pos >= u.status_length) {
    fsdevice_set_error(u.unit, DOS_OK);
    *byte = FSDEVICE_NO_DATA;
    return FSDEVICE_EOF;
  }
  *byte = static_cast<uint8_t>(u.status[u.status_pos++]);
  return FSDEVICE_OK;
}

}  // namespace

// Lets a caller record the status and return the bus error in one expression. The result is an
// error even when an earlier pending status keeps its place.
int fs_fail(fs_unit &u, int number) {
  fsdevice_set_error(u.unit, number);
  return FSDEVICE_ERROR;
}

int fsdevice_attach_unit(int unit) {
  if (!is_fs_unit(unit)) return 1;
  fs_unit &u = fs_units[unit - FSDEVICE_FIRST_UNIT];
  if (u.attached) return 1;
  u.unit = unit;
  if (bus_unit_attach(unit, &u, FSDEVICE_NAME, fsdevice_ops) != 0) return 1;
  u.attached = 1;
  // Cleared before 73 is set, because an error pending from an earlier use of the unit would make
  // fsdevice_set_error ignore it.
  u.error = DOS_OK;
  u.command_length = 0;
  fsdevice_set_error(unit, DOS_VERSION);
  return 0;
}

int fsdevice_detach_unit(int unit) {
  if (!is_fs_unit(unit)) return -1;
  fs_unit &u = fs_units[unit - FSDEVICE_FIRST_UNIT];
  if (!u.attached) return -1;
  // A save still open here is discarded together with its temporary file.
  for (fs_channel &ch : u.channels) channel_close(ch);
  // The bus table keeps the operations until the unit is taken again; they
  // answer "not present" meanwhile.
  bus_unit *b = bus_unit_get(unit);
  // The entry is released only while it still carries this unit's record.
  if (b && b->context == &u) b->in_use = 0;
  u.attached = 0;
  return 0;
}

void fsdevice_set_error(int unit, int number) {
  if (!is_fs_unit(unit)) return;
  fs_unit &u = fs_units[unit - FSDEVICE_FIRST_UNIT];
  // The first error stays until a 0 clears it: after a 62, a following 63 changes neither the
  // number nor the line.
  if (number != DOS_OK && fs_error_pending(u)) return;
  u.error = number;
  const char *text = number == DOS_VERSION ? FSDEVICE_IDENTIFICATION : dos_error_text(number);
  u.status_length = dos_status_line(u.status, sizeof u.status, number, text, 0, 0);
  if (u.status_length < 0) u.status_length = 0;
  u.status_pos = 0;
  if (number != DOS_OK && number != DOS_VERSION)
    log_info(LOG_MAIN, "Fsdevice: ERR = %02d, %s", number, text);
}

int fsdevice_open(void *context, const char *name, int length, unsigned sa) {
  if (!fs_unit_of(context)->attached) return BUS_STATUS_NOT_PRESENT;
  fs_unit &u = *fs_unit_of(context);
  if (sa >= FSDEVICE_CHANNELS) return FSDEVICE_ERROR;
  fs_channel &ch = u.channels[sa];
  // A channel with an open file has to be closed first; the status line is left as it was.
  if (ch.stream) return FSDEVICE_ERROR;
  if (sa == FSDEVICE_COMMAND_CHANNEL) {
    int result = FSDEVICE_OK;
    // The name is command text and is only collected here; the flush runs it. Once the buffer is
    // full each further byte fails, so the last result tells whether all of it fitted.
    for (int i = 0; name && i < length; i++)
      result = fsdevice_write(context, static_cast<uint8_t>(name[i]), sa);
    return result;
  }
  channel_close(ch);  // a listing left open on the channel
  parsed_name pn;
  if (parse_name(name, length, &pn) != 0) return FSDEVICE_ERROR;
  // Without a type option the channel decides: PRG on 0 and 1, SEQ on the others.
  ch.type = pn.type != TYPE_NONE ? pn.type : (sa <= SAVE_CHANNEL ? CBM_PRG : CBM_SEQ);
  switch (pn.access) {
    case ACCESS_WRITE: ch.mode = fs_mode::write; break;
    case ACCESS_READ: ch.mode = fs_mode::read; break;
    case ACCESS_APPEND: ch.mode = fs_mode::append; break;
    default: ch.mode = sa == SAVE_CHANNEL ? fs_mode::write : fs_mode::read; break;
  }
  int result;
  // parse_name has refused a null or empty name, so name[0] can be read. A listing opens only for
  // reading on channel 0; "$" on channel 2 gives 60.
  if (name[0] == '$') {
    if (sa != LOAD_CHANNEL || ch.mode != fs_mode::read) return fs_fail(u, DOS_WRITE_FILE_OPEN);
    result = fsdevice_listing_open(u, pn.name, pn.length);
  } else {
    result = open_file(u, ch, sa, pn);
  }
  if (result != FSDEVICE_OK) return result;
  fsdevice_set_error(u.unit, DOS_OK);
  return FSDEVICE_OK;
}

int fsdevice_read(void *context, uint8_t *byte, unsigned sa) {
  if (!fs_unit_of(context)->attached) return BUS_STATUS_NOT_PRESENT;
  fs_unit &u = *fs_unit_of(context);
  if (sa >= FSDEVICE_CHANNELS) return FSDEVICE_ERROR;
  if (sa == FSDEVICE_COMMAND_CHANNEL) return read_status(u, byte);
  fs_channel &ch = u.channels[sa];
  if (ch.mode == fs_mode::listing) {
    if (ch.dir == nullptr) return FSDEVICE_ERROR;
    return fsdevice_listing_read(u, ch, byte);
  }
  if (ch.mode != fs_mode::read || ch.stream == nullptr) return FSDEVICE_ERROR;
  const int c = std::fgetc(ch.stream);
  if (c == EOF) {
    // EOF from fgetc can also mean a failed read, which must not pass for the end of the file.
    if (std::ferror(ch.stream)) return FSDEVICE_ERROR;
    *byte = FSDEVICE_NO_DATA;
    return FSDEVICE_EOF;
  }
  *byte = static_cast<uint8_t>(c);
  return FSDEVICE_OK;
}

int fsdevice_write(void *context, uint8_t byte, unsigned sa) {
  if (!fs_unit_of(context)->attached) return BUS_STATUS_NOT_PRESENT;
  fs_unit &u = *fs_unit_of(context);
  if (sa >= FSDEVICE_CHANNELS) return FSDEVICE_ERROR;
  if (sa == FSDEVICE_COMMAND_CHANNEL) {
    if (u.command_length >= FSDEVICE_COMMAND_MAX) return fs_fail(u, DOS_LINE_TOO_LONG);
    u.command[u.command_length++] = byte;
    return FSDEVICE_OK;
  }
  fs_channel &ch = u.channels[sa];
  if ((ch.mode != fs_mode::write && ch.mode != fs_mode::append) || ch.stream == nullptr)
    return FSDEVICE_ERROR;
  // The stream is buffered, so a full disk may show only some bytes later. The flag makes save_end
  // drop the file even if later writes succeed.
  if (std::fputc(byte, ch.stream) != EOF) return FSDEVICE_OK;
  ch.save_failed = 1;
  return FSDEVICE_ERROR;
}

int fsdevice_close(void *context, unsigned sa) {
  if (!fs_unit_of(context)->attached) return BUS_STATUS_NOT_PRESENT;
  fs_unit &u = *fs_unit_of(context);
  if (sa >= FSDEVICE_CHANNELS) return FSDEVICE_ERROR;
  if (sa == FSDEVICE_COMMAND_CHANNEL) {
    // Closing the command channel resets the status but leaves the unit's other channels open.
    fsdevice_set_error(u.unit, DOS_OK);
    return FSDEVICE_OK;
  }
  fs_channel &ch = u.channels[sa];
  // This is the one place that asks save_end to keep the file; a failed rename becomes the result
  // of the close.
  if (ch.save_temp[0] != 0) return save_end(ch, true) == 0 ? FSDEVICE_OK : FSDEVICE_ERROR;
  // Closing a channel that has nothing open is an error.
  const bool had = ch.mode == fs_mode::listing ? ch.dir != nullptr : ch.stream != nullptr;
  // An append is flushed here because channel_close ignores the result of fclose, and a failed
  // last write would go unreported.
  const bool write_failed = ch.stream && ch.mode != fs_mode::read && std::fflush(ch.stream) != 0;
  channel_close(ch);
  return had && !write_failed ? FSDEVICE_OK : FSDEVICE_ERROR;
}

void fsdevice_flush(void *context, unsigned sa) {
  fs_unit &u = *fs_unit_of(context);
  // On other channels a flush does nothing, and an empty buffer is not run as a command.
  if (!u.attached || sa != FSDEVICE_COMMAND_CHANNEL || u.command_length == 0) return;
  fsdevice_execute_command(u);
}
