// Settings and options of the file-system device, one group per unit 8 to 11.
#include "media/fsdevice.h"

#include "core/cmdline.h"
#include "core/resources.h"
#include "core/util.h"

namespace {

struct fsdevice_unit_settings {
  int convert_p00;
  char *dir;
  int save_p00;
  int hide_cbm_files;
};

fsdevice_unit_settings units[4] = {};

template <int Unit>
int convert_p00_set(int value) {
  units[Unit - 8].convert_p00 = value;
  return 0;
}
template <int Unit>
int dir_set(const char *value) {
  str_assign(&units[Unit - 8].dir, value);
  return 0;
}
template <int Unit>
int save_p00_set(int value) {
  units[Unit - 8].save_p00 = value;
  return 0;
}
template <int Unit>
int hide_cbm_files_set(int value) {
  units[Unit - 8].hide_cbm_files = value;
  return 0;
}

#define FSDEVICE_ROWS(n)                                                                     \
  resource_int("FSDevice" #n "ConvertP00", 1, &units[n - 8].convert_p00, convert_p00_set<n>), \
      resource_string("FSDevice" #n "Dir", "./", &units[n - 8].dir, dir_set<n>),              \
      resource_int("FSDevice" #n "SaveP00", 0, &units[n - 8].save_p00, save_p00_set<n>),      \
      resource_int("FSDevice" #n "HideCBMFiles", 0, &units[n - 8].hide_cbm_files,             \
                   hide_cbm_files_set<n>)

const resource_row fsdevice_resources[] = {
    FSDEVICE_ROWS(8), FSDEVICE_ROWS(9), FSDEVICE_ROWS(10), FSDEVICE_ROWS(11), RESOURCE_END,
};

const option_row fsdevice_options[] = {
    option_set_arg("-fs8", "FSDevice8Dir", "<name>", "Use <name> as directory for file system device #8"),
    option_set_arg("-fs9", "FSDevice9Dir", "<name>", "Use <name> as directory for file system device #9"),
    option_set_arg("-fs10", "FSDevice10Dir", "<name>",
                   "Use <name> as directory for file system device #10"),
    option_set_arg("-fs11", "FSDevice11Dir", "<name>",
                   "Use <name> as directory for file system device #11"),
    OPTION_END,
};

}  // namespace

int fsdevice_register_resources() { return resource_table_register(fsdevice_resources); }

int fsdevice_register_options() { return cmdline_table_register(fsdevice_options); }

const char *fsdevice_dir(int unit) {
  if (unit < 8 || unit > 11) return nullptr;
  return units[unit - 8].dir;
}
