// The machine's menu tree on the text screen: the main menu and some
// submenus against dump fixtures, entries that change settings through their
// hot keys, the key capture, the custom speed, the snapshot name, and the
// about box and text viewer; and the whole tree walked: every entry's label,
// hot key, help line and value column, and what the entries behind the
// settings show and do for several values.
#include <cctype>
#include <string>
#include <vector>

#include "app/startup.h"
#include "core/resources.h"
#include "text_screen.h"
#include "ui/popup.h"
#include "ui/tui.h"
#include "ui/ui.h"
#include "ui/uiactions.h"
#include "ui/uiinfo.h"
#include "ui/uimenu_tree.h"

namespace {

using namespace ui_test;

// The scan code of the left Alt key, which the key capture has to pass over;
// KeySetCaptureTakesTheNextKeyButAlt sends it before the key that is to be stored.
constexpr int LEFT_ALT = 0x38;

class MachineMenus : public TextScreen {
 protected:
  // The settings must be registered before their defaults can be applied. Each test starts from
  // those defaults, and the snapshot state, which the test program shares, is emptied so that a
  // file name from one test cannot reach the next. The refresh comes last because it fills the
  // value columns from the settings, and TheWholeTreeAsTheFixture reads those columns without a
  // refresh of its own.
  void SetUp() override {
    TextScreen::SetUp();
    resource_registry_init("C64");
    ASSERT_EQ(startup_register_settings(), 0);
    resource_apply_defaults();
    ASSERT_EQ(c64menu_setup(), 0);
    ui_snapshot_state() = {};
    popup_refresh(ui_main_menu());
  }
  // For integer settings; string settings such as PaletteFile are fetched in the tests themselves,
  // through the text member. A failed fetch is reported with the setting's name but does not stop
  // the test.
  static int setting(const char *name) {
    resource_value value{};
    EXPECT_EQ(resource_fetch(name, &value), 0) << name;
    return value.integer;
  }
  // The entry of the menu with that label (without its '_').
  static popup_item *entry(popup_menu *menu, const std::string &label) {
    // The match is exact, blanks included: "Hide non-P00 files: " is found only with its trailing
    // blank. The pointer leads into the menu's own entry, not to a copy, so a value column
    // refreshed later can be read through it.
    for (popup_item &item : menu->items)
      if (item.label == label) return &item;
    // ADD_FAILURE marks the test as failed but lets it run on, so callers check for null before
    // they use the entry.
    ADD_FAILURE() << "no entry " << label;
    return nullptr;
  }
  // Null has two causes: a missing label, which entry() has reported already, and an entry that
  // opens no submenu, which is not reported here. Callers assert on the result.
  static popup_menu *submenu(popup_menu *menu, const std::string &label) {
    popup_item *item = entry(menu, label);
    return item ? item->submenu : nullptr;
  }
  // The entry at the path of labels from the main menu, '|' between them.
  static popup_item *entry_at(const std::string &path) {
    popup_menu *menu = ui_main_menu();
    popup_item *item = nullptr;
    size_t start = 0;
    while (true) {
      // For "Video Settings...|Refresh Rate:|1/10" the first round finds the bar at 17 and takes
      // the 17 characters before it, and the next round starts at 18. In the last round no bar is
      // left, so the label is the whole rest of the path; "1/10" can hold a slash because only '|'
      // separates.
      const size_t slash = path.find('|', start);
      item = entry(menu, path.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
      // Ends the walk either at a label that is missing, where entry() has added the failure, or
      // at the last label, whose entry is the result even if it opens a submenu itself.
      if (!item || slash == std::string::npos) return item;
      menu = item->submenu;
      // Only labels before the last one get here, and each of them must lead to a further menu.
      if (!menu) {
        ADD_FAILURE() << "no submenu on the way to " << path;
        return nullptr;
      }
      start = slash + 1;
    }
  }
  // The main menu run with the script's keys; 1 when it closed all menus.
  static int run_main() { return popup_run(ui_main_menu(), 0); }
};

// The main menu, the Disk Drive Settings and the Other Settings as the user
// sees them: geometry, hot keys in red, values right-aligned.
TEST_F(MachineMenus, MainMenuAndSettingsMenusLookAsTheFixtures) {
  // A dump is queued between the keys, so it shows the screen as the keys before it have left it.
  // The file is read back only after the run.
  dump_later("main.txt");
  type("k");
  dump_later("drive.txt");
  // Back to the main menu, since the "o" that follows is a hot key of that menu and not of the
  // drive settings.
  press(ESC);
  type("o");
  dump_later("other.txt");
  // Tab leaves all menus at once, here from inside a submenu, which is what makes the run return
  // 1.
  press(TAB);
  EXPECT_EQ(run_main(), 1);
  expect_fixture("main_menu.txt", dumped("main.txt"));
  expect_fixture("drive_settings.txt", dumped("drive.txt"));
  expect_fixture("other_settings.txt", dumped("other.txt"));
}

// Choosing "15_81" in "Drive 9 model" returns to the drive menu, whose entry
// shows the model; a toggle flips its setting and its value column.
TEST_F(MachineMenus, RadioAndToggleEntriesChangeTheirSettings) {
  // "k" opens the Disk Drive Settings and "9" the model menu of drive 9; the "8" after it is the
  // hot key of "15_81" in that menu.
  type("k9");
  type("8");
  dump_later("drive.txt");
  // Typed with no key in between to leave the model menu: "e" reaches the True Drive Emulation
  // toggle only if choosing a model has gone back to the drive menu by itself.
  type("e");
  dump_later("toggled.txt");
  press(TAB);
  EXPECT_EQ(run_main(), 1);
  // The setting holds the model number itself, while the column shows the longer text with the
  // disk size.
  EXPECT_EQ(setting("Drive9Type"), 1581);
  EXPECT_EQ(setting("DriveTrueEmulation"), 1);
  const std::string drive = dumped("drive.txt");
  // The searched text runs from the left frame to the right one, so it also checks the padding
  // that keeps the value right-aligned.
  EXPECT_NE(drive.find("| Drive #9 model:                    1581, 3\"1/2 DS |"), std::string::npos) << drive;
  EXPECT_NE(dumped("toggled.txt").find("| True Drive Emulation:                          On |"), std::string::npos)
      << dumped("toggled.txt");
}

// Calls the entry's callback directly. With 0 as its first argument it just reports the value,
// with 1 it moves on and returns the new one. PAL is stored as -1 and NTSC as -2.
TEST_F(MachineMenus, SyncFactorCyclesPalNtscAndACustomValueBecomesPal) {
  popup_menu *drive = submenu(ui_main_menu(), "Disk Drive Settings...");
  ASSERT_NE(drive, nullptr);
  popup_item *sync = entry(drive, "Drive Sync Factor:");
  ASSERT_NE(sync, nullptr);
  int is_default = 0, behaviour = 0;
  EXPECT_STREQ(sync->callback(0, 0, &is_default, &behaviour), "PAL");
  EXPECT_STREQ(sync->callback(1, 0, &is_default, &behaviour), "NTSC");
  EXPECT_STREQ(sync->callback(1, 0, &is_default, &behaviour), "PAL");
  // 1000 is neither of the two stored values. It is shown as "(Custom)", and the next activation
  // has to lead to PAL, not to NTSC.
  ASSERT_GE(resource_assign_int("DriveSyncFactor", 1000), 0);
  EXPECT_STREQ(sync->callback(0, 0, &is_default, &behaviour), "(Custom)");
  EXPECT_STREQ(sync->callback(1, 0, &is_default, &behaviour), "PAL");
}

// The speed column is asked through the callback with 0, which leaves the setting alone: 0 means
// no limit and reads "None", any other case here is the number with a percent sign.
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
  // Asserted before the entry at index 3 is used. Six modes also match the settings 0 to 5 that
  // the tables further down assign.
  ASSERT_EQ(modes->items.size(), 6u);
  EXPECT_EQ(modes->items[3].label, "Mode 3: 376x282");
  // The mode's number serves as its hot key, so the entry's index, its label and its key have to
  // agree.
  EXPECT_EQ(modes->items[3].hotkey, '3');
  EXPECT_EQ(modes->items[3].help, "Set VGA resolution to 376x282");
}

// One line an entry, submenus after their entry, indented by depth:
// "label [hotkey] {help} width=N value" ("--" for a separator).
void list_tree(const popup_menu *menu, int depth, std::string *out) {
  // Depth first: an entry's submenu is written out in full before the next entry of the same menu.
  // The recursion ends because submenus do not lead back to a menu above them; such a link would
  // make it endless.
  for (const popup_item &item : menu->items) {
    *out += std::string(static_cast<size_t>(depth) * 2, ' ');
    // The other members of a separator are not looked at, so nothing they hold can get into the
    // fixture.
    if (item.kind == POPUP_SEPARATOR) {
      *out += "--\n";
      continue;
    }
    *out += item.label + " [" + (item.hotkey ? std::string(1, static_cast<char>(item.hotkey)) : "") + "]";
    *out += item.has_help ? " {" + item.help + "}" : " (no help)";
    // A width of 0 is left out of the line. Entries without the width are the ones that
    // ChoosingAnEntryChangesItsSetting treats as radio entries.
    if (item.value_width) *out += " width=" + std::to_string(item.value_width);
    if (item.has_value) *out += " \"" + item.value + "\"";
    *out += "\n";
    // One level deeper adds two blanks, so the entries of a submenu of the main menu start in the
    // third column.
    if (item.submenu) list_tree(item.submenu, depth + 1, out);
  }
}

// Every menu reachable from the main menu, at the default settings: every
// entry but a separator has a help line, its hot key is the upper-cased
// letter at its place in the label, and no two entries of a menu share one
// but where the menu has them so ("Save _Disks:" and "_Do it!", "_100%" and
// "_10%").
TEST_F(MachineMenus, TheWholeTreeAsTheFixture) {
  std::string tree;
  list_tree(ui_main_menu(), 0, &tree);
  expect_fixture("menu_tree.txt", tree);
  // A work list that grows while it is walked: each submenu found is put at the end and gets its
  // turn later. The loop counts with an index because push_back may move the vector's storage,
  // which would break iterators. The inner loop is not affected, as it runs over the menu's own
  // entries.
  std::vector<const popup_menu *> menus = {ui_main_menu()};
  for (size_t m = 0; m < menus.size(); m++) {
    // Starts empty for each menu, since a hot key has to be unique within its menu but may return
    // in another one.
    std::string seen;
    for (const popup_item &item : menus[m]->items) {
      if (item.submenu) menus.push_back(item.submenu);
      if (item.kind == POPUP_SEPARATOR) continue;
      EXPECT_TRUE(item.has_help && !item.help.empty()) << item.label;
      // An entry may go without a hot key, and then has no position in its label to check.
      if (!item.hotkey) continue;
      // Must stop the test here: a negative position turned into size_t would become a huge index
      // into the label on the next line.
      ASSERT_GE(item.hotkey_position, 0) << item.label;
      // The label keeps its own case while the hot key is stored in upper case, so "x" in a label
      // goes with the key 'X'. The cast to unsigned char is needed because toupper is undefined
      // for negative values other than EOF.
      EXPECT_EQ(std::toupper(static_cast<unsigned char>(item.label[static_cast<size_t>(item.hotkey_position)])),
                item.hotkey)
          << item.label;
      // The clash shows at the later entry of a pair, when the earlier one is in "seen" already.
      // That is why the exception names one label of each pair; with the two entries in the
      // opposite order the check would report the other label.
      const bool shared = item.label == "Do it!" || item.label == "10%";
      if (seen.find(static_cast<char>(item.hotkey)) != std::string::npos && !shared)
        ADD_FAILURE() << "hot key of " << item.label << " used twice";
      seen += static_cast<char>(item.hotkey);
    }
  }
  // The checks above pass trivially for menus that are not reached, so this lower bound catches a
  // tree that has lost its submenus.
  EXPECT_GT(menus.size(), 30u);
}

// The value column of an entry for values of the setting behind it.
TEST_F(MachineMenus, ValueColumnsFollowTheirSettings) {
  // Several settings are coded: an oversampling value n stands for a factor of 2 to the power n,
  // so 1 reads "2x" and 3 reads "8x", with 0 as "None", and a refresh rate of 10 reads "1/10" with
  // 0 as "Auto". Others, such as the sample rate, the buffer size and the drive model, are stored
  // as the plain number. The rows share one registry, so a setting keeps its value until a later
  // row assigns it again.
  const struct {
    const char *path, *setting;
    int value;
    const char *shown;
  } cases[] = {
      {"Video Settings...|VGA Resolution:", "VGAMode", 0, "320x200"},
      {"Video Settings...|VGA Resolution:", "VGAMode", 3, "376x282"},
      {"Video Settings...|VGA Resolution:", "VGAMode", 5, "640x480"},
      {"Video Settings...|Refresh Rate:", "RefreshRate", 0, "Auto"},
      {"Video Settings...|Refresh Rate:", "RefreshRate", 1, "1/1"},
      {"Video Settings...|Refresh Rate:", "RefreshRate", 10, "1/10"},
      {"Video Settings...|Video Cache:", "VideoCache", 0, "Off"},
      {"Video Settings...|Video Cache:", "VideoCache", 1, "On"},
      {"Video Settings...|Triple Buffering:", "TripleBuffering", 1, "On"},
      {"Video Settings...|Sprite-Background Collisions:", "CheckSbColl", 0, "Off"},
      {"Video Settings...|Sprite-Sprite Collisions:", "CheckSsColl", 1, "On"},
      {"Disk Drive Settings...|True Drive Emulation:", "DriveTrueEmulation", 0, "Off"},
      {"Disk Drive Settings...|Drive #8 model:", "Drive8Type", 0, "None"},
      {"Disk Drive Settings...|Drive #8 model:", "Drive8Type", 1541, "1541, 5\"1/4 SS"},
      {"Disk Drive Settings...|Drive #8 model:", "Drive8Type", 1571, "1571, 5\"1/4 DS"},
      {"Disk Drive Settings...|Drive #9 model:", "Drive9Type", 2031, "2031, 5\"1/4 SS, IEEE488"},
      {"Disk Drive Settings...|Drive #8 idle method:", "Drive8IdleMethod", 0, "None"},
      {"Disk Drive Settings...|Drive #8 idle method:", "Drive8IdleMethod", 1, "Skip cycles"},
      {"Disk Drive Settings...|Drive #9 idle method:", "Drive9IdleMethod", 2, "Trap idle"},
      {"Disk Drive Settings...|Drive #8 Parallel Cable:", "Drive8ParallelCable", 1, "On"},
      {"Disk Drive Settings...|Drive #9 Parallel Cable:", "Drive9ParallelCable", 0, "Off"},
      {"Disk Drive Settings...|Drive #8 40-Track Image Support:", "Drive8ExtendImagePolicy", 0, "Never extend"},
      {"Disk Drive Settings...|Drive #9 40-Track Image Support:", "Drive9ExtendImagePolicy", 2, "Extend on access"},
      {"Disk Drive Settings...|Drive Sync Factor:", "DriveSyncFactor", -2, "NTSC"},
      {"Disk Drive Settings...|Drive Sync Factor:", "DriveSyncFactor", -1, "PAL"},
      {"Sound Settings...|Sound Playback:", "Sound", 0, "Off"},
      {"Sound Settings...|Sample Frequency:", "SoundSampleRate", 8000, "8000 Hz"},
      {"Sound Settings...|Sample Frequency:", "SoundSampleRate", 44100, "44100 Hz"},
      {"Sound Settings...|Sound Buffer Size:", "SoundBufferSize", 50, "50 msec"},
      {"Sound Settings...|Sound Buffer Size:", "SoundBufferSize", 350, "350 msec"},
      {"Sound Settings...|Oversampling Factor:", "SoundOversample", 0, "None"},
      {"Sound Settings...|Oversampling Factor:", "SoundOversample", 1, "2x"},
      {"Sound Settings...|Oversampling Factor:", "SoundOversample", 3, "8x"},
      {"Sound Settings...|Synchronization Method:", "SoundSpeedAdjustment", 0, "Flexible"},
      {"Sound Settings...|Synchronization Method:", "SoundSpeedAdjustment", 2, "Exact"},
      {"Sound Settings...|SID Model:", "SidModel", 0, "6581 (Old)"},
      {"Sound Settings...|SID Model:", "SidModel", 1, "8580 (New)"},
      {"Sound Settings...|SID Filters:", "SidFilters", 0, "Off"},
      {"Sound Settings...|Hi-Fi Arcus engine:", "SidUseArcus", 1, "On"},
      {"Joystick Settings...|Port #1:", "JoyDevice1", 0, "None"},
      {"Joystick Settings...|Port #1:", "JoyDevice1", 1, "Numpad + Right Ctrl"},
      {"Joystick Settings...|Port #2:", "JoyDevice2", 2, "Keyset A"},
      {"Joystick Settings...|Port #2:", "JoyDevice2", 3, "Keyset B"},
      {"Other Settings...|Speed Limit:", "Speed", 0, "None"},
      {"Other Settings...|Speed Limit:", "Speed", 20, "20%"},
      {"Other Settings...|Enable Warp Mode:", "WarpMode", 1, "On"},
      {"Other Settings...|Disable Kernal Traps:", "NoTraps", 1, "On"},
      {"Other Settings...|Use Keyboard LEDs:", "UseLeds", 0, "Off"},
      {"Other Settings...|1351 Mouse Emulation:", "Mouse", 1, "On"},
      {"Other Settings...|512K RAM Expansion Unit (C1750):", "REU", 1, "On"},
      {"Other Settings...|IEEE488 Interface Emulation:", "IEEE488", 0, "Off"},
      {"Other Settings...|Emulator Identification:", "EmuID", 1, "On"},
      {"Other Settings...|MS-DOS Directory Access...|Drive 8...|Allow access:", "FileSystemDevice8", 1, "On"},
      {"Other Settings...|MS-DOS Directory Access...|Drive 11...|Convert P00 names:", "FSDevice11ConvertP00", 0,
       "Off"},
      {"Other Settings...|MS-DOS Directory Access...|Drive 9...|Save P00 files:", "FSDevice9SaveP00", 1, "On"},
      {"Other Settings...|MS-DOS Directory Access...|Drive 10...|Hide non-P00 files: ", "FSDevice10HideCBMFiles", 1,
       "On"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.path) + " = " + std::to_string(c.value));
    popup_item *item = entry_at(c.path);
    ASSERT_NE(item, nullptr);
    // Accepts any result that is not negative, since a negative one is what marks a refused value.
    ASSERT_GE(resource_assign_int(c.setting, c.value), 0);
    // Assigning a setting does not by itself update the text in the menu. The refresh starts at
    // the main menu and has to reach entries up to three submenus down; the pointer taken before
    // it stays good because the entries are updated in place.
    popup_refresh(ui_main_menu());
    EXPECT_EQ(item->value, c.shown);
  }
  // Separate from the table because the setting is a string. A name that belongs to a palette
  // entry is shown by that entry's label, any other name as "Custom".
  ASSERT_GE(resource_assign_string("PaletteFile", "godot"), 0);
  popup_refresh(ui_main_menu());
  EXPECT_EQ(entry_at("Video Settings...|Color Palette:")->value, "GoDot");
  ASSERT_GE(resource_assign_string("PaletteFile", "mine"), 0);
  popup_refresh(ui_main_menu());
  EXPECT_EQ(entry_at("Video Settings...|Color Palette:")->value, "Custom");
}

