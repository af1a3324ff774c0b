// The memory unit's settings (ROM file names, REU, IEEE-488 interface, emulator
// identification, Kernal revision) and their options.
#include <cstring>

#include "c64/c64io.h"
#include "c64/c64rom.h"
#include "core/cmdline.h"
#include "core/resources.h"
#include "core/util.h"

// Keeps the memory unit's settings in global variables and guards changes with setters. The
// resource table ties each setting name to its default, variable and setter; the option table maps
// command-line switches to those names. A changed ROM name reloads its image once the ROMs have
// been loaded. The REU and the IEEE-488 interface can't be switched on while the other is on or a
// cartridge is attached.
char *c64mem_kernal_name = nullptr;
char *c64mem_basic_name = nullptr;
char *c64mem_chargen_name = nullptr;
int c64mem_reu_enabled = 0;
int c64mem_ieee488_enabled = 0;
int c64mem_emu_id_enabled = 0;
char *c64mem_kernal_rev = nullptr;

namespace {

// Two null names count as equal, a null and a real one as different, so strcmp never gets a null.
bool same_name(const char *a, const char *b) {
  if (a == nullptr || b == nullptr) return a == b;
  return std::strcmp(a, b) == 0;
}

// With no hook installed the answer is no cartridge, and the setters then accept the change.
bool cart_attached() {
  return c64io_devices.cart_attached != nullptr && c64io_devices.cart_attached() != 0;
}

// The name is kept even when the reload fails; the old image stays in memory.
int set_rom_name(char **var, const char *name, int (*load)()) {
  if (same_name(*var, name)) return 0;
  // Stored before the load, because the load functions take no argument and read the name from
  // this variable.
  str_assign(var, name);
  // Until c64mem_load_roms has run, storing the name is enough: that call loads each image by its
  // current name.
  if (!c64mem_roms_loaded) return 0;
  return load() < 0 ? -1 : 0;
}

int set_kernal_name(const char *name) {
  return set_rom_name(&c64mem_kernal_name, name, c64mem_load_kernal);
}

int set_basic_name(const char *name) {
  return set_rom_name(&c64mem_basic_name, name, c64mem_load_basic);
}

int set_chargen_name(const char *name) {
  return set_rom_name(&c64mem_chargen_name, name, c64mem_load_chargen);
}

int set_reu(int value) {
  if (!value) {
    c64mem_reu_enabled = 0;
    return 0;
  }
  // A refusal leaves the flag as it was. Switching off returns earlier and is not subject to this
  // test.
  if (c64mem_ieee488_enabled || cart_attached()) return -1;
  c64mem_reu_enabled = 1;
  // Only the first switch-on initialises the unit: later ones keep its registers.
  if (c64io_devices.reu_init && !(c64io_devices.reu_allocated && c64io_devices.reu_allocated()))
    c64io_devices.reu_init(0);
  return 0;
}

// Mirrors set_reu: with the REU on, a value of 1 returns -1 and neither flag changes.
int set_ieee488(int value) {
  if (!value) {
    c64mem_ieee488_enabled = 0;
    return 0;
  }
  if (c64mem_reu_enabled || cart_attached()) return -1;
  c64mem_ieee488_enabled = 1;
  return 0;
}

int set_emu_id(int value) {
  if (!value) {
    c64mem_emu_id_enabled = 0;
    return 0;
  }
  // Only a cartridge rules this out; the REU or the IEEE-488 interface may be on.
  if (cart_attached()) return -1;
  c64mem_emu_id_enabled = 1;
  return 0;
}

// Used at the next Kernal check.
int set_kernal_rev(const char *revision) {
  // The text is not checked here; c64mem_check_kernal tries the patch, and skips it when this is
  // nullptr.
  str_assign(&c64mem_kernal_rev, revision);
  return 0;
}

const resource_row c64mem_resources[] = {
    resource_string("ChargenName", "chargen", &c64mem_chargen_name, set_chargen_name),
    resource_string("KernalName", "kernal", &c64mem_kernal_name, set_kernal_name),
    resource_string("BasicName", "basic", &c64mem_basic_name, set_basic_name),
    resource_int("REU", 0, &c64mem_reu_enabled, set_reu),
    resource_int("IEEE488", 0, &c64mem_ieee488_enabled, set_ieee488),
    resource_int("EmuID", 0, &c64mem_emu_id_enabled, set_emu_id),
    resource_string("KernalRev", nullptr, &c64mem_kernal_rev, set_kernal_rev),
    RESOURCE_END,
};

// The second column must match a name in c64mem_resources. For the on/off settings, "-" assigns 1
// and "+" assigns 0.
const option_row c64mem_options[] = {
    option_set_arg("-kernal", "KernalName", "<name>", "Specify name of Kernal ROM image"),
    option_set_arg("-basic", "BasicName", "<name>", "Specify name of BASIC ROM image"),
    option_set_arg("-chargen", "ChargenName", "<name>",
                   "Specify name of character generator ROM image"),
    option_set_value("-reu", "REU", 1, "Enable the 512K RAM expansion unit"),
    option_set_value("+reu", "REU", 0, "Disable the 512K RAM expansion unit"),
    option_set_value("-emuid", "EmuID", 1, "Enable emulator identification"),
    option_set_value("+emuid", "EmuID", 0, "Disable emulator identification"),
    option_set_value("-ieee488", "IEEE488", 1, "Enable the IEEE488 interface emulation"),
    option_set_value("+ieee488", "IEEE488", 0, "Disable the IEEE488 interface emulation"),
    option_set_arg("-kernalrev", "KernalRev", "<revision>",
                   "Patch the Kernal ROM to the specified <revision>"),
    OPTION_END,
};

}  // namespace

int c64mem_register_resources() { return resource_table_register(c64mem_resources); }

int c64mem_register_options() { return cmdline_table_register(c64mem_options); }

const char *const c64mem_rom_set_names[] = {
    "KernalName",  "ChargenName", "BasicName",   "CartridgeType", "CartridgeFile",
    "DosName2031", "DosName1541", "DosName1571", "DosName1581",   nullptr,
};
