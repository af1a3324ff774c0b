// The virtual drive record: creation and registration on the serial bus,
// binding and unbinding a disk image, the geometry of the file level and the
// status of the command channel with the DOS error table.
#include "media/vdrive.h"

#include <fcntl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/util.h"
#include "media/fsdevice.h"
#include "media/serial_bus.h"
#include "media/zfile.h"

// Keeps a drive record through its life: vdrive_init sets it up and puts the unit on the bus,
// vdrive_attach_image identifies and binds an image file, and vdrive_detach_image lets it go
// again. An image_fd of -1 means no image throughout. Status goes through vdrive_set_error, which
// writes its text into the command channel's buffer, so the record must be initialised first. This
// count is what that text shows in place of the error number after files were scratched.
int vdrive_scratch_count = 0;

namespace {

constexpr int IMAGE_VERSION_MAJOR = 1;  // the newest header version this drive reads
constexpr int IMAGE_VERSION_MINOR = 2;

// Where the file level finds its blocks on one drive type; vdrive_set_geometry copies the row into
// the drive.
struct geometry_row {
  int drive_type;
  int bam_track, bam_sector;
  int name_offset, id_offset;
  int dir_track, dir_sector;
};

constexpr geometry_row geometry_table[] = {
    {.drive_type = DISK_DRIVE_1541, .bam_track = 18, .bam_sector = 0, .name_offset = 144,
     .id_offset = 162, .dir_track = 18, .dir_sector = 1},
    {.drive_type = DISK_DRIVE_1571, .bam_track = 18, .bam_sector = 0, .name_offset = 144,
     .id_offset = 162, .dir_track = 18, .dir_sector = 1},
    {.drive_type = DISK_DRIVE_1581, .bam_track = 40, .bam_sector = 0, .name_offset = 4,
     .id_offset = 22, .dir_track = 40, .dir_sector = 3},
};

// The callbacks handed to the bus with the drive record when vdrive_init attaches the unit.
const bus_device_ops vdrive_ops = {
    .read = vdrive_read,
    .write = vdrive_write,
    .open = vdrive_open,
    .close = vdrive_close,
    .flush = vdrive_flush,
};

// The pointers are cleared after freeing, so a second release does nothing. The command channel's
// buffer goes too, and vdrive_set_error cannot run again until vdrive_init_record has made a new
// one.
void release_channel_buffers(virtual_drive *drive) {
  for (vdrive_channel &c : drive->channels) {
    std::free(c.buffer);
    std::free(c.entry);
    std::free(c.seen);
    c.buffer = nullptr;
    c.entry = nullptr;
    c.seen = nullptr;
  }
  std::free(drive->error_bytes);
  drive->error_bytes = nullptr;
}

// Both marks of an attached image are reset together, so a later detach sees none and does not
// close the descriptor twice.
void close_image_file(virtual_drive *drive) {
  zfile_close(drive->image_fd);
  drive->image_fd = -1;
  drive->image_name[0] = '\0';
}

void log_attached(const virtual_drive *drive, const disk_image_file &d) {
  const char *name = drive->image_name;
  const char *ro = drive->read_only ? " (read only)" : "";
  if (d.is_d64)
    log_info(vdrive_log(), "Unit %d: D64 disk image attached: %s%s.", drive->unit, name, ro);
  else if (d.is_d71)
    log_info(vdrive_log(), "Unit %d: D71 disk image attached: %s%s.", drive->unit, name, ro);
  else if (d.is_d81)
    log_info(vdrive_log(), "Unit %d: D81 disk image attached: %s%s.", drive->unit, name, ro);
  else if (d.is_gcr)
    log_info(vdrive_log(), "Unit %d: GCR disk image attached: %s%s.", drive->unit, name, ro);
  else
    log_info(vdrive_log(), "Unit %d: TREL disk image version %d.%02d attached (CBM%d format%s): `%s'.",
             drive->unit, d.version_major, d.version_minor, drive->drive_type,
             drive->read_only ? ", read only" : "", name);
}

}  // namespace

// Frees the old buffers before the record is overwritten, since their pointers would be lost. The
// record must therefore be zeroed or previously initialised, not raw memory.
void vdrive_init_record(virtual_drive *drive, int unit, int mode_flags) {
  release_channel_buffers(drive);
  *drive = virtual_drive{};
  // Zero would be a valid descriptor, so a freshly reset record must not keep it.
  drive->image_fd = -1;
  drive->mode_flags = mode_flags;
  drive->unit = unit;
  vdrive_channel &command = drive->channels[VDRIVE_COMMAND_CHANNEL];
  command.mode = CHANNEL_COMMAND;
  // Has to exist before vdrive_set_error writes the status line into it.
  command.buffer = static_cast<uint8_t *>(mem_calloc(1, DISK_SECTOR_SIZE));
  vdrive_set_error(drive, DOS_VERSION, 0, 0);
}