// Choosing an entry from a value of its setting: toggles flip, radio entries
// set their value and become the menu's default, the cycling entries go on.
TEST_F(MachineMenus, ChoosingAnEntryChangesItsSetting) {
  // In each row the value before differs from the value after, so a callback that does nothing
  // fails. Toggles and cycling entries are named by their own path, radio entries by the path
  // through their submenu. The stored number need not match the label: "1541-II" sets 1542.
  const struct {
    const char *path, *setting;
    int before, after;
  } cases[] = {
      {"Video Settings...|VGA Resolution:|Mode 3: 376x282", "VGAMode", 0, 3},
      {"Video Settings...|VGA Resolution:|Mode 5: 640x480", "VGAMode", 3, 5},
      {"Video Settings...|Refresh Rate:|1/10", "RefreshRate", 0, 10},
      {"Video Settings...|Refresh Rate:|Automatic", "RefreshRate", 2, 0},
      {"Video Settings...|Video Cache:", "VideoCache", 0, 1},
      {"Video Settings...|Triple Buffering:", "TripleBuffering", 1, 0},
      {"Video Settings...|Sprite-Background Collisions:", "CheckSbColl", 1, 0},
      {"Video Settings...|Sprite-Sprite Collisions:", "CheckSsColl", 0, 1},
      {"Disk Drive Settings...|True Drive Emulation:", "DriveTrueEmulation", 1, 0},
      {"Disk Drive Settings...|Drive #8 model:|1571, 5\"1/4 DS", "Drive8Type", 1541, 1571},
      {"Disk Drive Settings...|Drive #8 model:|None", "Drive8Type", 1541, 0},
      {"Disk Drive Settings...|Drive #9 model:|1541-II, 5\"1/4 SS", "Drive9Type", 0, 1542},
      {"Disk Drive Settings...|Drive #9 model:|2031, 5\"1/4 SS IEEE488", "Drive9Type", 0, 2031},
      {"Disk Drive Settings...|Drive #8 idle method:|Trap Idle", "Drive8IdleMethod", 0, 2},
      {"Disk Drive Settings...|Drive #9 idle method:|Skip Cycles", "Drive9IdleMethod", 2, 1},
      {"Disk Drive Settings...|Drive #8 Parallel Cable:", "Drive8ParallelCable", 0, 1},
      {"Disk Drive Settings...|Drive #9 40-Track Image Support:|Ask on extend", "Drive9ExtendImagePolicy", 0, 1},
      {"Disk Drive Settings...|Drive #8 40-Track Image Support:|Never extend", "Drive8ExtendImagePolicy", 2, 0},
      {"Disk Drive Settings...|Drive Sync Factor:", "DriveSyncFactor", -1, -2},
      {"Disk Drive Settings...|Drive Sync Factor:", "DriveSyncFactor", -2, -1},
      {"Sound Settings...|Sound Playback:", "Sound", 1, 0},
      {"Sound Settings...|Sample Frequency:|0: 8000 Hz", "SoundSampleRate", 22050, 8000},
      {"Sound Settings...|Sample Frequency:|3: 44100 Hz", "SoundSampleRate", 22050, 44100},
      {"Sound Settings...|Sound Buffer Size:|7: 350 msec", "SoundBufferSize", 100, 350},
      {"Sound Settings...|Oversampling Factor:|4x", "SoundOversample", 0, 2},
      {"Sound Settings...|Synchronization Method:|Adjusting", "SoundSpeedAdjustment", 2, 1},
      {"Sound Settings...|SID Model:", "SidModel", 0, 1},
      {"Sound Settings...|SID Model:", "SidModel", 1, 0},
      {"Sound Settings...|SID Filters:", "SidFilters", 1, 0},
      {"Sound Settings...|Hi-Fi Arcus engine:", "SidUseArcus", 0, 1},
      {"Joystick Settings...|Port #1:|Keyset B", "JoyDevice1", 0, 3},
      {"Joystick Settings...|Port #2:|None", "JoyDevice2", 2, 0},
      {"Other Settings...|Speed Limit:|50%", "Speed", 100, 50},
      {"Other Settings...|Speed Limit:|No Limit", "Speed", 100, 0},
      {"Other Settings...|Enable Warp Mode:", "WarpMode", 0, 1},
      {"Other Settings...|Disable Kernal Traps:", "NoTraps", 1, 0},
      {"Other Settings...|Use Keyboard LEDs:", "UseLeds", 0, 1},
      {"Other Settings...|1351 Mouse Emulation:", "Mouse", 0, 1},
      {"Other Settings...|512K RAM Expansion Unit (C1750):", "REU", 1, 0},
      {"Other Settings...|IEEE488 Interface Emulation:", "IEEE488", 0, 1},
      {"Other Settings...|Emulator Identification:", "EmuID", 1, 0},
      {"Other Settings...|MS-DOS Directory Access...|Drive 10...|Allow access:", "FileSystemDevice10", 0, 1},
      {"Other Settings...|MS-DOS Directory Access...|Drive 8...|Convert P00 names:", "FSDevice8ConvertP00", 1, 0},
      {"Other Settings...|MS-DOS Directory Access...|Drive 11...|Save P00 files:", "FSDevice11SaveP00", 0, 1},
      {"Other Settings...|MS-DOS Directory Access...|Drive 9...|Hide non-P00 files: ", "FSDevice9HideCBMFiles", 0,
       1},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.path) + " from " + std::to_string(c.before));
    popup_item *item = entry_at(c.path);
    ASSERT_NE(item, nullptr);
    ASSERT_NE(item->callback, nullptr);
    ASSERT_GE(resource_assign_int(c.setting, c.before), 0);
    // The callback gets the address of a copy, so whatever it writes there leaves the entry's own
    // behaviour as it was for later rows.
    int is_default = 1, behaviour = item->behaviour;
    // The first argument 1 means the entry has been chosen. The entry's own parameter goes along,
    // as entries of one menu may share a callback and differ just in that.
    item->callback(1, item->parameter, &is_default, &behaviour);
    EXPECT_EQ(setting(c.setting), c.after);
    // Cleared before the query, so that a 1 found afterwards was set by the callback in this
    // second call, which reports without choosing.
    is_default = 0;
    item->callback(0, item->parameter, &is_default, &behaviour);
    // A value column marks toggles, cycling entries and entries that open a submenu; radio entries
    // have none and are told apart by that.
    if (item->value_width == 0) {
      EXPECT_EQ(is_default, 1) << "a radio entry holding its value is the default";
    }
  }
  // "_Swap" exchanges the ports' devices; a palette entry sets its file.
  ASSERT_GE(resource_assign_int("JoyDevice1", 1), 0);
  // The two devices differ and neither is 0, so a real exchange, 1 and 3 becoming 3 and 1, can be
  // told from copying one port to the other or from clearing both.
  ASSERT_GE(resource_assign_int("JoyDevice2", 3), 0);
  popup_item *swap = entry_at("Joystick Settings...|Swap");
  ASSERT_NE(swap, nullptr);
  int is_default = 1, behaviour = 0;
  swap->callback(1, swap->parameter, &is_default, &behaviour);
  EXPECT_EQ(setting("JoyDevice1"), 3);
  EXPECT_EQ(setting("JoyDevice2"), 1);
  popup_item *godot = entry_at("Video Settings...|Color Palette:|GoDot");
  ASSERT_NE(godot, nullptr);
  godot->callback(1, godot->parameter, &is_default, &behaviour);
  // The setting holds the file's name, "godot", and not the label "GoDot" that the menu shows.
  resource_value palette{};
  ASSERT_EQ(resource_fetch("PaletteFile", &palette), 0);
  EXPECT_STREQ(palette.text, "godot");
}

