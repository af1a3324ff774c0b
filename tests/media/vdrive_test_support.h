// Blank formatted disk images (1541, 1571, 1581) built byte by byte, and a
// virtual drive over a file in a temporary folder, for the virtual drive's
// tests.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>

#include "media/diskimage.h"
#include "media/serial_bus.h"
#include "media/vdrive.h"
#include "support/tempdir.h"

namespace vdrive_test {

struct blank_layout {
  int drive_type;
  int tracks;
  int bam_track;
  int name_offset;
  int id_offset;
};

constexpr blank_layout layout_1541 = {DISK_DRIVE_1541, 35, 18, 144, 162};
constexpr blank_layout layout_1571 = {DISK_DRIVE_1571, 70, 18, 144, 162};
constexpr blank_layout layout_1581 = {DISK_DRIVE_1581, 80, 40, 4, 22};

inline size_t sector_offset(int drive_type, int track, int sector) {
  return static_cast<size_t>(disk_image_ts_to_block(drive_type, track, sector)) * DISK_SECTOR_SIZE;
}

inline uint8_t *sector_at(std::string &image, int drive_type, int track, int sector) {
  return reinterpret_cast<uint8_t *>(image.data()) + sector_offset(drive_type, track, sector);
}

// Marks sector s of track t free (count and bit) at the entry's place.
inline void set_free(uint8_t *count, uint8_t *bitmap, int s) {
  bitmap[s / 8] = static_cast<uint8_t>(bitmap[s / 8] | (1u << (s % 8)));
  (*count)++;
}
inline void set_used(uint8_t *count, uint8_t *bitmap, int s) {
  bitmap[s / 8] = static_cast<uint8_t>(bitmap[s / 8] & ~(1u << (s % 8)));
  (*count)--;
}

// An empty disk of that layout named "name" with the id "id": every block
// free except the BAM and the first directory sector (on a 1571 also track
// 53, on a 1581 the whole of 40/0 to 40/3).
inline std::string blank_image(const blank_layout &l, const char *name = "TEST DISK",
                               const char *id = "ID") {
  const int blocks = disk_image_blocks(l.drive_type, l.tracks);
  std::string image(static_cast<size_t>(blocks) * DISK_SECTOR_SIZE, '\0');
  uint8_t *bam = sector_at(image, l.drive_type, l.bam_track, 0);
  const int dir_sector = l.drive_type == DISK_DRIVE_1581 ? 3 : 1;
  bam[0] = static_cast<uint8_t>(l.bam_track);
  bam[1] = static_cast<uint8_t>(dir_sector);
  bam[2] = l.drive_type == DISK_DRIVE_1581 ? 'D' : 'A';
  std::memset(bam + l.name_offset, 0xA0, l.drive_type == DISK_DRIVE_1581 ? 25 : 27);
  std::memcpy(bam + l.name_offset, name, std::strlen(name));
  std::memcpy(bam + l.id_offset, id, std::strlen(id));
  uint8_t *dir = sector_at(image, l.drive_type, l.bam_track, dir_sector);
  dir[1] = 0xFF;
  if (l.drive_type == DISK_DRIVE_1581) {
    bam[25] = '3';
    bam[26] = 'D';
    for (int side = 0; side < 2; side++) {
      uint8_t *b = sector_at(image, l.drive_type, 40, 1 + side);
      b[0] = side == 0 ? 40 : 0;
      b[1] = side == 0 ? 2 : 0xFF;
      b[2] = 'D';
      b[3] = 0xBB;
      b[4] = static_cast<uint8_t>(id[0]);
      b[5] = static_cast<uint8_t>(id[1]);
      b[6] = 0xC0;
      for (int t = 1; t <= 40; t++) {
        uint8_t *e = b + 16 + 6 * (t - 1);
        for (int s = 0; s < 40; s++) set_free(e, e + 1, s);
        if (side == 0 && t == 40)
          for (int s = 0; s <= 3; s++) set_used(e, e + 1, s);
      }
    }
    return image;
  }
  bam[165] = '2';
  bam[166] = 'A';
  for (int t = 1; t <= 35; t++) {
    uint8_t *e = bam + 4 * t;
    const int n = disk_image_sectors_per_track(l.drive_type, t);
    for (int s = 0; s < n; s++) set_free(e, e + 1, s);
    if (t == 18) {
      set_used(e, e + 1, 0);
      set_used(e, e + 1, 1);
    }
  }
  if (l.drive_type == DISK_DRIVE_1571) {
    bam[3] = 0x80;
    uint8_t *second = sector_at(image, l.drive_type, 53, 0);
    for (int t = 36; t <= 70; t++) {
      if (t == 53) continue;
      const int n = disk_image_sectors_per_track(l.drive_type, t);
      for (int s = 0; s < n; s++) set_free(bam + 185 + t, second + 3 * (t - 36), s);
    }
  }
  return image;
}

// A virtual drive of unit 8 in image mode, over files in its own folder.
class Drive {
 public:
  Drive() { init(); }
  ~Drive() {
    vdrive_release(&drive);
    release();
  }
  void init() {
    release();
    vdrive_init(8, VDRIVE_MODE_IMAGE_1541, nullptr, nullptr, &drive);
  }
  void release() {
    bus_unit *u = bus_unit_get(8);
    if (u) u->in_use = 0;
  }
  std::string file(const std::string &name) const { return dir.file(name); }
  // Writes the image to a file and attaches it; vdrive_attach_image's result.
  int attach(const std::string &image, const std::string &name = "disk.d64") {
    trel_test::write_file(dir.file(name), image);
    return vdrive_attach_image(&drive, dir.file(name).c_str());
  }
  int open(const std::string &name, unsigned channel) {
    return vdrive_open(&drive, name.data(), static_cast<int>(name.size()), channel);
  }
  // Reads the channel until end of data (at most limit bytes); the bytes,
  // with the end-of-data byte left out.
  std::string read_all(unsigned channel, size_t limit = 1 << 20) {
    std::string out;
    for (size_t i = 0; i < limit; i++) {
      uint8_t b = 0;
      const int st = vdrive_read(&drive, &b, channel);
      if (st != 0) {
        last_status = st;
        break;
      }
      out.push_back(static_cast<char>(b));
    }
    return out;
  }
  int write_all(const std::string &bytes, unsigned channel) {
    for (char c : bytes) {
      const int st = vdrive_write(&drive, static_cast<uint8_t>(c), channel);
      if (st != 0) return st;
    }
    return 0;
  }
  // The status line read from channel 15.
  std::string status() { return read_all(VDRIVE_COMMAND_CHANNEL); }
  // Sends the command as data on channel 15, runs it and reads the status.
  std::string command(const std::string &text) {
    if (vdrive_channel *c = &drive.channels[VDRIVE_COMMAND_CHANNEL]; c->mode == CHANNEL_COMMAND)
      write_all(text, VDRIVE_COMMAND_CHANNEL);
    vdrive_flush(&drive, VDRIVE_COMMAND_CHANNEL);
    return status();
  }
  bool exists(const std::string &name) {
    return vdrive_dir_find_file(&drive, name.data(), static_cast<int>(name.size())) != nullptr;
  }
  int free_blocks() const { return vdrive_blocks_free(&drive); }
  // Saves bytes as a file on channel 1; the close's result.
  int save(const std::string &name, const std::string &bytes) {
    if (int st = open(name, 1)) return st;
    if (int st = write_all(bytes, 1)) return st;
    return vdrive_close(&drive, 1);
  }
  std::string load(const std::string &name) {
    if (open(name, 0) != 0) return "<not opened>";
    std::string bytes = read_all(0);
    vdrive_close(&drive, 0);
    return bytes;
  }

  trel_test::TempDir dir;
  virtual_drive drive{};
  int last_status = 0;
};

}  // namespace vdrive_test
