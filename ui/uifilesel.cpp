// The file selector: the window with the path, the four columns of entries
// and the help line, its keys with the type-ahead search, entering folders,
// and the preview in the image browser.
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

#include "ui/tui.h"
#include "ui/uibrowse.h"
#include "ui/uifilesel.h"

namespace {

// Lets the user walk through host directories in a modal window and pick a file. fsel_select_file
// resolves the start folder, reads its list and then loops: a full repaint if redraw is set, the
// cursor cell highlighted, a key read, the cell drawn plain, the key given to handle_key. Handlers
// change the cursor, top, prefix and list in the selector and set redraw when the visible page
// changes; entering a folder swaps in a new list. The path returned lives in last_result, which
// the next call clears.
constexpr int WINDOW_WIDTH = 76, WINDOW_HEIGHT = 19;
constexpr int LIST_COLUMN = 2, LIST_ROW = 1;  // from the window's corner
// Entries run down each column first: 17 rows by 4 columns make a page of 68, and 4 cells of 18
// plus 2 at each side fill the width of 76.
constexpr int COLUMNS = 4, ROWS = 17, CELL_WIDTH = 18, PAGE = COLUMNS * ROWS;
// Both shortened forms fill the cell of 18: blank, 14 characters, ".." and blank for a file;
// blank, 13 characters, "../" and blank for a directory.
constexpr int NAME_LIMIT = 16, FILE_KEEP = 14, DIRECTORY_KEEP = 13;
constexpr int PATH_ROW = WINDOW_HEIGHT - 1, PATH_WIDTH = WINDOW_WIDTH - 2, PATH_TAIL = PATH_WIDTH - 2;
constexpr size_t PREFIX_LIMIT = 256;
// This host has no drive letters, so the help line offers no change of drive.
constexpr const char *HELP_FORMAT = "\x18\x19\x1B\x1A: Move  <Enter>: Select%s";
constexpr const char *HELP_PREVIEW = "  <Space>: Preview";

// Alt with a letter: 256 + the letter's scan code, the rows Q-P, A-L and Z-M.
struct scan_code_row {
  int first, last;
};
constexpr scan_code_row alt_letter_rows[] = {{0x10, 0x19}, {0x1E, 0x26}, {0x2C, 0x32}};
constexpr int EXTENDED_KEY = 256;

bool is_alt_letter(int key) {
  for (const scan_code_row &r : alt_letter_rows)
    if (key >= EXTENDED_KEY + r.first && key <= EXTENDED_KEY + r.last) return true;
  return false;
}

// The text the last call returned.
std::string last_result;

// The list is owned here and is not null once the key loop runs. The cursor and top are indexes
// into it with top <= cursor < top + PAGE; in an empty list both are 0, so compare the cursor with
// count before touching an entry.
struct selector {
  std::string path;  // absolute, ends in '/'
  fsel_list *list;
  const char *patterns;
  browse_listing_function listing;
  char **program_name;
  int x, y;
  int cursor, top;
  std::string prefix;
  bool redraw;
};

void draw_cell(const selector &s, int index, int highlighted) {
  // The offset in the page gives the cell: k = 20 is column 1, row 3.
  const int k = index - s.top;
  tui_set_colour(TUI_BLACK, highlighted ? TUI_CYAN : TUI_LIGHT_GREY, 0);
  fsel_draw_entry(s.list, index, s.x + LIST_COLUMN + (k / ROWS) * CELL_WIDTH, s.y + LIST_ROW + k % ROWS);
}

void draw_all(const selector &s) {
  tui_set_colour(TUI_WHITE, TUI_LIGHT_GREY, 0);
  tui_hline(s.x + 1, s.y + PATH_ROW, TUI_FRAME_HORIZONTAL, PATH_WIDTH);
  std::string shown = s.path;
  // A path of 80 characters becomes ".." and its last 72, which is the full 74.
  if (shown.size() > static_cast<size_t>(PATH_WIDTH)) shown = ".." + shown.substr(shown.size() - PATH_TAIL);
  tui_set_colour(TUI_BLACK, TUI_LIGHT_GREY, 0);
  tui_put_text(s.x + 1, s.y + PATH_ROW, 0, shown.c_str());
  for (int k = 0; k < PAGE; k++) draw_cell(s, s.top + k, 0);
  tui_set_colour(TUI_BLACK, TUI_LIGHT_GREY, 0);
  tui_printf_at(0, tui_screen_rows() - 1, tui_screen_cols(), HELP_FORMAT, s.listing ? HELP_PREVIEW : "");
}

// The first entry whose name begins with prefix (case-sensitive), or -1.
int find_prefix(const selector &s, const std::string &prefix) {
  for (int i = 0; i < s.list->count; i++)
    if (std::strncmp(s.list->entries[i].name, prefix.c_str(), prefix.size()) == 0) return i;
  return -1;
}

// The cursor to a found entry, the page following it.
void jump_to(selector &s, int index) {
  s.cursor = index;
  if (index < s.top) {
    s.top = index;
    s.redraw = true;
  } else if (index > s.top + PAGE - 1) {
    s.top = index - (PAGE - 1);
    s.redraw = true;
  }
}

void go_home(selector &s) {
  s.cursor = 0;
  if (s.top != 0) {
    s.top = 0;
    s.redraw = true;
  }
}

// Reads the new path; on success it becomes the current one. 0 or -1.
int enter_path(selector &s, const std::string &path) {
  // The new list is read before the old one is freed, so a folder that cannot be read leaves list,
  // path and cursor as they were.
  fsel_list *list = fsel_list_dir_lfn(path.c_str(), s.patterns);
  if (!list) return -1;
  fsel_list_free(s.list);
  s.list = list;
  s.cursor = s.top = 0;
  s.path = path;
  s.redraw = true;
  return 0;
}

// The path up to and including the '/' before its last component; unchanged when there is none.
std::string parent_of(const std::string &path) {
  std::string p = path;
  // "/home/games/" loses its last '/', and the cut after the one before gives "/home/". The root
  // "/" becomes empty, no slash is found, and it is returned as it was.
  if (!p.empty() && p.back() == '/') p.pop_back();
  const size_t slash = p.rfind('/');
  return slash == std::string::npos ? path : p.substr(0, slash + 1);
}

void enter_directory(selector &s, const fsel_entry &e) {
  enter_path(s, std::strcmp(e.name, "..") == 0 ? parent_of(s.path) : s.path + e.name + "/");
}

// A typed character: the type-ahead search.
void type_character(selector &s, int key) {
  if (s.prefix.size() >= PREFIX_LIMIT) return;
  // The longer prefix is kept only when an entry matches; otherwise the beep leaves the search as
  // it stood.
  const std::string longer = s.prefix + static_cast<char>(key);
  const int found = find_prefix(s, longer);
  if (found < 0) {
    tui_beep();
    return;
  }
  s.prefix = longer;
  jump_to(s, found);
}

enum class outcome { go_on, cancel, chosen };

outcome handle_key(selector &s, int key) {
  const int count = s.list->count;
  const bool on_entry = s.cursor < count;
  // These keys end the type-ahead search, so the next character starts a new one. Backspace and
  // Space are left out, since they edit the prefix or may add to it.
  switch (key) {
    case TUI_KEY_DOWN:
    case TUI_KEY_UP:
    case TUI_KEY_RIGHT:
    case TUI_KEY_LEFT:
    case BROWSE_KEY_PAGE_DOWN:
    case BROWSE_KEY_PAGE_UP:
    case TUI_KEY_HOME:
    case TUI_KEY_END:
    case TUI_KEY_ENTER: s.prefix.clear(); break;
    default: break;
  }
  switch (key) {
    case TUI_KEY_DOWN:
      if (s.cursor < count - 1) {
        if (s.cursor == s.top + PAGE - 1) {
          s.top++;
          s.redraw = true;
        }
        s.cursor++;
      }
      break;
    case TUI_KEY_UP:
      if (s.cursor > 0) {
        s.cursor--;
        if (s.cursor < s.top) {
          s.top = s.cursor;
          s.redraw = true;
        }
      }
      break;
    case TUI_KEY_RIGHT:
      if (s.cursor + ROWS < count) {
        s.cursor += ROWS;
        if (s.cursor > s.top + PAGE - 1) {
          s.top += ROWS;
          s.redraw = true;
        }
      }
      break;
    case TUI_KEY_LEFT:
      if (s.cursor - ROWS >= 0) {
        // When the target lies left of the page, the whole page moves back a column, which needs
        // top >= 17. With top 5 and cursor 20 nothing moves.
        if (s.cursor - ROWS >= s.top) {
          s.cursor -= ROWS;
        } else if (s.top >= ROWS) {
          s.cursor -= ROWS;
          s.top -= ROWS;
          s.redraw = true;
        }
      }
      break;
    case BROWSE_KEY_PAGE_DOWN:
      if (s.cursor + PAGE < count) {
        s.cursor += PAGE;
        s.top += PAGE;
        s.redraw = true;
      }
      break;
    case BROWSE_KEY_PAGE_UP:
      if (s.cursor - PAGE >= 0) {
        s.cursor -= PAGE;
        // The top is clamped at 0: cursor 100 and top 40 become 32 and 0, still on one page.
        s.top = std::max(s.top - PAGE, 0);
        s.redraw = true;
      }
      break;
    case TUI_KEY_HOME: go_home(s); break;
    case TUI_KEY_END:
      s.cursor = std::max(count - 1, 0);
      s.top = std::max(count - PAGE, 0);
      s.redraw = true;
      break;
    case TUI_KEY_ENTER:
      if (!on_entry) break;
      if (!s.list->entries[s.cursor].is_directory) return outcome::chosen;
      enter_directory(s, s.list->entries[s.cursor]);
      break;
    case -1:  // no key can ever come
    case TUI_KEY_ESC: return outcome::cancel;
    case TUI_KEY_SPACE:
      // Preview needs a listing function, a place for the name and a file under the cursor; any
      // other Space beeps and goes to the search, as names may contain blanks.
      if (s.listing && s.program_name && on_entry && !s.list->entries[s.cursor].is_directory) {
        tui_set_colour(TUI_BLACK, TUI_BLACK, 0);
        tui_hline(0, tui_screen_rows() - 1, ' ', tui_screen_cols());
        char *program = browse_image_contents((s.path + s.list->entries[s.cursor].name).c_str(), s.listing);
        if (program) {
          *s.program_name = program;
          // The name now belongs to the caller; the cursor still marks the image, from which
          // fsel_select_file builds the path.
          return outcome::chosen;
        }
        // The help line was blanked for the browser, so a full repaint has to bring it back.
        s.redraw = true;
      } else {
        tui_beep();
        type_character(s, key);
      }
      break;
    case TUI_KEY_BACKSPACE:
      // Going from "abc" to "ab" searches again from the first entry, so the cursor may move back.
      // With one character or none the search ends and the cursor goes to the first entry.
      if (s.prefix.size() >= 2) {
        s.prefix.pop_back();
        const int found = find_prefix(s, s.prefix);
        if (found >= 0) jump_to(s, found);
      } else {
        s.prefix.clear();
        go_home(s);
      }
      break;
    default:
      if (is_alt_letter(key)) {
        // This host has no drive letters: every drive lies beyond the last one.
        tui_beep();
      } else if (key >= 0 && key <= TUI_KEY_LAST_CHARACTER) {
        type_character(s, key);
      }
      break;
  }
  return outcome::go_on;
}

// The start folder as an absolute path ending in '/'; "" when the current directory is unknown.
std::string start_path(const char *start_directory) {
  std::string path = start_directory ? start_directory : "";
  if (path.empty() || path[0] != '/') {
    char *cwd = getcwd(nullptr, 0);
    if (!cwd) return "";
    std::string base = cwd;
    std::free(cwd);
    if (base.empty() || base.back() != '/') base += '/';
    path = base + path;
  }
  if (path.back() != '/') path += '/';
  return path;
}

// The cursor on the entry named like default_name ignoring case, the top following.
void place_default(selector &s, const char *default_name) {
  if (!default_name || !*default_name) return;
  for (int i = 0; i < s.list->count; i++) {
    if (strcasecmp(s.list->entries[i].name, default_name) != 0) continue;
    s.cursor = i;
    // Moves the top by whole columns until the entry lies in the page's last one: entry 68 gives
    // top 17, entry 85 gives 34.
    if (i >= PAGE) s.top = ((i - PAGE) / ROWS + 1) * ROWS;
    return;
  }
}

}  // namespace

