// The command interpreter of the virtual drive's channel 15: the command
// table, the user commands, scratch, rename, copy, initialise and the memory
// commands. Every command ends by setting the drive's status.
#include <cstdio>
#include <cstring>

#include "media/vdrive.h"

namespace {

constexpr int COMMAND_MAX = 128;     // longer commands are refused
constexpr int SCRATCH_TRACK = 1;     // the track field of a scratch status
constexpr int BLOCK_PARAMETERS = 3;  // "B-R" is followed by its parameters
constexpr int USER_PARAMETERS = 2;   // "U1" is followed by its parameters
constexpr int COPY_SOURCE = 0;
constexpr int COPY_DESTINATION = 1;

// The user commands by (second character - 1) mod 16.
constexpr int USER_BLOCK_READ = 0;
constexpr int USER_BLOCK_WRITE = 1;
constexpr int USER_RESET_MODE = 8;
constexpr int USER_RESET = 9;
constexpr int USER_SELECTOR_MASK = 0x0F;

// The command text handed to one command.
struct command_text {
  const char *text;  // the whole command, terminated
  int length;
  const char *colon;  // the first ':', or nullptr
  int colon_length;   // from the colon to the end (0 without one)
};

// Parses a name the way OPEN does, cut to the longest name a directory
// holds: 0, or -1 when malformed.
int parse_cut_name(const char *text, int length, char *name, int *name_length, int *type) {
  int access = ACCESS_READ;
  if (vdrive_parse_name(text, length, name, name_length, &access, type, nullptr) != 0) return -1;
  if (*name_length > VDRIVE_FILE_NAME_MAX) *name_length = VDRIVE_FILE_NAME_MAX;
  name[*name_length] = '\0';
  return 0;
}

// The text after the first ':' of [begin, end), or begin without one.
const char *after_own_colon(const char *begin, const char *end) {
  const char *p =
      static_cast<const char *>(std::memchr(begin, ':', static_cast<size_t>(end - begin)));
  return p ? p + 1 : begin;
}

int scratch_command(virtual_drive *drive, const command_text &cmd) {
  char name[VDRIVE_COMMAND_SIZE];
  int length = 0, type = 0;
  if (cmd.colon == nullptr ||
      parse_cut_name(cmd.colon, cmd.colon_length, name, &length, &type) != 0) {
    vdrive_set_error(drive, DOS_NO_FILE_NAME, 0, 0);
    return DOS_NO_FILE_NAME;
  }
  if (drive->read_only) {
    vdrive_set_error(drive, DOS_WRITE_PROTECT_ON, 0, 0);
    return DOS_WRITE_PROTECT_ON;
  }
  vdrive_scratch_count = 0;
  bool write_failed = false;
  for (;;) {
    vdrive_dir_find_first(drive, reinterpret_cast<const uint8_t *>(name), length, 0);
    const uint8_t *e = vdrive_dir_find_next(drive);
    if (e == nullptr) break;
    // A directory sector that cannot be written stops the scratch there.
    const int track = drive->dir_cur_track, sector = drive->dir_cur_sector;
    if (vdrive_dir_remove_entry(drive, e) < 0) {
      log_err(vdrive_log(), "Cannot write directory block %d/%d.", track, sector);
      write_failed = true;
      break;
    }
    vdrive_scratch_count++;
  }
  if (write_failed) {
    // As a failed write of the other commands: the file is still there.
    vdrive_set_error(drive, DOS_DRIVE_NOT_READY, 0, 0);
    return DOS_DRIVE_NOT_READY;
  }
  const int result = vdrive_scratch_count > 0 ? DOS_FILES_SCRATCHED : DOS_FILE_NOT_FOUND;
  vdrive_set_error(drive, result, SCRATCH_TRACK, 0);
  return result;
}

int user_command(virtual_drive *drive, const command_text &cmd) {
  const char selector = cmd.text[1];
  if (selector == '0') return DOS_OK;
  const char *parameters =
      cmd.colon ? cmd.colon + 1
                : cmd.text + (cmd.length < USER_PARAMETERS ? cmd.length : USER_PARAMETERS);
  switch ((selector - 1) & USER_SELECTOR_MASK) {
    case USER_BLOCK_READ:
      return vdrive_block_command(drive, 'R', parameters);
    case USER_BLOCK_WRITE:
      return vdrive_block_command(drive, 'W', parameters);
    case USER_RESET_MODE:
      if (cmd.length > USER_PARAMETERS && (cmd.text[2] == '+' || cmd.text[2] == '-')) return DOS_OK;
      [[fallthrough]];
    case USER_RESET:
      vdrive_close_all(drive);
      return DOS_VERSION;
    default:
      return DOS_DRIVE_NOT_READY;
  }
}

constexpr int COPY_READ_FAILED = -2;

// Reads the open source on channel 0 to its end into channel 1: 0, -1 when
// a byte could not be written, or COPY_READ_FAILED when the source broke off
// before its end (its status is set).
int copy_bytes(virtual_drive *drive) {
  for (;;) {
    uint8_t byte = 0;
    const int status = vdrive_read(drive, &byte, COPY_SOURCE);
    if (status & VDRIVE_FAILED) return COPY_READ_FAILED;
    if (status != VDRIVE_OK) return 0;
    if (vdrive_write(drive, byte, COPY_DESTINATION) != VDRIVE_OK) return -1;
  }
}

}  // namespace

