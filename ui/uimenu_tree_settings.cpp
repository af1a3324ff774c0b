// The settings submenus of the main menu: video, disk drives, sound,
// joysticks and the other settings, and the C64's rows in them (palette and
// sprite collisions, the SID, mouse and expansion-port devices).
#include <cstdio>
#include <string>

#include "core/resources.h"
#include "platform/joystick.h"
#include "ui/popup.h"
#include "ui/tui.h"
#include "ui/ui.h"
#include "ui/uiactions.h"
#include "ui/uimenu_tree.h"
#include "ui/uimenu_tree_items.h"

namespace {

// Builds popup submenus whose rows read and change named settings through callbacks. When a row is
// picked its callback gets a nonzero activated and the integer stored with the row, applies the
// change, and returns the text for the value column. The settings store is therefore the shared
// state: the callbacks fetch current values from it, and the only thing kept here is formatted
// text in static strings. Inner menus are built first and handed to their parent through
// popup_add_submenu. The ui_build_c64_* functions append to a menu that already exists, so they
// must run after the builder that made it.
constexpr int TOGGLE_WIDTH = 3;
constexpr int WIDE_TOGGLE_WIDTH = 4;  // the rows whose column leaves room for "Unknown" cut
constexpr int TEXT_SIZE = 128;
// The directory-access rows cover units 8 to 11, while the drive rows are built only for units 8
// and 9.
constexpr int FIRST_FS_UNIT = 8, FS_UNITS = 4;

// Names of the settings the entries use through templates.
constexpr char VGA_MODE[] = "VGAMode", REFRESH_RATE[] = "RefreshRate", VIDEO_CACHE[] = "VideoCache",
               TRIPLE_BUFFERING[] = "TripleBuffering", CHECK_SB_COLL[] = "CheckSbColl",
               CHECK_SS_COLL[] = "CheckSsColl", TRUE_DRIVE[] = "DriveTrueEmulation",
               DRIVE8_TYPE[] = "Drive8Type", DRIVE9_TYPE[] = "Drive9Type", DRIVE8_IDLE[] = "Drive8IdleMethod",
               DRIVE9_IDLE[] = "Drive9IdleMethod", DRIVE8_PARALLEL[] = "Drive8ParallelCable",
               DRIVE9_PARALLEL[] = "Drive9ParallelCable", DRIVE8_EXTEND[] = "Drive8ExtendImagePolicy",
               DRIVE9_EXTEND[] = "Drive9ExtendImagePolicy", SOUND[] = "Sound", SAMPLE_RATE[] = "SoundSampleRate",
               BUFFER_SIZE[] = "SoundBufferSize", OVERSAMPLE[] = "SoundOversample",
               SPEED_ADJUSTMENT[] = "SoundSpeedAdjustment", SID_FILTERS[] = "SidFilters",
               SID_ARCUS[] = "SidUseArcus", JOY_DEVICE_1[] = "JoyDevice1", JOY_DEVICE_2[] = "JoyDevice2",
               SPEED[] = "Speed", WARP_MODE[] = "WarpMode", NO_TRAPS[] = "NoTraps", USE_LEDS[] = "UseLeds",
               MOUSE[] = "Mouse", REU[] = "REU", IEEE488[] = "IEEE488", EMU_ID[] = "EmuID";
// Named arrays rather than literals, because a string literal cannot be a template argument and
// ui_named_value_item takes its fallback text as one.
constexpr char UNKNOWN[] = "Unknown", UNKNOWN_BRACKETED[] = "(Unknown)";

// A setting that cannot be fetched reads as 0, so the callers show their text for 0, such as
// "Auto" for the refresh rate or "None" for the speed limit.
int setting_int(const char *name) {
  resource_value value{};
  return resource_fetch(name, &value) == 0 ? value.integer : 0;
}

// Keeps a formatted value text for the menu to copy.
const char *formatted(std::string &kept, const char *format, int value) {
  // The local buffer dies on return, so the text moves into the caller's string, which must
  // outlive the call. The result is valid until that string is next changed. The format must
  // consume exactly one int, and longer output is cut to 127 characters.
  char text[TEXT_SIZE];
  std::snprintf(text, sizeof text, format, value);
  kept = text;
  return kept.c_str();
}

// Video.

constexpr const char *vga_mode_names[] = {"320x200", "360x240", "360x270", "376x282", "400x300", "640x480"};
// Taken from the table, so a new resolution extends both the menu loop and the range check in
// vga_mode_value. A name's position is the value stored in the setting, so the order must not
// change.
constexpr int VGA_MODES = static_cast<int>(sizeof vga_mode_names / sizeof vga_mode_names[0]);
constexpr int REFRESH_RATES = 10;

// The range check comes before the lookup because the stored number may lie outside the table:
// with six modes, 3 gives "376x282" while 6 or -1 gives "Unknown".
const char *vga_mode_value(int, int, int *, int *) {
  const int mode = setting_int(VGA_MODE);
  return mode >= 0 && mode < VGA_MODES ? vga_mode_names[mode] : UNKNOWN;
}

// Zero is the automatic rate and must be caught before formatting, or the column would read "1/0".
// A stored 3 gives "1/3". The string is static because the returned pointer is used after this
// function ends.
const char *refresh_value(int, int, int *, int *) {
  static std::string kept;
  const int rate = setting_int(REFRESH_RATE);
  return rate == 0 ? "Auto" : formatted(kept, "1/%d", rate);
}

// The palettes of "Color Set": file name, display name, label, help. The
// palettes named after other emulation programs are not offered.
struct palette_row {
  // The setting holds file, and palette_value turns it into name for the value column; label and
  // help belong to the row in the "Color Set" menu.
  const char *file, *name, *label, *help;
};
// A row's position here is the parameter given to palette_item, so the menu loop and the callback
// must index the same table.
constexpr palette_row palettes[] = {
    {"default", "Default", "_Default", "Default TREL C64 palette"},
    {"godot", "GoDot", "_GoDot", "Palette as suggested by the authors of the GoDot C64 graphics package"},
};

// Finds the stored file name in the table by exact, case-sensitive comparison. The null check must
// come first, since a std::string cannot be built from a null pointer.
const char *palette_value(int, int, int *, int *) {
  resource_value value{};
  if (resource_fetch("PaletteFile", &value) == 0 && value.text)
    for (const palette_row &p : palettes)
      if (std::string(value.text) == p.file) return p.name;
  // Reached when the fetch fails, when there is no text, or when the file is not one of the rows
  // offered.
  return "Custom";
}

// Drawing the row changes nothing; picking it stores the file name of that table row. index is
// used unchecked, so it must come from the loop in ui_build_c64_video_rows. The result is null
// either way, as the current palette is shown by palette_value on the parent row.
const char *palette_item(int activated, int index, int *, int *) {
  if (!activated) return nullptr;
  if (resource_assign_string("PaletteFile", palettes[index].file) < 0) tui_error("Invalid palette file");
  ui_menu_refresh();
  return nullptr;
}

// Disk drives.

constexpr ui_value_name drive_types[] = {
    {0, "None"},
    {1541, "1541, 5\"1/4 SS"},
    {1542, "1541-II, 5\"1/4 SS"},
    {1571, "1571, 5\"1/4 DS"},
    {1581, "1581, 3\"1/2 DS"},
    {2031, "2031, 5\"1/4 SS, IEEE488"},
};
// Looked up by value and not by position, which is why idle_rows can list the same methods in
// another order (0, 2, 1).
constexpr ui_value_name idle_methods[] = {{0, "None"}, {1, "Skip cycles"}, {2, "Trap idle"}};
constexpr ui_value_name extend_policies[] = {{0, "Never extend"}, {1, "Ask on extend"}, {2, "Extend on access"}};
// The two standard ratios are stored as negative markers; any other stored number is shown as
// "(Custom)".
constexpr int SYNC_NTSC = -2, SYNC_PAL = -1;
constexpr ui_value_name sync_factors[] = {{SYNC_NTSC, "NTSC"}, {SYNC_PAL, "PAL"}};
constexpr char CUSTOM_SYNC[] = "(Custom)";
constexpr char SYNC_FACTOR[] = "DriveSyncFactor";

// Picking the row switches between the two standards, and only PAL leads to NTSC: -1 becomes -2,
// while -2 or a custom number becomes -1. A custom factor is thus overwritten by the first pick.
// The text is read after the assignment, so it shows the new state.
const char *sync_factor_item(int activated, int, int *, int *) {
  if (activated) resource_assign_int(SYNC_FACTOR, setting_int(SYNC_FACTOR) == SYNC_PAL ? SYNC_NTSC : SYNC_PAL);
  return ui_named_value(SYNC_FACTOR, sync_factors, CUSTOM_SYNC);
}

// The callbacks of one drive's entries.
struct drive_calls {
  // The setting names are template arguments fixed at compile time, while add_drive_rows gets its
  // unit number at run time. This table of function pointers carries the right instances across,
  // so one function can build the rows of either drive. The radio callbacks serve the rows inside
  // the submenus, the others the value column of the parent rows.
  popup_item_callback type_radio, idle_radio, extend_radio;
  popup_item_callback type_value, idle_value, extend_value, parallel_toggle;
};
// One constant table per set of setting names. The four names must belong to the same drive, in
// the order type, idle, extend, parallel, because nothing checks that they match.
template <const char *Type, const char *Idle, const char *Extend, const char *Parallel>
constexpr drive_calls drive_calls_of = {
    .type_radio = ui_radio_item<Type>,
    .idle_radio = ui_radio_item<Idle>,
    .extend_radio = ui_radio_item<Extend>,
    .type_value = ui_named_value_item<Type, drive_types, UNKNOWN_BRACKETED>,
    .idle_value = ui_named_value_item<Idle, idle_methods, UNKNOWN_BRACKETED>,
    .extend_value = ui_named_value_item<Extend, extend_policies, UNKNOWN>,
    .parallel_toggle = ui_toggle_item<Parallel>,
};

// One radio row: value is passed to the callback as its parameter and is what the setting receives
// when the row is picked.
struct labelled_value {
  const char *label;
  // Goes through snprintf even when it names no unit, so a literal percent sign must be doubled. A
  // text without %d simply leaves the number unused.
  const char *help;  // a format with the unit's number
  int value;
};
// The values must agree with drive_types, which names the current model in the parent row. The
// 1541-II is stored as 1542, so that number never appears in a label.
constexpr labelled_value drive_model_rows[] = {
    {"_None", "Disable hardware-level emulation of drive #%d", 0},
    {"_1541, 5\"1/4 SS", "Emulate a 1541 5\"1/4 single-sided disk drive as unit #%d", 1541},
    {"1541-_II, 5\"1/4 SS", "Emulate a 1541-II 5\"1/4 single-sided disk drive as unit #%d", 1542},
    {"15_71, 5\"1/4 DS", "Emulate a 1571 5\"1/4 double-sided disk drive as unit #%d", 1571},
    {"15_81, 3\"1/2 DS", "Emulate a 1581 3\"1/2 double-sided disk drive as unit #%d", 1581},
    {"_2031, 5\"1/4 SS IEEE488", "Emulate a 2031 5\"1/4 single-sided IEEE disk drive as unit #%d", 2031},
};
// Values follow idle_methods, not the row order: "Trap Idle" is 2 although it comes second.
constexpr labelled_value idle_rows[] = {
    {"_None", "Always run the drive CPU as on the real thing", 0},
    {"_Trap Idle", "Stop running the drive CPU when entering the idle DOS loop", 2},
    {"_Skip Cycles", "Skip drive CPU cycles when the IEC bus is not used for a while", 1},
};
// These help lines hold no %d, so the unit passed by add_drive_rows has no effect on them.
constexpr labelled_value extend_rows[] = {
    {"_Never extend", "Never create more than 35 tracks", 0},
    {"_Ask on extend", "Ask the user before creating extra tracks", 1},
    {"_Extend on access", "Automagically extend the disk image if extra (>35) tracks are accessed", 2},
};

// A submenu of radio entries; help lines may name the unit.
template <size_t N>
popup_menu *radio_menu(const char *title, const labelled_value (&rows)[N], popup_item_callback radio, int unit) {
  // N is deduced from the array, so adding a table row is enough to add a menu entry.
  popup_menu *menu = popup_menu_new(title, 1);
  for (const labelled_value &row : rows) {
    // This buffer lasts for one pass of the loop, so the text is good only during the
    // popup_add_item call below.
    char help[TEXT_SIZE];
    std::snprintf(help, sizeof help, row.help, unit);
    popup_add_item(menu, row.label, help, radio, row.value, 0, POPUP_CLOSE);
  }
  return menu;
}

// Adds four rows for one unit: model, idle method, parallel cable and 40-track support. Calls must
// be the table made for the same unit, since unit only affects the wording while calls decides
// which settings change.
void add_drive_rows(popup_menu *menu, int unit, const drive_calls &calls) {
  // The three buffers are rewritten before each row, so a row's texts must be used up by its add
  // call before the next snprintf runs.
  char label[TEXT_SIZE], help[TEXT_SIZE], title[TEXT_SIZE];
  std::snprintf(label, sizeof label, "Drive #_%d model:", unit);
  std::snprintf(help, sizeof help, "Specify model for drive #%d", unit);
  std::snprintf(title, sizeof title, "Drive %d model", unit);
  popup_add_submenu(menu, label, help, radio_menu(title, drive_model_rows, calls.type_radio, unit), calls.type_value,
                    0, 26);
  std::snprintf(label, sizeof label, "Drive #%d idle method:", unit);
  std::snprintf(help, sizeof help, "Specify idle method for drive #%d", unit);
  std::snprintf(title, sizeof title, "Drive %d idle method", unit);
  popup_add_submenu(menu, label, help, radio_menu(title, idle_rows, calls.idle_radio, unit), calls.idle_value, 0, 12);
  std::snprintf(label, sizeof label, "Drive #%d Parallel Cable:", unit);
  std::snprintf(help, sizeof help, "Enable a SpeedDOS-compatible parallel cable for drive #%d", unit);
  popup_add_item(menu, label, help, calls.parallel_toggle, 0, TOGGLE_WIDTH, POPUP_STAY);
  std::snprintf(label, sizeof label, "Drive #%d 40-Track Image Support:", unit);
  std::snprintf(help, sizeof help, "Settings for dealing with 40-track disk images in drive #%d", unit);
  // The 16 columns are exactly the length of "Extend on access", the longest text in
  // extend_policies; a longer policy name needs a wider column.
  popup_add_submenu(menu, label, help, radio_menu("", extend_rows, calls.extend_radio, unit), calls.extend_value, 0,
                    16);
}

// Sound.

const char *sample_rate_value(int, int, int *, int *) {
  // Each formatting callback has its own string, so the sample rate and the buffer size can be
  // shown together without one replacing the other.
  static std::string kept;
  return formatted(kept, "%d Hz", setting_int(SAMPLE_RATE));
}
const char *buffer_size_value(int, int, int *, int *) {
  static std::string kept;
  return formatted(kept, "%d msec", setting_int(BUFFER_SIZE));
}
// The setting is an exponent, not the factor itself: 1 gives "2x", 2 gives "4x" and 3 gives "8x".
// The mask keeps the shift count within 0 to 31, as a larger or negative count is undefined in
// C++.
const char *oversample_value(int, int, int *, int *) {
  static std::string kept;
  const int factor = setting_int(OVERSAMPLE);
  return factor == 0 ? "None" : formatted(kept, "%dx", 1 << (factor & 0x1F));
}
constexpr ui_value_name speed_adjustments[] = {{0, "Flexible"}, {1, "Adjusting"}, {2, "Exact"}};

// Each rate is itself the value stored in the setting; its position only supplies the digit at the
// start of the label.
constexpr int SAMPLE_RATES[] = {8000, 11025, 22050, 44100};
// The latency menu runs from 1 * 50 to 7 * 50, which is 50 to 350 msec.
constexpr int LATENCY_STEP = 50, LATENCIES = 7;
constexpr labelled_value oversample_rows[] = {
    {"_None", "Disable oversampling", 0},
    {"_2x", "Enable 2x oversampling", 1},
    {"_4x", "Enable 4x oversampling", 2},
    {"_8x", "Enable 8x oversampling", 3},
};
// The values must match speed_adjustments, which supplies the text of the parent row.
constexpr labelled_value sync_rows[] = {
    {"_Flexible", "Slightly adapt sound playback speed to the speed of the emulator", 0},
    {"_Adjusting", "Fully adapt the playback speed to the emulator, avoiding clicks when it's slower", 1},
    {"_Exact", "Don't adapt sound playback: make the emulator finetune its speed to the playback", 2},
};

// The flip comes before the read, so the text returned by a pick already names the new model. Any
// nonzero value counts as the 8580.
const char *sid_model_item(int activated, int, int *, int *) {
  if (activated) resource_flip("SidModel", nullptr);
  return setting_int("SidModel") ? "8580 (New)" : "6581 (Old)";
}

// Joysticks.

constexpr ui_value_name joy_devices[] = {
    {JOYDEV_NONE, "None"},        {JOYDEV_NUMPAD, "Numpad + Right Ctrl"}, {JOYDEV_KEYSET_A, "Keyset A"},
    {JOYDEV_KEYSET_B, "Keyset B"}, {JOYDEV_HOST_1, "Joystick #1"},        {JOYDEV_HOST_2, "Joystick #2"},
};

// Wraps the plain radio callback to add a menu refresh after a pick. The refresh has to follow the
// radio call, which is what stores the new device.
template <const char *Setting>
const char *joy_device_item(int activated, int device, int *is_default, int *behaviour) {
  const char *text = ui_radio_item<Setting>(activated, device, is_default, behaviour);
  if (activated) ui_menu_refresh();
  return text;
}

const char *joy_swap_item(int activated, int, int *, int *) {
  if (activated) {
    // Both devices are read before either is written. Writing port 1 first and then reading it
    // back for port 2 would leave both ports with the same device.
    const int one = setting_int(JOY_DEVICE_1), two = setting_int(JOY_DEVICE_2);
    resource_assign_int(JOY_DEVICE_1, two);
    resource_assign_int(JOY_DEVICE_2, one);
    ui_menu_refresh();
  }
  return nullptr;
}

// Builds the device list for one port. The callback decides which port's setting changes, and the
// host joystick texts are parameters because the two ports word them differently.
popup_menu *joy_device_menu(const char *title, popup_item_callback item, const char *host_label_1,
                            const char *host_help_1, const char *host_label_2, const char *host_help_2) {
  popup_menu *menu = popup_menu_new(title, 1);
  popup_add_item(menu, "N_one", "No joystick device attached", item, JOYDEV_NONE, 0, POPUP_CLOSE);
  popup_add_separator(menu);
  popup_add_item(menu, "_Numpad + Right Ctrl", "Use numeric keypad for movement and right Ctrl for fire", item,
                 JOYDEV_NUMPAD, 0, POPUP_CLOSE);
  popup_add_item(menu, "Keyset _A", "Use keyset A", item, JOYDEV_KEYSET_A, 0, POPUP_CLOSE);
  popup_add_item(menu, "Keyset _B", "Use keyset B", item, JOYDEV_KEYSET_B, 0, POPUP_CLOSE);
  popup_add_separator(menu);
  popup_add_item(menu, host_label_1, host_help_1, item, JOYDEV_HOST_1, 0, POPUP_CLOSE);
  popup_add_item(menu, host_label_2, host_help_2, item, JOYDEV_HOST_2, 0, POPUP_CLOSE);
  return menu;
}

// The key-set entries in keypad order; direction: the KeySet settings' index.
struct keyset_row {
  // label and help are shown as they stand; unlike those in labelled_value, they are not used as
  // formats.
  const char *label, *help;
  int direction;
};
// The directions count clockwise from 0 at north-west: north 1, north-east 2, east 3, south-east
// 4, south 5, south-west 6, west 7, with fire as 8. The labels follow the keypad digits instead,
// so "_1" carries 6 and there is no row for 5.
constexpr keyset_row keyset_rows[] = {
    {"_1: South West:", "Specify key for diagonal down-left direction", 6},
    {"_2: South:", "Specify key for the down direction", 5},
    {"_3: South East:", "Specify key for the diagonal down-right direction", 4},
    {"_4: West:", "Specify key for the left direction", 7},
    {"_6: East:", "Specify key for the right direction", 3},
    {"_7: North West:", "Specify key for the diagonal up-left direction", 0},
    {"_8: North:", "Specify key for the up direction", 1},
    {"_9: North East:", "Specify key for the diagonal up-right direction", 2},
    {"_0: Fire", "Specify key for the fire button", 8},
};
constexpr int KEYSET_WIDTH = 12;

// All rows share one callback, so each parameter packs the set number above the direction: the
// fire row of set 2 gets 2 << UI_KEYSET_SHIFT | 8. Directions reach 8, so the shift must leave at
// least four low bits free or the two parts would overlap.
popup_menu *keyset_menu(const char *title, int set) {
  popup_menu *menu = popup_menu_new(title, 1);
  for (const keyset_row &row : keyset_rows)
    popup_add_item(menu, row.label, row.help, ui_keyset_item, set << UI_KEYSET_SHIFT | row.direction, KEYSET_WIDTH,
                   POPUP_STAY);
  return menu;
}

// Other settings.

const char *speed_value(int, int, int *, int *) {
  static std::string kept;
  const int speed = setting_int(SPEED);
  return speed == 0 ? "None" : formatted(kept, "%d%%", speed);
}

// The first entry must stay the full speed of 100, because speed_menu gives that position the
// wording about the real machine's speed.
constexpr int SPEED_LIMITS[] = {100, 50, 20, 10};
constexpr const char *MACHINE_NAME = "C64";

popup_menu *speed_menu() {
  popup_menu *menu = popup_menu_new("Speed Limit", 1);
  for (const int limit : SPEED_LIMITS) {
    char label[TEXT_SIZE], help[TEXT_SIZE];
    std::snprintf(label, sizeof label, "_%d%%", limit);
    if (limit == SPEED_LIMITS[0])
      std::snprintf(help, sizeof help, "Limit speed to the one of the real %s", MACHINE_NAME);
    else
      std::snprintf(help, sizeof help, "Limit speed to %d%% of the real %s", limit, MACHINE_NAME);
    popup_add_item(menu, label, help, ui_radio_item<SPEED>, limit, 0, POPUP_CLOSE);
  }
  // Stores 0, the value that speed_value shows as "None".
  popup_add_item(menu, "_No Limit", "Run the emulator as fast as possible", ui_radio_item<SPEED>, 0, 0, POPUP_CLOSE);
  popup_add_separator(menu);
  popup_add_item(menu, "_Custom...", "Specify a custom relative speed value", ui_custom_speed_item, 0, 0,
                 POPUP_CLOSE);
  return menu;
}

// The file-system device's toggles: parameter unit * FS_TOGGLES + toggle.
constexpr const char *fs_toggle_formats[] = {"FileSystemDevice%d", "FSDevice%dConvertP00", "FSDevice%dSaveP00",
                                             "FSDevice%dHideCBMFiles"};
// Both the packing in fs_unit_menu and the unpacking in fs_toggle_item use this count, so adding a
// format keeps them in step.
constexpr int FS_TOGGLES = static_cast<int>(sizeof fs_toggle_formats / sizeof fs_toggle_formats[0]);

// Rebuilds the setting's name from the packed parameter, which lets one function serve all sixteen
// rows (four units with four toggles each). For unit 9 and toggle 2 the parameter is 9 * 4 + 2 =
// 38; 38 % 4 picks "FSDevice%dSaveP00" and 38 / 4 gives 9, so the name is "FSDevice9SaveP00".
const char *fs_toggle_item(int activated, int parameter, int *, int *) {
  char setting[TEXT_SIZE];
  std::snprintf(setting, sizeof setting, fs_toggle_formats[parameter % FS_TOGGLES], parameter / FS_TOGGLES);
  return popup_toggle_text(activated, setting);
}

popup_menu *fs_unit_menu(int unit) {
  char title[TEXT_SIZE], help[TEXT_SIZE];
  std::snprintf(title, sizeof title, "Drive %d directory access", unit);
  popup_menu *menu = popup_menu_new(title, 1);
  std::snprintf(help, sizeof help, "Specify access directory for device%d", unit);
  // The directory row passes the bare unit number; only the toggles below use the packed form.
  popup_add_item(menu, "_Directory:", help, ui_fsdevice_dir_item, unit, 40, POPUP_STAY);
  popup_add_separator(menu);
  // The offsets 0 to 3 added to base must follow the order of fs_toggle_formats, or a row would
  // switch a setting other than the one its label names.
  const int base = unit * FS_TOGGLES;
  std::snprintf(help, sizeof help, "Allow device%d to access the MS-DOS file system", unit);
  popup_add_item(menu, "_Allow access:", help, fs_toggle_item, base, TOGGLE_WIDTH, POPUP_STAY);
  std::snprintf(help, sizeof help, "Handle P00 names on device %d", unit);
  popup_add_item(menu, "_Convert P00 names:", help, fs_toggle_item, base + 1, TOGGLE_WIDTH, POPUP_STAY);
  std::snprintf(help, sizeof help, "Create P00 files on device %d", unit);
  popup_add_item(menu, "_Save P00 files:", help, fs_toggle_item, base + 2, TOGGLE_WIDTH, POPUP_STAY);
  std::snprintf(help, sizeof help, "Display only P00 files on device %d", unit);
  popup_add_item(menu, "_Hide non-P00 files: ", help, fs_toggle_item, base + 3, TOGGLE_WIDTH, POPUP_STAY);
  return menu;
}

// The labels spell out units 8 to 11 by hand, so they must be changed together with FIRST_FS_UNIT
// and FS_UNITS.
popup_menu *fs_menu() {
  constexpr const char *labels[FS_UNITS] = {"Drive _8...", "Drive _9...", "Drive 1_0...", "Drive 1_1..."};
  popup_menu *menu = popup_menu_new("MS-DOS Directory Access", 1);
  for (int i = 0; i < FS_UNITS; i++) {
    char help[TEXT_SIZE];
    std::snprintf(help, sizeof help, "Settings for drive #%d", FIRST_FS_UNIT + i);
    popup_add_submenu(menu, labels[i], help, fs_unit_menu(FIRST_FS_UNIT + i), nullptr, 0, 0);
  }
  return menu;
}

}  // namespace

