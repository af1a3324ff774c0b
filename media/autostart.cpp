// Autostart: attach the medium, reset the machine, wait for "READY." above the
// cursor, type LOAD and then RUN through the keyboard-buffer feeder. A snapshot
// is loaded through a processor trap after the reset instead.
#include "media/autostart.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/charset.h"
#include "core/interrupt.h"
#include "core/log.h"
#include "core/resources.h"
#include "core/ui_hooks.h"
#include "core/util.h"
#include "media/attach.h"
#include "media/datasette.h"
#include "media/fsdevice.h"
#include "media/keybuf.h"
#include "media/machine_links.h"
#include "media/serial_bus.h"
#include "media/tape.h"

namespace {

using state_number = autostart_state_number;

constexpr int SCREEN_FOUND = 0;
// The text is missing and something else stands in its place; the step functions for tape and disk
// give up on this result, while on SCREEN_NOT_YET they keep their state and look again at the next
// step.
constexpr int SCREEN_OTHER = 1;
constexpr int SCREEN_NOT_YET = 2;
constexpr uint8_t SCREEN_BLANK = 0x20;
// Turns a character of the expected text into its screen code: 'R' is 82, and 82 % 64 = 18, while
// '.' is 46 and stays 46.
constexpr int SCREEN_CODE_MODULO = 64;
constexpr int AUTOSTART_UNIT = 8;
constexpr int P00_TYPE_PRG = 2;

// The one autostart in progress. The record owns program_name, a heap copy that holds the program
// to load or, for a snapshot, the path of the snapshot file. reset_by_autostart marks a reset
// requested here, so that autostart_after_reset can tell it from one requested elsewhere.
struct autostart_record {
  state_number state;
  log_handle log;
  int saved_true_drive;
  char *program_name;
  int available;
  int reset_by_autostart;
};

autostart_record autostart = {
    .state = state_number::idle,
    .log = LOG_NONE,
    .saved_true_drive = 0,
    .program_name = nullptr,
    .available = 0,
    .reset_by_autostart = 0,
};

autostart_config locations = {};

// Clearing the pointer after the free lets this run repeatedly, and makes type_load fall back to
// its text without a name.
void drop_name() {
  std::free(autostart.program_name);
  autostart.program_name = nullptr;
}

int setting_int(const char *name, int fallback) {
  resource_value value;
  if (resource_fetch(name, &value) < 0) return fallback;
  return value.integer;
}

// The setting itself, whichever drives it enables: saved and given back
// around the load, it must come back as the user left it (0 where the
// setting is not registered).
int true_drive_get() { return setting_int("DriveTrueEmulation", 0); }

void true_drive_set(int on) {
  if (resource_find("DriveTrueEmulation") >= 0) resource_assign_int("DriveTrueEmulation", on);
}

// Callers set the state first, since the reset is only requested here and autostart_step carries
// on from that state afterwards. The old name is freed before the new one is copied, so
// program_name must not point at the record's own string.
void machine_reset(const char *program_name) {
  log_info(autostart.log, "Resetting the machine...");
  media_machine.fill_power_on_ram();
  autostart.reset_by_autostart = 1;
  interrupt_request(media_machine.int_lines, PENDING_RESET);
  drop_name();
  if (program_name) autostart.program_name = mem_strdup(program_name);
}

// Lets autostart_from_any go on to the next kind of medium without an error line for each failed
// try; autostart_turn_off adds the message.
void turn_off_quietly() {
  autostart.state = state_number::off;
  drop_name();
}

void type_text(const char *text) {
  if (keybuf_queue_text(text) < 0) log_err(autostart.log, "Cannot type `%s'.", text);
}

// LOAD with the name between quotes, or the text without one.
void type_load(const char *before_name, const char *after_name, const char *without_name) {
  if (!autostart.program_name) {
    type_text(without_name);
    return;
  }
  char *text = str_join(before_name, autostart.program_name, after_name, nullptr);
  type_text(text);
  std::free(text);
}

// Typing waits for the prompt. The name can be dropped once type_load has built its text from it,
// and PLAY is pressed after LOAD has been queued.
void step_tape_wait(int screen) {
  if (screen == SCREEN_NOT_YET) return;
  if (screen == SCREEN_OTHER) return autostart_turn_off();
  log_info(autostart.log, "Loading file.");
  type_load("LOAD\"", "\"\r", "LOAD\r");
  autostart.state = state_number::tape_loading;
  drop_name();
  datasette_press_button(DATASETTE_PLAY);
}

void step_tape_loading(int screen) {
  if (screen == SCREEN_NOT_YET) return;
  if (screen == SCREEN_OTHER) return autostart_turn_off();
  log_info(autostart.log, "Starting program.");
  type_text("RUN\r");
  autostart.state = state_number::done;
}

// Types LOAD at the prompt, then takes one of two ways. With traps on, the bus hooks decide when
// RUN is typed and when the load counts as finished; with traps off, RUN is queued right behind
// LOAD and the state machine is done.
void step_disk_wait(int screen) {
  if (screen == SCREEN_NOT_YET) return;
  if (screen == SCREEN_OTHER) return autostart_turn_off();
  log_info(autostart.log, "Loading program.");
  // Must be read before true_drive_set below changes the setting, because
  // autostart_program_started later writes this value back.
  autostart.saved_true_drive = true_drive_get();
  int traps_on = 1;
  if (locations.may_switch_true_drive) {
    // NoTraps is a negative setting: 0 gives traps_on = 1. The fallback of 0 means that traps
    // count as on where the setting is not registered.
    traps_on = setting_int("NoTraps", 0) == 0;
    if (traps_on) {
      if (autostart.saved_true_drive) log_info(autostart.log, "Switching true drive emulation off.");
      true_drive_set(0);
    } else {
      if (!autostart.saved_true_drive) log_info(autostart.log, "Switching true drive emulation on.");
      true_drive_set(1);
    }
    ui_refresh_menus();
  }
  // A name GAME gives LOAD"GAME",8,1 and a return; without a name the pattern * asks for the first
  // file on the disk.
  type_load("LOAD\"", "\",8,1\r", "LOAD\"*\",8,1\r");
  if (traps_on) {
    autostart.state = state_number::disk_loading;
    drop_name();
    // In the state disk_loading autostart_step does nothing, so progress now depends on this hook:
    // autostart_type_run queues RUN and arms autostart_program_started, which sets the state to
    // done.
    bus_hook_attention(autostart_type_run);
  } else {
    type_text("RUN\r");
    autostart.state = state_number::done;
  }
}

// Looks at no screen text. The name is deliberately not dropped here, because the trap reads the
// snapshot's path from program_name when it runs.
void step_snapshot() {
  log_info(autostart.log, "Restoring snapshot.");
  interrupt_request_trap(media_machine.int_lines, autostart_snapshot_trap, nullptr);
  autostart.state = state_number::done;
}

}  // namespace