// Pressing 8 in "Keyset A" captures the key of North: Left Alt is ignored,
// the next key is taken; Esc clears it to 0, shown as "None".
TEST_F(MachineMenus, KeySetCaptureTakesTheNextKeyButAlt) {
  // "j" opens the Joystick Settings, "a" the keys of Keyset A, and "8" starts the capture for
  // North. The dump that follows is taken while the box still waits for a key.
  type("j");
  type("a");
  type("8");
  dump_later("capture.txt");
  press(LEFT_ALT);
  // This is the key that must be stored. Had Alt been taken, the capture would be over and the
  // column in the next dump would not read "Q".
  type("q");
  dump_later("keyset.txt");
  // A second capture of the same direction. Escape here does not cancel and keep Q, it stores 0.
  type("8");
  press(ESC);
  dump_later("cleared.txt");
  press(TAB);
  EXPECT_EQ(run_main(), 1);
  expect_fixture("keyset_capture.txt", dumped("capture.txt"));
  // Shows the state after the second capture; that Q had been stored in between can be seen just
  // in the keyset.txt dump.
  EXPECT_EQ(setting("KeySet1North"), 0);
  EXPECT_NE(dumped("keyset.txt").find("| 8: North:                 Q |"), std::string::npos) << dumped("keyset.txt");
  EXPECT_NE(dumped("cleared.txt").find("| 8: North:              None |"), std::string::npos) << dumped("cleared.txt");
}