popup_menu *ui_build_video_menu() {
  popup_menu *menu = popup_menu_new("Video Settings", 1);
  popup_menu *modes = popup_menu_new("VGA Resolution", 1);
  // The loop index serves as the digit in the label, the position in the name table and the value
  // stored, so "Mode _3: 376x282" stores 3.
  for (int i = 0; i < VGA_MODES; i++) {
    char label[TEXT_SIZE], help[TEXT_SIZE];
    std::snprintf(label, sizeof label, "Mode _%d: %s", i, vga_mode_names[i]);
    std::snprintf(help, sizeof help, "Set VGA resolution to %s", vga_mode_names[i]);
    popup_add_item(modes, label, help, ui_radio_item<VGA_MODE>, i, 0, POPUP_CLOSE);
  }
  popup_menu *rates = popup_menu_new("Refresh", 1);
  for (int n = 1; n <= REFRESH_RATES; n++) {
    char label[TEXT_SIZE], help[TEXT_SIZE];
    // The last label moves the underscore to the 0, because "1/_10" would share its hot key 1 with
    // "1/_1". That format has 10 written into it and ignores n, so it must be edited if
    // REFRESH_RATES changes.
    std::snprintf(label, sizeof label, n < REFRESH_RATES ? "1/_%d" : "1/1_0", n);
    if (n == 1)
      std::snprintf(help, sizeof help, "Set refresh rate to 1/%d (update every frame)", n);
    else
      std::snprintf(help, sizeof help, "Set refresh rate to 1/%d (update once every %d frames)", n, n);
    popup_add_item(rates, label, help, ui_radio_item<REFRESH_RATE>, n, 0, POPUP_CLOSE);
  }
  popup_add_separator(rates);
  // Stores 0, which refresh_value shows as "Auto".
  popup_add_item(rates, "_Automatic", "Let the emulator select an appropriate refresh rate automagically",
                 ui_radio_item<REFRESH_RATE>, 0, 0, POPUP_CLOSE);
  popup_add_submenu(menu, "_VGA Resolution:", "Choose screen resolution for video emulation", modes, vga_mode_value,
                    0, 8);
  // Four columns hold the longest texts, "1/10" and "Auto".
  popup_add_submenu(menu, "_Refresh Rate:", "Choose frequency of screen refresh", rates, refresh_value, 0, 4);
  popup_add_item(menu, "Video _Cache:", "Enable screen cache (disabled when using triple buffering)",
                 ui_toggle_item<VIDEO_CACHE>, 0, TOGGLE_WIDTH, POPUP_STAY);
  popup_add_item(menu, "_Triple Buffering:", "Enable triple buffering for smoother animations (when available)",
                 ui_toggle_item<TRIPLE_BUFFERING>, 0, TOGGLE_WIDTH, POPUP_STAY);
  return menu;
}

