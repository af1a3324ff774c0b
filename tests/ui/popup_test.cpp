// The menu engine: labels and hot keys, geometry, drawing with the value
// column, and a small menu tree driven key by key through the script.
#include <string>

#include "platform/headless_script.h"
#include "text_screen.h"
#include "ui/popup.h"
#include "ui/tui.h"

namespace {

using namespace ui_test;

TEST(PopupMenu, LabelsKeepTheirHotKeyApart) {
  const struct {
    const char *label;
    const char *stored;
    int hotkey, position;
  } cases[] = {
      {"Autostart Ta_pe", "Autostart Tape", 'P', 12},
      {"_Quit", "Quit", 'Q', 0},
      {"No mark", "No mark", 0, -1},
      {"Two _marks_x", "Two marks_x", 'M', 4},
      {"Mark at the end_", "Mark at the end", 0, -1},
  };
  popup_menu *menu = popup_menu_new(nullptr, 1);
  for (const auto &c : cases) popup_add_item(menu, c.label, nullptr, nullptr, 0, 0, POPUP_STAY);
  for (size_t i = 0; i < std::size(cases); i++) {
    SCOPED_TRACE(cases[i].label);
    EXPECT_EQ(menu->items[i].label, cases[i].stored);
    EXPECT_EQ(menu->items[i].hotkey, cases[i].hotkey);
    EXPECT_EQ(menu->items[i].hotkey_position, cases[i].position);
  }
  popup_free(menu);
}

TEST(PopupMenu, WidthAndWindowSize) {
  popup_menu *drive = popup_menu_new("Drive", 1);
  EXPECT_EQ(drive->width, 10);
  popup_add_item(drive, "Attach disk image", nullptr, nullptr, 0, 12, POPUP_STAY);
  EXPECT_EQ(drive->width, 30);
  int width = 0, height = 0;
  popup_window_size(drive, &width, &height);
  EXPECT_EQ(width, 34);
  popup_menu *odd = popup_menu_new("Odd", 1);
  EXPECT_EQ(odd->width, 8);
  popup_free(odd);
  const struct {
    int spacing, entries, height;
  } heights[] = {{1, 4, 6}, {2, 4, 9}, {3, 2, 6}, {1, 0, 2}};
  for (const auto &h : heights) {
    popup_menu *m = popup_menu_new(nullptr, h.spacing);
    for (int i = 0; i < h.entries; i++) popup_add_item(m, "x", nullptr, nullptr, 0, 0, POPUP_STAY);
    popup_window_size(m, &width, &height);
    EXPECT_EQ(height, h.height) << "spacing " << h.spacing << ", " << h.entries << " entries";
    popup_free(m);
  }
  popup_menu *wide = popup_menu_new(nullptr, 1);
  popup_add_item(wide, std::string(90, 'w').c_str(), nullptr, nullptr, 0, 0, POPUP_STAY);
  popup_window_size(wide, &width, &height);
  EXPECT_EQ(width, 78) << "at most the screen width less 2";
  popup_free(wide);
  popup_free(drive);
}

const char *fixed_value(int, int parameter, int *, int *) {
  return parameter == 1 ? "ABCDEFGHIJKLMNOPQRST" : "short";
}

TEST_F(TextScreen, AnEntryLineWithHotKeyAndValue) {
  const struct {
    int parameter, highlighted;
    const char *cells;  // the 20 cells of the line
    uint8_t background;
  } cases[] = {
      {1, 0, " Label    ..OPQRST .", 0x70},
      {2, 1, " Label       short .", 0x30},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.cells);
    popup_menu *menu = popup_menu_new(nullptr, 1);
    popup_add_item(menu, "La_bel", nullptr, fixed_value, c.parameter, 8, POPUP_STAY);
    tui_set_colour(TUI_WHITE, TUI_BLACK, 0);
    tui_hline(0, 4, '.', 80);
    popup_draw_item(&menu->items[0], 19, 5, 4, c.highlighted);
    EXPECT_EQ(text_at(5, 4, 20), c.cells);
    EXPECT_EQ(attr_at(5, 4), c.background);
    EXPECT_EQ(attr_at(8, 4), c.background | TUI_RED) << "the hot key b in red";
    EXPECT_EQ(attr_at(9, 4), c.background);
    EXPECT_EQ(attr_at(23, 4), c.background) << "the last column stays blank";
    EXPECT_EQ(attr_at(24, 4), 0x0F) << "nothing past the line";
    popup_free(menu);
  }
}

// The test tree: a main menu with an item, a submenu of three behaviours,
// separators, an entry that refuses to become the default, and one without
// callback that closes its menu.
int chosen[8];
const char *count_choice(int activated, int parameter, int *is_default, int *) {
  if (activated) chosen[parameter]++;
  if (parameter == 3) *is_default = activated ? 0 : 1;
  return parameter == 3 ? "On" : nullptr;
}