int autostart_setup(const autostart_config &config) {
  if (autostart.log == LOG_NONE) autostart.log = log_source_open("AUTOSTART");
  if (autostart.log == LOG_NONE) return -1;
  locations = config;
  // A min_clock of 0 marks a machine without autostart: the autostart_from functions then return
  // -1, and autostart_step does nothing.
  autostart.available = config.min_clock != 0;
  return 0;
}

int autostart_from_any(const char *file_name, const char *program_name) {
  if (file_name == nullptr) return -1;
  if (!autostart.available) {
    log_err(autostart.log == LOG_NONE ? LOG_MAIN : autostart.log, "Autostart is not available on this setup.");
    return -1;
  }
  // The order matters: the first reader that accepts the file wins. The PRG reader comes last
  // because it checks no contents and takes nearly any file it can open, so placed earlier it
  // would claim images and snapshots too.
  if (autostart_from_disk(file_name, program_name) == 0) return 0;
  if (autostart_from_tape(file_name, program_name) == 0) return 0;
  if (autostart_from_snapshot(file_name) == 0) return 0;
  if (autostart_from_prg(file_name) == 0) return 0;
  log_err(autostart.log, "`%s' is not a valid file.", file_name);
  return -1;
}

int autostart_from_disk(const char *file_name, const char *program_name) {
  if (file_name == nullptr || !autostart.available) return -1;
  if (unit_attach_disk(AUTOSTART_UNIT, file_name) < 0) {
    unit_detach_disk(AUTOSTART_UNIT);
    turn_off_quietly();
    return -1;
  }
  log_info(autostart.log, "Attached file `%s' as a disk image to device #8.", file_name);
  autostart.state = state_number::disk_wait;
  machine_reset(program_name);
  return 0;
}

