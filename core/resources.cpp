// The settings registry: one list of rows, looked up by name ignoring case.
#include "core/resources.h"

#include <strings.h>

#include <climits>
#include <cstdlib>

#include "core/log.h"
#include "core/util.h"

namespace {

// Keeps a growing array of setting rows and reaches each setting through its row: reads go through
// the row's variable pointer, writes through its setter. resource_registry_init must come first,
// since tables are refused until the array exists. Names are resolved to an index by
// resource_find, and the assign, fetch and save functions work on the row found there. The array
// holds shallow copies of the rows, so the names and variables they point to must outlive the
// registry.
char *machine_name = nullptr;
resource_row *rows = nullptr;
int row_count = 0;
int row_room = 0;

// Calls the row's setter with the value its type takes.
int call_setter(const resource_row *row, resource_value value) {
  // A row without a setter refuses every assignment with -1.
  if (row->type == RES_INTEGER) return row->set_int ? row->set_int(value.integer) : -1;
  if (row->type == RES_STRING) return row->set_string ? row->set_string(value.text) : -1;
  return -1;
}

// A string value is the variable's own pointer, not a copy, so it is good only until the setting
// changes.
bool current_value(const resource_row *row, resource_value *value) {
  if (row->type == RES_INTEGER && row->int_var) {
    *value = {*row->int_var, nullptr};
    return true;
  }
  if (row->type == RES_STRING && row->string_var) {
    *value = {0, *row->string_var};
    return true;
  }
  return false;
}

}  // namespace

int resource_registry_init(const char *name) {
  str_assign(&machine_name, name);
  // Earlier rows are dropped, so their tables have to be registered again after a second call.
  std::free(rows);
  row_room = 100;
  rows = static_cast<resource_row *>(mem_alloc(sizeof(resource_row) * row_room));
  row_count = 0;
  return 0;
}

const char *resource_machine_name() { return machine_name ? machine_name : ""; }

int resource_table_register(const resource_row *table) {
  if (!rows) return -1;
  for (const resource_row *row = table; row->name; row++) {
    if (row_count == row_room) {
      // Doubling (100, 200, 400) may move the array: indexes stay valid, but row pointers taken
      // earlier do not.
      row_room *= 2;
      rows = static_cast<resource_row *>(mem_realloc(rows, sizeof(resource_row) * row_room));
    }
    rows[row_count++] = *row;
  }
  return 0;
}

int resource_count() { return row_count; }

const resource_row *resource_row_at(int index) {
  if (index < 0 || index >= row_count) return nullptr;
  return &rows[index];
}

// Registration does not check for duplicates; when two rows share a name, the one registered first
// is found.
int resource_find(const char *name) {
  if (!name) return -1;
  for (int i = 0; i < row_count; i++)
    if (strcasecmp(rows[i].name, name) == 0) return i;
  return -1;
}