int vdrive_init(int unit, int mode_flags, vdrive_hook attach_hook, vdrive_hook detach_hook,
                virtual_drive *drive) {
  vdrive_log();
  if (drive == nullptr) drive = static_cast<virtual_drive *>(mem_calloc(1, sizeof *drive));
  vdrive_init_record(drive, unit, mode_flags);
  if (mode_flags & VDRIVE_MODE_FS) {
    // The file-system device takes the unit's place on the bus.
    if (fsdevice_attach_unit(unit) != 0) {
      log_err(vdrive_log(), "Could not initialize file system device emulation for device #%d.", unit);
      return -1;
    }
  } else if (bus_unit_attach(unit, drive, "1541 Disk Drive", vdrive_ops) != 0) {
    log_err(vdrive_log(), "Could not initialize virtual drive emulation for device #%d.", unit);
    return -1;
  }
  // Set only now because vdrive_init_record resets the whole record.
  drive->attach_hook = attach_hook;
  drive->detach_hook = detach_hook;
  return 0;
}

// The file is opened, identified and checked for version and type before the old image is touched,
// so these refusals leave the drive as it was. A refusal by the attach hook comes after the change
// and leaves the drive without an image. Unsuitable files give -2, the other failures -1.
int vdrive_attach_image(virtual_drive *drive, const char *file_name) {
  if (drive == nullptr) return -1;
  if (!(drive->mode_flags & VDRIVE_MODE_IMAGE)) {
    log_err(vdrive_log(), "Incompatible emulator mode for drive %d: FS 1541 Drive.", drive->unit);
    return -1;
  }
  if (file_name == nullptr || *file_name == '\0') {
    log_err(vdrive_log(), "No name, cannot attach floppyimage.");
    return -1;
  }
  uint8_t read_only = 0;
  // Tries for write access first; a file that opens only for reading is attached as read only.
  int fd = zfile_open(file_name, O_RDWR, 0);
  if (fd < 0) {
    fd = zfile_open(file_name, O_RDONLY, 0);
    read_only = 1;
  }
  if (fd < 0) {
    log_err(vdrive_log(), "Cannot open file `%s'.", file_name);
    return -1;
  }
  disk_image_file d;
  if (disk_image_identify(fd, &d) != 0) {
    log_err(vdrive_log(), "File `%s' was not recognized as a disk image in unit %d.", file_name,
            drive->unit);
    zfile_close(fd);
    return -2;
  }
  // With 1.2 as the newest, 1.0 and 0.9 pass while 1.3 and 2.0 are refused.
  if (d.version_major > IMAGE_VERSION_MAJOR ||
      (d.version_major == IMAGE_VERSION_MAJOR && d.version_minor > IMAGE_VERSION_MINOR)) {
    log_err(vdrive_log(), "Disk image file `%s' (V %d.%02d) version higher than emulator (V %d.%02d).",
            file_name, d.version_major, d.version_minor, IMAGE_VERSION_MAJOR, IMAGE_VERSION_MINOR);
    zfile_close(fd);
    return -2;
  }
  const int type = disk_image_drive_type(d.type_code);
  if (type < 0) {
    log_err(vdrive_log(), "Disk drive type mismatch for unit %d.", drive->unit);
    zfile_close(fd);
    return -2;
  }
  // Must run before the bind, while open channels still refer to the old image and its descriptor.
  vdrive_drop_channels(drive);
  if (drive->image_fd >= 0) vdrive_detach_image(drive);

  vdrive_bind_image(drive, fd, file_name, d, read_only);
  // The hook sees the bound image, but the geometry of the new type is not set yet.
  if (drive->attach_hook && drive->attach_hook(drive) < 0) {
    log_err(vdrive_log(), "Unit %d: Wrong disk type.", drive->unit);
    close_image_file(drive);
    return -1;
  }
  vdrive_set_geometry(drive, type);
  // Relies on the descriptor, drive type and track count that vdrive_bind_image stored.
  if (drive->error_info) vdrive_error_info_io(drive, DISK_ERROR_INFO_CLEAR | DISK_ERROR_INFO_READ);
  vdrive_bam_read(drive);
  log_attached(drive, d);
  return 0;
}

// The drive takes over the descriptor, which close_image_file closes later. Nothing is released
// here, so an earlier image has to be detached first.
void vdrive_bind_image(virtual_drive *drive, int fd, const char *file_name, const disk_image_file &d,
                       uint8_t read_only) {
  const int type = disk_image_drive_type(d.type_code);
  drive->image_fd = fd;
  drive->read_only = read_only;
  drive->drive_type = type;
  // A name longer than the field is cut, not written past its end.
  std::snprintf(drive->image_name, sizeof drive->image_name, "%s", file_name);
  drive->tracks = d.tracks;
  drive->blocks = disk_image_blocks(type, d.tracks);
  drive->error_info = d.error_info;
  // Set for the three sector dump formats; GCR and TREL images leave it 0.
  drive->plain_image = d.is_d64 | d.is_d71 | d.is_d81;
  drive->is_gcr = d.is_gcr;
}

// Channels are dropped even when no image is attached. With an image, they are dropped and the
// hook is run while the descriptor and the name are still valid; only then is the file closed.
void vdrive_detach_image(virtual_drive *drive) {
  if (drive == nullptr) return;
  vdrive_drop_channels(drive);
  if (drive->image_fd < 0) return;
  log_info(vdrive_log(), "Detaching disk image %s from unit %i.", drive->image_name, drive->unit);
  if (drive->detach_hook) drive->detach_hook(drive);
  close_image_file(drive);
}