int autostart_from_tape(const char *file_name, const char *program_name) {
  if (file_name == nullptr || !autostart.available) return -1;
  if (tape_attach(file_name) < 0) {
    turn_off_quietly();
    return -1;
  }
  log_info(autostart.log, "Attached file `%s' as a tape image.", file_name);
  autostart.state = state_number::tape_wait;
  machine_reset(program_name);
  return 0;
}

int autostart_from_snapshot(const char *file_name) {
  if (file_name == nullptr || !autostart.available) return -1;
  // The file is only checked here; loading waits until after the reset, when step_snapshot
  // requests the trap. The path travels there as the program name given to machine_reset.
  if (media_machine.snapshot_check(file_name) < 0) {
    turn_off_quietly();
    return -1;
  }
  log_info(autostart.log, "Loading snapshot file `%s'.", file_name);
  autostart.state = state_number::snapshot;
  machine_reset(file_name);
  return 0;
}

// Loads a host file without building an image: its folder becomes the directory of unit 8, and the
// normal disk path then types LOAD with the file's name.
int autostart_from_prg(const char *file_name) {
  if (file_name == nullptr || !autostart.available) return -1;
  FILE *stream = file_read_refusal(file_name) ? nullptr : std::fopen(file_name, "rb");
  if (!stream) {
    log_err(autostart.log, "Cannot open `%s': %s", file_name, std::strerror(errno));
    return -1;
  }
  uint8_t p00_name[P00_NAME_SIZE + 1] = {};  // the name and its terminator
  int has_p00_name = 0;
  const int p00_type = p00_type_from_name(file_name);
  if (p00_type >= 0) {
    // A negative type means the name is not of the P00 kind, and the file is taken as a plain
    // program. Other P00 types are refused before any setting is touched.
    if (p00_type != P00_TYPE_PRG) {
      std::fclose(stream);
      return -1;
    }
    has_p00_name = p00_read_header(stream, p00_name, nullptr) == 0;
  }
  log_info(autostart.log, "FILE: %s", file_name);
  char *dir = nullptr;
  char *name = nullptr;
  path_split(file_name, &dir, &name);
  log_info(autostart.log, "DIR: %s", dir ? dir : "");
  char *folder = nullptr;
  if (dir && *dir) {
    const int relative = path_is_relative(dir);
    log_info(autostart.log, "%s", relative ? "relative" : "absolute");
    if (relative) {
      char *current = current_dir_alloc();
      // With the working directory /tmp and a dir of games this gives /tmp/games/. A file name
      // without a directory leaves folder null, and "." is used below.
      folder = str_join(current ? current : ".", "/", dir, "/", nullptr);
      std::free(current);
    } else {
      folder = str_join(dir, "/", nullptr);
    }
  }
  char *program = has_p00_name ? mem_strdup(reinterpret_cast<const char *>(p00_name))
                               : mem_strdup(name ? name : "");
  // Only a name taken from the host path is converted; one read from a P00 header is used as it
  // stands.
  if (!has_p00_name) petscii_convert_string(program, 0);
  resource_assign_string("FSDevice8Dir", folder ? folder : ".");
  resource_assign_int("FileSystemDevice8", 1);
  true_drive_set(0);
  ui_refresh_menus();
  // Traps must be on, so that step_disk_wait takes the branch that leaves true drive emulation off
  // and the host folder can answer the LOAD.
  resource_assign_int("NoTraps", 0);
  resource_assign_int("FSDevice8ConvertP00", 1);
  ui_refresh_menus();
  autostart.state = state_number::disk_wait;
  machine_reset(program);
  std::fclose(stream);
  log_info(autostart.log, "Preparing to load PRG file `%s'.", file_name);
  std::free(program);
  std::free(folder);
  std::free(dir);
  std::free(name);
  return 0;
}

// Works with whatever medium is already in place. No name is passed on, so LOAD is typed in its
// nameless form; an unknown kind returns before the state changes.
int autostart_from_attached(int kind) {
  if (!autostart.available) return -1;
  if (kind == AUTOSTART_KIND_TAPE)
    autostart.state = state_number::tape_wait;
  else if (kind == AUTOSTART_KIND_DISK)
    autostart.state = state_number::disk_wait;
  else
    return -1;
  machine_reset(nullptr);
  return 0;
}

