// Reading cartridge images into a load buffer: raw dumps of a fixed size, and
// CRT files (a 64-byte header, then CHIP packets of a 16-byte header and the
// chip's data; big-endian fields). Every chip is checked against the chip
// size of its hardware type and against the buffer before it is read, so a
// file can never write outside the buffer; a refused file leaves a reason.
#include <cstdarg>
#include <cstring>

#include "c64/cart.h"
#include "core/util.h"

const char crt_signature[17] = "C64 CARTRIDGE   ";

namespace {

constexpr size_t KB8 = 0x2000;
constexpr size_t KB16 = 0x4000;

void refuse(cart_read_result *r, const char *format, ...) TREL_PRINTF(2, 3);
void refuse(cart_read_result *r, const char *format, ...) {
  va_list args;
  va_start(args, format);
  std::vsnprintf(r->reason, sizeof r->reason, format, args);
  va_end(args);
}

struct chip_header {
  int bank;       // low byte of the bank field
  int load_page;  // high byte of the load address
  int pages;      // high byte of the ROM size: pages of 256 bytes
};

// Where a chip goes: 0 with its offset and length in the buffer, or -1.
typedef int (*chip_place)(const chip_header &chip, size_t *offset, size_t *length,
                          int *type);

bool at_rom_window(const chip_header &c) { return c.load_page == 0x80 || c.load_page == 0xA0; }

int place_generic(const chip_header &c, size_t *offset, size_t *length, int *type) {
  if (c.load_page == 0x80 && c.pages >= 1 && c.pages <= 64) {
    *offset = 0;
    *length = static_cast<size_t>(c.pages) << 8;
    *type = c.pages > 32 ? CART_GENERIC_16K : CART_GENERIC_8K;
    return 0;
  }
  // An Ultimax chip ends at $FFFF.
  if (c.load_page >= 0xE0 && c.pages != 0 && c.load_page + c.pages == 0x100) {
    *offset = (static_cast<size_t>(c.load_page) << 8) & 0x1FFF;
    *length = static_cast<size_t>(c.pages) << 8;
    *type = CART_ULTIMAX;
    return 0;
  }
  return -1;
}

int place_action_replay(const chip_header &c, size_t *offset, size_t *length, int *) {
  if (c.bank > 3 || c.pages != 0x20) return -1;
  *offset = c.bank * KB8;
  *length = KB8;
  return 0;
}

int place_two_windows(const chip_header &c, size_t *offset, size_t *length, int *) {
  if (!at_rom_window(c) || c.pages != 0x20) return -1;
  *offset = static_cast<size_t>(c.load_page - 0x80) << 8;
  *length = KB8;
  return 0;
}

int place_final_iii(const chip_header &c, size_t *offset, size_t *length, int *) {
  if (c.bank > 3 || c.pages != 0x40) return -1;
  *offset = c.bank * KB16;
  *length = KB16;
  return 0;
}

int place_ocean(const chip_header &c, size_t *offset, size_t *length, int *) {
  if (c.bank > 31 || !at_rom_window(c) || c.pages != 0x20) return -1;
  *offset = c.bank * KB8;
  *length = KB8;
  return 0;
}

int place_fun_play(const chip_header &c, size_t *offset, size_t *length, int *) {
  if (!at_rom_window(c) || c.pages != 0x20) return -1;
  *offset = static_cast<size_t>(((c.bank >> 2) | (c.bank & 1)) & 15) * KB8;
  *length = KB8;
  return 0;
}

// 16 KB chips; banks up to 16 fit the load buffer (only 0-3 are installed).
int place_super_games(const chip_header &c, size_t *offset, size_t *length, int *) {
  if (c.pages != 0x40 || c.bank > 16) return -1;
  *offset = c.bank * KB16;
  *length = KB16;
  return 0;
}

struct crt_rule {
  int hardware_type;
  int packets;  // packets read; 0: until the end of the file
  chip_place place;
};

const crt_rule crt_rules[] = {
    {0, 1, place_generic},       {CART_ACTION_REPLAY, 4, place_action_replay},
    {CART_KCS_POWER, 2, place_two_windows}, {CART_FINAL_III, 4, place_final_iii},
    {CART_SIMONS_BASIC, 2, place_two_windows}, {CART_OCEAN, 0, place_ocean},
    {CART_FUN_PLAY, 0, place_fun_play},      {CART_SUPER_GAMES, 0, place_super_games},
};

const crt_rule *rule_of(int hardware_type) {
  for (const crt_rule &rule : crt_rules)
    if (rule.hardware_type == hardware_type) return &rule;
  return nullptr;
}

int be16(const uint8_t *p) { return (p[0] << 8) | p[1]; }

}  // namespace