int vdrive_copy_command(virtual_drive *drive, const char *text, int length) {
  const char *end = text + length;
  const char *equals =
      text ? static_cast<const char *>(std::memchr(text, '=', static_cast<size_t>(length)))
           : nullptr;
  if (text == nullptr || *text != ':' || equals == nullptr) return DOS_SYNTAX_ERROR;
  const char *destination = after_own_colon(text + 1, equals);
  if (vdrive_open(drive, destination, static_cast<int>(equals - destination), COPY_DESTINATION) !=
      VDRIVE_OK)
    return DOS_FILE_EXISTS;
  for (const char *source = equals + 1; source <= end;) {
    const char *comma =
        static_cast<const char *>(std::memchr(source, ',', static_cast<size_t>(end - source)));
    const char *source_end = comma ? comma : end;
    const char *name = after_own_colon(source, source_end);
    if (vdrive_open(drive, name, static_cast<int>(source_end - name), COPY_SOURCE) != VDRIVE_OK) {
      vdrive_close(drive, COPY_DESTINATION);
      return DOS_FILE_NOT_FOUND;
    }
    if (const int rc = copy_bytes(drive); rc != 0) {
      // A source that broke off leaves no copy: its status says where.
      if (rc == COPY_READ_FAILED) vdrive_abandon_file(drive, &drive->channels[COPY_DESTINATION]);
      int result = DOS_DISK_FULL;
      if (rc == COPY_READ_FAILED)
        result = drive->pending_error != DOS_OK ? drive->pending_error : DOS_ILLEGAL_TRACK_OR_SECTOR;
      vdrive_close(drive, COPY_SOURCE);
      vdrive_close(drive, COPY_DESTINATION);
      return result;
    }
    vdrive_close(drive, COPY_SOURCE);
    source = source_end + 1;
  }
  vdrive_close(drive, COPY_DESTINATION);
  return DOS_OK;
}

