// The settings registry: every user-adjustable value is a named setting held
// in a component's own variable and changed only through its setter.
//
// resources.cpp: resource_registry_init, resource_machine_name, resource_table_register,
//                resource_count, resource_row_at, resource_find, resource_text_value,
//                resource_parse_int, resource_log_not_a_number, resource_assign,
//                resource_assign_int, resource_assign_string, resource_assign_text,
//                resource_flip, resource_fetch, resource_fetch_default, resource_kind_of,
//                resource_apply_defaults, resource_save_row, resource_save_named
#pragma once
#include <cstdint>
#include <cstdio>

constexpr int32_t RES_INTEGER = 0;
constexpr int32_t RES_STRING = 1;

// Setters validate, store and apply a new value: 0 or more accepted, negative
// refused (the variable is then unchanged). A string setter copies the text it
// keeps and accepts nullptr.
typedef int (*resource_int_setter)(int value);
typedef int (*resource_string_setter)(const char *value);

// An integer or a string value; which one counts depends on the setting's type.
struct resource_value {
  int integer;
  const char *text;
};

struct resource_row {
  const char *name;  // nullptr ends a table
  int32_t type;      // RES_INTEGER or RES_STRING
  resource_value factory;
  int *int_var;
  char **string_var;
  resource_int_setter set_int;
  resource_string_setter set_string;
};

constexpr resource_row resource_int(const char *name, int factory, int *var,
                                    resource_int_setter setter) {
  return {name, RES_INTEGER, {factory, nullptr}, var, nullptr, setter, nullptr};
}
constexpr resource_row resource_string(const char *name, const char *factory, char **var,
                                       resource_string_setter setter) {
  return {name, RES_STRING, {0, factory}, nullptr, var, nullptr, setter};
}
constexpr resource_row RESOURCE_END = {nullptr, 0, {0, nullptr}, nullptr, nullptr, nullptr, nullptr};

// Starts an empty registry for the machine (the configuration file's section
// name); a previous registry is dropped. Returns 0.
int resource_registry_init(const char *machine_name);
const char *resource_machine_name();
// Appends copies of the rows up to the end row. A name may be registered twice.
int resource_table_register(const resource_row *table);
int resource_count();
const resource_row *resource_row_at(int index);
// The index of the first row of that name (letter case ignored), or -1.
int resource_find(const char *name);
// The decimal value of a text: blanks, sign, digits up to the first other
// character; 0 without digits; clamped to the int range.
int resource_text_value(const char *text);
// The value of a text that is a decimal number and nothing else (blanks
// around it, a sign, digits; clamped to the int range) in *value: 0, or -1
// when the text is no such number.
int resource_parse_int(const char *text, int *value);
// Logs that the text given for the integer setting is not a number.
void resource_log_not_a_number(const char *name, const char *text);

// The setter's result, or -1 (with a warning) for an unknown name;
// resource_assign_text also refuses (with an error) a text that is not a
// number for an integer setting.
int resource_assign(const char *name, resource_value value);
int resource_assign_int(const char *name, int value);
int resource_assign_string(const char *name, const char *value);
int resource_assign_text(const char *name, const char *text);
// Sets the logical negation of the current value; stores it in *new_value when given.
int resource_flip(const char *name, int *new_value);
// The current value (for a string: the variable's own string, not a copy). 0 or -1.
int resource_fetch(const char *name, resource_value *value);
int resource_fetch_default(const char *name, resource_value *value);
// RES_INTEGER, RES_STRING, or -1 when not registered.
int resource_kind_of(const char *name);
// Calls every setter with its factory default, in registration order.
void resource_apply_defaults();
// Writes the row's configuration line: Name=123 or Name="text" (Name= for none).
int resource_save_row(FILE *stream, int index);
int resource_save_named(FILE *stream, const char *name);
