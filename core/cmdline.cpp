// Command-line options: registry of option rows, the parser and the help listing.
#include "core/cmdline.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/util.h"

namespace {

// Holds a growable registry of option rows and applies command-line words against it.
// cmdline_setup has to run first, then tables are registered, and only then can a scan find their
// options. Each matched row either assigns a resource or calls its function, and the help listing
// prints the same rows in registration order.
option_row *rows = nullptr;
int row_count = 0;
int row_room = 0;

}  // namespace

int cmdline_setup() {
  std::free(rows);
  row_room = 100;
  rows = static_cast<option_row *>(mem_alloc(sizeof(option_row) * row_room));
  row_count = 0;
  return 0;
}

int cmdline_table_register(const option_row *table) {
  if (!rows) return -1;
  for (const option_row *row = table; row->name; row++) {
    if (row_count == row_room) {
      row_room *= 2;
      // Growing may move the array, so row pointers handed out earlier must not be kept across a
      // registration.
      rows = static_cast<option_row *>(mem_realloc(rows, sizeof(option_row) * row_room));
    }
    // Only the row is copied; the strings it points to must outlive the registry.
    rows[row_count++] = *row;
  }
  return 0;
}

int cmdline_option_count() { return row_count; }

const option_row *cmdline_option_at(int index) {
  if (index < 0 || index >= row_count) return nullptr;
  return &rows[index];
}

const option_row *cmdline_find_option(const char *word, bool *ambiguous) {
  *ambiguous = false;
  size_t len = std::strlen(word);
  const option_row *candidate = nullptr;
  int candidates = 0;
  // An exact name wins wherever it stands, so a short option is never made
  // ambiguous by a longer one registered before it.
  for (int i = 0; i < row_count; i++) {
    if (std::strcmp(rows[i].name, word) == 0) return &rows[i];
    // Only the length of the typed word is compared, so "-dr" would select a row named "-drive" if
    // no other name starts that way.
    if (std::strncmp(rows[i].name, word, len) == 0) {
      if (!candidate) candidate = &rows[i];
      candidates++;
    }
  }
  if (candidates > 1) {
    *ambiguous = true;
    return nullptr;
  }
  return candidate;
}

int cmdline_scan(int *argc, char **argv) {
  int count = *argc;
  int i = 1;
  while (i < count) {
    const char *word = argv[i];
    if (word[0] != '-' && word[0] != '+') break;
    // A lone sign would be a prefix of every row with that sign, so it is refused before the
    // lookup.
    if (word[1] == '\0') {
      std::fprintf(stderr, "Invalid option `%s'.\n", word);
      return -1;
    }
    if (word[1] == '-') {
      i++;
      break;
    }
    bool ambiguous;
    const option_row *row = cmdline_find_option(word, &ambiguous);
    if (!row) {
      std::fprintf(stderr, ambiguous ? "Option `%s' is ambiguous.\n" : "Unknown option `%s'.\n", word);
      return -1;
    }
    const char *argument = nullptr;
    if (row->takes_argument) {
      if (i + 1 >= count) {
        std::fprintf(stderr, "Option `%s' requires a parameter.\n", row->name);
        return -1;
      }
      // The next word is taken as it stands, even if it starts with "-".
      argument = argv[i + 1];
    }
    int result;
    if (row->type == OPT_SET_RESOURCE) {
      result = argument ? resource_assign_text(row->resource_name, argument)
                        : resource_assign(row->resource_name, row->value);
    } else if (row->type == OPT_CALL) {
      result = argument ? row->function(argument, row->param) : row->function(nullptr, nullptr);
    } else {
      std::fprintf(stderr, "Invalid type for option `%s'.\n", row->name);
      return -1;
    }
    // Scanning stops at the first failure: options already applied stay in force, and argc and
    // argv are left as they were.
    if (result < 0) {
      if (argument)
        std::fprintf(stderr, "Argument `%s' not valid for option `%s'.\n", argument, row->name);
      else
        std::fprintf(stderr, "Option `%s' not valid.\n", row->name);
      return -1;
    }
    i += row->takes_argument ? 2 : 1;
  }
  int left = 0;
  // With five words "prog -a x f1 f2", where -a takes an argument, i is 3 here: f1 and f2 move to
  // argv[1] and argv[2], argv[3] becomes nullptr and *argc becomes 2, not counting the program
  // name.
  for (; i < count; i++) argv[1 + left++] = argv[i];
  if (1 + left < count) argv[1 + left] = nullptr;
  *argc = left;
  return 0;
}

void cmdline_list_options() {
  std::fputs("\nAvailable command-line options:\n\n", stdout);
  for (int i = 0; i < row_count; i++) {
    const option_row *row = &rows[i];
    std::fputs(row->name, stdout);
    if (row->takes_argument && row->param_name) std::printf(" %s", row->param_name);
    std::printf("\n\t%s\n", row->description ? row->description : "");
  }
  std::fputc('\n', stdout);
}