// Appends to the menu it is given, so a second call on the same menu would repeat the rows.
void ui_build_c64_video_rows(popup_menu *video) {
  popup_menu *colours = popup_menu_new("Color Set", 1);
  // Passes the table position and not the file name, since a callback parameter is an int;
  // palette_item looks the name up again.
  for (int i = 0; i < static_cast<int>(sizeof palettes / sizeof palettes[0]); i++)
    popup_add_item(colours, palettes[i].label, palettes[i].help, palette_item, i, 0, POPUP_CLOSE);
  popup_add_separator(video);
  popup_add_submenu(video, "Color _Palette:", "Choose color palette", colours, palette_value, 0, 10);
  popup_add_separator(video);
  popup_add_item(video, "Sprite-_Background Collisions:", "Emulate sprite-background collision register",
                 ui_toggle_item<CHECK_SB_COLL>, 0, TOGGLE_WIDTH, POPUP_STAY);
  popup_add_item(video, "Sprite-_Sprite Collisions:", "Emulate sprite-sprite collision register",
                 ui_toggle_item<CHECK_SS_COLL>, 0, TOGGLE_WIDTH, POPUP_STAY);
}

popup_menu *ui_build_drive_menu() {
  popup_menu *menu = popup_menu_new("Disk Drive Settings", 1);
  popup_add_item(menu, "True Drive _Emulation:", "Enable hardware-level floppy drive emulation",
                 ui_toggle_item<TRUE_DRIVE>, 0, TOGGLE_WIDTH, POPUP_STAY);
  popup_add_separator(menu);
  // The unit number and the four setting names must refer to the same drive, here and in the call
  // for drive 9.
  add_drive_rows(menu, 8, drive_calls_of<DRIVE8_TYPE, DRIVE8_IDLE, DRIVE8_EXTEND, DRIVE8_PARALLEL>);
  popup_add_separator(menu);
  add_drive_rows(menu, 9, drive_calls_of<DRIVE9_TYPE, DRIVE9_IDLE, DRIVE9_EXTEND, DRIVE9_PARALLEL>);
  popup_add_separator(menu);
  popup_add_item(menu, "Drive _Sync Factor:", "Select drive/machine clock ratio", sync_factor_item, 0, 8, POPUP_STAY);
  return menu;
}