void fsel_draw_entry(const fsel_list *list, int index, int column, int row) {
  if (index < 0 || index >= list->count) {
    tui_hline(column, row, ' ', CELL_WIDTH);
    return;
  }
  const fsel_entry &e = list->entries[index];
  const bool long_name = std::strlen(e.name) > static_cast<size_t>(NAME_LIMIT);
  if (e.is_directory) {
    if (long_name)
      tui_printf_at(column, row, CELL_WIDTH, " %.*s../ ", DIRECTORY_KEEP, e.name);
    else
      tui_printf_at(column, row, CELL_WIDTH, " %s/ ", e.name);
  } else {
    if (long_name)
      tui_printf_at(column, row, CELL_WIDTH, " %.*s.. ", FILE_KEEP, e.name);
    else
      tui_printf_at(column, row, CELL_WIDTH, " %s ", e.name);
  }
}

const char *fsel_select_file(const char *title, const char *start_directory, const char *patterns,
                             const char *default_name, browse_listing_function listing, char **program_name) {
  last_result.clear();
  // Set before the early returns, so the caller can free it whatever the outcome.
  if (listing && program_name) *program_name = nullptr;
  selector s{.path = start_path(start_directory),
             .list = nullptr,
             .patterns = patterns,
             .listing = listing,
             .program_name = program_name,
             .x = (tui_screen_cols() - WINDOW_WIDTH) / 2,
             .y = (tui_screen_rows() - WINDOW_HEIGHT) / 2,
             .cursor = 0,
             .top = 0,
             .prefix = {},
             .redraw = true};
  if (s.path.empty()) return nullptr;
  s.list = fsel_list_dir_lfn(s.path.c_str(), patterns);
  if (!s.list) return nullptr;
  place_default(s, default_name);

  tui_saved_area *saved = nullptr;
  tui_open_window(s.x, s.y, WINDOW_WIDTH, WINDOW_HEIGHT, TUI_WHITE, TUI_LIGHT_GREY, title, &saved);
  outcome result = outcome::go_on;
  while (result == outcome::go_on) {
    if (s.redraw) draw_all(s);
    s.redraw = false;
    draw_cell(s, s.cursor, 1);
    const int key = tui_get_key();
    // Drawn plain before handle_key, which may change the cursor, the top or the list the cell
    // comes from.
    draw_cell(s, s.cursor, 0);
    result = handle_key(s, key);
  }
  // Built before the list that holds the name is freed.
  if (result == outcome::chosen) last_result = s.path + s.list->entries[s.cursor].name;
  tui_restore_area(saved, s.x, s.y);
  tui_free_area(saved);
  fsel_list_free(s.list);
  return result == outcome::chosen ? last_result.c_str() : nullptr;
}
