// Loading the three ROM images along the system-file search path, and the
// checksum tests that recognise the Kernal and BASIC.
#include "c64/c64mem.h"
#include "c64/c64rom.h"
#include "c64/patchrom.h"
#include "core/sysfile.h"
#include "media/kernal_traps.h"

namespace {

constexpr int BASIC_SUM = 15702;

const char *shown(const char *name) { return name ? name : ""; }

// A 16-bit sum of the bytes; carries past bit 15 are dropped.
int sum16(const uint8_t *bytes, int count) {
  uint32_t sum = 0;
  for (int i = 0; i < count; i++) sum = (sum + bytes[i]) & 0xFFFF;
  return static_cast<int>(sum);
}

int load_image(const char *name, uint8_t *image, int size) {
  if (name == nullptr || *name == '\0') return -1;
  return rom_image_load(name, image, size, size) < 0 ? -1 : 0;
}

// An image this build has no expected sum for is known whatever its sum.
bool kernal_known(int revision, int sum) {
  switch (revision) {
    case 0:
      return sum == 50955;
    case 3:
      return sum == 50954 || sum == 50633;
    case 67:
      return sum == 50955;
    case 100:
      return sum == 49680;
    default:
      return true;
  }
}

}  // namespace

// The traps are lifted while the image is replaced, and put back into the new one.
int c64mem_load_kernal() {
  const int no_traps = kernal_traps_no_traps;
  kernal_traps_set_disabled(1);
  if (load_image(c64mem_kernal_name, c64_kernal_image, C64_KERNAL_SIZE) < 0) {
    log_user_error(c64mem_log, "Couldn't load kernal ROM `%s'.", shown(c64mem_kernal_name));
    kernal_traps_set_disabled(no_traps);
    return -1;
  }
  c64mem_check_kernal();
  kernal_traps_set_disabled(no_traps);
  return 0;
}

int c64mem_load_basic() {
  if (load_image(c64mem_basic_name, c64_basic_image, C64_BASIC_SIZE) < 0) {
    log_user_error(c64mem_log, "Couldn't load basic ROM `%s'.", shown(c64mem_basic_name));
    return -1;
  }
  c64mem_check_basic();
  return 0;
}

int c64mem_load_chargen() {
  if (load_image(c64mem_chargen_name, c64_chargen_image, C64_CHARGEN_SIZE) < 0) {
    log_user_error(c64mem_log, "Couldn't load character ROM `%s'.", shown(c64mem_chargen_name));
    return -1;
  }
  return 0;
}

int c64mem_load_roms() {
  c64mem_fill_power_on_ram();
  if (c64mem_log == LOG_NONE) c64mem_log = log_source_open("C64MEM");
  c64mem_roms_loaded = 1;
  if (c64mem_load_kernal() < 0) return -1;
  if (c64mem_load_basic() < 0) return -1;
  return c64mem_load_chargen();
}

int c64mem_check_kernal() {
  const int sum = sum16(c64_kernal_image, C64_KERNAL_SIZE);
  const int revision = c64_kernal_image[0xFF80 - 0xE000];
  log_info(c64mem_log, "Kernal rev #%d.", revision);
  if (!kernal_known(revision, sum)) {
    log_warn(c64mem_log, "Unknown Kernal image `%s'.  Sum: %d ($%04X).", shown(c64mem_kernal_name),
             sum, static_cast<unsigned>(sum));
    return 0;
  }
  if (c64mem_kernal_rev != nullptr && kernal_patch_to_revision(c64mem_kernal_rev) < 0) return -1;
  return 0;
}

void c64mem_check_basic() {
  const int sum = sum16(c64_basic_image, C64_BASIC_SIZE);
  if (sum != BASIC_SUM)
    log_warn(c64mem_log, "Unknown Basic image `%s'.  Sum: %d ($%04X).", shown(c64mem_basic_name),
             sum, static_cast<unsigned>(sum));
}
