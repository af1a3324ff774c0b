// ROM set files: one set of configuration lines, applied or written at once.
#include <cerrno>
#include <cstring>

#include "core/config_file.h"
#include "core/log.h"
#include "core/resources.h"
#include "core/romset.h"
#include "core/sysfile.h"
#include "core/util.h"

// Lines are handled one by one, so a bad line does not stop the ones after it. An invalid line
// turns the result into 1; an unknown setting is only logged and leaves the result as it is.
int rom_set_file_load(const char *file_name) {
  FILE *f = system_file_open(file_name, nullptr);
  if (!f) {
    log_warn(LOG_MAIN, "Could not open file '%s' for reading (%s)!", file_name, std::strerror(errno));
    return -1;
  }
  if (const char *refusal = text_stream_refusal(f)) {
    log_warn(LOG_MAIN, "Could not open file '%s' for reading (%s)!", file_name, refusal);
    std::fclose(f);
    return -1;
  }
  log_info(LOG_MAIN, "Loading ROM set from file '%s'", file_name);
  int line_num = 0;
  bool invalid = false;
  for (;;) {
    // Counted before the line is parsed, so the first line is reported as 1.
    line_num++;
    int r = resource_parse_line(f);
    if (r == 0) break;
    if (r == -1) {
      log_err(LOG_MAIN, "%s: Invalid resource specification at line %d.", file_name, line_num);
      invalid = true;
    } else if (r == -2) {
      log_warn(LOG_MAIN, "%s: Unknown resource specification at line %d.", file_name, line_num);
    }
  }
  std::fclose(f);
  return invalid ? 1 : 0;
}

// The lines follow the order of the list. An existing file is emptied on opening, so a list
// holding only the end mark leaves an empty file.
int rom_set_file_dump(const char *file_name, const char *const *names) {
  FILE *f = std::fopen(file_name, "wb");
  if (!f) {
    log_warn(LOG_MAIN, "Could not open file '%s' for writing (%s)!", file_name, std::strerror(errno));
    return -1;
  }
  log_info(LOG_MAIN, "Dumping ROM set to file '%s'", file_name);
  for (const char *const *name = names; *name; name++) resource_save_named(f, *name);
  std::fclose(f);
  return 0;
}
