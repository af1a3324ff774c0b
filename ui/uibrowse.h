// The image contents browser: a disk or tape image's directory in a small
// window on the text screen, in the C64's characters in either character
// mode (Backspace switches, and the choice lasts for the program run), from
// which the user picks a file to autostart.
//
// uibrowse.cpp:       browse_image_contents, browse_draw_entry, browse_current_table,
//                     browse_select_table
// uibrowse_table.cpp: browse_petscii_upper, browse_petscii_lower (tables)
#pragma once
#include <array>
#include <cstdint>

// The page keys of the text screen (256 + scan code), which tui.h does not
// name.
constexpr int BROWSE_KEY_PAGE_UP = 329, BROWSE_KEY_PAGE_DOWN = 337;

struct dir_listing;
struct dir_entry;

// Reads the directory of an image without attaching it, or nullptr
// (dirlist_read_disk_image, dirlist_read_tape_image).
typedef dir_listing *(*browse_listing_function)(const char *file_name);

// PETSCII code -> character of the text screen's CBM fonts, for the
// upper-case/graphics and the lower/upper-case character modes.
extern const std::array<uint8_t, 256> browse_petscii_upper;
extern const std::array<uint8_t, 256> browse_petscii_lower;

// Shows the directory of the image at file_path, read with listing, and lets
// the user move through it. Returns an owned copy (std::free) of the name of
// the entry chosen with Enter or Right (its PETSCII bytes as listed), or
// nullptr when the user leaves with Esc or Left, the name is no regular file
// ("Cannot preview: not a regular file" in an error box, the listing not
// called) or the image cannot be listed ("Invalid image" in an error box). The listing is released before return.
char *browse_image_contents(const char *file_path, browse_listing_function listing);

// One entry line of width cells at (column, row + line): black on cyan when
// highlighted, else black on light grey; blocks, the quoted name and the type
// through the display table in use.
void browse_draw_entry(int column, int row, int width, int line, const dir_entry *entry,
                       int highlighted);

// The display table in use (the upper-case one until switched), and the
// switch: 0 upper case, 1 lower case.
const std::array<uint8_t, 256> &browse_current_table();
void browse_select_table(int lower_case);
