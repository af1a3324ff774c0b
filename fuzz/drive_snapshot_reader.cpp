// Reads arbitrary bytes as the disk and ROM modules of drive 0 ("GCRIMAGE0",
// "DRIVEROM0"). The first input byte chooses the drive's type and the
// modules' version; the second whether the GCR module has its full size
// (the input then overlays its start and its track sizes) or is the input
// as it is. A GCR image that loads must leave every track size inside its slot.
// With the second byte's bit 1 the input is also the module "DRIVE", read by
// drive_snapshot_load: whatever it holds, each drive's head stays inside the
// track slots and its rotation table inside its four tables.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "c64/iecbus.h"
#include "core/snapshot.h"
#include "drive/drive.h"
#include "drive/drive_snapshot.h"
#include "fuzz/fuzz_input_file.h"

namespace {

constexpr int32_t types[] = {DRIVE_TYPE_NONE, DRIVE_TYPE_1541, DRIVE_TYPE_1571, DRIVE_TYPE_1581};
constexpr size_t GCR_BYTES = 2 * sizeof drive_unit::gcr_data;
constexpr size_t SIZES_BYTES = sizeof drive_unit::track_sizes;

void put_module(snap_file *f, const char *name, uint8_t minor, const std::vector<uint8_t> &bytes) {
  snap_module *m = snap_module_begin(f, name, 1, minor);
  if (m == nullptr) return;
  snap_module_put_bytes(m, bytes.data(), bytes.size());
  snap_module_end(m);
}

// The head and the rotation of both drives inside their arrays.
void check_drives() {
  for (const drive_unit &u : drive_units) {
    if (u.half_track < 2 || u.half_track > 2 * DRIVE_GCR_TRACKS) std::abort();
    const drive_rot_step *first = &u.rot_tables[0][0];
    if (u.rot_table != nullptr &&
        (u.rot_table < first || u.rot_table > first + (DRIVE_ROT_ZONES - 1) * DRIVE_ROT_STEPS))
      std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 2) return 0;
  // The drives on the C64's serial bus and parallel cable, as the machine's set-up links them.
  static const bool linked = [] {
    drive_machine_links links{};
    iecbus_fill_drive_links(&links);
    drive_link_machine(links);
    return true;
  }();
  (void)linked;
  const int32_t type = types[data[0] % 4];
  const uint8_t minor = (data[0] >> 2) & 1;
  const bool full = data[1] & 1;
  const std::vector<uint8_t> input(data + 2, data + size);
  std::vector<uint8_t> gcr = input;
  if (full) {
    // std::copy_n: an empty input has no data pointer, which memcpy must not get.
    gcr.assign(GCR_BYTES + SIZES_BYTES, 0x20);
    std::copy_n(input.begin(), std::min(input.size(), gcr.size()), gcr.begin());
    std::copy_n(input.begin(), std::min(input.size(), SIZES_BYTES), gcr.begin() + GCR_BYTES);
  }
  // The snapshot file goes where the input file would.
  if (!fuzz::input_file(data, 0)) return 0;
  const std::string path = fuzz::input_path();
  snap_file *out = snap_file_create(path.c_str(), 1, 0, "C64");
  if (out == nullptr) return 0;
  put_module(out, "GCRIMAGE0", minor, gcr);
  put_module(out, "DRIVEROM0", minor, input);
  const bool drive_module = data[1] & 2;
  if (drive_module) put_module(out, "DRIVE", minor, input);
  snap_file_close(out);

  uint8_t major = 0, file_minor = 0;
  snap_file *in = snap_file_open(path.c_str(), &major, &file_minor, "C64");
  if (in == nullptr) return 0;
  drive_contexts[0].type = type;
  if (drive_snapshot_load_gcr(in, 0) == 0)
    for (int32_t s : drive_units[0].track_sizes)
      if (s < 0 || s > DRIVE_GCR_TRACK_SLOT) std::abort();
  drive_snapshot_load_rom(in, 0);
  if (drive_module) {
    for (drive_unit &u : drive_units) u.half_track = DRIVE_START_HALF_TRACK;
    drive_snapshot_load(in);
    check_drives();
    drive_true_emulation = 0;
    for (drive_context &c : drive_contexts) c.enabled = 0;
  }
  snap_file_close(in);
  return 0;
}
