// Runs the virtual drive over a damaged disk image: the first input byte
// chooses the layout (1541, 1571 or 1581), the rest is laid over the
// directory track from the BAM sector on and over the first track, so that
// BAM entries, directory links and file chains all come from the input. The
// drive then lists the directory, reads the raw directory and every file it
// names, saves, replaces and scratches a file and allocates every block.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz/fuzz_input_file.h"
#include "media/serial_bus.h"
#include "media/vdrive.h"

namespace {

struct layout_row {
  int drive_type;
  int tracks;
  int bam_track;
};

constexpr layout_row layouts[] = {
    {DISK_DRIVE_1541, 35, 18},
    {DISK_DRIVE_1571, 70, 18},
    {DISK_DRIVE_1581, 80, 40},
};
constexpr size_t READ_LIMIT = 20000;  // bytes read from each file
constexpr int ENTRY_LIMIT = 64;       // files opened from the directory
constexpr unsigned DATA_CHANNEL = 2;

virtual_drive drive;

std::string shaped(const uint8_t *data, size_t size, const layout_row &l) {
  const int blocks = disk_image_blocks(l.drive_type, l.tracks);
  std::string image(static_cast<size_t>(blocks) * DISK_SECTOR_SIZE, '\0');
  const size_t bam = static_cast<size_t>(disk_image_ts_to_block(l.drive_type, l.bam_track, 0)) *
                     DISK_SECTOR_SIZE;
  const size_t n = std::min(size, image.size() - bam);
  std::memcpy(image.data() + bam, data, n);
  std::memcpy(image.data(), data, std::min(size, bam));
  return image;
}

void read_channel(unsigned channel) {
  uint8_t byte = 0;
  for (size_t i = 0; i < READ_LIMIT; i++)
    if (vdrive_read(&drive, &byte, channel) != 0) break;
}

void open_read_close(const char *name, int length, unsigned channel) {
  if (vdrive_open(&drive, name, length, channel) == 0) read_channel(channel);
  vdrive_close(&drive, channel);
}

void release_drive() {
  vdrive_release(&drive);
  bus_unit_get(8)->in_use = 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0) return 0;
  const layout_row &l = layouts[data[0] % (sizeof layouts / sizeof layouts[0])];
  const std::string image = shaped(data + 1, size - 1, l);
  const char *path = fuzz::input_file(reinterpret_cast<const uint8_t *>(image.data()), image.size());
  if (path == nullptr) return 0;
  bus_unit_get(8)->in_use = 0;
  vdrive_init(8, VDRIVE_MODE_IMAGE_1541, nullptr, nullptr, &drive);
  if (vdrive_attach_image(&drive, path) != 0) {
    release_drive();
    return 0;
  }
  // A plain image has the type its size gives; one that begins with the K4M
  // header names its own.
  const bool k4m = image.size() >= sizeof K4M_MAGIC && std::memcmp(image.data(), K4M_MAGIC, sizeof K4M_MAGIC) == 0;
  if (!k4m && drive.drive_type != l.drive_type) std::abort();
  open_read_close("$", 1, 0);
  open_read_close("$", 1, DATA_CHANNEL);
  // Every file the directory names, by its name.
  char names[ENTRY_LIMIT][VDRIVE_FILE_NAME_MAX];
  int count = 0;
  vdrive_dir_find_first(&drive, reinterpret_cast<const uint8_t *>("*"), 1, 0);
  while (const uint8_t *e = vdrive_dir_find_next(&drive)) {
    if (count == ENTRY_LIMIT) break;
    std::memcpy(names[count++], e + DIR_NAME, VDRIVE_FILE_NAME_MAX);
  }
  for (int i = 0; i < count; i++) {
    int n = 0;
    while (n < VDRIVE_FILE_NAME_MAX && static_cast<uint8_t>(names[i][n]) != DIR_NAME_PAD) n++;
    if (n > 0) open_read_close(names[i], n, DATA_CHANNEL);
  }
  for (const char *name : {"NEW,S,W", "@:NEW,S,W"}) {
    if (vdrive_open(&drive, name, static_cast<int>(std::strlen(name)), DATA_CHANNEL) == 0)
      for (int i = 0; i < 600; i++) vdrive_write(&drive, static_cast<uint8_t>(i), DATA_CHANNEL);
    vdrive_close(&drive, DATA_CHANNEL);
  }
  open_read_close("NEW,S", 5, DATA_CHANNEL);
  if (count > 0) {
    uint8_t entry[DIR_ENTRY_SIZE] = {};
    entry[DIR_TYPE] = 0;
    std::memset(entry + DIR_NAME, DIR_NAME_PAD, VDRIVE_FILE_NAME_MAX);
    std::memcpy(entry + DIR_NAME, names[0], VDRIVE_FILE_NAME_MAX);
    vdrive_dir_remove_entry(&drive, entry);
  }
  int t = 0, s = 0;
  if (vdrive_alloc_first_block(&drive, drive.bam, &t, &s) == 0)
    for (int i = 0; i < DISK_MAX_BLOCKS && vdrive_alloc_next_block(&drive, drive.bam, &t, &s) == 0; i++) {
    }
  vdrive_blocks_free(&drive);
  release_drive();
  return 0;
}
