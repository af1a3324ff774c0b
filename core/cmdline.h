// Command-line options: the components' option tables, the parser and the
// help listing.
//
// cmdline.cpp: cmdline_setup, cmdline_table_register, cmdline_option_count,
//              cmdline_option_at, cmdline_find_option, cmdline_scan, cmdline_list_options
#pragma once
#include <cstdint>

#include "core/resources.h"

constexpr int32_t OPT_SET_RESOURCE = 0;
constexpr int32_t OPT_CALL = 1;

// Called with the argument (nullptr without one) and the row's extra parameter.
typedef int (*option_func)(const char *argument, void *param);

struct option_row {
  const char *name;  // as typed, with its leading "-" or "+"; nullptr ends a table
  int32_t type;      // OPT_SET_RESOURCE or OPT_CALL
  int32_t takes_argument;
  option_func function;
  void *param;
  const char *resource_name;
  resource_value value;  // set when the row takes no argument
  const char *param_name;
  const char *description;
};

constexpr option_row option_set_arg(const char *name, const char *resource,
                                    const char *param_name, const char *description) {
  return {name, OPT_SET_RESOURCE, 1, nullptr, nullptr, resource, {0, nullptr}, param_name, description};
}
constexpr option_row option_set_value(const char *name, const char *resource, int value,
                                      const char *description) {
  return {name, OPT_SET_RESOURCE, 0, nullptr, nullptr, resource, {value, nullptr}, nullptr, description};
}
constexpr option_row option_call(const char *name, option_func function, void *param,
                                 const char *param_name, const char *description) {
  return {name, OPT_CALL, param_name != nullptr ? 1 : 0, function, param, nullptr, {0, nullptr},
          param_name, description};
}
// A number (a unit, say) as a row's parameter, and back in the row's function.
inline void *option_number(intptr_t number) { return reinterpret_cast<void *>(number); }
inline intptr_t option_number_of(void *param) { return reinterpret_cast<intptr_t>(param); }

constexpr option_row OPTION_END = {nullptr, 0, 0, nullptr, nullptr, nullptr, {0, nullptr}, nullptr, nullptr};

// Starts an empty option registry (a previous one is dropped). Returns 0.
int cmdline_setup();
int cmdline_table_register(const option_row *table);
int cmdline_option_count();
const option_row *cmdline_option_at(int index);
// The row that the word selects: a row of exactly that name wins, else the
// only row whose name begins with the word. nullptr with *ambiguous set when
// several rows begin with it, nullptr with it clear when none does.
const option_row *cmdline_find_option(const char *word, bool *ambiguous);
// Parses the options of argv[1..]; 0, or -1 after a message on stderr. On
// success the leftover arguments stand from argv[1] on and *argc is their number.
int cmdline_scan(int *argc, char **argv);
// The help listing on the standard output.
void cmdline_list_options();
