// The image contents browser: the window with the image's directory, the
// entry lines through the display table in use, and its keys.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/util.h"
#include "media/listing.h"
#include "ui/popup.h"
#include "ui/tui.h"
#include "ui/uibrowse.h"

namespace {

// Runs a modal key loop over a linked list of directory entries and hands back a copy of the
// picked name. browse_image_contents gets the listing through the caller's function, fills a
// browser record and opens the window; each turn then highlights the cursor line, waits for a key,
// draws the line plain again and passes the key to handle_key. That moves the cursor and top and
// repaints the page when the view shifts. Names are drawn through the table that table_in_use
// points to, a choice that outlives the call.
constexpr int WINDOW_WIDTH = 35, WINDOW_HEIGHT = 17;
constexpr int TEXT_COLUMN = 2, LINE_WIDTH = 31;  // from the window's left edge
constexpr int HEADER_ROW = 1, RULE_ROW = 2, FIRST_ENTRY_ROW = 3, FREE_RULE_ROW = 14, FREE_ROW = 15;
constexpr int RULE_COLUMN = 1, RULE_LENGTH = 33;
// Entries fill window rows 3 to 15, which is 13; with a free-blocks line the rule takes row 14 and
// the text row 15, leaving rows 3 to 13, which is 11.
constexpr int PAGE_ROWS = 13, PAGE_ROWS_WITH_FREE = 11;
// Columns of an entry line.
constexpr int BLOCKS_WIDTH = 6, NAME_QUOTE_COLUMN = 6, NAME_COLUMN = 7, TYPE_COLUMN = 26;
constexpr uint8_t QUOTE = '"', BLANK = ' ';
constexpr const char *HELP_TEXT = "\x18\x19: Move  <Enter>: Autostart  <Backspace>: Switch charset";

const std::array<uint8_t, 256> *table_in_use = &browse_petscii_upper;

// PETSCII text through the table in use from column, no further than end; the column after it.
int put_petscii(int column, int end, int row, const char *text) {
  // The cast keeps codes from 0x80 up as indexes 128 to 255; a signed char would index before the
  // table.
  for (const char *p = text; *p && column < end; p++, column++)
    tui_put_char(column, row, (*table_in_use)[static_cast<uint8_t>(*p)]);
  return column;
}

void blank_to(int column, int end, int row) {
  if (end > column) tui_hline(column, row, BLANK, end - column);
}

// Each position is held twice, as a pointer into the linked list and as an index from 0 at the
// first entry. The two must change together, since draw_cursor derives the screen line from
// cursor_index - top_index.
struct browser {
  const dir_listing *listing;
  int x, y;
  int page;
  const dir_entry *cursor, *top;
  int cursor_index, top_index;
};

void draw_header(const browser &b) {
  const int row = b.y + HEADER_ROW, start = b.x + TEXT_COLUMN, end = start + LINE_WIDTH;
  tui_set_colour(TUI_BLACK, TUI_LIGHT_GREY, 0);
  int column = start;
  if (column < end) tui_put_char(column++, row, QUOTE);
  column = put_petscii(column, end, row, b.listing->disk_name);
  if (column < end) tui_put_char(column++, row, QUOTE);
  if (b.listing->disk_id[0]) {
    if (column < end) tui_put_char(column++, row, BLANK);
    column = put_petscii(column, end, row, b.listing->disk_id);
  }
  blank_to(column, end, row);
}

// Lines past the last entry are blanked, because after a page move the old page's text may still
// stand there. The header is repainted too, since a charset switch changes its glyphs.
void draw_page(const browser &b) {
  draw_header(b);
  const dir_entry *e = b.top;
  for (int line = 0; line < b.page; line++) {
    if (e) {
      browse_draw_entry(b.x + TEXT_COLUMN, b.y + FIRST_ENTRY_ROW, LINE_WIDTH, line, e, e == b.cursor);
      e = e->next;
    } else {
      tui_set_colour(TUI_BLACK, TUI_LIGHT_GREY, 0);
      tui_hline(b.x + TEXT_COLUMN, b.y + FIRST_ENTRY_ROW + line, BLANK, LINE_WIDTH);
    }
  }
}

void draw_cursor(const browser &b, int highlighted) {
  browse_draw_entry(b.x + TEXT_COLUMN, b.y + FIRST_ENTRY_ROW, LINE_WIDTH, b.cursor_index - b.top_index, b.cursor,
                    highlighted);
}

// Moves the cursor (and with move_top the top) by one entry; false at the end of the list.
bool step_down(browser &b, bool move_top) {
  if (!b.cursor->next) return false;
  b.cursor = b.cursor->next;
  b.cursor_index++;
  if (move_top && b.top->next) {
    b.top = b.top->next;
    b.top_index++;
  }
  return true;
}

bool step_up(browser &b, bool move_top) {
  if (!b.cursor->prev) return false;
  b.cursor = b.cursor->prev;
  b.cursor_index--;
  if (move_top && b.top->prev) {
    b.top = b.top->prev;
    b.top_index--;
  }
  return true;
}

enum class key_result { go_on, leave, choose };

// One key on a listing with entries; redraws as needed.
key_result handle_key(browser &b, int key) {
  switch (key) {
    case -1:  // no key can ever come
    case TUI_KEY_ESC:
    case TUI_KEY_LEFT: return key_result::leave;
    case TUI_KEY_ENTER:
    case TUI_KEY_RIGHT: return key_result::choose;
    case TUI_KEY_BACKSPACE:
      browse_select_table(table_in_use == &browse_petscii_upper);
      draw_page(b);
      break;
    case TUI_KEY_DOWN: {
      // Taken before the step, because step_down changes cursor_index. With page 13 and top_index
      // 0 it holds at cursor_index 12; the move to 13 then pulls the top to 1.
      const bool last_line = b.cursor_index == b.top_index + b.page - 1;
      if (step_down(b, false) && last_line) {
        b.top = b.top->next;
        b.top_index++;
        draw_page(b);
      }
      break;
    }
    case TUI_KEY_UP:
      if (b.cursor_index > 0 && step_up(b, false) && b.cursor_index < b.top_index) {
        b.top = b.top->prev;
        b.top_index--;
        draw_page(b);
      }
      break;
    case BROWSE_KEY_PAGE_DOWN:
      // Cursor and top both advance up to a page, stopping when the cursor reaches the last entry:
      // with 20 entries, page 13, cursor 2 and top 0, they end at 15 and 13.
      for (int i = 0; i < b.page && step_down(b, true); i++) {
      }
      draw_page(b);
      break;
    case BROWSE_KEY_PAGE_UP:
      // Stops as soon as the top is the first entry, so the cursor keeps its line: cursor 8 and
      // top 5 become 3 and 0.
      for (int i = 0; i < b.page && b.top_index > 0 && step_up(b, true); i++) {
      }
      draw_page(b);
      break;
    case TUI_KEY_HOME:
      b.cursor = b.top = b.listing->first;
      b.cursor_index = b.top_index = 0;
      draw_page(b);
      break;
    case TUI_KEY_END: {
      while (step_down(b, false)) {
      }
      const int old_top = b.top_index;
      const int count = b.cursor_index + 1;
      if (count > b.page) {
        // The last entry goes on the bottom line: 20 entries and page 13 want top 7. The top may
        // have to move back, as Page Down can leave it beyond that.
        const int wanted = count - b.page;
        while (b.top_index < wanted) {
          b.top = b.top->next;
          b.top_index++;
        }
        while (b.top_index > wanted) {
          b.top = b.top->prev;
          b.top_index--;
        }
      }
      if (b.top_index != old_top) draw_page(b);
      break;
    }
    default: break;
  }
  return key_result::go_on;
}

// The keys of an empty image: only Esc and Left do anything.
void wait_for_leave() {
  for (;;) {
    const int key = tui_get_key();
    if (key < 0 || key == TUI_KEY_ESC || key == TUI_KEY_LEFT) return;
  }
}

}  // namespace