// Leaves the record itself allocated. Detaching comes first because dropping channels may report
// an error into the command channel's buffer, which is freed next.
void vdrive_release(virtual_drive *drive) {
  vdrive_detach_image(drive);
  release_channel_buffers(drive);
}

const char *vdrive_image_name(const virtual_drive *drive) {
  if (drive == nullptr || drive->image_fd < 0) return nullptr;
  return drive->image_name;
}

// A type without a row changes nothing, so the drive keeps its earlier geometry.
void vdrive_set_geometry(virtual_drive *drive, int drive_type) {
  for (const geometry_row &g : geometry_table) {
    if (g.drive_type != drive_type) continue;
    drive->bam_track = g.bam_track;
    drive->bam_sector = g.bam_sector;
    drive->name_offset = g.name_offset;
    drive->id_offset = g.id_offset;
    drive->dir_track = g.dir_track;
    drive->dir_sector = g.dir_sector;
  }
}

// The first error stays until it is cleared: with 62 pending, a later 74 is dropped, while number
// 0 always goes through and resets the status. The scratch count must be set before the call that
// reports it.
void vdrive_set_error(virtual_drive *drive, int number, int track, int sector) {
  // The identification is no error: a command's own status replaces it.
  if (number != 0 && drive->pending_error != 0 && drive->pending_error != DOS_VERSION) return;
  drive->pending_error = number;
  vdrive_channel &c = drive->channels[VDRIVE_COMMAND_CHANNEL];
  // After a scratch of three files the line starts with 03, not with the message number; the text
  // is still looked up by the number.
  const int shown = number == DOS_FILES_SCRATCHED ? vdrive_scratch_count : number;
  const int n = dos_status_line(reinterpret_cast<char *>(c.buffer), DISK_SECTOR_SIZE, shown,
                                dos_error_text(number), track, sector);
  // Reading starts over at the first character, even if the previous line was only partly read.
  c.position = 0;
  c.length = n - 1;
  c.access = 0;
  if (number != 0 && number != DOS_VERSION)
    log_info(vdrive_log(), "ERR = %02d, %s, %02d, %02d", shown, dos_error_text(number), track,
             sector);
}

// The command channel is left out, so the status stays readable afterwards.
void vdrive_close_all(virtual_drive *drive) {
  for (int ch = 0; ch < VDRIVE_CHANNELS; ch++) {
    const int mode = drive->channels[ch].mode;
    if (mode != CHANNEL_FREE && mode != CHANNEL_COMMAND) vdrive_close(drive, static_cast<unsigned>(ch));
  }
}

// Prepares for the image going away. A channel that was reading or listing is marked failed and
// reports drive not ready, while other open channels, such as those being written, are closed in
// the normal way. Free, command and already failed channels are left alone, so a second call
// reports nothing new for them.
void vdrive_drop_channels(virtual_drive *drive) {
  for (int ch = 0; ch < VDRIVE_CHANNELS; ch++) {
    vdrive_channel &c = drive->channels[ch];
    const bool reading = c.mode == CHANNEL_LISTING || (c.mode == CHANNEL_FILE && c.access == ACCESS_READ);
    if (reading) {
      vdrive_fail_channel(&c);
      vdrive_set_error(drive, DOS_DRIVE_NOT_READY, 0, 0);
    } else if (c.mode != CHANNEL_FREE && c.mode != CHANNEL_COMMAND && c.mode != CHANNEL_FAILED)
      vdrive_close(drive, static_cast<unsigned>(ch));
  }
}

// Passes the address of error_bytes so that the callee can replace the pointer;
// release_channel_buffers frees it.
int vdrive_error_info_io(virtual_drive *drive, int flags) {
  return disk_image_error_info_io(&drive->error_bytes, drive->image_fd, drive->drive_type,
                                  drive->tracks, drive->plain_image, flags);
}

// Tracks count from 1 up to the image's own number: with 35 tracks, 0 and 36 are refused. The
// sector is judged by the block conversion, which is negative for a bad one.
bool vdrive_valid_block(const virtual_drive *drive, int track, int sector) {
  if (track < 1 || track > drive->tracks) return false;
  return disk_image_ts_to_block(drive->drive_type, track, sector) >= 0;
}

// Keeps one bit per block, block 19 being bit 3 of byte 2. False means either an invalid block or
// a repeated one, so a walk along a sector chain that stops on false also ends when the chain
// loops. The caller provides the map, zeroed before the walk and large enough for DISK_MAX_BLOCKS
// bits.
bool vdrive_block_first_seen(const virtual_drive *drive, uint8_t *seen, int track, int sector) {
  const int block = disk_image_ts_to_block(drive->drive_type, track, sector);
  if (block < 0 || block >= DISK_MAX_BLOCKS) return false;
  const uint8_t bit = static_cast<uint8_t>(1u << (block % 8));
  if (seen[block / 8] & bit) return false;
  seen[block / 8] |= bit;
  return true;
}
