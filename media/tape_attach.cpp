// The tape slot: attaching and detaching T64 and TAP images, and keeping the
// tape traps in the Kernal exactly while no TAP image is attached.
#include "core/util.h"
#include "media/datasette.h"
#include "media/kernal_traps.h"
#include "media/machine_links.h"
#include "media/t64.h"
#include "media/tape.h"

namespace {

// Holds the one tape slot: at most one of attached_t64 and attached_tap is set, and whichever is
// set is owned here. A T64 needs the trap rows in the Kernal, a TAP needs them out, so attaching a
// TAP removes them and detaching it puts them back. tape_setup supplies the rows and opens the log
// before the other calls use them.
log_handle tape_log = LOG_NONE;
bool initialised = false;
tape_kernal_locations kernal_locations = {};
const kernal_trap *tape_trap_rows = nullptr;
tape_image_file *attached_t64 = nullptr;
tap_image_file *attached_tap = nullptr;

void add_traps() {
  if (!tape_trap_rows) return;
  // The table ends at the first row without a routine.
  for (const kernal_trap *row = tape_trap_rows; row->routine; row++) kernal_trap_add(row);
}

void remove_traps() {
  if (!tape_trap_rows) return;
  for (const kernal_trap *row = tape_trap_rows; row->routine; row++) kernal_trap_remove(row);
}

// The close result of the image that was attached, or 0.
int detach_attached() {
  if (attached_t64) {
    log_info(tape_log, "Detaching T64 image `%s'.", attached_t64->name);
    const int result = tape_image_close(attached_t64);
    attached_t64 = nullptr;
    media_machine.set_tape_switch(0);
    return result;
  }
  if (attached_tap) {
    log_info(tape_log, "Detaching TAP image `%s'.", attached_tap->name);
    datasette_insert_tap(nullptr);  // before the image goes: the deck's alarm must not find it
    const int result = tap_image_close(attached_tap);
    attached_tap = nullptr;
    add_traps();
    return result;
  }
  return 0;
}

}  // namespace

int tape_setup(const tape_kernal_locations *locations, const kernal_trap *tape_traps) {
  if (tape_log == LOG_NONE) tape_log = log_source_open("Tape");
  // Null keeps the locations from before.
  if (locations) kernal_locations = *locations;
  tape_trap_rows = tape_traps;
  add_traps();
  initialised = true;
  return 0;
}

int tape_shutdown() {
  if (!initialised) return -1;
  // Must come before remove_traps: detaching a TAP adds the rows again, and they would stay in the
  // Kernal if they were removed first.
  detach_attached();
  remove_traps();
  tape_trap_rows = nullptr;
  initialised = false;
  return 0;
}

int tape_attach(const char *file_name) {
  if (!file_name || !*file_name) return -1;
  if (const char *refusal = file_read_refusal(file_name)) {
    log_err(tape_log, "Cannot attach tape image `%s': %s.", file_name, refusal);
    return -1;
  }
  // The new image is opened before the old one is detached, so a file that is neither T64 nor TAP
  // leaves the slot unchanged.
  if (tape_image_file *t64 = tape_image_open(file_name)) {
    detach_attached();
    attached_t64 = t64;
    log_info(tape_log, "T64 image '%s' attached.", file_name);
    media_machine.set_tape_switch(1);
    return 0;
  }
  tap_image_file *tap = tap_image_open(file_name);
  if (!tap) return -1;
  // If the old image was a TAP, this adds the trap rows again, so remove_traps has to follow it.
  detach_attached();
  attached_tap = tap;
  datasette_insert_tap(tap);
  log_info(tape_log, "TAP image '%s' attached.", file_name);
  remove_traps();
  return 0;
}

int tape_detach() { return detach_attached(); }

// The pointer belongs to the image and ends with its detachment.
const char *tape_image_name() {
  if (attached_t64) return attached_t64->name;
  if (attached_tap) return attached_tap->name;
  return nullptr;
}

tape_image_file *tape_attached_t64() { return attached_t64; }
log_handle tape_log_handle() { return tape_log; }
const tape_kernal_locations &tape_locations_in_use() { return kernal_locations; }
