// The main menu and its submenus for images, the datasette, snapshots, the
// configuration, reset, quit and the information texts; the C64's rows for
// cartridges; and the machine's set-up of the whole tree.
#include "ui/uimenu_tree.h"

#include "media/autostart.h"
#include "media/datasette.h"
#include "ui/popup.h"
#include "ui/ui.h"
#include "ui/uiactions.h"
#include "ui/uiinfo.h"

namespace {

// Builds the menu tree from constant tables of rows and from submenus that other builders return.
// menu_of turns a table into a menu, ui_build_main_menu hangs the menus under the main menu in the
// order of its calls, and c64menu_setup then appends the C64's own rows. The menus that take such
// later rows are kept in parts, which both set-up functions share, and parts.attach also serves as
// the mark that the tree exists. The common tree therefore has to be built before a machine adds
// to it.
constexpr int IMAGE_WIDTH = 30;  // value column of the image names
constexpr int FLAG_WIDTH = 3;
constexpr int C64_JOYSTICK_PORTS = 2;

// Null pointers until ui_build_main_menu fills them in. Only the menus that a machine adds rows to
// are kept here; the others are reached through the main menu alone.
ui_menu_parts parts{};

// The empty last row ends the table: popup_add_defs is given no count, so every table here needs
// one. This table stands before attach_disk_rows because a row there points to it.
constexpr popup_item_def fliplist_rows[] = {
    {"_Add current image", "Add current disk image to flip list (ALT-F3)", ui_fliplist_item, UI_FLIPLIST_ADD, 0,
     POPUP_CLOSE, nullptr, nullptr},
    {"_Remove current image", "Remove current disk image from flip list (ALT-F4)", ui_fliplist_item,
     UI_FLIPLIST_REMOVE, 0, POPUP_CLOSE, nullptr, nullptr},
    {"Attach _next image", "Attach next disk image from flip list (ALT-F1)", ui_fliplist_item, UI_FLIPLIST_NEXT,
     0, POPUP_CLOSE_ALL, nullptr, nullptr},
    {"Attach _previous image", "Attach previous disk image from flip list (ALT-F2)", ui_fliplist_item,
     UI_FLIPLIST_PREVIOUS, 0, POPUP_CLOSE_ALL, nullptr, nullptr},
    {},
};

// One callback serves the four drives and tells them apart by the parameter, the drive number 8 to
// 11. The underscore stands before the last digit in 10 and 11, since the first is the same in
// both. The flip list row has no callback, only a table of its own and that table's title.
constexpr popup_item_def attach_disk_rows[] = {
    {"Drive #_8:", "Attach disk image for disk drive #8", ui_attach_disk_item, 8, IMAGE_WIDTH, POPUP_STAY, nullptr,
     nullptr},
    {"Drive #_9:", "Attach disk image for disk drive #9", ui_attach_disk_item, 9, IMAGE_WIDTH, POPUP_STAY, nullptr,
     nullptr},
    {"Drive #1_0:", "Attach disk image for disk drive #10", ui_attach_disk_item, 10, IMAGE_WIDTH, POPUP_STAY,
     nullptr, nullptr},
    {"Drive #1_1:", "Attach disk image for disk drive #11", ui_attach_disk_item, 11, IMAGE_WIDTH, POPUP_STAY,
     nullptr, nullptr},
    {"Autostart _Drive #8", "Reset the emulator and run the first program in the disk in drive 8",
     ui_autostart_item, AUTOSTART_KIND_DISK, 0, POPUP_CLOSE_ALL, nullptr, nullptr},
    {"_Fliplist for Drive #8...", "Select, add or remove disk images from the flip list", nullptr, 0, 0,
     POPUP_STAY, fliplist_rows, "Fliplist for drive #8"},
    {},
};

// Added below the drive rows when the machine has tape, hence the "--" row at the top to part the
// two groups. The underscore in "Ta_pe" avoids the T that "_Tape:" already uses.
constexpr popup_item_def attach_tape_rows[] = {
    {"--", nullptr, nullptr, 0, 0, 0, nullptr, nullptr},
    {"_Tape:", "Attach tape image for cassette player (device #1)", ui_attach_tape_item, 0, IMAGE_WIDTH,
     POPUP_STAY, nullptr, nullptr},
    {"Autostart Ta_pe", "Reset the emulator and run the first program on the tape image", ui_autostart_item,
     AUTOSTART_KIND_TAPE, 0, POPUP_CLOSE_ALL, nullptr, nullptr},
    {},
};

constexpr popup_item_def detach_disk_rows[] = {
    {"Drive #_8:", "Remove disk from disk drive #8", ui_detach_disk_item, 8, IMAGE_WIDTH, POPUP_STAY, nullptr,
     nullptr},
    {"Drive #_9:", "Remove disk from disk drive #9", ui_detach_disk_item, 9, IMAGE_WIDTH, POPUP_STAY, nullptr,
     nullptr},
    {"Drive #1_0:", "Remove disk from disk drive #10", ui_detach_disk_item, 10, IMAGE_WIDTH, POPUP_STAY, nullptr,
     nullptr},
    {"Drive #1_1:", "Remove disk from disk drive #11", ui_detach_disk_item, 11, IMAGE_WIDTH, POPUP_STAY, nullptr,
     nullptr},
    {},
};

// Kept apart from the drive rows for the same reason as attach_tape_rows: a machine without tape
// leaves it out.
constexpr popup_item_def detach_tape_rows[] = {
    {"--", nullptr, nullptr, 0, 0, 0, nullptr, nullptr},
    {"_Tape:", "Remove tape from cassette player (device #1)", ui_detach_tape_item, 0, IMAGE_WIDTH, POPUP_STAY,
     nullptr, nullptr},
    {},
};

constexpr popup_item_def datasette_rows[] = {
    {"S_top", "Press the STOP key of the datassette", ui_datasette_item, DATASETTE_STOP, 0, POPUP_CLOSE_ALL,
     nullptr, nullptr},
    {"_Start", "Press the START key of the datassette", ui_datasette_item, DATASETTE_PLAY, 0, POPUP_CLOSE_ALL,
     nullptr, nullptr},
    {"_Forward", "Press the FORWARD key of the datassette", ui_datasette_item, DATASETTE_FORWARD, 0,
     POPUP_CLOSE_ALL, nullptr, nullptr},
    {"_Rewind", "Press the REWIND key of the datassette", ui_datasette_item, DATASETTE_REWIND, 0, POPUP_CLOSE_ALL,
     nullptr, nullptr},
    {},
};

// The rows above "_Do it!" set the name and the two flags and keep the menu open, so all of them
// can be set before the snapshot is saved.
constexpr popup_item_def write_snapshot_rows[] = {
    {"_File name:", "Specify snapshot file name", ui_snapshot_name_item, 0, IMAGE_WIDTH, POPUP_STAY, nullptr,
     nullptr},
    {"--", nullptr, nullptr, 0, 0, 0, nullptr, nullptr},
    {"Save _Disks:", "Save current disk images in the snapshot file", ui_snapshot_flag_item, UI_SNAPSHOT_DISKS,
     FLAG_WIDTH, POPUP_STAY, nullptr, nullptr},
    {"Save _ROMs:", "Save current ROMs in the snapshot file", ui_snapshot_flag_item, UI_SNAPSHOT_ROMS, FLAG_WIDTH,
     POPUP_STAY, nullptr, nullptr},
    {"--", nullptr, nullptr, 0, 0, 0, nullptr, nullptr},
    {"_Do it!", "Save snapshot with the specified parameters", ui_snapshot_save_item, 0, 0, POPUP_STAY, nullptr,
     nullptr},
    {},
};

constexpr popup_item_def freeze_rows[] = {
    {"_Write Snapshot", "Write a snapshot file", nullptr, 0, 0, POPUP_STAY, write_snapshot_rows, nullptr},
    {"_Load Snapshot", "Load a snapshot file", ui_snapshot_load_item, 0, 0, POPUP_STAY, nullptr, nullptr},
    {},
};

constexpr popup_item_def config_rows[] = {
    {"_Write Configuration", "Save current settings as default for next session", ui_config_item,
     UI_CONFIG_WRITE, 0, POPUP_CLOSE, nullptr, nullptr},
    {"_Load Configuration", "Load saved settings from previous session", ui_config_item, UI_CONFIG_LOAD, 0,
     POPUP_CLOSE, nullptr, nullptr},
    {"Restore _Factory Defaults", "Set default settings", ui_config_item, UI_CONFIG_DEFAULTS, 0, POPUP_CLOSE,
     nullptr, nullptr},
    {},
};

// The first row has no callback, so choosing it does nothing but close this menu. The two resets
// share a callback and differ in the parameter.
constexpr popup_item_def reset_rows[] = {
    {"_Not Really!", "Go back to the menu", nullptr, 0, 0, POPUP_CLOSE, nullptr, nullptr},
    {"Do a _Soft Reset", "Do a soft reset without resetting the memory", ui_reset_item, UI_RESET_SOFT, 0,
     POPUP_CLOSE_ALL, nullptr, nullptr},
    {"Do a _Hard Reset", "Clear memory and reset as after a power-up", ui_reset_item, UI_RESET_HARD, 0,
     POPUP_CLOSE_ALL, nullptr, nullptr},
    {},
};

constexpr popup_item_def quit_rows[] = {
    {"_Not really!", "Go back to the menu", nullptr, 0, 0, POPUP_CLOSE, nullptr, nullptr},
    {"_Yes, exit emulator", "Leave the emulator completely", ui_quit_item, 0, 0, POPUP_STAY, nullptr, nullptr},
    {},
};

// The three texts go through ui_info_item, which picks one by the UI_INFO_* parameter. The about
// box refers to the last row by its name, so the two have to be renamed together.
constexpr popup_item_def info_rows[] = {
    {"_Copyright", "Show the copyright notice of TREL", ui_about_item, 0, 0, POPUP_STAY, nullptr, nullptr},
    {"_Who made what?", "Show who made TREL and what each contributed", ui_info_item, UI_INFO_CONTRIBUTORS, 0,
     POPUP_STAY, nullptr, nullptr},
    {"_License", "Show the GNU General Public License", ui_info_item, UI_INFO_LICENSE, 0, POPUP_STAY, nullptr,
     nullptr},
    {"_No warranty!", "Show that TREL comes with no warranty", ui_info_item, UI_INFO_WARRANTY, 0, POPUP_STAY,
     nullptr, nullptr},
    {},
};

// The rows share one callback, and the parameter alone tells it which kind of image was chosen. A
// row's number and its name therefore belong together.
constexpr popup_item_def cart_rows[] = {
    {"Attach _CRT Image...", "Attach a CRT image, autodetecting its type", ui_attach_cart_item, 0, 0, POPUP_CLOSE,
     nullptr, nullptr},
    {"Attach Generic _8KB Image...", "Attach a generic 8KB cartridge dump", ui_attach_cart_item, -3, 0,
     POPUP_CLOSE, nullptr, nullptr},
    {"Attach Generic _16KB Image...", "Attach a generic 16KB cartridge dump", ui_attach_cart_item, -2, 0,
     POPUP_CLOSE, nullptr, nullptr},
    {"Attach _Action Replay Image...", "Attach an Action Replay cartridge image", ui_attach_cart_item, 1, 0,
     POPUP_CLOSE, nullptr, nullptr},
    {"Attach _Super Snapshot 4 Image...", "Attach an Super Snapshot 4 cartridge image", ui_attach_cart_item, -4, 0,
     POPUP_CLOSE, nullptr, nullptr},
    {},
};

// Makes a new menu at each call and returns it for the caller to link. Nothing here frees it, as
// the tree stays in use. Nested tables are not passed in: popup_add_defs reaches them through the
// rows that point to them.
popup_menu *menu_of(const char *title, const popup_item_def *rows) {
  popup_menu *menu = popup_menu_new(title, 1);
  popup_add_defs(menu, rows);
  return menu;
}

}  // namespace

