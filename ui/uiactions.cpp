// Images through the menu: disk, tape and cartridge images attached through
// the file selector (or autostarted from a program picked in its preview),
// autostart of what is attached, detaching, the fliplist, the datasette's
// buttons and the working directory.
#include "ui/ui.h"
#include "ui/uiactions.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "c64/cart.h"
#include "core/util.h"
#include "media/attach.h"
#include "media/autostart.h"
#include "media/datasette.h"
#include "media/fliplist.h"
#include "media/listing.h"
#include "media/serial_bus.h"
#include "media/tape.h"
#include "ui/popup.h"
#include "ui/uifilesel.h"

namespace {

// These are menu entry callbacks for images, the fliplist, the datasette and the working
// directory. With activated at 0 they only report their value text; otherwise they act first and
// build the text afterwards, so it shows the new state. The three attach entries share
// choose_and_attach, which takes its texts and functions from an attach_kind. No state is kept
// here: names are asked anew from the bus, tape and cartridge code on each call.
constexpr const char *NO_IMAGE = "(none)";
constexpr int DIRECTORY_INPUT_LENGTH = 255;

// A null pointer and an empty string both count as nothing attached.
const char *name_or_none(const char *name) { return name && *name ? name : NO_IMAGE; }

// What the selector is opened with for one kind of image, and what is done
// with the path it returns.
struct attach_kind {
  const char *title;
  const char *patterns;
  browse_listing_function listing;  // nullptr: no preview, no program to autostart
  // The parameter comes from the menu entry: the unit for disks and the cartridge type for
  // cartridges. The tape functions ignore it and are given 0.
  const char *(*current)(int parameter);
  // Called only when a program was picked in the preview, so a kind without a listing can leave
  // this and autostart_error null. A negative result means failure, as it does for attach.
  int (*autostart)(const char *path, const char *program);
  int (*attach)(int parameter, const char *path);
  const char *autostart_error;
  const char *attach_error;
};

const char *disk_current(int unit) { return bus_unit_image_name(unit); }
const char *tape_current(int) { return tape_image_name(); }
const char *cart_current(int) { return cart_current_file(); }
int disk_attach(int unit, const char *path) { return unit_attach_disk(unit, path); }
int tape_attach_path(int, const char *path) { return tape_attach(path); }
int cart_attach_path(int type, const char *path) { return cart_insert(type, path); }

constexpr attach_kind disk_kind = {
    .title = "Attach a disk image",
    // What attach takes: the images, packed ones (gzip, bzip2), lynx archives and zipcode sets.
    .patterns = "*.d64;*.d71;*.d81;*.g64;*.g41;*.k4m;*.d6z;*.d7z;*.d8z;*.g6z;*.g4z;*.k4z;*.gz;*.z;*.bz2;"
                "*.lnx;[1-4]!*",
    .listing = dirlist_read_disk_image,
    .current = disk_current,
    .autostart = autostart_from_disk,
    .attach = disk_attach,
    .autostart_error = "Cannot autostart disk image.",
    .attach_error = "Invalid disk image.",
};
constexpr attach_kind tape_kind = {
    .title = "Attach a tape image",
    .patterns = "*.t64;*.tap;*.t6z;*.taz",
    .listing = dirlist_read_tape_image,
    .current = tape_current,
    .autostart = autostart_from_tape,
    .attach = tape_attach_path,
    .autostart_error = "Cannot autostart tape image.",
    .attach_error = "Invalid tape image.",
};
constexpr attach_kind cart_kind = {
    .title = "Attach cartridge image",
    .patterns = "*",
    .listing = nullptr,
    .current = cart_current,
    .autostart = nullptr,
    .attach = cart_attach_path,
    .autostart_error = nullptr,
    .attach_error = "Invalid cartridge image.",
};

// Opens the selector where the current image is; autostarts a program picked
// in the preview, else attaches a path that differs from the current one.
void choose_and_attach(const attach_kind &kind, int parameter, int *behaviour) {
  const char *current = kind.current(parameter);
  char *dir = nullptr, *name = nullptr;
  // With nothing attached, dir and name stay null and the selector gets no starting place. Both
  // strings belong to this function, and free accepts them when null.
  if (current && *current) path_split(current, &dir, &name);
  char *program = nullptr;
  // The address of program is passed only when there is a listing. For cartridges it therefore
  // stays null and the autostart branch below is never entered.
  const char *path = fsel_select_file(kind.title, dir, kind.patterns, name, kind.listing,
                                      kind.listing ? &program : nullptr);
  std::free(dir);
  std::free(name);
  // A picked program goes before plain attaching, so the attach function is not called as well.
  // Success closes all menus so that the emulation can run on and start it; after a failure
  // behaviour is left as it was. The program string is freed here in both cases.
  if (program) {
    if (kind.autostart(path, program) < 0)
      tui_error("%s", kind.autostart_error);
    else
      *behaviour = POPUP_CLOSE_ALL;
    std::free(program);
  } else if (path) {
    // Choosing the current image again does nothing and reports no error. The null test must come
    // first, because ui_same_path hands both pointers to strcmp.
    if ((!current || !ui_same_path(path, current)) && kind.attach(parameter, path) < 0)
      tui_error("%s", kind.attach_error);
  }
  ui_menu_refresh();
}

}  // namespace

