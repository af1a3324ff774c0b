// The switch between the emulation's graphics mode and the 80 x 25 text mode
// of the menus, dialogs and the monitor. In the window the text screen is a
// buffer of cells drawn at 640 x 400; what the cells hold is written by the
// text screen layer.
#include <cstring>

#include "platform/video.h"

namespace {

video_text_cell cells[VIDEO_TEXT_CELLS];
int text_mode = 0;

// The keyboard driver's exchange of handlers around a text screen: the
// standard handler while text is shown, the program's own afterwards.
void restore_standard_keyboard() {}
void reinstall_program_keyboard() {}

}  // namespace

void vga_enter_text_mode() {
  restore_standard_keyboard();
  std::memset(cells, 0, sizeof cells);
  const video_display *display = video_current_display();
  if (display && display->set_text_mode && display->set_text_mode() == 0 && display->draw_text)
    display->draw_text(cells);
  text_mode = 1;
  vga_set_graphics_on(0);
}

void vga_leave_text_mode() {
  reinstall_program_keyboard();
  text_mode = 0;
  vga_window_exposed(vga_current_window());
}

int vga_text_mode_active() { return text_mode; }

video_text_cell *video_text_cells() { return cells; }

void video_text_refresh() {
  const video_display *display = video_current_display();
  if (text_mode && display && display->draw_text) display->draw_text(cells);
}