popup_menu *ui_build_sound_menu() {
  popup_menu *menu = popup_menu_new("Audio Settings", 1);
  popup_menu *rates = popup_menu_new("Sample rate", 1);
  for (int i = 0; i < static_cast<int>(sizeof SAMPLE_RATES / sizeof SAMPLE_RATES[0]); i++) {
    char label[TEXT_SIZE], help[TEXT_SIZE];
    std::snprintf(label, sizeof label, "_%d: %d Hz", i, SAMPLE_RATES[i]);
    std::snprintf(help, sizeof help, "Set sampling rate to %d Hz", SAMPLE_RATES[i]);
    // The rate itself is the parameter, so the row labelled "_2: 22050 Hz" stores 22050 and not 2.
    popup_add_item(rates, label, help, ui_radio_item<SAMPLE_RATE>, SAMPLE_RATES[i], 0, POPUP_CLOSE);
  }
  popup_menu *latency = popup_menu_new("Latency", 1);
  // Counting starts at 1, so there is no row for a buffer of 0 msec and the label digit times 50
  // is the latency: row 3 stores 150.
  for (int i = 1; i <= LATENCIES; i++) {
    char label[TEXT_SIZE], help[TEXT_SIZE];
    std::snprintf(label, sizeof label, "_%d: %d msec", i, i * LATENCY_STEP);
    std::snprintf(help, sizeof help, "Set sound buffer size to %d msec", i * LATENCY_STEP);
    popup_add_item(latency, label, help, ui_radio_item<BUFFER_SIZE>, i * LATENCY_STEP, 0, POPUP_CLOSE);
  }
  popup_add_item(menu, "Sound _Playback:", "Enable sound output", ui_toggle_item<SOUND>, 0, TOGGLE_WIDTH,
                 POPUP_STAY);
  popup_add_submenu(menu, "_Sample Frequency:", "Choose sound output sampling rate", rates, sample_rate_value, 0, 10);
  popup_add_submenu(menu, "Sound _Buffer Size:", "Specify playback latency", latency, buffer_size_value, 0, 10);
  // The unit argument is 0 because no help line in oversample_rows or sync_rows contains a %d that
  // would print it.
  popup_add_submenu(menu, "_Oversampling Factor:", "Specify amount of oversampling on sound output",
                    radio_menu("Oversample", oversample_rows, ui_radio_item<OVERSAMPLE>, 0), oversample_value, 0,
                    4);
  popup_add_submenu(menu, "S_ynchronization Method:",
                    "Specify method used to synchronize the sound playback with the emulator",
                    radio_menu("Synchronization", sync_rows, ui_radio_item<SPEED_ADJUSTMENT>, 0),
                    ui_named_value_item<SPEED_ADJUSTMENT, speed_adjustments, UNKNOWN>, 0, 9);
  return menu;
}

