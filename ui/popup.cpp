// Menus and their entries: building, refreshing the value texts, drawing an
// entry and running a menu with the keys of the text screen.
#include <algorithm>
#include <cctype>
#include <cstring>

#include "ui/popup.h"
#include "ui/tui.h"

namespace {

constexpr int WINDOW_MARGIN = 4;       // frame and one blank on each side
constexpr int SCREEN_MARGIN = 2;       // a menu window leaves this many columns free
constexpr int TITLE_DECORATION = 4;

// The label is measured after its '_' has been taken out. A label of 10 with a value width of 5
// needs 16 columns, one of them the gap between the two.
int item_width(const popup_item &item) {
  const int width = static_cast<int>(item.label.size());
  return item.value_width ? width + item.value_width + 1 : width;
}

// The reference returned points into the menu's own list, so callers must finish with it before
// the next append, which may move the entries.
popup_item &append(popup_menu *menu, int kind, const char *label, const char *help,
                   popup_item_callback callback, int parameter, int value_width, int behaviour) {
  popup_item item{};
  item.kind = kind;
  item.hotkey_position = -1;
  if (label) {
    item.label = label;
    // Only the first '_' is a mark. "Save _as" has it at 5, becomes "Save as", and the letter now
    // at 5 gives the hotkey 'A'.
    const size_t mark = item.label.find('_');
    if (mark != std::string::npos) {
      item.label.erase(mark, 1);
      item.hotkey_position = static_cast<int>(mark);
      if (mark < item.label.size())
        item.hotkey = std::toupper(static_cast<unsigned char>(item.label[mark]));
      else
        item.hotkey_position = -1;  // a '_' at the end marks nothing
    }
  }
  item.has_help = help != nullptr;
  if (help) item.help = help;
  item.callback = callback;
  item.parameter = parameter;
  item.value_width = value_width;
  item.behaviour = behaviour;
  menu->items.push_back(item);
  popup_item &added = menu->items.back();
  // The width only grows, so the menu ends up as wide as its widest entry or its title.
  menu->width = std::max(menu->width, item_width(added));
  return added;
}

// A null text means no value. It is stored as an empty string because a std::string must not be
// assigned a null pointer.
void set_value(popup_item &item, const char *text) {
  item.has_value = text != nullptr;
  item.value = text ? text : "";
}

// The range is tested before the entry is read, so callers may pass -1, the entry count or an
// outdated default.
bool selectable(const popup_menu *menu, int index) {
  return index >= 0 && index < static_cast<int>(menu->items.size()) &&
         menu->items[static_cast<size_t>(index)].kind != POPUP_SEPARATOR;
}

// The next selectable entry from index in direction step, wrapping round; index itself when none.
int step_to(const popup_menu *menu, int index, int step) {
  const int count = static_cast<int>(menu->items.size());
  // Running up to count inclusive tries index itself last. An empty menu skips the loop, and with
  // it a division by zero.
  for (int i = 1; i <= count; i++) {
    // The remainder of a negative number is negative, hence the second addition: from 0 with step
    // -1 and 5 entries, -1 becomes 4.
    const int at = ((index + step * i) % count + count) % count;
    if (selectable(menu, at)) return at;
  }
  return index;
}

// Starting at -1 makes entry 0 the first one tried. The result is -1 when nothing can be selected,
// which selectable() rejects later.
int first_selectable(const popup_menu *menu) { return step_to(menu, -1, 1); }

struct menu_window {
  int x, y, width, height;
};

void draw_entry(const popup_menu *menu, const menu_window &w, int index, int highlighted) {
  if (!selectable(menu, index)) return;
  popup_draw_item(&menu->items[static_cast<size_t>(index)], w.width - 2, w.x + 1,
                  w.y + 1 + index * menu->spacing, highlighted);
}

void draw_all(const popup_menu *menu, const menu_window &w) {
  for (int i = 0; i < static_cast<int>(menu->items.size()); i++) draw_entry(menu, w, i, 0);
}

void show_help(const popup_item *item) {
  tui_set_colour(TUI_BLACK, TUI_LIGHT_GREY, 0);
  tui_put_text(0, tui_screen_rows() - 1, tui_screen_cols(), item && item->has_help ? item->help.c_str() : "");
}

}  // namespace

popup_menu *popup_menu_new(const char *title, int spacing) {
  auto *menu = new popup_menu{};
  menu->has_title = title != nullptr;
  if (title) {
    menu->title = title;
    menu->width = static_cast<int>(menu->title.size()) + TITLE_DECORATION;
    // An odd width is rounded up: a title of 9 gives 13, then 14. A wider entry added later can
    // make it odd again.
    if (menu->width % 2) menu->width++;
  }
  menu->spacing = spacing;
  return menu;
}