// The pointers in it are null before the main menu has been built.
const ui_menu_parts &ui_menu_tree_parts() { return parts; }

int ui_build_main_menu(const ui_menu_options &options) {
  // A second call changes nothing, whatever its options, so the main menu does not get its rows
  // twice.
  if (parts.attach) return 0;
  popup_menu *main = ui_main_menu();
  parts.attach = menu_of("Attach Images", attach_disk_rows);
  parts.detach = menu_of("Detach Images", detach_disk_rows);
  // The same option governs both menus, so a machine that can attach a tape can also detach it.
  if (options.tape_entries) {
    popup_add_defs(parts.attach, attach_tape_rows);
    popup_add_defs(parts.detach, detach_tape_rows);
  }
  popup_add_submenu(main, "_Attach Image...", "Insert virtual disks, tapes or cartridges in the emulated machine",
                    parts.attach, nullptr, 0, 0);
  popup_add_submenu(main, "_Detach Image...", "Remove virtual disks, tapes or cartridges from the emulated machine",
                    parts.detach, nullptr, 0, 0);
  if (options.datasette_entries)
    popup_add_submenu(main, "Datassett_e Control...", "Press some buttons on the emulated datassette",
                      menu_of("Datassette control", datasette_rows), nullptr, 0, 0);
  popup_add_item(main, "Change _Working Directory...", "Change the current working directory", ui_change_dir_item,
                 0, 0, POPUP_STAY);
  popup_add_separator(main);
  parts.video = ui_build_video_menu();
  popup_add_submenu(main, "_Video Settings...", "Screen parameters", parts.video, nullptr, 0, 0);
  if (options.drive_settings)
    popup_add_submenu(main, "Dis_k Drive Settings...", "Drive emulation settings", ui_build_drive_menu(), nullptr,
                      0, 0);
  parts.sound = ui_build_sound_menu();
  popup_add_submenu(main, "_Sound Settings...", "Sampling rate, sound output, soundcard settings", parts.sound,
                    nullptr, 0, 0);
  // The number of ports serves as the switch too: 0 leaves the entry out, while the C64's 2 adds
  // it and is passed on to the builder.
  if (options.joystick_ports > 0)
    popup_add_submenu(main, "_Joystick Settings...", "Joystick settings",
                      ui_build_joystick_menu(options.joystick_ports), nullptr, 0, 0);
  // The submenu is there for every machine; the option goes to the builder instead of deciding on
  // the entry here.
  parts.other = ui_build_other_menu(options.traps_entry);
  popup_add_submenu(main, "_Other Settings...", "Extra emulation features", parts.other, nullptr, 0, 0);
  popup_add_separator(main);
  popup_add_submenu(main, "_Freeze Commands...", "Commands for loading/saving the machine state",
                    menu_of("Freeze Commands", freeze_rows), nullptr, 0, 0);
  popup_add_separator(main);
  popup_add_submenu(main, "_Configuration Commands...", "Commands to save, retrieve and restore settings",
                    menu_of("Configuration Commands", config_rows), nullptr, 0, 0);
  popup_add_separator(main);
  popup_add_item(main, "_Monitor", "Enter the built-in machine language monitor", ui_monitor_item, 0, 0,
                 POPUP_CLOSE_ALL);
  popup_add_submenu(main, "_Reset ", "Reset the machine", menu_of("Reset?", reset_rows), nullptr, 0, 0);
  popup_add_submenu(main, "_Quit", "Quit emulator", menu_of("Quit", quit_rows), nullptr, 0, 0);
  popup_add_separator(main);
  popup_add_submenu(main, "_Info...", "Copyright, authors, license and warranty of TREL",
                    menu_of("Info", info_rows), nullptr, 0, 0);
  return 0;
}

