// The commands of the headless script, one row each: quit, saveconfig and the
// machine's commands (screen, ram, frame, type, key, joy, snapshot, loadsnapshot,
// tape, monitor) and the text screen's dump (text).
#include <cstdlib>
#include <cstring>

#include "c64/c64mem.h"
#include "c64/maincpu.h"
#include "core/config_file.h"
#include "media/datasette.h"
#include "platform/headless_script.h"
#include "platform/script_machine.h"
#include "platform/video.h"
#include "vicii/vicii_draw.h"

namespace {

// CODE: a decimal number 0 to 255.
int quit_check(const char *args) {
  if (!*args || std::strlen(args) > 3) return -1;
  for (const char *p = args; *p; p++)
    if (*p < '0' || *p > '9') return -1;
  return std::atoi(args) <= 255 ? 0 : -1;
}

// Ends the program through the normal exit path: the exit handlers run.
int quit_run(const char *args) { std::exit(std::atoi(args)); }

int no_args_check(const char *args) { return *args ? -1 : 0; }

// Saves the configuration file, as the menu's save item does.
int saveconfig_run(const char *args) {
  (void)args;
  return resource_file_save(nullptr) < 0 ? -1 : 0;
}

int write_frame(const char *file_name, void *) { return vicii_write_frame_png(file_name); }

// Writes the frame the window shows as a PNG file.
int frame_run(const char *args) { return script_file_replace(args, write_frame, nullptr); }

// The datasette's buttons by the names a script gives them.
struct tape_button_name {
  const char *name;
  int button;
};
constexpr tape_button_name tape_buttons[] = {
    {"stop", DATASETTE_STOP},
    {"play", DATASETTE_PLAY},
    {"forward", DATASETTE_FORWARD},
    {"rewind", DATASETTE_REWIND},
};

// The button for the name, or -1.
int tape_button(const char *name) {
  for (const tape_button_name &b : tape_buttons)
    if (std::strcmp(b.name, name) == 0) return b.button;
  return -1;
}

// BUTTON: stop, play, forward or rewind.
int tape_check(const char *args) { return tape_button(args) < 0 ? -1 : 0; }

// Presses the button of the datasette (nothing happens without a tape in it).
int tape_run(const char *args) {
  datasette_press_button(tape_button(args));
  return 0;
}

// Inside the main CPU's trap, as the menu's monitor entry opens it: the
// monitor for the computer at its program counter, its console the standard
// input and output. The script goes on when the monitor is closed.
void monitor_trap(uint16_t pc, void *) {
  if (maincpu_monitor.set_caller_space) maincpu_monitor.set_caller_space(C64MEM_MONITOR_SPACE);
  if (maincpu_monitor.enter) maincpu_monitor.enter(pc);
  headless_script_command_done(0);
}

// Opens the monitor at the next instruction boundary.
int monitor_run(const char *) {
  if (interrupt_request_trap(&maincpu_int_lines, monitor_trap, nullptr) < 0) return -1;
  return SCRIPT_COMMAND_PENDING;
}

// Writes the text screen of the menus and dialogs as it is now.
int text_run(const char *args) { return script_file_replace(args, video_text_write_dump, nullptr); }

}  // namespace

const script_command script_commands[] = {
    {"quit", quit_check, quit_run},
    {"saveconfig", no_args_check, saveconfig_run},
    {"frame", script_file_check, frame_run},
    {"screen", script_file_check, script_screen_run},
    {"ram", script_file_check, script_ram_run},
    {"type", script_type_check, script_type_run},
    {"key", script_key_check, script_key_run},
    {"joy", script_joy_check, script_joy_run},
    {"snapshot", script_file_check, script_snapshot_run},
    {"loadsnapshot", script_file_check, script_loadsnapshot_run},
    {"tape", tape_check, tape_run},
    {"monitor", no_args_check, monitor_run},
    {"text", script_file_check, text_run},
    {nullptr, nullptr, nullptr},
};