void popup_add_item(popup_menu *menu, const char *label, const char *help,
                    popup_item_callback callback, int parameter, int value_width, int behaviour) {
  popup_item &item = append(menu, POPUP_ITEM, label, help, callback, parameter, value_width, behaviour);
  if (callback) {
    // The 0 passed first only asks for the value text; popup_run passes 1 when the entry is
    // chosen. The default flag is dropped here, and popup_refresh collects it.
    int is_default = 0, b = behaviour;
    set_value(item, callback(0, parameter, &is_default, &b));
  }
}

void popup_add_submenu(popup_menu *menu, const char *label, const char *help, popup_menu *submenu,
                       popup_item_callback callback, int parameter, int value_width) {
  // The callback is not called here, so the entry shows no value until popup_refresh or a choice
  // sets one.
  append(menu, POPUP_SUBMENU, label, help, callback, parameter, value_width, POPUP_STAY).submenu = submenu;
}

void popup_add_separator(popup_menu *menu) {
  append(menu, POPUP_SEPARATOR, nullptr, nullptr, nullptr, 0, 0, POPUP_STAY);
}

void popup_add_defs(popup_menu *menu, const popup_item_def *defs) {
  // The table ends at the first entry with a null label, and a null table adds nothing.
  for (const popup_item_def *d = defs; d && d->label; d++) {
    // This test comes before the '-' test, so an entry with a submenu stays one even if its label
    // starts with '-'.
    if (d->submenu) {
      popup_menu *sub = popup_menu_new(d->submenu_title, 1);
      popup_add_defs(sub, d->submenu);
      popup_add_submenu(menu, d->label, d->help, sub, d->callback, d->parameter, d->value_width);
    } else if (d->label[0] == '-') {
      popup_add_separator(menu);
    } else {
      popup_add_item(menu, d->label, d->help, d->callback, d->parameter, d->value_width, d->behaviour);
    }
  }
}

void popup_refresh(popup_menu *menu) {
  if (!menu) return;
  for (int i = 0; i < static_cast<int>(menu->items.size()); i++) {
    popup_item &item = menu->items[static_cast<size_t>(i)];
    if (item.kind == POPUP_SEPARATOR) continue;
    // These are fresh copies for each entry, so a behaviour changed by the callback is not kept in
    // the item.
    int is_default = 0, behaviour = item.behaviour;
    set_value(item, item.callback ? item.callback(0, item.parameter, &is_default, &behaviour) : nullptr);
    if (item.kind == POPUP_SUBMENU) popup_refresh(item.submenu);
    // If several entries report themselves as default, the last one wins; if none does, the
    // earlier default stays.
    if (is_default) menu->default_item = i;
  }
}

void popup_free(popup_menu *menu) { delete menu; }

void popup_draw_item(const popup_item *item, int width, int x, int row, int highlighted) {
  if (width <= 0) return;
  const int bg = highlighted ? TUI_CYAN : TUI_LIGHT_GREY;
  tui_set_colour(TUI_BLACK, bg, 0);
  tui_hline(x, row, ' ', width);
  // With x 10 and width 20, end is 29: the label may fill columns 11 to 28, and a value "ON" lands
  // on 27 and 28, over any label text there.
  const int end = x + width - 1;  // the label stops before this column
  const int label_room = std::max(end - (x + 1), 0);
  const int label_length = std::min(static_cast<int>(item->label.size()), label_room);
  for (int i = 0; i < label_length; i++) tui_put_char(x + 1 + i, row, static_cast<uint8_t>(item->label[static_cast<size_t>(i)]));
  if (item->hotkey_position >= 0 && item->hotkey_position < label_length) {
    tui_set_colour(TUI_RED, bg, 0);
    tui_put_char(x + 1 + item->hotkey_position, row,
                 static_cast<uint8_t>(item->label[static_cast<size_t>(item->hotkey_position)]));
    tui_set_colour(TUI_BLACK, bg, 0);
  }
  if (!item->has_value || item->value.empty()) return;
  std::string shown = item->value;
  // A long value keeps its tail: "/games/disk.d64" in a width of 8 becomes "..sk.d64". A width of
  // 0 leaves nothing to draw.
  if (static_cast<int>(shown.size()) > item->value_width) {
    shown = shown.substr(shown.size() - static_cast<size_t>(std::max(item->value_width, 0)));
    for (size_t i = 0; i < 2 && i < shown.size(); i++) shown[i] = '.';
  }
  // The value ends one column before the line's last one, which stays blank.
  const int start = end - static_cast<int>(shown.size());
  for (size_t i = 0; i < shown.size(); i++)
    if (start + static_cast<int>(i) >= x) tui_put_char(start + static_cast<int>(i), row, static_cast<uint8_t>(shown[i]));
}

