// The turning disk: rotation tables, the GCR stream under the head in read
// and write mode, SYNC detection, the write-protect sense with its
// disk-change timeline, and the head's position.
#include "drive/rotation.h"

#include <algorithm>
#include <cstring>

#include "drive/gcr.h"

drive_disk_calls drive_disk_hooks = {};

namespace {

// Bits per second of the four zones with the drive clock at 1 MHz and at 2 MHz.
constexpr double zone_bit_rates[2][DRIVE_ROT_ZONES] = {
    {250000.0, 266667.0, 285714.0, 307692.0},
    {125000.0, 133333.0, 142857.0, 153846.0},
};
constexpr double CYCLES_PER_SECOND = 1000000.0;  // at the table's clock rate
constexpr double FRACTION_ONE = 65536.0;
constexpr uint32_t FRACTION_CARRY = 0x10000;
constexpr uint32_t LONGEST_STEP = DRIVE_ROT_STEPS - 1;  // cycles converted by one table entry
constexpr uint32_t BITS_PER_BYTE = 8;
constexpr uint32_t SYNC_LEAD_BITS = 0xC0;  // the next byte's top bits that complete a SYNC

// Write-protect sense during a disk change: the drive clocks after a removal,
// after an insertion that followed one, and after any insertion for which the
// sense reads the given bit.
constexpr uint32_t DETACH_CYCLES = 399999;
constexpr uint32_t REATTACH_CYCLES = 799999;
constexpr uint32_t ATTACH_CYCLES = 1199999;

uint32_t clock_of(const drive_unit &unit) { return unit.clk != nullptr ? *unit.clk : 0; }

drive_context &context_of(const drive_unit &unit) { return drive_contexts[drive_unit_index(&unit)]; }

int highest_half_track(int type) {
  switch (type) {
    case DRIVE_TYPE_1541:
    case DRIVE_TYPE_1541II:
    case DRIVE_TYPE_2031:
      return DRIVE_LAST_HALF_TRACK_1541;
    default:
      // A 1571 ends at track 70; other models have no limit of their own
      // beyond the track slots.
      return DRIVE_LAST_HALF_TRACK_1571;
  }
}

// The head's byte position one on, wrapping at the track's end.
int32_t next_offset(int32_t offset, int32_t size) { return offset + 1 < size ? offset + 1 : 0; }

// What a stored write-protect reading says for the image: writable disks
// read 0x10, read-only ones 0 (inverted once after an insertion).
int write_sense(drive_unit &unit) {
  const uint32_t now = clock_of(unit);
  if (unit.detach_clk != 0) {
    if (now - unit.detach_clk <= DETACH_CYCLES) return DRIVE_WRITE_SENSE;
    unit.detach_clk = 0;
  }
  if (unit.reattach_clk != 0) {
    if (now - unit.reattach_clk <= REATTACH_CYCLES) return 0;
    unit.reattach_clk = 0;
  }
  if (unit.attach_clk != 0) {
    if (now - unit.attach_clk <= ATTACH_CYCLES) return DRIVE_WRITE_SENSE;
    unit.attach_clk = 0;
  }
  if (!unit.gcr_present) return 0;
  if (unit.wp_flip_once) {
    unit.wp_flip_once = 0;
    return unit.read_only ? DRIVE_WRITE_SENSE : 0;
  }
  return unit.read_only ? 0 : DRIVE_WRITE_SENSE;
}

}  // namespace

int drive_unit_index(const drive_unit *unit) { return unit == &drive_units[1] ? 1 : 0; }

void drive_build_rotation_tables(int mode, int drive) {
  drive_unit &unit = drive_units[drive];
  const double *rates = zone_bit_rates[mode == DRIVE_ROT_2MHZ ? 1 : 0];
  for (int z = 0; z < DRIVE_ROT_ZONES; z++) {
    for (int n = 0; n < DRIVE_ROT_STEPS; n++) {
      const double bits = rates[z] * n / CYCLES_PER_SECOND;
      const auto whole = static_cast<uint32_t>(bits);
      unit.rot_tables[z][n] = {.whole = whole,
                               .frac = static_cast<uint32_t>((bits - whole) * FRACTION_ONE)};
    }
  }
}

void drive_restart_rotation(int mode, int drive) {
  drive_build_rotation_tables(mode, drive);
  drive_units[drive].rot_frac = 0;
  drive_units[drive].bit_count = 0;
}

