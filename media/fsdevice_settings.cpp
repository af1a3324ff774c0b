// Settings and options of the file-system device, one group per unit 8 to 11.
#include <cstdint>
#include <cstring>

#include "core/cmdline.h"
#include "core/log.h"
#include "core/resources.h"
#include "core/util.h"
#include "media/fsdevice.h"

namespace {

// Keeps four settings per unit in one table indexed by unit number minus the first unit, and
// exposes them as resources, command-line options and plain getters. Each resource row points at
// its field and names a setter. Directory changes from the resource, the option and
// fsdevice_change_dir all end in dir_store. Range checks sit only in the public functions; the
// setters get their unit from constants in the tables.
struct fsdevice_unit_settings {
  int convert_p00;
  char *dir;
  int save_p00;
  int hide_cbm_files;
};

fsdevice_unit_settings units[FSDEVICE_UNITS] = {};

bool is_fs_unit(int unit) { return unit >= FSDEVICE_FIRST_UNIT && unit <= FSDEVICE_LAST_UNIT; }
fsdevice_unit_settings &settings_of(int unit) { return units[unit - FSDEVICE_FIRST_UNIT]; }

// Replaces a unit's directory when the text differs; nullptr becomes "".
void dir_store(int unit, const char *value) {
  if (value == nullptr) value = "";
  char *&dir = settings_of(unit).dir;
  // A directory pointer obtained from fsdevice_dir and handed straight back ends here, before
  // str_assign can see its own target as source. While dir is still null even "" gets stored.
  if (dir != nullptr && std::strcmp(dir, value) == 0) return;
  str_assign(&dir, value);
}

// A setter receives nothing but the value, so the unit is baked in as a template argument, one
// instance per unit.
template <int Unit>
int convert_p00_set(int value) {
  settings_of(Unit).convert_p00 = value;
  return 0;
}
template <int Unit>
int dir_set(const char *value) {
  dir_store(Unit, value);
  return 0;
}
template <int Unit>
int save_p00_set(int value) {
  settings_of(Unit).save_p00 = value;
  return 0;
}
// Plain host files can be hidden only while P00 files are read; turning it
// off is always accepted.
template <int Unit>
int hide_cbm_files_set(int value) {
  // With ConvertP00 at 0, a value of 1 is refused and the field keeps what it had.
  if (value && !settings_of(Unit).convert_p00) return -1;
  settings_of(Unit).hide_cbm_files = value;
  return 0;
}

// n is pasted into the name and also serves as index and template argument, so it must be a bare
// number: 10 gives "FSDevice10Dir" and units[2].
#define FSDEVICE_ROWS(n, save_default)                                                       \
  resource_int("FSDevice" #n "ConvertP00", 1, &units[n - 8].convert_p00, convert_p00_set<n>), \
      resource_string("FSDevice" #n "Dir", ".", &units[n - 8].dir, dir_set<n>),               \
      resource_int("FSDevice" #n "SaveP00", save_default, &units[n - 8].save_p00,             \
                   save_p00_set<n>),                                                          \
      resource_int("FSDevice" #n "HideCBMFiles", 0, &units[n - 8].hide_cbm_files,             \
                   hide_cbm_files_set<n>)

const resource_row fsdevice_resources[] = {
    FSDEVICE_ROWS(8, 1), FSDEVICE_ROWS(9, 1), FSDEVICE_ROWS(10, 1), FSDEVICE_ROWS(11, 0),
    RESOURCE_END,
};

// "-fs<unit> <name>": the unit's directory becomes the name with "/" added.
int dir_option(const char *argument, void *param) {
  const int unit = static_cast<int>(option_number_of(param));
  // "-fs9 games" stores "games/" for unit 9. The joined string belongs to this function and is
  // freed after the store.
  char *dir = str_join(argument ? argument : "", "/", nullptr);
  dir_store(unit, dir);
  std::free(dir);
  return 0;
}

const option_row fsdevice_options[] = {
    option_call("-fs8", dir_option, option_number(8), "<name>",
                "Use <name> as directory for file system device #8"),
    option_call("-fs9", dir_option, option_number(9), "<name>",
                "Use <name> as directory for file system device #9"),
    option_call("-fs10", dir_option, option_number(10), "<name>",
                "Use <name> as directory for file system device #10"),
    option_call("-fs11", dir_option, option_number(11), "<name>",
                "Use <name> as directory for file system device #11"),
    OPTION_END,
};

}  // namespace

int fsdevice_register_resources() { return resource_table_register(fsdevice_resources); }

int fsdevice_register_options() { return cmdline_table_register(fsdevice_options); }

// Returns the table's own pointer, so don't hold it across a directory change. Unlike
// fsdevice_get_path, it rejects other units without logging.
const char *fsdevice_dir(int unit) {
  if (!is_fs_unit(unit)) return nullptr;
  return settings_of(unit).dir;
}

const char *fsdevice_get_path(int unit) {
  if (!is_fs_unit(unit)) {
    log_err(LOG_MAIN, "Boom! fsdevice_get_path called with invalid device %d", unit);
    return nullptr;
  }
  return settings_of(unit).dir;
}

// Stores the text as given, without the "/" that dir_option adds.
void fsdevice_change_dir(int unit, const char *directory) {
  if (is_fs_unit(unit)) dir_store(unit, directory);
}

int fsdevice_convert_p00(int unit) { return is_fs_unit(unit) ? settings_of(unit).convert_p00 : 0; }
int fsdevice_save_p00(int unit) { return is_fs_unit(unit) ? settings_of(unit).save_p00 : 0; }
int fsdevice_hide_cbm_files(int unit) {
  return is_fs_unit(unit) ? settings_of(unit).hide_cbm_files : 0;
}
