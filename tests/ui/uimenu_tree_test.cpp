// The machine's menu tree on the text screen: the main menu and some
// submenus against dump fixtures, entries that change settings through their
// hot keys, the key capture, the custom speed, the snapshot name, and the
// about box and text viewer.
#include <string>

#include "core/resources.h"
#include "core/startup.h"
#include "text_screen.h"
#include "ui/popup.h"
#include "ui/tui.h"
#include "ui/ui.h"
#include "ui/uiactions.h"
#include "ui/uiinfo.h"
#include "ui/uimenu_tree.h"

namespace {

using namespace ui_test;

constexpr int LEFT_ALT = 0x38;

class MachineMenus : public TextScreen {
 protected:
  void SetUp() override {
    TextScreen::SetUp();
    resource_registry_init("C64");
    ASSERT_EQ(startup_register_settings(), 0);
    resource_apply_defaults();
    ASSERT_EQ(c64menu_setup(), 0);
    ui_snapshot_state() = {};
    popup_refresh(ui_main_menu());
  }
  static int setting(const char *name) {
    resource_value value{};
    EXPECT_EQ(resource_fetch(name, &value), 0) << name;
    return value.integer;
  }
  // The entry of the menu with that label (without its '_').
  static popup_item *entry(popup_menu *menu, const std::string &label) {
    for (popup_item &item : menu->items)
      if (item.label == label) return &item;
    ADD_FAILURE() << "no entry " << label;
    return nullptr;
  }
  static popup_menu *submenu(popup_menu *menu, const std::string &label) {
    popup_item *item = entry(menu, label);
    return item ? item->submenu : nullptr;
  }
  // The main menu run with the script's keys; 1 when it closed all menus.
  static int run_main() { return popup_run(ui_main_menu(), 0); }
};

// The main menu, the Disk Drive Settings and the Other Settings as the user
// sees them: geometry, hot keys in red, values right-aligned.
TEST_F(MachineMenus, MainMenuAndSettingsMenusLookAsTheFixtures) {
  dump_later("main.txt");
  type("k");
  dump_later("drive.txt");
  press(ESC);
  type("o");
  dump_later("other.txt");
  press(TAB);
  EXPECT_EQ(run_main(), 1);
  expect_fixture("main_menu.txt", dumped("main.txt"));
  expect_fixture("drive_settings.txt", dumped("drive.txt"));
  expect_fixture("other_settings.txt", dumped("other.txt"));
}

// Choosing "15_81" in "Drive 9 model" returns to the drive menu, whose entry
// shows the model; a toggle flips its setting and its value column.
TEST_F(MachineMenus, RadioAndToggleEntriesChangeTheirSettings) {
  type("k9");
  type("8");
  dump_later("drive.txt");
  type("e");
  dump_later("toggled.txt");
  press(TAB);
  EXPECT_EQ(run_main(), 1);
  EXPECT_EQ(setting("Drive9Type"), 1581);
  EXPECT_EQ(setting("DriveTrueEmulation"), 1);
  const std::string drive = dumped("drive.txt");
  EXPECT_NE(drive.find("| Drive #9 model:                    1581, 3\"1/2 DS |"), std::string::npos) << drive;
  EXPECT_NE(dumped("toggled.txt").find("| True Drive Emulation:                          On |"), std::string::npos)
      << dumped("toggled.txt");
}

TEST_F(MachineMenus, SyncFactorCyclesPalNtscAndACustomValueBecomesPal) {
  popup_menu *drive = submenu(ui_main_menu(), "Disk Drive Settings...");
  ASSERT_NE(drive, nullptr);
  popup_item *sync = entry(drive, "Drive Sync Factor:");
  ASSERT_NE(sync, nullptr);
  int is_default = 0, behaviour = 0;
  EXPECT_STREQ(sync->callback(0, 0, &is_default, &behaviour), "PAL");
  EXPECT_STREQ(sync->callback(1, 0, &is_default, &behaviour), "NTSC");
  EXPECT_STREQ(sync->callback(1, 0, &is_default, &behaviour), "PAL");
  ASSERT_GE(resource_assign_int("DriveSyncFactor", 1000), 0);
  EXPECT_STREQ(sync->callback(0, 0, &is_default, &behaviour), "(Custom)");
  EXPECT_STREQ(sync->callback(1, 0, &is_default, &behaviour), "PAL");
}

TEST_F(MachineMenus, ValueColumnsOfSpeedAndVideo) {
  popup_menu *other = submenu(ui_main_menu(), "Other Settings...");
  ASSERT_NE(other, nullptr);
  popup_item *speed = entry(other, "Speed Limit:");
  ASSERT_NE(speed, nullptr);
  int is_default = 0, behaviour = 0;
  const struct {
    int speed;
    const char *shown;
  } cases[] = {{0, "None"}, {150, "150%"}, {100, "100%"}};
  for (const auto &c : cases) {
    ASSERT_GE(resource_assign_int("Speed", c.speed), 0);
    EXPECT_STREQ(speed->callback(0, 0, &is_default, &behaviour), c.shown);
  }
  popup_menu *modes = submenu(submenu(ui_main_menu(), "Video Settings..."), "VGA Resolution:");
  ASSERT_NE(modes, nullptr);
  ASSERT_EQ(modes->items.size(), 6u);
  EXPECT_EQ(modes->items[3].label, "Mode 3: 376x282");
  EXPECT_EQ(modes->items[3].hotkey, '3');
  EXPECT_EQ(modes->items[3].help, "Set VGA resolution to 376x282");
}

// Pressing 8 in "Keyset A" captures the key of North: Left Alt is ignored,
// the next key is taken; Esc clears it to 0, shown as "None".
TEST_F(MachineMenus, KeySetCaptureTakesTheNextKeyButAlt) {
  type("j");
  type("a");
  type("8");
  dump_later("capture.txt");
  press(LEFT_ALT);
  type("q");
  dump_later("keyset.txt");
  type("8");
  press(ESC);
  dump_later("cleared.txt");
  press(TAB);
  EXPECT_EQ(run_main(), 1);
  expect_fixture("keyset_capture.txt", dumped("capture.txt"));
  EXPECT_EQ(setting("KeySet1North"), 0);
  EXPECT_NE(dumped("keyset.txt").find("| 8: North:                 Q |"), std::string::npos) << dumped("keyset.txt");
  EXPECT_NE(dumped("cleared.txt").find("| 8: North:              None |"), std::string::npos) << dumped("cleared.txt");
}

TEST_F(MachineMenus, CustomSpeedIsClampedToZeroToAThousand) {
  const struct {
    const char *text;
    int speed;
  } cases[] = {{"2500", 1000}, {"-5", 0}, {"abc", 0}, {" 250 ", 250}};
  for (const auto &c : cases) EXPECT_EQ(ui_speed_from_text(c.text), c.speed) << c.text;
  // Through the box: Escape changes nothing, a number is taken.
  ASSERT_GE(resource_assign_int("Speed", 100), 0);
  type("oscx");
  press(ESC);
  type("sc2500");
  press(ENTER);
  press(TAB);
  EXPECT_EQ(run_main(), 1);
  EXPECT_EQ(setting("Speed"), 1000);
}

TEST_F(MachineMenus, SnapshotNameGetsItsExtensionAndDoItNeedsOne) {
  const struct {
    const char *entered, *stored;
  } cases[] = {{"snap", "snap.tsf"}, {"snap.old", "snap.old"}, {"dir.x/snap", "dir.x/snap.tsf"}};
  for (const auto &c : cases) EXPECT_EQ(ui_snapshot_name_with_extension(c.entered), c.stored);
  // "Save _Disks:" comes first with the same hot key as "_Do it!".
  type("fw");
  press(END);
  press(ENTER);
  dump_later("no_name.txt");
  press(SPACE);
  type("f");
  type("  snap ");
  press(ENTER);
  dump_later("named.txt");
  press(TAB);
  EXPECT_EQ(run_main(), 1);
  EXPECT_NE(dumped("no_name.txt").find("Specify a file name first."), std::string::npos) << dumped("no_name.txt");
  EXPECT_EQ(ui_snapshot_state().file_name, "snap.tsf");
  EXPECT_NE(dumped("named.txt").find("snap.tsf |"), std::string::npos) << dumped("named.txt");
}

TEST_F(MachineMenus, AboutBoxAndTheTextViewer) {
  type("ic");
  dump_later("about.txt");
  press(SPACE);
  type("n");
  dump_later("warranty.txt");
  press(DOWN);
  press(DOWN);
  dump_later("scrolled.txt");
  press(ESC);
  press(TAB);
  EXPECT_EQ(run_main(), 1);
  EXPECT_EQ(ui_about_lines().size(), 18u);
  expect_fixture("about.txt", dumped("about.txt"));
  expect_fixture("warranty.txt", dumped("warranty.txt"));
  // Two lines on: the heading and its underline are gone.
  const std::string scrolled = dumped("scrolled.txt");
  EXPECT_EQ(scrolled.find("~~~~"), std::string::npos);
  EXPECT_NE(scrolled.find("|   11. BECAUSE THE PROGRAM"), std::string::npos) << scrolled;
}

// Moving stops at the start and at the end of the text.
TEST_F(MachineMenus, TheViewerStopsAtBothEnds) {
  const std::string text = "one\ntwo\nthree\n";
  press(UP);
  dump_later("top.txt");
  for (int i = 0; i < 6; i++) press(DOWN);
  dump_later("bottom.txt");
  press(ENTER);
  ui_text_viewer(20, 6, "T", text.c_str());
  const std::string top = dumped("top.txt"), bottom = dumped("bottom.txt");
  EXPECT_NE(top.find("| one"), std::string::npos) << top;
  // The scroll bar over the right frame column (its characters dump as '.').
  EXPECT_NE(top.find("| three            ."), std::string::npos) << top;
  EXPECT_NE(top.find("T .-------+"), std::string::npos) << top;
  EXPECT_EQ(bottom.find("one"), std::string::npos) << bottom;
  EXPECT_EQ(bottom.find("two"), std::string::npos) << bottom;
}

// "_Directory:" of a unit edits its FSDevice<unit>Dir, blanks removed.
TEST_F(MachineMenus, TheFileSystemDevicesDirectoryIsEdited) {
  ASSERT_GE(resource_assign_string("FSDevice9Dir", "old"), 0);
  type("od9d");
  dump_later("input.txt");
  press(END);
  type(" x ");
  press(ENTER);
  dump_later("changed.txt");
  press(TAB);
  EXPECT_EQ(run_main(), 1);
  resource_value value{};
  ASSERT_EQ(resource_fetch("FSDevice9Dir", &value), 0);
  EXPECT_STREQ(value.text, "old x");
  EXPECT_NE(dumped("input.txt").find(". Insert path ."), std::string::npos) << dumped("input.txt");
  EXPECT_NE(dumped("changed.txt").find("| Directory:" ), std::string::npos);
  EXPECT_NE(dumped("changed.txt").find("old x |"), std::string::npos) << dumped("changed.txt");
}

}  // namespace
