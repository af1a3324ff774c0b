// The file selector's directory list: reading a host directory with its
// pattern filter, the order of the entries, and the list record.
#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "core/log.h"
#include "ui/uifilesel.h"

namespace {

// Builds a sorted array of entries from a host directory. fsel_list_dir_lfn reads the names, looks
// up the status of each, lets files through the pattern filter, appends what remains with
// list_append and sorts at the end with fsel_compare_entries. The caller owns the list and gives
// it back to fsel_list_free.
constexpr char PATTERN_SEPARATOR = ';';

// Appends an entry, growing the array by FSEL_LIST_GROWTH entries when full; 0 or -1.
int list_append(fsel_list *list, const char *name, int is_directory) {
  if (list->count == list->capacity) {
    const int capacity = list->capacity + FSEL_LIST_GROWTH;
    void *grown = std::realloc(list->entries, sizeof(fsel_entry) * static_cast<size_t>(capacity));
    // A failed realloc leaves the old array valid and still owned by the list, so fsel_list_free
    // can release it.
    if (!grown) return -1;
    list->entries = static_cast<fsel_entry *>(grown);
    list->capacity = capacity;
  }
  fsel_entry &e = list->entries[list->count++];
  std::snprintf(e.name, sizeof e.name, "%s", name);
  e.is_directory = is_directory;
  return 0;
}

}  // namespace

fsel_list *fsel_list_new() {
  // Zeroed memory is a valid empty list: capacity 0 makes the first append grow it, and realloc
  // takes the null entries as a new allocation.
  fsel_list *list = static_cast<fsel_list *>(std::calloc(1, sizeof(fsel_list)));
  return list;
}

void fsel_list_free(fsel_list *list) {
  if (!list) return;
  std::free(list->entries);
  std::free(list);
}

int fsel_matches_patterns(const char *name, const char *patterns) {
  if (!patterns || !*patterns) return 1;
  std::string_view rest = patterns;
  for (;;) {
    const size_t end = rest.find(PATTERN_SEPARATOR);
    const std::string pattern(rest.substr(0, end));
    if (fnmatch(pattern.c_str(), name, 0) == 0) return 1;
    if (end == std::string_view::npos) return 0;
    // "*.d64;*.t64" is tried as "*.d64" first, then as the "*.t64" left behind the ';'.
    rest.remove_prefix(end + 1);
  }
}

int fsel_compare_entries(const fsel_entry *a, const fsel_entry *b) {
  if (a->is_directory != b->is_directory) return a->is_directory ? -1 : 1;
  return std::strcmp(a->name, b->name);
}

fsel_list *fsel_list_dir_lfn(const char *directory, const char *patterns) {
  const std::string base = directory ? directory : "";
  DIR *d = opendir(base.empty() ? "." : base.c_str());
  if (!d) return nullptr;
  fsel_list *list = fsel_list_new();
  if (!list) {
    closedir(d);
    return nullptr;
  }
  while (const dirent *de = readdir(d)) {
    if (std::strlen(de->d_name) >= static_cast<size_t>(FSEL_NAME_SIZE)) continue;
    struct stat st{};
    // stat follows symbolic links, so a link to a directory counts as one and a dangling link is
    // skipped.
    if (stat((base + de->d_name).c_str(), &st) != 0) continue;
    const int is_directory = S_ISDIR(st.st_mode) ? 1 : 0;
    // Directories bypass the filter, so the user can still enter them whatever the patterns.
    if (!is_directory && !fsel_matches_patterns(de->d_name, patterns)) continue;
    if (list_append(list, de->d_name, is_directory) < 0) {
      log_err(LOG_MAIN, "Out of memory reading the directory `%s'.", base.c_str());
      fsel_list_free(list);
      closedir(d);
      return nullptr;
    }
  }
  closedir(d);
  std::sort(list->entries, list->entries + list->count,
            [](const fsel_entry &a, const fsel_entry &b) { return fsel_compare_entries(&a, &b) < 0; });
  return list;
}