int vdrive_rename_command(virtual_drive *drive, const char *text, int length) {
  const char *equals =
      text ? static_cast<const char *>(std::memchr(text, '=', static_cast<size_t>(length)))
           : nullptr;
  if (text == nullptr || *text != ':' || equals == nullptr) return DOS_SYNTAX_ERROR;
  char new_name[VDRIVE_COMMAND_SIZE], old_name[VDRIVE_COMMAND_SIZE];
  int new_length = 0, new_type = 0, old_length = 0, old_type = 0;
  // Each name is parsed on its own, as OPEN parses it.
  const int before = static_cast<int>(equals - text), after = length - before - 1;
  if (parse_cut_name(text, before, new_name, &new_length, &new_type) != 0 ||
      parse_cut_name(equals + 1, after, old_name, &old_length, &old_type) != 0)
    return DOS_SYNTAX_ERROR;
  if (drive->read_only) return DOS_WRITE_PROTECT_ON;
  vdrive_dir_find_first(drive, reinterpret_cast<const uint8_t *>(new_name), new_length, new_type);
  if (vdrive_dir_find_next(drive) != nullptr) return DOS_FILE_EXISTS;
  vdrive_dir_find_first(drive, reinterpret_cast<const uint8_t *>(old_name), old_length, old_type);
  if (vdrive_dir_find_next(drive) == nullptr) return DOS_FILE_NOT_FOUND;
  uint8_t *entry = drive->dir_buffer + drive->dir_slot * DIR_ENTRY_SIZE;
  std::memset(entry + DIR_NAME, DIR_NAME_PAD, VDRIVE_FILE_NAME_MAX);
  std::memcpy(entry + DIR_NAME, new_name, static_cast<size_t>(new_length));
  if (new_type != 0)
    entry[DIR_TYPE] = static_cast<uint8_t>((entry[DIR_TYPE] & ~DIR_TYPE_MASK) | new_type);
  if (disk_image_write_sector(drive->image_fd, drive->drive_type, drive->dir_buffer,
                              drive->dir_cur_track, drive->dir_cur_sector, drive->plain_image,
                              drive->is_gcr, drive->unit) != 0)
    return DOS_DRIVE_NOT_READY;
  return DOS_OK;
}

int vdrive_initialize(virtual_drive *drive) {
  vdrive_close_all(drive);
  if (drive->image_fd >= 0) vdrive_bam_read(drive);
  if (drive->error_bytes) vdrive_error_info_io(drive, DISK_ERROR_INFO_CLEAR | DISK_ERROR_INFO_READ);
  return DOS_OK;
}

int vdrive_memory_command() { return DOS_UNIMPLEMENTED; }

int vdrive_exec_dos_command(virtual_drive *drive, const uint8_t *command, int length) {
  if (length <= 0) return DOS_OK;
  if (length > COMMAND_MAX) {
    vdrive_set_error(drive, DOS_LINE_TOO_LONG, 0, 0);
    return DOS_LINE_TOO_LONG;
  }
  char text[COMMAND_MAX + 1];
  std::memcpy(text, command, static_cast<size_t>(length));
  int n = length;
  // A command sent with PRINT# ends with a carriage return that is not part of it.
  if (text[n - 1] == '\r') n--;
  text[n] = '\0';
  command_text cmd = {
      .text = text, .length = n, .colon = std::strchr(text, ':'), .colon_length = 0};
  if (cmd.colon) cmd.colon_length = static_cast<int>(text + n - cmd.colon);
  const bool has_minus = std::strchr(text, '-') != nullptr;

  bool status_set = false;
  int result = DOS_INVALID_COMMAND;
  switch (text[0]) {
    case 'B':
      if (text[1] == '-' && n > 2)
        result = vdrive_block_command(drive, text[2],
                                      cmd.colon ? cmd.colon + 1 : text + BLOCK_PARAMETERS);
      break;
    case 'C':
      result = vdrive_copy_command(drive, cmd.colon, cmd.colon_length);
      break;
    case 'I':
      result = vdrive_initialize(drive);
      break;
    case 'M':
      if (has_minus) result = vdrive_memory_command();
      break;
    case 'N':
      if (cmd.colon) {
        const char *comma = std::strchr(cmd.colon, ',');
        result = vdrive_new_disk(drive, cmd.colon + 1, comma ? comma + 1 : nullptr);
      } else {
        result = vdrive_new_disk(drive, nullptr, nullptr);
      }
      break;
    case 'P':
      result = DOS_OK;
      break;
    case 'R':
      result = vdrive_rename_command(drive, cmd.colon, cmd.colon_length);
      break;
    case 'S':
      result = scratch_command(drive, cmd);
      status_set = true;
      break;
    case 'U':
      result = user_command(drive, cmd);
      break;
    case 'V':
      result = vdrive_validate(drive);
      break;
    default:
      break;
  }
  if (result == DOS_INVALID_COMMAND) log_err(vdrive_log(), "Wrong command `%s'.", text);
  if (!status_set) vdrive_set_error(drive, result, 0, 0);
  return result;
}