// The upper limit is 1000 percent. Negative numbers and text without a number both come out as 0,
// which is the value for no limit, and blanks around a number are ignored.
TEST_F(MachineMenus, CustomSpeedIsClampedToZeroToAThousand) {
  const struct {
    const char *text;
    int speed;
  } cases[] = {{"2500", 1000}, {"-5", 0}, {"abc", 0}, {" 250 ", 250}};
  for (const auto &c : cases) EXPECT_EQ(ui_speed_from_text(c.text), c.speed) << c.text;
  // Through the box: Escape changes nothing, a number is taken.
  ASSERT_GE(resource_assign_int("Speed", 100), 0);
  // "o", "s" and "c" lead through the Other Settings and the Speed Limit menu to the input box;
  // the "x" is already text in that box, which Escape then discards.
  type("oscx");
  press(ESC);
  type("sc2500");
  press(ENTER);
  press(TAB);
  EXPECT_EQ(run_main(), 1);
  // 2500 typed into the box ends up as 1000, so the box applies the same limits as
  // ui_speed_from_text.
  EXPECT_EQ(setting("Speed"), 1000);
}

// A dot counts as the start of an extension only in the last part of the path: "snap.old" stays as
// it is, while "dir.x/snap" has its dot in the directory and still gets ".tsf".
TEST_F(MachineMenus, SnapshotNameGetsItsExtensionAndDoItNeedsOne) {
  const struct {
    const char *entered, *stored;
  } cases[] = {{"snap", "snap.tsf"}, {"snap.old", "snap.old"}, {"dir.x/snap", "dir.x/snap.tsf"}};
  for (const auto &c : cases) EXPECT_EQ(ui_snapshot_name_with_extension(c.entered), c.stored);
  // "Save _Disks:" comes first with the same hot key as "_Do it!".
  type("fw");
  // End goes to the last entry, "Do it!", and Enter chooses it. Its hot key "d" would land on
  // "Save Disks:" instead.
  press(END);
  press(ENTER);
  dump_later("no_name.txt");
  // Closes the message box, so that the "f" after it reaches the menu again and opens the file
  // name entry.
  press(SPACE);
  type("f");
  // The blanks on both sides have to be gone before the extension is added, or the stored name
  // would not be exactly "snap.tsf".
  type("  snap ");
  press(ENTER);
  dump_later("named.txt");
  press(TAB);
  EXPECT_EQ(run_main(), 1);
  EXPECT_NE(dumped("no_name.txt").find("Specify a file name first."), std::string::npos) << dumped("no_name.txt");
  EXPECT_EQ(ui_snapshot_state().file_name, "snap.tsf");
  EXPECT_NE(dumped("named.txt").find("snap.tsf |"), std::string::npos) << dumped("named.txt");
}