void drive_spin_disk(drive_unit *u) {
  drive_unit &unit = *u;
  const drive_rot_step *table = unit.rot_table;
  const int32_t size = unit.track_size;
  if (table == nullptr || unit.track_data == nullptr || size <= 0) return;
  const uint32_t now = clock_of(unit);
  uint32_t delta = now - unit.rot_last_clk;
  uint32_t bits = 0;
  uint32_t frac = unit.rot_frac;
  while (delta != 0) {
    const uint32_t n = std::min(delta, LONGEST_STEP);
    bits += table[n].whole;
    frac += table[n].frac;
    if (frac > FRACTION_CARRY - 1) {
      frac -= FRACTION_CARRY;
      bits++;
    }
    delta -= n;
  }
  const uint32_t n = unit.bit_count + bits;
  unit.byte_bit_pos = n;
  // Less than a byte: the next call measures again from the same clock, so
  // this interval's fraction is not kept either (it would count twice and
  // make a closely polled disk turn faster).
  if (n < BITS_PER_BYTE) return;
  unit.rot_frac = frac;
  unit.bit_count = n;
  unit.rot_last_clk = now;
  uint8_t *track = unit.track_data;
  if (unit.head_offset < 0 || unit.head_offset >= size) unit.head_offset = 0;

  if (unit.mode_change_pending) {
    // The byte under way finishes in the old mode.
    if (!unit.read_mode) {
      unit.track_dirty = 1;
      track[unit.head_offset] = unit.write_byte;
      unit.head_offset = next_offset(unit.head_offset, size);
    } else {
      unit.head_offset = next_offset(unit.head_offset, size);
      unit.last_read_byte = track[unit.head_offset];
    }
    unit.bit_count -= BITS_PER_BYTE;
    unit.mode_change_pending = 0;
    unit.read_mode = unit.mode_request != 0 ? 1 : 0;
  }

  if (!unit.read_mode) {
    unit.track_dirty = 1;
    uint32_t bytes = unit.bit_count / BITS_PER_BYTE;
    unit.bit_count %= BITS_PER_BYTE;
    if (bytes >= static_cast<uint32_t>(size)) {
      // A whole revolution or more: every byte of the track is the write byte.
      std::memset(track, unit.write_byte, static_cast<size_t>(size));
      unit.head_offset = static_cast<int32_t>((unit.head_offset + bytes) % static_cast<uint32_t>(size));
    } else {
      for (; bytes != 0; bytes--) {
        track[unit.head_offset] = unit.write_byte;
        unit.head_offset = next_offset(unit.head_offset, size);
      }
    }
  } else {
    unit.head_offset = static_cast<int32_t>(
        (static_cast<uint32_t>(unit.head_offset) + unit.bit_count / BITS_PER_BYTE) % static_cast<uint32_t>(size));
    unit.bit_count %= BITS_PER_BYTE;
    unit.last_read_byte = track[unit.head_offset];
  }
  unit.byte_bit_pos = unit.bit_count;
  // Sync detection is off while writing: every byte is ready then.
  if (drive_detect_sync(&unit) == DRIVE_NO_SYNC) context_of(unit).byte_ready = 1;
}

void drive_spin_disk_context(drive_context *context) {
  drive_spin_disk(&drive_units[context == &drive_contexts[1] ? 1 : 0]);
}

void drive_spin_disk_if_turning(drive_unit *unit) {
  if (context_of(*unit).byte_ready_bits == DRIVE_BYTE_READY_ACTIVE) drive_spin_disk(unit);
}

int drive_detect_sync(const drive_unit *u) {
  const drive_unit &unit = *u;
  const int32_t size = unit.track_size;
  const int32_t offset = unit.head_offset;
  if (unit.track_data == nullptr || size <= 0 || offset < 0 || offset >= size) return DRIVE_NO_SYNC;
  const uint8_t *track = unit.track_data;
  if (track[offset] != GCR_SYNC || !unit.read_mode) return DRIVE_NO_SYNC;
  const uint8_t previous = track[offset == 0 ? size - 1 : offset - 1];
  if (previous == GCR_SYNC) return DRIVE_SYNC_FOUND;
  const uint8_t next = track[next_offset(offset, size)];
  if (unit.byte_bit_pos > 1 && (next & SYNC_LEAD_BITS) == SYNC_LEAD_BITS) return DRIVE_SYNC_FOUND;
  return DRIVE_NO_SYNC;
}

int drive_read_head_status(drive_unit *u) {
  drive_unit &unit = *u;
  drive_spin_disk_if_turning(&unit);
  const int sync = drive_detect_sync(&unit);
  return sync | write_sense(unit);
}

void drive_apply_via2_pcr(uint8_t value, drive_unit *u) {
  drive_unit &unit = *u;
  drive_context &ctx = context_of(unit);
  unit.mode_request = value & DRIVE_PCR_READ_MODE;
  ctx.byte_ready_bits = (ctx.byte_ready_bits & ~DRIVE_BYTE_READY_OUTPUT) | (value & DRIVE_PCR_BYTE_READY);
}

void drive_place_head(int half_track, drive_unit *u) {
  drive_unit &unit = *u;
  const int h = std::clamp(half_track, DRIVE_FIRST_HALF_TRACK, highest_half_track(context_of(unit).type));
  const int track = h / 2;
  unit.half_track = h;
  unit.track_data = unit.gcr_data[track - 1];
  unit.head_offset = 0;
  int32_t size = unit.track_sizes[track - 1];
  // A track without a size of its own turns at its zone's size.
  if (size <= 0) size = drive_zone_track_size(drive_track_zone_1571(track));
  unit.track_size = std::min(size, DRIVE_GCR_TRACK_SLOT);
}

void drive_step_head(int steps, int drive) {
  drive_flush_track(drive);
  drive_unit &unit = drive_units[drive];
  const int target = unit.half_track + steps;
  if (drive_contexts[drive].type == DRIVE_TYPE_1571 && target == DRIVE_SIDE_HALF_TRACKS + 1) return;
  drive_place_head(target, &unit);
}

void drive_select_side(int side, int drive) {
  drive_unit &unit = drive_units[drive];
  drive_spin_disk_if_turning(&unit);
  drive_flush_track(drive);
  unit.side = side != 0 ? 1 : 0;
  int h = unit.half_track;
  if (h > DRIVE_SIDE_HALF_TRACKS) h -= DRIVE_SIDE_HALF_TRACKS;
  drive_place_head(h + DRIVE_SIDE_HALF_TRACKS * unit.side, &unit);
}
