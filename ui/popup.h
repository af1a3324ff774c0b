// The menu engine: pop-up menus of entries built from calls or from tables,
// drawn with the hot key in red and a value column, run with the keys of the
// text screen; and the small dialogs (error, message, yes/no question, input
// box with its line editor, text block).
//
// popup.cpp:        popup_menu_new, popup_add_item, popup_add_submenu, popup_add_separator,
//                   popup_add_defs, popup_refresh, popup_run, popup_free, popup_draw_item,
//                   popup_window_size
// popup_pieces.cpp: popup_toggle_text, popup_radio_value
// tui_dialogs.cpp:  tui_error, tui_message, tui_ask_yes_no, tui_input, tui_edit_line,
//                   tui_text_area
#pragma once
#include <string>
#include <vector>

#include "core/log.h"

// The callback of an entry. activated 0: only report the value text to show
// (nullptr for none) and set *is_default to mark the entry as the menu's
// current choice. activated 1: the entry was chosen; act, return the new value
// text, clear *is_default (preset to 1) to keep the entry from becoming the
// default, change *behaviour (preset to the entry's) if wanted.
typedef const char *(*popup_item_callback)(int activated, int parameter, int *is_default,
                                           int *behaviour);

enum popup_item_kind { POPUP_ITEM = 0, POPUP_SUBMENU = 1, POPUP_SEPARATOR = 2 };
// What choosing an entry does to the menus.
constexpr int POPUP_STAY = 0, POPUP_CLOSE = 1, POPUP_CLOSE_ALL = 2;

struct popup_menu;

struct popup_item {
  int kind;
  std::string label;  // without the first '_'
  bool has_help;
  std::string help;
  int hotkey;           // the upper-cased character after the first '_', 0 for none
  int hotkey_position;  // its index in label, -1 for none
  popup_item_callback callback;
  int parameter;
  bool has_value;
  std::string value;  // the text the callback gave last
  int value_width;    // 0: no value column
  int behaviour;
  popup_menu *submenu;
};

struct popup_menu {
  bool has_title;
  std::string title;
  int width;    // widest line needed
  int spacing;  // screen rows per entry
  std::vector<popup_item> items;
  int default_item;  // the index the cursor starts on
};

// A row of a definition table; a row with a nullptr label ends it. A label
// beginning with '-' is a separator; a row with submenu rows makes a submenu.
struct popup_item_def {
  const char *label;
  const char *help;
  popup_item_callback callback;
  int parameter;
  int value_width;
  int behaviour;
  const popup_item_def *submenu;
  const char *submenu_title;
};

// An empty menu (title nullptr for none); spacing 1 puts the entries on
// consecutive rows.
popup_menu *popup_menu_new(const char *title, int spacing);
// Appends an item; with a callback, it is asked once for the value text.
void popup_add_item(popup_menu *menu, const char *label, const char *help,
                    popup_item_callback callback, int parameter, int value_width, int behaviour);
// Appends a submenu entry (behaviour 0); its callback is not called here.
void popup_add_submenu(popup_menu *menu, const char *label, const char *help, popup_menu *submenu,
                       popup_item_callback callback, int parameter, int value_width);
void popup_add_separator(popup_menu *menu);
void popup_add_defs(popup_menu *menu, const popup_item_def *defs);
// Asks every entry, submenus too, for its current value.
void popup_refresh(popup_menu *menu);
// Shows the menu and runs it until it closes: 0 back to the caller's menu, 1
// close all menus. A first key is taken as typed before any other.
int popup_run(popup_menu *menu, int first_key);
// Frees the menu with its entries (not their submenus).
void popup_free(popup_menu *menu);
// One entry line of width columns at (column, row): black on cyan when
// highlighted, else black on light grey, the hot key in red, the value text
// right-aligned (its last value-width characters, the first two of them
// "..", when longer).
void popup_draw_item(const popup_item *item, int width, int column, int row, int highlighted);
// The window popup_run opens for the menu.
void popup_window_size(const popup_menu *menu, int *width, int *height);

// Ready-made pieces of item callbacks: "On", "Off" or "Unknown" for an
// integer setting, flipped when activated; and a radio entry that sets the
// setting to value when activated and is the default while it holds value.
const char *popup_toggle_text(int activated, const char *setting);
const char *popup_radio_value(int activated, int value, int *is_default, const char *setting);

// Dialogs: the formatted text (cut at 1023 characters, and to the screen
// width less 10) in a box; the error box and the message wait for any key,
// the question for Y or N (1 yes, 0 no). With no key to come they return at
// once (the question answers no).
void tui_error(const char *format, ...) TREL_PRINTF(1, 2);
void tui_message(const char *format, ...) TREL_PRINTF(1, 2);
int tui_ask_yes_no(const char *format, ...) TREL_PRINTF(1, 2);
// A one-line input box; 0 accepted, -1 cancelled.
int tui_input(const char *title, const char *prompt, char *buffer, int max_length);
// Edits buffer (room for max_length characters and the zero) in a field of
// field_width cells at (column, row); 0 on Enter, -1 on Esc (the edits kept).
int tui_edit_line(int column, int row, char *buffer, int max_length, int field_width, int fg, int bg);
// rows x width cells from the text in the current colour, a newline or the
// text's end giving blanks to the end of the row.
void tui_text_area(int column, int row, int width, int rows, const char *text);