void ui_build_c64_sound_rows(popup_menu *sound) {
  popup_add_separator(sound);
  // Ten columns are exactly the length of "6581 (Old)" and "8580 (New)".
  popup_add_item(sound, "SID _Model:", "Select the SID model to emulate", sid_model_item, 0, 10, POPUP_STAY);
  popup_add_item(sound, "SID _Filters:", "Enable/disable emulation of the SID built-in programmable filters",
                 ui_toggle_item<SID_FILTERS>, 0, WIDE_TOGGLE_WIDTH, POPUP_STAY);
  popup_add_item(sound, "_Hi-Fi Arcus engine:", "Enable/disable usage of the slower Arcus engine",
                 ui_toggle_item<SID_ARCUS>, 0, WIDE_TOGGLE_WIDTH, POPUP_STAY);
}

// One port gives a single device row without a swap entry. Any other count takes the second branch
// with both ports, so 0 does not produce an empty menu. The keyset rows are added in both cases.
popup_menu *ui_build_joystick_menu(int ports) {
  popup_menu *menu = popup_menu_new("Joystick Settings", 1);
  // Exactly the length of "Numpad + Right Ctrl", the longest text in joy_devices.
  constexpr int DEVICE_WIDTH = 19;
  using joy_value = const char *(*)(int, int, int *, int *);
  // The value column reads the same setting that the submenu's joy_device_item writes; pairing
  // different ports here would show one port's device beside the other's row.
  const joy_value port_1_value = ui_named_value_item<JOY_DEVICE_1, joy_devices, UNKNOWN>;
  const joy_value port_2_value = ui_named_value_item<JOY_DEVICE_2, joy_devices, UNKNOWN>;
  if (ports == 1) {
    popup_add_submenu(menu, "Joystick _Device:", "Specify device for emulation of joystick",
                      joy_device_menu("Joystick", joy_device_item<JOY_DEVICE_1>, "PC Joystick #_1",
                                      "Use real PC joystick #1", "PC Joystick #_2", "Use real PC joystick #2"),
                      port_1_value, 0, DEVICE_WIDTH);
  } else {
    popup_add_item(menu, "_Swap", "Swap joystick ports", joy_swap_item, 0, 0, POPUP_STAY);
    popup_add_separator(menu);
    popup_add_submenu(menu, "Port #_1:", "Specify device for emulation of joystick in port #1",
                      joy_device_menu("Joystick #1", joy_device_item<JOY_DEVICE_1>, "PC Joystick #_1",
                                      "Use real PC joystick #1", "PC Joystick #_2", "Use real PC joystick #2"),
                      port_1_value, 0, DEVICE_WIDTH);
    popup_add_submenu(menu, "Port #_2:", "Specify device for emulation of joystick in port #2",
                      joy_device_menu("Joystick #2", joy_device_item<JOY_DEVICE_2>, "Joystick #_1",
                                      "Use real joystick #1", "Joystick #_2", "Use real joystick #2"),
                      port_2_value, 0, DEVICE_WIDTH);
  }
  popup_add_separator(menu);
  // The title's letter and the set number go together: A is set 1 and B is set 2, and the number
  // ends up in each key row's parameter.
  popup_add_submenu(menu, "Configure Keyset _A...", "Configure keyboard set A for joystick emulation",
                    keyset_menu("Keyset A", 1), nullptr, 0, 0);
  popup_add_submenu(menu, "Configure Keyset _B...", "Configure keyboard set B for joystick emulation",
                    keyset_menu("Keyset B", 2), nullptr, 0, 0);
  return menu;
}

