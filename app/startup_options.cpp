// The start-up's setting DoCoreDump and the main option table.
#include <cstdio>
#include <cstdlib>

#include "app/startup.h"
#include "core/cmdline.h"
#include "core/resources.h"
#include "core/util.h"

namespace {

// Keeps what the command line asked for until start-up can act on it. While cmdline_scan runs, the
// option callbacks store image names in these variables; startup_run reads them back through the
// accessors after the machine is set up. The core dump flag takes another way: -core and +core
// name the DoCoreDump setting, whose table row leads to core_dump_set.
int do_core_dump = 0;
char *autostart_name = nullptr;
// Indexed by unit minus 8, so drive 8 is entry 0 and drive 11 is entry 3; a null entry means no
// image was named.
char *disk_names[4] = {};
char *tape_name = nullptr;

int core_dump_set(int value) {
  do_core_dump = value;
  return 0;
}

// Leaves from inside the option scan, before the machine is set up, and std::exit still runs
// program_exit_handler, which therefore has to cope with parts that were never started.
int option_help(const char *, void *) {
  cmdline_list_options();
  std::exit(0);
}

int option_default(const char *, void *) {
  resource_apply_defaults();
  return 0;
}

// Once this has set a name, startup_run no longer takes a bare argument as the autostart image and
// rejects it as an extra argument.
int option_autostart(const char *argument, void *) {
  str_assign(&autostart_name, argument);
  return 0;
}

// Remembers the image for the unit; it is attached once the machine is up.
int cmdline_attach(const char *argument, void *param) {
  // The unit number travels in the row's pointer parameter: option_number(9) comes back as 9 and
  // selects disk_names[1]. Unit 1 stands for the tape.
  const intptr_t unit = option_number_of(param);
  if (unit == 1) {
    str_assign(&tape_name, argument);
    return 0;
  }
  if (unit >= 8 && unit <= 11) {
    str_assign(&disk_names[unit - 8], argument);
    return 0;
  }
  return -1;
}

const resource_row startup_resources[] = {
    resource_int("DoCoreDump", 0, &do_core_dump, core_dump_set),
    RESOURCE_END,
};

const option_row startup_options[] = {
    option_call("-help", option_help, nullptr, nullptr,
                "Show a list of the available options and exit normally"),
    option_call("-?", option_help, nullptr, nullptr,
                "Show a list of the available options and exit normally"),
    option_call("-default", option_default, nullptr, nullptr, "Restore default (factory) settings"),
    option_call("-autostart", option_autostart, nullptr, "<name>",
                "Attach and autostart tape/disk image <name>"),
    option_call("-1", cmdline_attach, option_number(1), "<name>", "Attach <name> as a tape image"),
    option_call("-8", cmdline_attach, option_number(8), "<name>",
                "Attach <name> as a disk image in drive #8"),
    option_call("-9", cmdline_attach, option_number(9), "<name>",
                "Attach <name> as a disk image in drive #9"),
    option_call("-10", cmdline_attach, option_number(10), "<name>",
                "Attach <name> as a disk image in drive #10"),
    option_call("-11", cmdline_attach, option_number(11), "<name>",
                "Attach <name> as a disk image in drive #11"),
    option_set_value("-core", "DoCoreDump", 1, "Allow production of core dumps"),
    option_set_value("+core", "DoCoreDump", 0, "Do not produce core dumps"),
    OPTION_END,
};

}  // namespace

int startup_resources_register() { return resource_table_register(startup_resources); }

int startup_options_register() { return cmdline_table_register(startup_options); }

const char *startup_autostart_name() { return autostart_name; }

void startup_set_autostart_name(const char *name) { str_assign(&autostart_name, name); }

// The range check keeps the index inside the four entries; a unit outside it looks the same to the
// caller as one without an image.
const char *startup_disk_name(int unit) {
  if (unit < 8 || unit > 11) return nullptr;
  return disk_names[unit - 8];
}

const char *startup_tape_name() { return tape_name; }

int startup_core_dump() { return do_core_dump; }