int cart_read_raw(FILE *f, int type, uint8_t *buffer, cart_read_result *r) {
  size_t size = 0;
  switch (type) {
    case CART_GENERIC_8K: size = KB8; break;
    case CART_GENERIC_16K: size = KB16; break;
    case CART_ACTION_REPLAY:
    case CART_SUPER_SNAPSHOT_4: size = 2 * KB16; break;
    default:
      refuse(r, "cartridge type %d cannot be attached from a raw image", type);
      return -1;
  }
  // A longer file is accepted; only the image's size is read.
  if (std::fread(buffer, 1, size, f) != size) {
    refuse(r, "raw image shorter than %d bytes", static_cast<int>(size));
    return -1;
  }
  r->type = type;
  r->hardware_type = -1;
  return 0;
}

int cart_read_crt(FILE *f, uint8_t *buffer, cart_read_result *r) {
  uint8_t header[CRT_HEADER_SIZE];
  if (std::fread(header, 1, sizeof header, f) != sizeof header) {
    refuse(r, "not a CRT file (shorter than its %d-byte header)",
           static_cast<int>(CRT_HEADER_SIZE));
    return -1;
  }
  if (std::memcmp(header, crt_signature, 16) != 0) {
    refuse(r, "not a CRT file (no \"C64 CARTRIDGE\" signature)");
    return -1;
  }
  const int hardware_type = be16(header + 22);
  const crt_rule *rule = rule_of(hardware_type);
  if (rule == nullptr) {
    refuse(r, "CRT hardware type %d is not supported", hardware_type);
    return -1;
  }
  int type = hardware_type;
  for (int n = 1; rule->packets == 0 || n <= rule->packets; n++) {
    uint8_t chip[CRT_CHIP_HEADER_SIZE];
    const size_t got = std::fread(chip, 1, sizeof chip, f);
    if (got == 0 && rule->packets == 0) break;
    if (got != sizeof chip) {
      refuse(r, "CHIP packet %d is missing or truncated", n);
      return -1;
    }
    const chip_header c = {chip[11], chip[12], chip[14]};
    size_t offset = 0, length = 0;
    if (rule->place(c, &offset, &length, &type) < 0 || offset + length > CART_LOAD_BUFFER_SIZE) {
      refuse(r,
             "CHIP packet %d (bank %d, $%02X00, %d bytes) does not fit hardware type %d",
             n, c.bank, c.load_page, c.pages << 8, hardware_type);
      return -1;
    }
    if (std::fread(buffer + offset, 1, length, f) != length) {
      refuse(r, "CHIP packet %d is missing or truncated", n);
      return -1;
    }
  }
  r->type = type;
  r->hardware_type = hardware_type;
  return 0;
}

int cart_read_image(const char *name, int type, uint8_t *buffer, cart_read_result *r) {
  if (const char *refusal = file_read_refusal(name)) {
    refuse(r, "%s", refusal);
    return -1;
  }
  FILE *f = std::fopen(name, "rb");
  if (f == nullptr) {
    refuse(r, "cannot open the file");
    return -1;
  }
  const int rc = type == CART_CRT ? cart_read_crt(f, buffer, r) : cart_read_raw(f, type, buffer, r);
  std::fclose(f);
  return rc;
}
