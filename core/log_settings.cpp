// The log's setting LogFileName and its option "-logfile".
#include "core/cmdline.h"
#include "core/log.h"
#include "core/resources.h"
#include "core/util.h"

namespace {

// The log keeps the value itself; the registry reads it through this variable.
char *log_file_name_var = nullptr;

int log_file_name_setter(const char *name) {
  int r = log_file_name_set(name);
  if (r >= 0) str_assign(&log_file_name_var, name);
  return r;
}

const resource_row log_resources[] = {
    resource_string("LogFileName", nullptr, &log_file_name_var, log_file_name_setter),
    RESOURCE_END,
};

const option_row log_options[] = {
    option_set_arg("-logfile", "LogFileName", "<name>", "Specify log file name"),
    OPTION_END,
};

}  // namespace

int log_register_settings() { return resource_table_register(log_resources); }

int log_register_options() { return cmdline_table_register(log_options); }