const popup_item_def sub_defs[] = {
    {"_One", "Stays open", count_choice, 4, 0, POPUP_STAY, nullptr, nullptr},
    {"_Two", "Closes this menu", count_choice, 5, 0, POPUP_CLOSE, nullptr, nullptr},
    {"T_hree", "Closes all menus", count_choice, 6, 0, POPUP_CLOSE_ALL, nullptr, nullptr},
    {nullptr, nullptr, nullptr, 0, 0, 0, nullptr, nullptr},
};
const popup_item_def main_defs[] = {
    {"_Alpha", "The first entry", count_choice, 0, 0, POPUP_STAY, nullptr, nullptr},
    {"_Bravo...", "A submenu", nullptr, 0, 0, POPUP_STAY, sub_defs, "Sub"},
    {"--", nullptr, nullptr, 0, 0, 0, nullptr, nullptr},
    {"_Charlie", "Refuses the default", count_choice, 3, 4, POPUP_STAY, nullptr, nullptr},
    {"--", nullptr, nullptr, 0, 0, 0, nullptr, nullptr},
    {"_Delta", nullptr, nullptr, 0, 0, POPUP_CLOSE, nullptr, nullptr},
    {nullptr, nullptr, nullptr, 0, 0, 0, nullptr, nullptr},
};

class MenuTree : public TextScreen {
 protected:
  void SetUp() override {
    TextScreen::SetUp();
    for (int &c : chosen) c = 0;
    menu_ = popup_menu_new("Test", 1);
    popup_add_defs(menu_, main_defs);
    tui_draw_desktop();
  }
  void TearDown() override {
    popup_free(menu_->items[1].submenu);
    popup_free(menu_);
    TextScreen::TearDown();
  }
  // The row of the highlighted entry in a dump of the main menu (its window
  // label from column 34), or -1.
  static int highlighted_row(const std::string &dump) {
    for (int row = 0; row < 25; row++) {
      const size_t at = 25 * 81 + static_cast<size_t>(row) * 161 + 2 * 35;
      if (dump.compare(at, 2, "30") == 0) return row;
    }
    return -1;
  }
  popup_menu *menu_ = nullptr;
};

TEST_F(MenuTree, OpensCentredWithTitleHelpAndDefault) {
  EXPECT_EQ(menu_->width, 12);  // "Charlie" with a value width of 4
  EXPECT_EQ(menu_->default_item, 0);
  popup_refresh(menu_);
  EXPECT_EQ(menu_->default_item, 3) << "Charlie reports itself as the default";
  dump_later("open.txt");
  press(ESC);
  EXPECT_EQ(popup_run(menu_, 0), 0);
  expect_fixture("menu_open.txt", dumped("open.txt"));
  EXPECT_EQ(highlighted_row(dumped("open.txt")), 12);
}

TEST_F(MenuTree, UpAndDownPassSeparatorsAndWrap) {
  const struct {
    int key;
    int row;  // of the highlighted entry afterwards (Alpha on row 9)
  } steps[] = {
      {DOWN, 10}, {DOWN, 12}, {DOWN, 14}, {DOWN, 9}, {UP, 14},
      {UP, 12},   {HOME, 9},  {END, 14},  {TAB, -1},
  };
  for (size_t i = 0; i < std::size(steps); i++) {
    press(steps[i].key);
    dump_later("step" + std::to_string(i));
  }
  EXPECT_EQ(popup_run(menu_, 0), 1) << "Tab closes all menus";
  for (size_t i = 0; i + 1 < std::size(steps); i++)
    EXPECT_EQ(highlighted_row(dumped("step" + std::to_string(i))), steps[i].row) << "after step " << i;
}

TEST_F(MenuTree, BehavioursOfTheSubmenu) {
  // Enter opens the submenu; One stays; Two closes the submenu only; Esc
  // leaves the main menu with 0.
  press(DOWN);
  press(ENTER);
  dump_later("sub.txt");
  type("o");
  type("t");
  dump_later("back.txt");
  press(ESC);
  EXPECT_EQ(popup_run(menu_, 0), 0);
  EXPECT_EQ(chosen[4], 1);
  EXPECT_EQ(chosen[5], 1);
  expect_fixture("menu_submenu.txt", dumped("sub.txt"));
  EXPECT_EQ(highlighted_row(dumped("back.txt")), 10) << "the main menu is open on Bravo";
  // Three closes every menu: the run ends at once with 1.
  type("b");
  type("h");
  EXPECT_EQ(popup_run(menu_, 0), 1);
  EXPECT_EQ(chosen[6], 1);
  EXPECT_EQ(headless_script_run_next(), 0) << "every line was used";
}

TEST_F(MenuTree, HotKeysChooseAtOnce) {
  // A first key acts before any typed one; upper and lower case match; no
  // match does nothing; Delta (behaviour 1) closes the menu with 0.
  type("A");
  type("x");
  type("d");
  EXPECT_EQ(popup_run(menu_, 'a'), 0);
  EXPECT_EQ(chosen[0], 2);
  // Charlie clears "default" when chosen: the default stays on Delta, chosen before.
  type("c");
  press(ESC);
  EXPECT_EQ(popup_run(menu_, 0), 0);
  EXPECT_EQ(chosen[3], 1);
  EXPECT_EQ(menu_->default_item, 5) << "Delta was chosen last and kept the default";
}

TEST_F(MenuTree, AMenuWaitingForKeysThatNeverComeEndsTheRunWith3) {
  dump_later("open.txt");
  EXPECT_EXIT(popup_run(menu_, 0), ::testing::ExitedWithCode(VIDEO_TEXT_NO_KEY_EXIT),
              "waits for a key that the script does not send");
}

TEST_F(MenuTree, WithoutAScriptNoKeyCanComeAndTheMenuCloses) {
  EXPECT_EQ(popup_run(menu_, 0), 0);
}

}  // namespace
