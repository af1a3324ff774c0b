// The disk commands of the monitor: a DOS command to unit 8 and block reads
// and writes of the image attached to it, through its virtual drive.
#include <array>
#include <cstring>

#include "media/attach.h"
#include "media/diskimage.h"
#include "media/vdrive.h"
#include "monitor/mon_commands.h"
#include "monitor/mon_core.h"

namespace {

constexpr int DISK_UNIT = 8;
constexpr int BLOCK_SIZE = 256;
constexpr int BLOCK_BYTES_PER_LINE = 16;
constexpr int BLOCK_GROUP = 4;  // an extra blank before every fourth byte of a line

// Unit 8's virtual drive when an image is attached to it; else says so.
virtual_drive *attached_drive() {
  virtual_drive *drive = unit_attach_drive(DISK_UNIT);
  if (!drive || drive->image_fd < 0) {
    mon_out("No disk attached\n");
    return nullptr;
  }
  return drive;
}

void print_block(const std::array<uint8_t, BLOCK_SIZE> &block) {
  for (int line = 0; line < BLOCK_SIZE; line += BLOCK_BYTES_PER_LINE) {
    mon_out(">%04x", line);
    for (int i = 0; i < BLOCK_BYTES_PER_LINE; i++) {
      if (i % BLOCK_GROUP == 0) mon_out(" ");
      mon_out(" %02x", block[static_cast<size_t>(line + i)]);
    }
    mon_out("\n");
  }
}

}  // namespace

void mon_disk_command(const char *text) {
  virtual_drive *drive = attached_drive();
  if (!drive || !text) return;
  vdrive_exec_dos_command(drive, reinterpret_cast<const uint8_t *>(text), static_cast<int>(std::strlen(text)));
}

void mon_block_command(int write, int track, int sector, mon_addr address) {
  const int space = mon_addr_space(mon_resolve_address(address));
  const uint16_t location = static_cast<uint16_t>(mon_addr_location(address));
  virtual_drive *drive = attached_drive();
  if (!drive) return;
  std::array<uint8_t, BLOCK_SIZE> block{};
  if (!write) {
    if (disk_image_read_sector(drive->image_fd, drive->drive_type, block.data(), track, sector,
                               drive->plain_image, drive->is_gcr, drive->unit) < 0) {
      mon_out("Error reading track %d sector %d\n", track, sector);
      return;
    }
    if (address == MON_ADDR_INVALID) {
      print_block(block);
      return;
    }
    for (int i = 0; i < BLOCK_SIZE; i++) mon_write(space, static_cast<uint16_t>(location + i), block[static_cast<size_t>(i)]);
    mon_out("Read track %d sector %d into address $%04x\n", track, sector, location);
    return;
  }
  for (int i = 0; i < BLOCK_SIZE; i++) block[static_cast<size_t>(i)] = mon_read(space, static_cast<uint16_t>(location + i));
  if (disk_image_write_sector(drive->image_fd, drive->drive_type, block.data(), track, sector,
                              drive->plain_image, drive->is_gcr, drive->unit) != 0) {
    mon_out("Error writing track %d sector %d\n", track, sector);
    return;
  }
  mon_out("Write data from address $%04x to track %d sector %d\n", location, track, sector);
}
