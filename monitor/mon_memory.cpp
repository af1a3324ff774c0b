// The memory commands: the displays in their radixes, as text and as character
// and sprite bitmaps, fill, hunt, compare, move and the I/O register display.
// Every byte is read with mon_read and written with mon_write.
#include <algorithm>
#include <array>
#include <vector>

#include "core/charset.h"
#include "monitor/mon_commands.h"
#include "monitor/mon_core.h"

namespace {

// One row per display type of "m" and "i".
struct display_format {
  int default_length;  // bytes shown when only a start is given
  int items_per_line;
  const char *item;    // printf format of one byte
  const char *blank;   // printed for an item beyond the bytes shown
};

constexpr std::array<display_format, 5> display_formats = {{
    {.default_length = 128, .items_per_line = 40, .item = "%c", .blank = ""},
    {.default_length = 128, .items_per_line = 16, .item = "%02x ", .blank = "   "},
    {.default_length = 80, .items_per_line = 8, .item = "%3d ", .blank = "    "},
    {.default_length = 40, .items_per_line = 8, .item = "%03o ", .blank = "    "},
    {.default_length = 24, .items_per_line = 3, .item = nullptr, .blank = "         "},
}};

constexpr int HEX_GROUP = 4;        // the hexadecimal display's items between extra blanks
constexpr int BINARY_DIGITS = 8;
constexpr int SHOW_CONTROLS = 1;    // control codes as their code + $40, one line a row
constexpr uint8_t PRINTABLE_FIRST = 0x20;
constexpr uint8_t PRINTABLE_LAST = 0x7e;
constexpr int FULL_RANGE = 65535;   // the default length of commands that need a range
constexpr int NO_RANGE = -1;

// I/O areas of "io": the video chip, both CIAs and the sound chip.
struct io_area {
  uint16_t first;
  uint16_t last;
};
constexpr std::array<io_area, 4> io_areas = {{
    {0xd000, 0xd02e}, {0xdc00, 0xdc0f}, {0xdd00, 0xdd0f}, {0xd400, 0xd41f}}};

uint8_t read_at(mon_addr address, uint32_t offset) {
  return mon_read(mon_addr_space(address), mon_addr_location(address + offset));
}

void print_line_start(int space, mon_addr address, uint32_t offset) {
  mon_out(">%s:%04x ", mon_space_prompt_names[space], mon_addr_location(address + offset));
}

void print_binary_item(uint8_t value) {
  for (int bit = BINARY_DIGITS - 1; bit >= 0; bit--) mon_out("%c", (value >> bit) & 1 ? '1' : '0');
  mon_out(" ");
}

// One line of a radix display from offset on, count bytes in all; the bytes shown.
int display_radix_line(int type, uint32_t start, int offset, int count) {
  const display_format &f = display_formats[type];
  std::array<char, 41> text{};
  int shown = 0;
  for (int i = 0; i < f.items_per_line; i++) {
    if (type == MON_RADIX_HEX && (offset + i) % HEX_GROUP == 0) mon_out(" ");
    if (offset + i >= count) {
      mon_out("%s", f.blank);
      continue;
    }
    const uint8_t value = read_at(start, offset + i);
    if (type == MON_RADIX_BIN)
      print_binary_item(value);
    else
      mon_out(f.item, value);
    text[shown++] = value >= PRINTABLE_FIRST && value <= PRINTABLE_LAST ? static_cast<char>(value) : '.';
  }
  mon_out("  %s\n", text.data());
  return shown;
}

// A text line: always 40 characters.
int display_text_line(uint32_t start, int offset) {
  const int items = display_formats[MON_DISPLAY_TEXT].items_per_line;
  for (int i = 0; i < items; i++) mon_out("%c", petscii_char_to_ascii(read_at(start, offset + i), SHOW_CONTROLS));
  mon_out("\n");
  return items;
}

// The length of a range that must be one, or NO_RANGE after saying so: absent,
// in two spaces, or running backwards over the top of memory.
int must_be_range(uint32_t *start, uint32_t *end) {
  const int length = mon_evaluate_address_range(start, end, true, FULL_RANGE);
  if (length < 0 || mon_addr_location(*end) < mon_addr_location(*start)) {
    mon_out("Invalid range.\n");
    return NO_RANGE;
  }
  return length;
}

}  // namespace