void autostart_turn_off() {
  if (!autostart.available) return;
  turn_off_quietly();
  log_err(autostart.log, "Turned off.");
}

int autostart_screen_shows(const char *text) {
  const byte_reader cpu_read = media_machine.cpu_read;
  const uint16_t line =
      static_cast<uint16_t>(cpu_read(locations.screen_line_pointer) | cpu_read(locations.screen_line_pointer + 1u) << 8);
  // A negative line_length is the fixed width itself, so -40 means 40. Otherwise it is the address
  // of a byte holding the width less one: a 39 there gives 40.
  const int length = locations.line_length < 0 ? -locations.line_length
                                                : cpu_read(static_cast<uint32_t>(locations.line_length)) + 1;
  const uint8_t column = cpu_read(locations.cursor_column);
  // Queued keys, a cursor away from column 0 or a nonzero blink flag mean that the machine is
  // still busy, so the screen is not judged yet.
  if (!keybuf_c64_idle() || column != 0 || cpu_read(locations.blink_flag) != 0) return SCREEN_NOT_YET;
  // The start of the line above the cursor's, kept to 16 bits: with the cursor line at 0x04F0 and
  // a length of 40 it is 0x04C8.
  const uint32_t above = static_cast<uint16_t>(line - length);
  for (size_t i = 0; text[i]; i++) {
    const uint8_t code = cpu_read(static_cast<uint16_t>(above + i));
    if (code != static_cast<uint8_t>(text[i]) % SCREEN_CODE_MODULO)
      return code == SCREEN_BLANK ? SCREEN_NOT_YET : SCREEN_OTHER;
  }
  return SCREEN_FOUND;
}

void autostart_step() {
  if (!autostart.available || *media_machine.clock < locations.min_clock) return;
  switch (autostart.state) {
    case state_number::tape_wait: step_tape_wait(autostart_screen_shows("READY.")); break;
    case state_number::tape_loading: step_tape_loading(autostart_screen_shows("READY.")); break;
    case state_number::disk_wait: step_disk_wait(autostart_screen_shows("READY.")); break;
    case state_number::snapshot: step_snapshot(); break;
    case state_number::idle:
    case state_number::off:
    case state_number::disk_loading:
    case state_number::done: return;
  }
  // A state that was off on entry has already returned from the switch, so this runs only in the
  // step that turned autostart off.
  if (autostart.state == state_number::off && locations.may_switch_true_drive) {
    log_info(autostart.log, "Now turning true drive emulation %s.", autostart.saved_true_drive ? "on" : "off");
    true_drive_set(autostart.saved_true_drive);
    ui_refresh_menus();
  }
}

void autostart_after_reset() {
  if (!autostart.available) return;
  // A reset from elsewhere cancels the autostart. The flag is cleared below each time, so one
  // request by machine_reset excuses one reset only.
  if (!autostart.reset_by_autostart && autostart.state != state_number::idle &&
      autostart.state != state_number::off) {
    autostart.state = state_number::idle;
    drop_name();
    log_info(autostart.log, "Turned off.");
  }
  autostart.reset_by_autostart = 0;
}

void autostart_snapshot_trap(uint16_t, void *) {
  if (!autostart.program_name || media_machine.snapshot_load(autostart.program_name) < 0)
    log_user_error(autostart.log, "Cannot load snapshot file.");
  ui_refresh_menus();
}

void autostart_type_run() {
  type_text("RUN\r");
  // The hook removes itself so that RUN is queued once per load, then hands over to the EOI hook,
  // which waits for the end of a transfer.
  bus_hook_attention(nullptr);
  bus_hook_eoi(autostart_program_started);
}

void autostart_program_started() {
  if (locations.may_switch_true_drive) {
    if (autostart.saved_true_drive) log_info(autostart.log, "Turning true drive emulation on.");
    true_drive_set(autostart.saved_true_drive);
    ui_refresh_menus();
  }
  log_info(autostart.log, "Starting program.");
  autostart.state = state_number::done;
  bus_hook_eoi(nullptr);
}

autostart_state_number autostart_current_state() { return autostart.state; }
