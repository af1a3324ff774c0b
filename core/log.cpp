// Named log sources over one log stream. The settings and option
// tables of the log (log_register_settings, log_register_options) are in
// log_settings.cpp.
//
// log_start does not refuse when a source was opened before it (a setter may
// open its log during start-up): sources are only names, so the stream can be
// opened at any time. Lines written before it, of the main log and of named
// sources alike, are kept and come first in the log file.
#include "core/log.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "core/dos_paths.h"
#include "core/util.h"

namespace {

FILE *log_stream = nullptr;
bool log_stream_owned = false;  // opened by log_start (closed by log_stop)

char **source_names = nullptr;  // one slot per handle; a free slot holds nullptr
int32_t slot_count = 0;
int32_t slot_room = 0;

char *log_file_name_value = nullptr;

const char *level_prefix(int level) {
  switch (level) {
    case 1:
      return "Warning: ";
    case 2:
      return "Error: ";
    default:
      return "";
  }
}

void drop_stream() {
  if (log_stream && log_stream_owned) std::fclose(log_stream);
  else if (log_stream) std::fflush(log_stream);
  log_stream = nullptr;
  log_stream_owned = false;
}

}  // namespace

const char *log_file_name() { return log_file_name_value; }

int log_file_name_set(const char *name) {
  str_assign(&log_file_name_value, name);
  return 0;
}

int log_start() {
  FILE *stream = nullptr;
  bool owned = false;
  const char *name = log_file_name_value;
  if (!name || !*name) {
    stream = dos_open_log_file();
    owned = true;
  } else if (std::strcmp(name, "-") == 0) {
    stream = stdout;
  } else {
    stream = std::fopen(name, "w");
    owned = true;
  }
  if (!stream) return -1;
  drop_stream();
  log_stream = stream;
  log_stream_owned = owned;
  // What the main log said before it had a stream comes first.
  const std::string early = dos_log_fallback_take();
  if (!early.empty()) {
    std::fputs(early.c_str(), log_stream);
    std::fflush(log_stream);
  }
  return 0;
}

int log_use_stream(FILE *stream) {
  if (!stream) return -1;
  if (stream != log_stream) drop_stream();
  log_stream = stream;
  log_stream_owned = false;
  return 0;
}

void log_stop() { drop_stream(); }

log_handle log_source_open(const char *name) {
  for (int32_t i = 0; i < slot_count; i++) {
    if (!source_names[i]) {
      source_names[i] = mem_strdup(name);
      return i;
    }
  }
  if (!source_names) {
    slot_room = 128;
    source_names = static_cast<char **>(mem_calloc(static_cast<size_t>(slot_room), sizeof(char *)));
  } else if (slot_count == slot_room) {
    slot_room *= 2;
    source_names = static_cast<char **>(
        mem_realloc(source_names, static_cast<size_t>(slot_room) * sizeof(char *)));
    for (int32_t i = slot_count; i < slot_room; i++) source_names[i] = nullptr;
  }
  source_names[slot_count] = mem_strdup(name);
  return slot_count++;
}

int log_source_close(log_handle handle) {
  if (handle < 0 || handle >= slot_count || !source_names[handle]) return -1;
  std::free(source_names[handle]);
  source_names[handle] = nullptr;
  return 0;
}

int log_emit(log_handle handle, int level, const char *format, va_list args) {
  const char *prefix = level_prefix(level);
  const char *name = nullptr;
  if (handle != LOG_MAIN) {
    if (handle < 0 || handle >= slot_count || !source_names[handle]) return -1;
    name = source_names[handle];
  }
  if (!log_stream) {
    // Kept until the log file opens, with the prefixes the line would have had.
    std::string prefixes;
    if (name && *name) prefixes = std::string(name) + ": ";
    prefixes += prefix;
    dos_log_fallback(prefixes.c_str(), format, args);
    return 0;
  }
  int rc = 0;
  if (name && *name) {
    if (std::fputs(name, log_stream) < 0 || std::fputs(": ", log_stream) < 0) rc = -1;
  }
  if (*prefix && std::fputs(prefix, log_stream) < 0) rc = -1;
  if (std::vfprintf(log_stream, format, args) < 0) rc = -1;
  if (std::fputc('\n', log_stream) == EOF) rc = -1;
  if (std::fflush(log_stream) == EOF) rc = -1;
  return rc;
}

#define TREL_LOG_LEVEL(fn, level)                              \
  int fn(log_handle handle, const char *format, ...) {         \
    va_list ap;                                                \
    va_start(ap, format);                                      \
    int rc = log_emit(handle, level, format, ap);              \
    va_end(ap);                                                \
    return rc;                                                 \
  }

TREL_LOG_LEVEL(log_info, 0)
TREL_LOG_LEVEL(log_warn, 1)
TREL_LOG_LEVEL(log_err, 2)

int log_trace(const char *format, ...) {
  va_list ap;
  va_start(ap, format);
  int rc = log_emit(LOG_MAIN, 0, format, ap);
  va_end(ap);
  return rc;
}

namespace {
log_error_box_fn error_box = nullptr;
}  // namespace

void log_set_error_box(log_error_box_fn show) { error_box = show; }

int log_user_error(log_handle handle, const char *format, ...) {
  va_list args;
  va_start(args, format);
  const std::string text = str_vformat(format, args);
  va_end(args);
  const int rc = log_err(handle, "%s", text.c_str());
  std::fprintf(stderr, "%s\n", text.c_str());
  std::fflush(stderr);
  if (error_box) error_box(text.c_str());
  return rc;
}
