// Cartridges on the expansion port: raw 8, 16 and 32 KB images and CRT files,
// the bank-switching schemes of the supported types (one row per type), the
// freeze button with its NMI (main CPU source 4), and the CartridgeType and
// CartridgeFile settings.
//
// cart_types.cpp:     cart_types, cart_type_row_of
// cart_registers.cpp: cart_io1_read, cart_io1_store, cart_io2_read, cart_io2_store,
//                     cart_super_snapshot, the type rows' register handlers
// cart_image.cpp:     cart_read_raw, cart_read_crt, cart_read_image
// cart_install.cpp:   c64mem_install_cart_image, cart_apply_start_mode, cart_type
// cart_attach.cpp:    cart_insert, cart_remove, cart_make_default, cart_current_file,
//                     cart_attached, cart_attached_type, cart_crt_type, cart_log
// cart_freeze.cpp:    cart_press_freeze, cart_raise_freeze_nmi, cart_release_freeze_nmi
// cart_settings.cpp:  cart_register_resources
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "core/log.h"

// Types: 1-8 are CRT hardware types; the negative ones generic kinds.
constexpr int CART_NONE = -1;
constexpr int CART_CRT = 0;  // requested type: a CRT file of any supported type
constexpr int CART_GENERIC_16K = -2;
constexpr int CART_GENERIC_8K = -3;
constexpr int CART_SUPER_SNAPSHOT_4 = -4;
constexpr int CART_ULTIMAX = -6;
constexpr int CART_ACTION_REPLAY = 1;
constexpr int CART_KCS_POWER = 2;
constexpr int CART_FINAL_III = 3;
constexpr int CART_SIMONS_BASIC = 4;
constexpr int CART_OCEAN = 5;
constexpr int CART_FUN_PLAY = 7;
constexpr int CART_SUPER_GAMES = 8;

constexpr size_t CART_LOAD_BUFFER_SIZE = 278528;  // 17 banks of 16 KB
constexpr size_t CRT_HEADER_SIZE = 64;
constexpr size_t CRT_CHIP_HEADER_SIZE = 16;
extern const char crt_signature[17];  // "C64 CARTRIDGE   "

struct cart_type_row {
  int type;
  const char *name;
  int start_mode;        // c64mem_apply_cart_lines mode at attach and reset
  int start_at_reset;    // 1: not applied at attach; at reset followed by an I/O-1 store of 0
  int freeze_mode;       // mode of the freeze button, -1 when the type cannot freeze
  void (*install)(const uint8_t *buffer);  // copies the load buffer into the ROM images
  int (*io1_read)(uint32_t addr);  // nullptr or -1: nothing answers
  void (*io1_store)(uint32_t addr, uint8_t value);
  int (*io2_read)(uint32_t addr);
  void (*io2_store)(uint32_t addr, uint8_t value);
};
extern const cart_type_row cart_types[];  // ends with a row of type CART_NONE
const cart_type_row *cart_type_row_of(int type);  // nullptr for an unknown type

// The type the memory map works with (CART_NONE: no cartridge).
extern int cart_type;
extern int cart_attached_type;  // requested at the last successful attach (CART_NONE)
extern int cart_crt_type;       // hardware type of the attached CRT file, -1 otherwise
extern log_handle cart_log;     // "Cartridge"

// Super Snapshot 4 control byte (starts $09) and register byte (starts $FF).
struct cart_super_snapshot_state {
  uint8_t control;
  uint8_t reg;
};
extern cart_super_snapshot_state cart_super_snapshot;

// The result of reading an image into a load buffer.
struct cart_read_result {
  int type;           // the type to install (a CRT's type derived from its header and chips)
  int hardware_type;  // the CRT hardware type, -1 for a raw image
  char reason[128];   // why a file was refused
};
// The readers fill a zeroed CART_LOAD_BUFFER_SIZE buffer; 0, or -1 with the
// reason set. Nothing outside the buffer and the result changes.
int cart_read_raw(FILE *f, int type, uint8_t *buffer, cart_read_result *result);
int cart_read_crt(FILE *f, uint8_t *buffer, cart_read_result *result);
// Opens the file and reads it by the requested type (0: CRT).
int cart_read_image(const char *name, int type, uint8_t *buffer, cart_read_result *result);

// banks 0, cart_type = type, the ROM images filled by the type's layout and
// its start mode applied (not for types that start at reset). An unknown type
// makes cart_type CART_NONE and changes no line.
void c64mem_install_cart_image(int type, const uint8_t *buffer);
// At every reset, after the tables are built: the attached type's start mode.
void cart_apply_start_mode();

// Attaches an image: 0, or -1 when the file is refused (logged with the
// reason; the cartridge attached before stays as it was). A type of -1 or no
// name does nothing and returns 0.
int cart_insert(int type, const char *name);
void cart_remove();
void cart_make_default();
const char *cart_current_file();
int cart_attached();

void cart_press_freeze();
// Raises the freeze NMI unless source 4 holds it already.
void cart_raise_freeze_nmi();
void cart_release_freeze_nmi();

// Registered once per registry; a later call returns 0.
int cart_register_resources();

// I/O-1 and I/O-2 by the installed type: a byte, or -1 for none.
int cart_io1_read(uint32_t addr);
void cart_io1_store(uint32_t addr, uint8_t value);
int cart_io2_read(uint32_t addr);
void cart_io2_store(uint32_t addr, uint8_t value);
