// The commands of the headless script, one row each: quit, saveconfig and the
// machine's commands (screen, ram, frame, type, key, joy, snapshot, loadsnapshot).
#include <cstdlib>
#include <cstring>

#include "core/config_file.h"
#include "platform/headless_script.h"
#include "vicii/vicii_draw.h"
#include "platform/script_machine.h"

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
    {nullptr, nullptr, nullptr},
};
