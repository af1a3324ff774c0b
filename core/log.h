// Named log sources over one log stream, and warning sets that print each
// warning once until they are cleared.
//
// log.cpp:     log_register_settings, log_register_options, log_start, log_use_stream,
//              log_source_open, log_source_close, log_emit, log_info, log_warn, log_err,
//              log_trace, log_user_error, log_set_error_box
// warning.cpp: warning_set_create, warning_set_emit, warning_set_clear, warning_set_free
#pragma once
#include <cstdarg>
#include <cstdint>
#include <cstdio>

typedef int32_t log_handle;

constexpr log_handle LOG_MAIN = -2;  // the unnamed main log
constexpr log_handle LOG_NONE = -1;  // refused by every write

#if defined(__GNUC__)
#define TREL_PRINTF(f, a) __attribute__((format(printf, f, a)))
#else
#define TREL_PRINTF(f, a)
#endif

int log_register_settings();
int log_register_options();
// Opens the log stream named by LogFileName (default: trel.log in the boot
// directory, "-" for the standard output). 0, or -1.
int log_start();
int log_use_stream(FILE *stream);
// Closes the log stream (when it is a file) so that a later log_start can open it again.
void log_stop();

log_handle log_source_open(const char *name);
int log_source_close(log_handle handle);

// Level 0 message, 1 warning, 2 error. 0, or -1 when nothing could be written.
int log_emit(log_handle handle, int level, const char *format, va_list args);
int log_info(log_handle handle, const char *format, ...) TREL_PRINTF(2, 3);
int log_warn(log_handle handle, const char *format, ...) TREL_PRINTF(2, 3);
int log_err(log_handle handle, const char *format, ...) TREL_PRINTF(2, 3);
int log_trace(const char *format, ...) TREL_PRINTF(1, 2);

// A failure the user must see: written to the log as an error, then to the
// standard error, and shown in the error box when the user interface has set
// one (a window is open). 0, or -1 when the log could not take it.
int log_user_error(log_handle handle, const char *format, ...) TREL_PRINTF(2, 3);
// The error box of the user interface: shows one message and returns when the
// user has read it. nullptr (the default) shows none.
typedef void (*log_error_box_fn)(const char *text);
void log_set_error_box(log_error_box_fn show);

// The current value of LogFileName (nullptr when none).
const char *log_file_name();
int log_file_name_set(const char *name);

struct warning_set {
  char *name;
  warning_set *next;
  int32_t count;
  uint8_t *bits;  // bit n in byte n / 8, position n % 8; nullptr when count is 0
};

warning_set *warning_set_create(const char *name, int32_t count);
void warning_set_emit(warning_set *set, int32_t number, const char *format, ...)
    TREL_PRINTF(3, 4);
void warning_set_clear(warning_set *set);
void warning_set_free(warning_set *set);
