// The about box, the information texts in their scrolling viewer, and the
// centred windows they and the key capture open on the text screen.
//
// uiinfo.cpp:         ui_centred_window, ui_close_window, ui_print_centred, ui_text_viewer,
//                     ui_about_item, ui_info_item
// uiinfo_texts.cpp:   ui_about_lines, ui_contributors_text
// uiinfo_license.cpp: ui_license_text, ui_warranty_text
#pragma once
#include <span>

struct tui_saved_area;

constexpr const char *TREL_HOME_PAGE = "https://trel.invalid/";

// A window of width x height in white on light grey centred on the screen,
// the covered area kept in *saved; its top-left corner in *x and *y.
void ui_centred_window(int width, int height, const char *title, tui_saved_area **saved, int *x, int *y);
// Puts the covered area back and frees it.
void ui_close_window(tui_saved_area *saved, int x, int y);
// The plain text in black on light grey, centred on the screen's width.
void ui_print_centred(int row, const char *text);
// The text in a window of width x height (title may be nullptr) with a scroll
// bar, moved through with the cursor keys, PgUp and PgDn until Enter or Esc.
void ui_text_viewer(int width, int height, const char *title, const char *text);

// "_Copyright": the about box.
const char *ui_about_item(int activated, int parameter, int *is_default, int *behaviour);
// The information texts, by the UI_INFO_* parameter.
constexpr int UI_INFO_CONTRIBUTORS = 0, UI_INFO_LICENSE = 1, UI_INFO_WARRANTY = 2;
const char *ui_info_item(int activated, int text, int *is_default, int *behaviour);

// The eighteen lines of the about box.
std::span<const char *const> ui_about_lines();
// The GNU General Public License, version 2, to the end of its terms; its
// sections 11 and 12 under the heading "NO WARRANTY"; who made the program.
const char *ui_license_text();
const char *ui_warranty_text();
const char *ui_contributors_text();