int c64menu_setup() {
  // The test in ui_build_main_menu protects only the common rows. Without this one, a second call
  // would append the cartridge, video, sound and other rows again. It also means that this
  // function must be the one that builds the tree: if the main menu already exists, the C64's rows
  // are not added.
  if (parts.attach) return 0;
  // Has to come first, as the calls below use the menus it stores in parts. The named members must
  // follow the order in which ui_menu_options declares them.
  ui_build_main_menu({
      .tape_entries = 1,
      .drive_settings = 1,
      .traps_entry = 1,
      .joystick_ports = C64_JOYSTICK_PORTS,
      .datasette_entries = 1,
  });
  popup_add_separator(parts.attach);
  // The attach menu is already linked into the main menu by pointer, so rows added now still show
  // up there. Unlike the other submenu entries, this one has a callback and a value column, which
  // show the cartridge's name beside it.
  popup_add_submenu(parts.attach, "_Cartridge:", "Attach a cartridge image", menu_of("Attach cartridge", cart_rows),
                    ui_cart_name_item, 0, IMAGE_WIDTH);
  popup_add_separator(parts.detach);
  popup_add_item(parts.detach, "_Cartridge:", "Detach attached cartridge image", ui_detach_cart_item, 0,
                 IMAGE_WIDTH, POPUP_STAY);
  // These builders add to the common menus in place, so the C64's rows follow the ones every
  // machine has.
  ui_build_c64_video_rows(parts.video);
  ui_build_c64_sound_rows(parts.sound);
  ui_build_c64_other_rows(parts.other);
  return 0;
}