const std::array<uint8_t, 256> &browse_current_table() { return *table_in_use; }

void browse_select_table(int lower_case) { table_in_use = lower_case ? &browse_petscii_lower : &browse_petscii_upper; }

void browse_draw_entry(int column, int row, int width, int line, const dir_entry *entry, int highlighted) {
  const int y = row + line, end = column + width;
  tui_set_colour(TUI_BLACK, highlighted ? TUI_CYAN : TUI_LIGHT_GREY, 0);
  char blocks[16];
  std::snprintf(blocks, sizeof blocks, "%-6d", entry->blocks);
  tui_put_text(column, y, std::min(BLOCKS_WIDTH, width), blocks);
  int x = column + NAME_QUOTE_COLUMN;
  if (x < end) tui_put_char(x++, y, QUOTE);
  x = put_petscii(column + NAME_COLUMN, end, y, entry->name);
  if (x < end) tui_put_char(x++, y, QUOTE);
  // A 16-character name ends at column 22, its quote is at 23, and columns 24 and 25 are blanked
  // before the type at 26. A name too long for that pushes the type right behind its closing
  // quote.
  blank_to(x, std::min(column + TYPE_COLUMN, end), y);
  x = put_petscii(std::max(x, column + TYPE_COLUMN), end, y, entry->type_text);
  blank_to(x, end, y);
}

