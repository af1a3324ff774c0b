// The host's text screen, keys and window: the text mode of the menus,
// dialogs and the monitor, and the Allegro display (the frame buffer, the
// window and the display record are core/host_video.h).
//
// video_text.cpp:    vga_enter_text_mode, vga_leave_text_mode, vga_text_mode_active,
//                    video_text_cells, video_text_refresh,
//                    video_text_set_font, video_text_font, video_text_set_cursor,
//                    video_text_cursor, video_text_read_key, video_text_read_raw_key,
//                    video_text_flush_keys,
//                    video_text_beep, video_text_beep_count, video_text_dump,
//                    video_text_write_dump
// video_allegro.cpp: vga_start, video_allegro_display, video_allegro_shutdown
#pragma once
#include <cstdint>
#include <string>

#include "core/host_video.h"


// Switches the display to text mode (the standard keyboard handler back
// first): the cells are cleared and shown, and palette changes are only
// stored until graphics come back.
void vga_enter_text_mode();
// Back from text mode (the program's keyboard handler first): the current
// window, if it has a size, gets the mode of VGAMode and TripleBuffering
// again, its resize callback before and after, and its whole palette.
void vga_leave_text_mode();
int vga_text_mode_active();
// The text screen's cells, written by the text screen layer; every write
// stays inside VIDEO_TEXT_CELLS.
video_text_cell *video_text_cells();
// Shows the cells again while in text mode.
void video_text_refresh();

// The font the window draws the cells with: 256 glyphs of VIDEO_GLYPH_HEIGHT
// bytes (bit 7 the leftmost pixel), copied; nullptr for none (only the
// backgrounds are drawn).
constexpr int VIDEO_FONT_BYTES = 256 * VIDEO_GLYPH_HEIGHT;
void video_text_set_font(const uint8_t *font);
const uint8_t *video_text_font();  // nullptr until a font was set
// The hardware cursor: a cell and the scan lines it covers (first > last: hidden).
struct video_text_cursor_state {
  int column, row;
  int first_line, last_line;
};
void video_text_set_cursor(const video_text_cursor_state &cursor);
video_text_cursor_state video_text_cursor();

// The next key of the text screen: a character code, or 256 + the scan code.
// In the window it waits for the host's keys (the cells are shown first; the
// close button ends the program). Without a window the headless script's
// following lines are carried out one by one until one gives a key, whatever
// their frames; when the script has run out, the read counts as idle and after
// VIDEO_TEXT_IDLE_READS of them the program ends with VIDEO_TEXT_NO_KEY_EXIT.
// -1 at once when no window and no script can give a key: there is no script,
// or its next line waits for the machine to finish a command (a snapshot),
// which it can only once the emulation runs again.
constexpr int VIDEO_TEXT_IDLE_READS = 1000;
constexpr int VIDEO_TEXT_NO_KEY_EXIT = 3;
int video_text_read_key();
// The same wait for the key code (keyboard driver's codes) of the next key
// pressed, with the keyboard in its capture mode meanwhile.
int video_text_read_raw_key();
// Drops the keys typed ahead.
void video_text_flush_keys();
// A short beep: the terminal bell in the window; without one only counted.
void video_text_beep();
int video_text_beep_count();
// The cells as text: VIDEO_TEXT_ROWS lines of the characters (printable ASCII
// as it is, CP437 frame characters as '+', '-' and '|', any other code as
// '.'), then VIDEO_TEXT_ROWS lines of the attributes, two upper-case hex
// digits a cell; every line ends with '\n'.
std::string video_text_dump();
// Writes video_text_dump() to the file; 0 or -1.
int video_text_write_dump(const char *file_name, void *unused);

// Starts Allegro ("Cannot initialize Allegro." / "Allegro initialized." on the
// log "Video"); 0 or -1. Registers the shutdown that frees Allegro's bitmaps
// before Allegro itself goes.
int vga_start();
const video_display *video_allegro_display();
// Non-zero once the window's close button was pressed.
int video_allegro_close_requested();

