// The five DOS ROM images shared by both drives, their reloading when a name
// setting changes, and each drive's patched private copy.
#include "drive/driverom.h"

#include <cstdlib>
#include <cstring>

#include "core/sysfile.h"
#include "core/util.h"
#include "drive/drive.h"

char *drive_rom_name_1541 = nullptr;
char *drive_rom_name_1541ii = nullptr;
char *drive_rom_name_1571 = nullptr;
char *drive_rom_name_1581 = nullptr;
char *drive_rom_name_2031 = nullptr;

namespace {

uint8_t image_1541[DRIVE_ROM_SIZE_16K];
uint8_t image_1541ii[DRIVE_ROM_SIZE_16K];
uint8_t image_1571[DRIVE_ROM_SIZE_32K];
uint8_t image_1581[DRIVE_ROM_SIZE_32K];
uint8_t image_2031[DRIVE_ROM_SIZE_16K];

// One shared image: its model, buffer, size, name setting and the message
// logged when it cannot be loaded.
struct rom_slot {
  int type;
  uint8_t *image;
  int size;
  char **name;
  const char *missing;
  int loaded;
};

rom_slot slots[] = {
    {DRIVE_TYPE_1541, image_1541, DRIVE_ROM_SIZE_16K, &drive_rom_name_1541,
     "1541 ROM image not found.  Hardware-level 1541 emulation is not available.", 0},
    {DRIVE_TYPE_1541II, image_1541ii, DRIVE_ROM_SIZE_16K, &drive_rom_name_1541ii,
     "1541-II ROM image not found.  Hardware-level 1541-II emulation is not available.", 0},
    {DRIVE_TYPE_1571, image_1571, DRIVE_ROM_SIZE_32K, &drive_rom_name_1571,
     "1571 ROM image not found.  Hardware-level 1571 emulation is not available.", 0},
    {DRIVE_TYPE_1581, image_1581, DRIVE_ROM_SIZE_32K, &drive_rom_name_1581,
     "1581 ROM image not found.  Hardware-level 1581 emulation is not available.", 0},
    {DRIVE_TYPE_2031, image_2031, DRIVE_ROM_SIZE_16K, &drive_rom_name_2031,
     "2031 ROM image not found.  Hardware-level 2031 emulation is not available.", 0},
};

bool rom_load_started = false;

// The file is read into a scratch area first, so a file that fails halfway
// leaves the image loaded before intact.
uint8_t scratch[DRIVE_ROM_SIZE_32K];

rom_slot *slot_of(int type) {
  for (rom_slot &s : slots)
    if (s.type == type) return &s;
  return nullptr;
}

// ROM offsets of the patched addresses ($8000 is offset 0).
constexpr uint32_t rom_offset(uint16_t address) { return address - DRIVE_ROM_START; }

// The idle patch's five locations, in the order of saved_rom_bytes, and what
// trap idle writes there.
constexpr uint16_t idle_patch_addresses[DRIVE_SAVED_ROM_BYTES] = {DRIVE_IDLE_TRAP_ADDRESS, 0xEAE4,
                                                                 0xEAE5, 0xEAE8, 0xEAE9};
constexpr uint8_t OPCODE_BRK = 0x00;
constexpr uint8_t OPCODE_NOP = 0xEA;
constexpr uint8_t OPCODE_JMP = 0x4C;
constexpr uint8_t idle_patch_bytes[DRIVE_SAVED_ROM_BYTES] = {OPCODE_BRK, OPCODE_NOP, OPCODE_NOP,
                                                            OPCODE_NOP, OPCODE_NOP};

// What a ROM holds at those places when it has the 1541's idle loop (the
// 1541 and the 1541-II alike): JMP $EBFF at $EC9B, where the trap resumes,
// and the two branches of the ROM checksum test.
constexpr uint8_t idle_loop_bytes[DRIVE_SAVED_ROM_BYTES] = {OPCODE_JMP, 0xD0, 0x39, 0xD0, 0xDF};
constexpr uint16_t IDLE_RESUME_ADDRESS = 0xEBFF;

// Per drive: its ROM copy held the idle loop when it was last patched, so the
// idle method may write and restore the patch.
bool idle_patch_fits[DRIVE_COUNT] = {};

bool has_idle_loop(const drive_context &ctx) {
  for (int i = 0; i < DRIVE_SAVED_ROM_BYTES; i++)
    if (ctx.rom[rom_offset(idle_patch_addresses[i])] != idle_loop_bytes[i]) return false;
  const uint32_t jmp = rom_offset(DRIVE_IDLE_TRAP_ADDRESS);
  return ctx.rom[jmp + 1] == (IDLE_RESUME_ADDRESS & 0xFF) && ctx.rom[jmp + 2] == (IDLE_RESUME_ADDRESS >> 8);
}

void write_idle_patch(drive_context &ctx) {
  for (int i = 0; i < DRIVE_SAVED_ROM_BYTES; i++)
    ctx.rom[rom_offset(idle_patch_addresses[i])] = idle_patch_bytes[i];
}

void restore_idle_bytes(drive_context &ctx, const drive_unit &unit) {
  for (int i = 0; i < DRIVE_SAVED_ROM_BYTES; i++)
    ctx.rom[rom_offset(idle_patch_addresses[i])] = unit.saved_rom_bytes[i];
}

int load_slot(rom_slot &s) {
  const int got = rom_image_load(*s.name, scratch, s.size, s.size);
  if (got < 0) {
    log_err(drive_core_log(), "%s", s.missing);
    return -1;
  }
  std::memcpy(s.image, scratch, static_cast<size_t>(s.size));
  s.loaded = 1;
  if (s.type == DRIVE_TYPE_1541) {
    uint32_t sum = 0;
    for (int i = 0; i < s.size; i++) sum += s.image[i];
    if (sum != DRIVE_ROM_1541_SUM)
      log_warn(drive_core_log(), "Unknown 1541 ROM image.  Sum: %lu.", static_cast<unsigned long>(sum));
  }
  return 0;
}

int reload(int type) {
  if (!rom_load_started) return 0;
  return load_slot(*slot_of(type));
}

int set_name(int type, const char *name) {
  rom_slot &s = *slot_of(type);
  if (*s.name != nullptr && name != nullptr && std::strcmp(*s.name, name) == 0) return 0;
  str_assign(s.name, name);
  return reload(type);
}

int set_idle_method(int drive, int method) {
  if (method < DRIVE_IDLE_NONE || method > DRIVE_IDLE_TRAP_IDLE) return -1;
  drive_context &ctx = drive_contexts[drive];
  ctx.idle_method = method;
  if (drive_core_is_ready() && idle_patch_fits[drive]) {
    if (method == DRIVE_IDLE_TRAP_IDLE)
      write_idle_patch(ctx);
    else
      restore_idle_bytes(ctx, drive_units[drive]);
  }
  return 0;
}

}  // namespace