void popup_window_size(const popup_menu *menu, int *width, int *height) {
  // Wider spacing leaves no gap below the last entry: 5 entries take 7 rows at spacing 1 and 11 at
  // spacing 2.
  const int count = static_cast<int>(menu->items.size());
  *width = std::min(menu->width + WINDOW_MARGIN, tui_screen_cols() - SCREEN_MARGIN);
  *height = menu->spacing < 2 ? menu->spacing * count + 2 : menu->spacing * count - menu->spacing + 3;
}

// Returns 0 to go back to the calling menu and 1 to close the whole chain. A nonzero first_key is
// handled as if it had been pressed once the window is open.
int popup_run(popup_menu *menu, int first_key) {
  tui_hide_cursor();
  tui_flush_keys();
  menu_window w{};
  popup_window_size(menu, &w.width, &w.height);
  w.x = (tui_screen_cols() - w.width) / 2;
  w.y = (tui_screen_rows() - w.height) / 2;
  tui_saved_area *saved = nullptr;
  tui_open_window(w.x, w.y, w.width, w.height, TUI_WHITE, TUI_LIGHT_GREY,
                  menu->has_title ? menu->title.c_str() : nullptr, &saved);
  // Each way out after the window is opened must go through here, and the saved area has to be put
  // back before it is freed.
  auto close = [&](int result) {
    tui_restore_area(saved, w.x, w.y);
    tui_free_area(saved);
    return result;
  };
  const int count = static_cast<int>(menu->items.size());
  int cursor = selectable(menu, menu->default_item) ? menu->default_item : first_selectable(menu);
  bool redraw = true;
  for (;;) {
    if (redraw) draw_all(menu, w);
    redraw = false;
    const popup_item *current = selectable(menu, cursor) ? &menu->items[static_cast<size_t>(cursor)] : nullptr;
    // The highlight lasts only while waiting for a key. It is removed before the cursor moves, so
    // a move redraws two entries and not the whole menu.
    draw_entry(menu, w, cursor, 1);
    show_help(current);
    int key = first_key;
    first_key = 0;
    if (!key) key = tui_get_key();
    draw_entry(menu, w, cursor, 0);
    bool choose = false;
    switch (key) {
      case -1:  // no key can come: leave as Esc does
      case TUI_KEY_ESC:
      case TUI_KEY_LEFT: return close(0);
      case TUI_KEY_TAB: return close(1);
      case TUI_KEY_ENTER:
      case TUI_KEY_SPACE:
      // Without a selectable entry nothing is chosen, which keeps the item lookup below within the
      // list.
      case TUI_KEY_RIGHT: choose = current != nullptr; break;
      case TUI_KEY_UP: cursor = step_to(menu, cursor, -1); break;
      case TUI_KEY_DOWN: cursor = step_to(menu, cursor, 1); break;
      case TUI_KEY_HOME: cursor = first_selectable(menu); break;
      case TUI_KEY_END: cursor = step_to(menu, count, -1); break;
      default:
        if (key > 0 && key <= TUI_KEY_LAST_CHARACTER) {
          // Hotkeys are stored in upper case, so either case matches. The first matching entry is
          // chosen at once, without Enter.
          const int wanted = std::toupper(key);
          for (int i = 0; i < count; i++) {
            if (selectable(menu, i) && menu->items[static_cast<size_t>(i)].hotkey == wanted) {
              cursor = i;
              choose = true;
              redraw = true;
              break;
            }
          }
        }
        break;
    }
    if (!choose) continue;
    popup_item &item = menu->items[static_cast<size_t>(cursor)];
    draw_entry(menu, w, cursor, 1);
    int result = 0;
    // The submenu runs before the callback, so the value text fetched next can reflect what was
    // set in it.
    if (item.kind == POPUP_SUBMENU && item.submenu) result = popup_run(item.submenu, 0);
    // The flag starts at 1, unlike in popup_refresh: a chosen entry becomes the default unless its
    // callback clears it.
    int is_default = 1, behaviour = item.behaviour;
    set_value(item, item.callback ? item.callback(1, item.parameter, &is_default, &behaviour) : nullptr);
    if (is_default) menu->default_item = cursor;
    // The menu stays open only if the submenu did not ask to close everything and the behaviour,
    // which the callback may have changed, is still to stay.
    if (result == 0 && behaviour == POPUP_STAY) {
      redraw = true;
      continue;
    }
    // Any other behaviour passes the submenu's result on, so a 0 closes this menu alone and a 1
    // travels up through the callers.
    return close(behaviour == POPUP_CLOSE_ALL ? 1 : result);
  }
}
