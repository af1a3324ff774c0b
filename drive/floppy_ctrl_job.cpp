// The 1581 job trap: the ROM's job loop reaches a BRK at $C0BE, and every
// pending job of the queue in drive RAM is served at once against the
// attached disk image. Drive memory is read and written through the drive's
// page tables, so chip handlers and watchpoints see the accesses.
#include <cstdint>

#include "drive/drive.h"
#include "drive/drivecpu.h"
#include "drive/floppy_ctrl.h"
#include "media/diskimage.h"
#include "media/vdrive.h"

namespace {

// Carries out the 1581's queued jobs in one pass, with no controller timing involved. The trap
// walks the slots in rising order, hands each pending job to serve and puts the result where the
// job code was. serve moves the head position, stamps the LED clock and calls the read or write
// function, which copies one sector between the image and the slot's buffer. Those two look up the
// image again because they can also be called on their own.
constexpr int32_t HALF_TRACK_LOWEST = 2;                      // track 1
constexpr int32_t HALF_TRACK_HIGHEST = 2 * DRIVE_GCR_TRACKS;  // the last track slot

struct memory_access {
  uint8_t (*read)(uint32_t addr);
  void (*store)(uint32_t addr, uint8_t value);
};
constexpr memory_access memory[DRIVE_COUNT] = {
    {drivecpu0_mem_read, drivecpu0_mem_store},
    {drivecpu1_mem_read, drivecpu1_mem_store},
};

// Slot 2 has its buffer at $0300 + 2 x 256 = $0500.
uint32_t buffer_of(int slot) { return FLOPPY_JOB_BUFFERS + DISK_SECTOR_SIZE * static_cast<uint32_t>(slot); }

// The image a 1581 can serve its jobs from, or nullptr.
const virtual_drive *job_image(int drive) {
  const virtual_drive *image = drive_units[drive].image;
  // An attached image of another type counts as no image.
  return image != nullptr && image->drive_type == DISK_DRIVE_1581 ? image : nullptr;
}

int serve(int drive, uint8_t code, int track, int sector, int slot) {
  // Without a 1581 image each pending job ends in an error, whatever its code.
  if (job_image(drive) == nullptr) return FLOPPY_JOB_ERROR;
  // The head follows any pending job, not just reads and writes. Only this position is bounded: a
  // job for track 0 puts the head at 2, while the sector functions still get track 0.
  drive_units[drive].half_track = floppy_ctrl_bound_half_track(2 * track);
  floppy_ctrl_unit &u = floppy_ctrl_units[drive];
  switch (code) {
    case FLOPPY_JOB_READ:
      // Stamped before the transfer, so a failed job lights the LED as well.
      u.job_clk = drivecpu_clock[drive];
      return floppy_ctrl_job_read_sector(drive, track, sector, slot);
    case FLOPPY_JOB_WRITE:
      u.job_clk = drivecpu_clock[drive];
      return floppy_ctrl_job_write_sector(drive, track, sector, slot);
    default:  // accepted and done
      return FLOPPY_JOB_DONE;
  }
}

}  // namespace

int32_t floppy_ctrl_bound_half_track(int32_t half_track) {
  if (half_track < HALF_TRACK_LOWEST) return HALF_TRACK_LOWEST;
  if (half_track > HALF_TRACK_HIGHEST) return HALF_TRACK_HIGHEST;
  return half_track;
}

void floppy_ctrl_job_trap(int drive) {
  const memory_access &mem = memory[drive];
  for (int slot = 0; slot < FLOPPY_JOB_SLOTS; slot++) {
    const uint32_t code_addr = FLOPPY_JOB_CODES + static_cast<uint32_t>(slot);
    // Track and sector lie in pairs: slot 3 has its code at $0005, its track at $0011 and its
    // sector at $0012.
    const uint32_t track_addr = FLOPPY_JOB_TRACKS + 2 * static_cast<uint32_t>(slot);
    const uint8_t code = mem.read(code_addr);
    const uint8_t track = mem.read(track_addr);
    const uint8_t sector = mem.read(track_addr + 1);
    // Both results, 0x00 and 0x02, have bit 7 clear, so a served slot is passed over until a new
    // code is stored.
    if (!(code & FLOPPY_JOB_PENDING)) continue;
    // The result overwrites the code only after the transfer, when a read's data is already in the
    // buffer.
    mem.store(code_addr, static_cast<uint8_t>(serve(drive, code, track, sector, slot)));
  }
}

int floppy_ctrl_job_read_sector(int drive, int track, int sector, int slot) {
  const virtual_drive *image = job_image(drive);
  // The sector is read into this local copy first, so a failed read leaves the slot's buffer in
  // drive RAM unchanged.
  uint8_t buffer[DISK_SECTOR_SIZE];
  if (image == nullptr ||
      disk_image_read_sector(image->image_fd, image->drive_type, buffer, track, sector,
                             image->plain_image, image->is_gcr, image->unit) < 0) {
    log_err(drive_contexts[drive].log, "Cannot read T:%d S:%d from disk image.", track, sector);
    return FLOPPY_JOB_ERROR;
  }
  const uint32_t base = buffer_of(slot);
  for (int i = 0; i < DISK_SECTOR_SIZE; i++)
    memory[drive].store(base + static_cast<uint32_t>(i), buffer[i]);
  return FLOPPY_JOB_DONE;
}

int floppy_ctrl_job_write_sector(int drive, int track, int sector, int slot) {
  const virtual_drive *image = job_image(drive);
  uint8_t buffer[DISK_SECTOR_SIZE];
  const uint32_t base = buffer_of(slot);
  // Drive RAM is collected before the image is checked, so its read handlers run even when the
  // write then fails.
  for (int i = 0; i < DISK_SECTOR_SIZE; i++)
    buffer[i] = memory[drive].read(base + static_cast<uint32_t>(i));
  if (image == nullptr ||
      disk_image_write_sector(image->image_fd, image->drive_type, buffer, track, sector,
                              image->plain_image, image->is_gcr, image->unit) < 0) {
    log_err(drive_contexts[drive].log, "Could not update T:%d S:%d on disk image.", track, sector);
    return FLOPPY_JOB_ERROR;
  }
  return FLOPPY_JOB_DONE;
}
