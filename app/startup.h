// Program start-up and exit: the registration steps of every component, the
// start-up's own setting and options, the start-up sequence and the exit
// handler.
//
// machine_setup.cpp:   app_setup_machine
// settings.cpp:        app_register_machine_settings, app_register_machine_options
// startup.cpp:         startup_register_settings, startup_register_options,
//                      startup_run, program_exit_handler
// startup_options.cpp: startup_resources_register, startup_options_register
//                      (DoCoreDump and the main option table), startup_autostart_name,
//                      startup_set_autostart_name, startup_disk_name, startup_tape_name,
//                      startup_core_dump
#pragma once

// The machine with the host's keyboard map, the monitor, the frame pacer and
// the mouse (machine_setup.cpp). 0, or -1.
int app_setup_machine();
// The settings and option tables of the machine and the host in their fixed
// order (settings.cpp). 0, or -1.
int app_register_machine_settings();
int app_register_machine_options();

// Register the settings tables and the option tables of every component in
// their fixed order. 0, or -1 after printing the failed step's message.
int startup_register_settings();
int startup_register_options();

// The whole start-up: returns the exit code after a failure (-1), and does
// not return once the machine runs.
int startup_run(int argc, char **argv);

// Registered with atexit: tolerates a machine that was never set up. When a
// written image could not be packed back (its data is only in the copy that
// its message named), the program ends with STARTUP_EXIT_UNWRITTEN_DATA
// instead of the status it was ending with.
constexpr int STARTUP_EXIT_UNWRITTEN_DATA = 1;
void program_exit_handler();

// The DoCoreDump setting and the main options.
int startup_resources_register();
int startup_options_register();

// The images named on the command line (nullptr when none).
const char *startup_autostart_name();
void startup_set_autostart_name(const char *name);
const char *startup_disk_name(int unit);  // units 8 to 11
const char *startup_tape_name();
int startup_core_dump();