char *browse_image_contents(const char *file_path, browse_listing_function listing_function) {
  // A FIFO would hold the listing up until something writes into it.
  if (const char *refusal = file_read_refusal(file_path)) {
    tui_error("Cannot preview: %s", refusal);
    return nullptr;
  }
  dir_listing *listing = listing_function ? listing_function(file_path) : nullptr;
  if (!listing) {
    tui_error("Invalid image");
    return nullptr;
  }
  browser b{.listing = listing,
            .x = (tui_screen_cols() - WINDOW_WIDTH) / 2,
            .y = (tui_screen_rows() - WINDOW_HEIGHT) / 2,
            .page = listing->blocks_free >= 0 ? PAGE_ROWS_WITH_FREE : PAGE_ROWS,
            .cursor = listing->first,
            .top = listing->first,
            .cursor_index = 0,
            .top_index = 0};
  tui_saved_area *saved = nullptr;
  tui_open_window(b.x, b.y, WINDOW_WIDTH, WINDOW_HEIGHT, TUI_WHITE, TUI_LIGHT_GREY, nullptr, &saved);
  tui_set_colour(TUI_WHITE, TUI_LIGHT_GREY, 0);
  tui_hline(b.x + RULE_COLUMN, b.y + RULE_ROW, TUI_LINE_HORIZONTAL, RULE_LENGTH);
  if (listing->blocks_free >= 0) {
    tui_hline(b.x + RULE_COLUMN, b.y + FREE_RULE_ROW, TUI_LINE_HORIZONTAL, RULE_LENGTH);
    tui_set_colour(TUI_BLACK, TUI_LIGHT_GREY, 0);
    tui_printf_at(b.x + TEXT_COLUMN, b.y + FREE_ROW, LINE_WIDTH, "%d blocks free.", listing->blocks_free);
  }
  tui_set_colour(TUI_BLACK, TUI_LIGHT_GREY, 0);
  tui_put_text(0, tui_screen_rows() - 1, tui_screen_cols(), HELP_TEXT);

  char *chosen = nullptr;
  // Without entries the cursor is null, and draw_cursor and handle_key would dereference it, so
  // the empty image has its own key loop.
  if (!listing->first) {
    tui_set_colour(TUI_BLACK, TUI_LIGHT_GREY, 0);
    tui_put_text(b.x + TEXT_COLUMN, b.y + FIRST_ENTRY_ROW, LINE_WIDTH, "(Empty image)");
    wait_for_leave();
  } else {
    draw_page(b);
    for (;;) {
      draw_cursor(b, 1);
      const int key = tui_get_key();
      // Drawn plain before the key is handled, so a move within the page needs no repaint.
      draw_cursor(b, 0);
      const key_result r = handle_key(b, key);
      if (r == key_result::go_on) continue;
      // The name must be copied here, as dirlist_free below releases the listing it lies in.
      if (r == key_result::choose) chosen = strdup(b.cursor->name);
      break;
    }
  }
  tui_restore_area(saved, b.x, b.y);
  tui_free_area(saved);
  dirlist_free(listing);
  return chosen;
}