int drive_load_dos_roms() {
  rom_load_started = true;
  int loaded = 0;
  for (rom_slot &s : slots)
    if (load_slot(s) == 0) loaded++;
  if (loaded == 0) {
    log_err(drive_core_log(), "No ROM image found at all!  Hardware-level emulation is not available.");
    return -1;
  }
  return 0;
}

int drive_rom_loaded(int type) {
  if (type == DRIVE_TYPE_NONE) return 1;
  const rom_slot *s = slot_of(type);
  return s != nullptr && s->loaded ? 1 : 0;
}

const uint8_t *drive_rom_image(int type) {
  const rom_slot *s = slot_of(type);
  return s != nullptr ? s->image : nullptr;
}

int drive_reload_rom_1541() { return reload(DRIVE_TYPE_1541); }
int drive_reload_rom_1541ii() { return reload(DRIVE_TYPE_1541II); }
int drive_reload_rom_1571() { return reload(DRIVE_TYPE_1571); }
int drive_reload_rom_1581() { return reload(DRIVE_TYPE_1581); }
int drive_reload_rom_2031() { return reload(DRIVE_TYPE_2031); }

int apply_dos_name_1541(const char *name) { return set_name(DRIVE_TYPE_1541, name); }
int apply_dos_name_1541ii(const char *name) { return set_name(DRIVE_TYPE_1541II, name); }
int apply_dos_name_1571(const char *name) { return set_name(DRIVE_TYPE_1571, name); }
int apply_dos_name_1581(const char *name) { return set_name(DRIVE_TYPE_1581, name); }
int apply_dos_name_2031(const char *name) { return set_name(DRIVE_TYPE_2031, name); }

void drive_install_rom(int drive) {
  if (!drive_core_is_ready()) return;
  drive_context &ctx = drive_contexts[drive];
  const rom_slot *s = slot_of(ctx.type);
  if (s == nullptr) return;
  std::memcpy(ctx.rom + (DRIVE_ROM_SIZE - static_cast<uint32_t>(s->size)), s->image, static_cast<size_t>(s->size));
}

void drive_patch_rom_traps(int drive) {
  drive_unit &unit = drive_units[drive];
  drive_context &ctx = drive_contexts[drive];
  // The idle patch goes into any ROM that holds the 1541's idle loop where
  // the patch goes: the 1541's and the 1541-II's.
  idle_patch_fits[drive] = ctx.type != DRIVE_TYPE_NONE && has_idle_loop(ctx);
  if (idle_patch_fits[drive]) {
    for (int i = 0; i < DRIVE_SAVED_ROM_BYTES; i++)
      unit.saved_rom_bytes[i] = ctx.rom[rom_offset(idle_patch_addresses[i])];
    if (ctx.idle_method == DRIVE_IDLE_TRAP_IDLE) write_idle_patch(ctx);
  }
  if (ctx.type == DRIVE_TYPE_1581) {
    uint8_t *jmp = ctx.rom + rom_offset(DRIVE_1581_JOB_JMP_ADDRESS);
    jmp[0] = OPCODE_JMP;
    jmp[1] = DRIVE_1581_JOB_TARGET & 0xFF;
    jmp[2] = DRIVE_1581_JOB_TARGET >> 8;
    ctx.rom[rom_offset(DRIVE_1581_JOB_TRAP_ADDRESS)] = OPCODE_BRK;
  }
}

int apply_drive8_idle_method(int method) { return set_idle_method(0, method); }
int apply_drive9_idle_method(int method) { return set_idle_method(1, method); }

int drive_select_1541_rom_suffix(const char *suffix) {
  char *name = suffix != nullptr ? str_join("dos1541-", suffix, nullptr) : nullptr;
  if (name != nullptr && system_file_find(name, nullptr) == 0)
    str_assign(&drive_rom_name_1541, name);
  else
    str_assign(&drive_rom_name_1541, "dos1541");
  std::free(name);
  drive_load_dos_roms();
  return 1;
}

void drive_roms_forget() {
  rom_load_started = false;
  for (rom_slot &s : slots) s.loaded = 0;
  for (bool &fits : idle_patch_fits) fits = false;
}