void mon_display_memory(int type, mon_addr start, mon_addr end) {
  if (type < MON_DISPLAY_TEXT || type > MON_RADIX_BIN) type = MON_RADIX_HEX;
  const int count = mon_evaluate_address_range(&start, &end, false, display_formats[type].default_length);
  const int space = mon_addr_space(start);
  int offset = 0;
  while (offset < count && !mon_state.stop) {
    print_line_start(space, start, offset);
    offset += type == MON_DISPLAY_TEXT ? display_text_line(start, offset)
                                       : display_radix_line(type, start, offset, count);
  }
  mon_set_dot_address(space, mon_addr_make(space, start + offset));
}

void mon_display_bitmap(mon_addr start, mon_addr end, int bits_per_line, int lines) {
  const int bytes_per_line = bits_per_line / BINARY_DIGITS;
  const int count = mon_evaluate_address_range(&start, &end, false, bytes_per_line * lines);
  const int space = mon_addr_space(start);
  int offset = 0;
  bool stopped = false;
  while (offset < count && !stopped) {
    for (int line = 0; line < lines && !stopped; line++) {
      print_line_start(space, start, offset);
      for (int i = 0; i < bytes_per_line; i++) {
        const uint8_t value = read_at(start, offset + i);
        for (int bit = BINARY_DIGITS - 1; bit >= 0; bit--) mon_out("%c", (value >> bit) & 1 ? '.' : '*');
      }
      mon_out("\n");
      offset += bytes_per_line;
      stopped = mon_state.stop != 0;
    }
    if (!stopped) mon_out("\n");
  }
  mon_set_dot_address(space, mon_addr_make(space, start + offset));
}

void mon_fill_memory(mon_addr start, mon_addr end, std::span<const uint8_t> data) {
  if (data.empty()) return;
  const int length = mon_evaluate_address_range(&start, &end, false, static_cast<int>(data.size()));
  const int space = mon_addr_space(start);
  for (int i = 0; i < length; i++)
    mon_write(space, mon_addr_location(start + i), data[static_cast<size_t>(i) % data.size()]);
}

void mon_hunt_memory(mon_addr start, mon_addr end, std::span<const uint8_t> data) {
  const int length = mon_evaluate_address_range(&start, &end, true, FULL_RANGE);
  if (length < 0 || static_cast<size_t>(length) < data.size()) {
    mon_out("Invalid range.\n");
    return;
  }
  if (data.empty()) return;
  // Each location is read once, in order.
  std::vector<uint8_t> bytes(static_cast<size_t>(length));
  for (int i = 0; i < length; i++) bytes[static_cast<size_t>(i)] = read_at(start, i);
  const size_t last = bytes.size() - data.size();
  for (size_t p = 0; p <= last && !mon_state.stop; p++) {
    if (std::equal(data.begin(), data.end(), bytes.begin() + static_cast<std::ptrdiff_t>(p)))
      mon_out("%04x\n", mon_addr_location(start + static_cast<uint32_t>(p)));
  }
}

void mon_compare_memory(mon_addr start, mon_addr end, mon_addr destination) {
  const int length = must_be_range(&start, &end);
  if (length < 0) return;
  destination = mon_resolve_address(destination);
  for (int i = 0; i < length; i++) {
    const uint8_t a = read_at(start, i);
    const uint8_t b = read_at(destination, i);
    if (a != b)
      mon_out("$%04x $%04x: %02x %02x\n", mon_addr_location(start + i), mon_addr_location(destination + i), a, b);
  }
}

void mon_move_memory(mon_addr start, mon_addr end, mon_addr destination) {
  const int length = must_be_range(&start, &end);
  if (length < 0) return;
  destination = mon_resolve_address(destination);
  std::vector<uint8_t> bytes(static_cast<size_t>(length));
  for (int i = 0; i < length; i++) bytes[static_cast<size_t>(i)] = read_at(start, i);
  const int space = mon_addr_space(destination);
  for (int i = 0; i < length; i++)
    mon_write(space, mon_addr_location(destination + i), bytes[static_cast<size_t>(i)]);
}

void mon_show_io() {
  for (const io_area &a : io_areas)
    mon_display_memory(MON_RADIX_HEX, mon_addr_make(MON_SPACE_COMPUTER, a.first),
                       mon_addr_make(MON_SPACE_COMPUTER, a.last));
}