// Only the spelling is compared: "a.d64" and "./a.d64" count as different, so choosing the second
// while the first is attached attaches it again. Neither pointer may be null.
bool ui_same_path(const char *a, const char *b) { return std::strcmp(a, b) == 0; }

const char *ui_attach_disk_item(int activated, int unit, int *, int *behaviour) {
  if (activated) choose_and_attach(disk_kind, unit, behaviour);
  return name_or_none(bus_unit_image_name(unit));
}

const char *ui_attach_tape_item(int activated, int, int *, int *behaviour) {
  if (activated) choose_and_attach(tape_kind, 0, behaviour);
  return name_or_none(tape_image_name());
}

const char *ui_attach_cart_item(int activated, int type, int *, int *behaviour) {
  if (activated) choose_and_attach(cart_kind, type, behaviour);
  // This entry shows no value; the cartridge's name is given by ui_cart_name_item.
  return nullptr;
}

const char *ui_cart_name_item(int, int, int *, int *) { return name_or_none(cart_current_file()); }

const char *ui_autostart_item(int activated, int kind, int *, int *) {
  // The kind doubles as the device number in the message: 8 for disk, 1 for tape.
  if (activated && autostart_from_attached(kind) < 0) tui_error("Cannot autostart device #%d", kind);
  return nullptr;
}

const char *ui_detach_disk_item(int activated, int unit, int *, int *) {
  if (activated) {
    unit_detach_disk(unit);
    ui_menu_refresh();
  }
  return name_or_none(bus_unit_image_name(unit));
}

const char *ui_detach_tape_item(int activated, int, int *, int *) {
  if (activated) {
    tape_detach();
    ui_menu_refresh();
  }
  return name_or_none(tape_image_name());
}

const char *ui_detach_cart_item(int activated, int, int *, int *) {
  if (activated) cart_remove();
  return name_or_none(cart_current_file());
}

const char *ui_fliplist_item(int activated, int operation, int *, int *) {
  // Without activation there is no value to show and the list must stay untouched.
  if (!activated) return nullptr;
  switch (operation) {
    case UI_FLIPLIST_ADD: fliplist_add_current(); break;
    case UI_FLIPLIST_REMOVE: fliplist_remove_current(-1, 0); break;
    // The argument gives the direction: 1 goes to the next image, 0 to the previous one.
    case UI_FLIPLIST_NEXT: fliplist_attach_next(1); break;
    case UI_FLIPLIST_PREVIOUS: fliplist_attach_next(0); break;
    default: break;
  }
  ui_menu_refresh();
  return nullptr;
}

const char *ui_datasette_item(int activated, int button, int *, int *) {
  if (activated) datasette_press_button(button);
  return nullptr;
}

const char *ui_change_dir_item(int activated, int, int *, int *) {
  if (!activated) return nullptr;
  // One byte beyond the input length holds the terminator, and the zeroed buffer makes the box
  // start empty.
  char buffer[DIRECTORY_INPUT_LENGTH + 1] = {};
  if (tui_input("Change working directory", "New directory:", buffer, DIRECTORY_INPUT_LENGTH) < 0)
    return nullptr;
  str_trim_spaces(buffer);
  // Input of nothing but spaces is empty after trimming and leaves the directory alone without an
  // error. A successful chdir holds for the whole process, so relative paths used later start from
  // the new directory.
  if (buffer[0] && chdir(buffer) != 0) tui_error("Invalid directory.");
  return nullptr;
}