// "i" and "c" open the about box, Space closes it, and "n" then opens the warranty text from the
// menu left underneath. Escape closes just the viewer; it takes the Tab to leave the menus.
TEST_F(MachineMenus, AboutBoxAndTheTextViewer) {
  type("ic");
  dump_later("about.txt");
  press(SPACE);
  type("n");
  dump_later("warranty.txt");
  // Each Down moves the text by one line. Two of them push out the heading and the line of tildes
  // under it, whose absence is checked below.
  press(DOWN);
  press(DOWN);
  dump_later("scrolled.txt");
  press(ESC);
  press(TAB);
  EXPECT_EQ(run_main(), 1);
  // Counted apart from the fixture, straight from the function that supplies the lines.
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
  // Three short lines that fit into the window together, so any movement seen comes from the keys
  // and not from the text being too long.
  const std::string text = "one\ntwo\nthree\n";
  // Already at the start, so this must change nothing; the dump after it still has to show "one".
  press(UP);
  dump_later("top.txt");
  // Twice as many steps as there are lines, to run into the end. The text may move until its first
  // two lines are gone, even though all three would fit, so the stop is not at the point where the
  // last line comes into view.
  for (int i = 0; i < 6; i++) press(DOWN);
  dump_later("bottom.txt");
  press(ENTER);
  // Called directly, without a menu. The queued Enter closes the viewer, and without it the call
  // would have no key to return on.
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
  // A known starting value, so that the result shows whether the box offers the present directory
  // for editing.
  ASSERT_GE(resource_assign_string("FSDevice9Dir", "old"), 0);
  type("od9d");
  dump_later("input.txt");
  // Puts the cursor behind "old", so the typed text is appended: "old" and " x " give "old x ",
  // and just the blank at the end is cut off. The one inside the path stays.
  press(END);
  type(" x ");
  press(ENTER);
  dump_later("changed.txt");
  press(TAB);
  EXPECT_EQ(run_main(), 1);
  resource_value value{};
  ASSERT_EQ(resource_fetch("FSDevice9Dir", &value), 0);
  EXPECT_STREQ(value.text, "old x");
  // The title of the input box. Its dots stand for frame characters that the dump cannot show as
  // plain text.
  EXPECT_NE(dumped("input.txt").find(". Insert path ."), std::string::npos) << dumped("input.txt");
  EXPECT_NE(dumped("changed.txt").find("| Directory:" ), std::string::npos);
  EXPECT_NE(dumped("changed.txt").find("old x |"), std::string::npos) << dumped("changed.txt");
}

}  // namespace