int resource_text_value(const char *text) {
  if (!text) return 0;
  // Lenient, unlike resource_parse_int: "12abc" gives 12 and "abc" gives 0, with no error.
  long value = std::strtol(text, nullptr, 10);
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

int resource_parse_int(const char *text, int *value) {
  if (!text) return -1;
  const char *p = text;
  while (*p == ' ' || *p == '\t') p++;
  const bool negative = *p == '-';
  if (*p == '+' || *p == '-') p++;
  const char *digits = p;
  long long v = 0;
  // The value may pass INT_MAX by one more digit, at most 21474836479, which fits a long long.
  // This lets "-2147483648" come out exact, while "2147483648" is clamped to 2147483647.
  for (; *p >= '0' && *p <= '9'; p++) {
    // Past the int range the value stays clamped; further digits still count.
    if (v <= INT_MAX) v = v * 10 + (*p - '0');
  }
  // At least one digit is required, so "" and "-" are refused and the caller's value is left
  // untouched.
  if (p == digits) return -1;
  while (*p == ' ' || *p == '\t') p++;
  if (*p) return -1;
  if (negative) v = -v;
  *value = v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : static_cast<int>(v);
  return 0;
}

void resource_log_not_a_number(const char *name, const char *text) {
  log_err(LOG_MAIN, "Value `%s' of resource `%s' is not a number.", text ? text : "", name);
}

int resource_assign(const char *name, resource_value value) {
  int i = resource_find(name);
  if (i < 0) {
    log_warn(LOG_MAIN, "Trying to assign value to unknown resource `%s'.", name);
    return -1;
  }
  return call_setter(&rows[i], value);
}

int resource_assign_int(const char *name, int value) { return resource_assign(name, {value, nullptr}); }

int resource_assign_string(const char *name, const char *value) {
  return resource_assign(name, {0, value});
}

int resource_assign_text(const char *name, const char *text) {
  int i = resource_find(name);
  if (i < 0) {
    log_warn(LOG_MAIN, "Trying to assign value to unknown resource `%s'.", name);
    return -1;
  }
  const resource_row *row = &rows[i];
  if (row->type == RES_INTEGER) {
    int value;
    // Text that is not wholly a number never reaches the setter, so the setting keeps its value.
    if (resource_parse_int(text, &value) < 0) {
      resource_log_not_a_number(row->name, text);
      return -1;
    }
    return call_setter(row, {value, nullptr});
  }
  if (row->type == RES_STRING) return call_setter(row, {0, text});
  log_warn(LOG_MAIN, "Unknown resource type for `%s'", name);
  return -1;
}

int resource_flip(const char *name, int *new_value) {
  int i = resource_find(name);
  if (i < 0) {
    log_warn(LOG_MAIN, "Trying to toggle boolean value of unknown resource `%s'.", name);
    return -1;
  }
  const resource_row *row = &rows[i];
  if (row->type != RES_INTEGER || !row->int_var) return -1;
  // Any non-zero value counts as on: 5 becomes 0, and 0 becomes 1.
  int value = *row->int_var ? 0 : 1;
  if (new_value) *new_value = value;
  return call_setter(row, {value, nullptr});
}

int resource_fetch(const char *name, resource_value *value) {
  int i = resource_find(name);
  if (i < 0) {
    log_warn(LOG_MAIN, "Trying to read value from unknown resource `%s'.", name);
    return -1;
  }
  if (!current_value(&rows[i], value)) {
    log_warn(LOG_MAIN, "Unknown resource type for `%s'", name);
    return -1;
  }
  return 0;
}

int resource_fetch_default(const char *name, resource_value *value) {
  int i = resource_find(name);
  if (i < 0) {
    log_warn(LOG_MAIN, "Trying to read value from unknown resource `%s'.", name);
    return -1;
  }
  // The factory value lies in the row itself, so this works even for a row that has no variable.
  if (rows[i].type != RES_INTEGER && rows[i].type != RES_STRING) {
    log_warn(LOG_MAIN, "Unknown resource type for `%s'", name);
    return -1;
  }
  *value = rows[i].factory;
  return 0;
}

int resource_kind_of(const char *name) {
  int i = resource_find(name);
  return i < 0 ? -1 : rows[i].type;
}

// Setter results are ignored, so one refusal does not keep later settings from their defaults.
void resource_apply_defaults() {
  // A setter may register nothing, so the count is stable during the walk.
  for (int i = 0; i < row_count; i++) call_setter(&rows[i], rows[i].factory);
}

int resource_save_row(FILE *stream, int index) {
  const resource_row *row = resource_row_at(index);
  if (!row) return -1;
  std::fprintf(stream, "%s=", row->name);
  resource_value value;
  // A null string is written as a bare "Name=", an empty one as "Name=\"\"", which keeps the two
  // apart. A row without a readable value also leaves a bare line, besides the logged error.
  if (!current_value(row, &value))
    log_err(LOG_MAIN, "Unknown value type for resource `%s'.", row->name);
  else if (row->type == RES_INTEGER)
    std::fprintf(stream, "%d", value.integer);
  else if (value.text)
    std::fprintf(stream, "\"%s\"", value.text);
  std::fputc('\n', stream);
  // The stream's error flag stays set, so a failed write of an earlier row gives -1 here too.
  return std::ferror(stream) ? -1 : 0;
}

int resource_save_named(FILE *stream, const char *name) {
  int i = resource_find(name);
  if (i < 0) {
    log_warn(LOG_MAIN, "Trying to save unknown resource '%s'", name);
    return -1;
  }
  return resource_save_row(stream, i);
}