// Any nonzero traps_entry adds the Kernal traps row. The separators stand outside the condition,
// so the grouping stays the same without it.
popup_menu *ui_build_other_menu(int traps_entry) {
  popup_menu *menu = popup_menu_new("Other Settings", 1);
  popup_add_submenu(menu, "_Speed Limit:", "Specify a custom speed limit", speed_menu(), speed_value, 0, 5);
  popup_add_item(menu, "Enable _Warp Mode:", "Make the emulator run as fast as possible skipping lots of frames",
                 ui_toggle_item<WARP_MODE>, 0, TOGGLE_WIDTH, POPUP_STAY);
  popup_add_separator(menu);
  popup_add_submenu(menu, "MS-DOS _Directory Access...", "Options to access MS-DOS directories from within the emulator",
                    fs_menu(), nullptr, 0, 0);
  if (traps_entry)
    popup_add_item(menu, "Disable Kernal _Traps:", "Disable the Kernal ROM patches used by tape and fast drive emulation",
                   ui_toggle_item<NO_TRAPS>, 0, WIDE_TOGGLE_WIDTH, POPUP_STAY);
  popup_add_separator(menu);
  popup_add_item(menu, "Use _Keyboard LEDs:", "Use PC keyboard LEDs for the disk drive and Warp Mode",
                 ui_toggle_item<USE_LEDS>, 0, WIDE_TOGGLE_WIDTH, POPUP_STAY);
  return menu;
}

// Like the other C64 row functions, it adds to a finished menu and starts with a separator. The 0
// given with each toggle has no effect, because ui_toggle_item ignores its parameter and takes the
// setting from its template argument.
void ui_build_c64_other_rows(popup_menu *other) {
  popup_add_separator(other);
  popup_add_item(other, "1351 _Mouse Emulation:",
                 "Emulate a Commodore 1351 proportional mouse connected to joystick port #1", ui_toggle_item<MOUSE>, 0,
                 TOGGLE_WIDTH, POPUP_STAY);
  popup_add_item(other, "512K _RAM Expansion Unit (C1750):", "Emulate auxiliary 512K RAM Expansion Unit",
                 ui_toggle_item<REU>, 0, TOGGLE_WIDTH, POPUP_STAY);
  popup_add_item(other, "_IEEE488 Interface Emulation:", "Emulate external IEEE488 interface",
                 ui_toggle_item<IEEE488>, 0, TOGGLE_WIDTH, POPUP_STAY);
  popup_add_item(other, "_Emulator Identification:", "Allow programs to identify the emulator they are running on",
                 ui_toggle_item<EMU_ID>, 0, TOGGLE_WIDTH, POPUP_STAY);
}
