// The file selector: one host directory in four columns on the text screen,
// directories first, filtered by wildcard patterns, with paging, type-ahead
// search, `..`, and (when the caller gives a listing function) a preview of a
// disk or tape image in the image browser from which a program is chosen.
//
// The selector keeps its current folder in its own state: it never changes
// the process's working directory, and the paths it returns are absolute.
//
// uifilesel.cpp:      fsel_select_file, fsel_draw_entry
// uifilesel_list.cpp: fsel_list_new, fsel_list_free, fsel_list_dir_lfn, fsel_compare_entries,
//                     fsel_matches_patterns
#pragma once
#include <cstddef>

#include "ui/uibrowse.h"

constexpr int FSEL_NAME_SIZE = 256;  // 255 characters and the terminating zero
constexpr int FSEL_LIST_GROWTH = 100;

struct fsel_entry {
  char name[FSEL_NAME_SIZE];
  int is_directory;  // 1 for a directory
};

struct fsel_list {
  int capacity;
  int count;
  fsel_entry *entries;  // grows by FSEL_LIST_GROWTH entries when full
};

// Asks the user for a file in a full-screen selector with the title.
// start_directory nullptr: the process's current directory (a relative one
// is taken from there). patterns: wildcard patterns separated by ';', nullptr
// or "" for all files. default_name (may be nullptr): the entry the cursor
// starts on, compared ignoring case. With a listing function (for example
// dirlist_read_disk_image) and program_name, Space on a file previews it in the
// image browser; *program_name is first set to nullptr and, when the user
// picks a program there, receives that name (PETSCII, released with std::free)
// while the image's path is returned.
// Returns the absolute path of the chosen file (directory + name), valid until
// the next call, or nullptr when the user cancels or the directory cannot be
// read.
//
// Choosing an image and a program in it for autostart:
//   char *program = nullptr;
//   const char *image = fsel_select_file("Autostart disk image", nullptr, patterns, nullptr,
//                                        dirlist_read_disk_image, &program);
//   if (image) autostart_from_disk(image, program);  // program nullptr: the first one
//   std::free(program);
const char *fsel_select_file(const char *title, const char *start_directory, const char *patterns,
                             const char *default_name, browse_listing_function listing,
                             char **program_name);

// An empty list; nullptr when out of memory. Released with fsel_list_free.
fsel_list *fsel_list_new();
void fsel_list_free(fsel_list *list);
// The directory (ending in '/', or "" for ".") read into a new sorted list:
// every directory, "." and ".." included, and each other entry whose name
// matches one of the patterns (once, however many it matches; all of them
// when there are no patterns). Entries whose status cannot be read are
// skipped. nullptr when the directory cannot be read.
fsel_list *fsel_list_dir_lfn(const char *directory, const char *patterns);
// Order: a directory before a file, then the names byte by byte.
int fsel_compare_entries(const fsel_entry *a, const fsel_entry *b);
// 1 when the name matches one of the ';'-separated shell-style patterns (or
// patterns is nullptr or empty), else 0.
int fsel_matches_patterns(const char *name, const char *patterns);

// One cell of the list at (column, row): 18 cells, " name " for a file and
// " name/ " for a directory, long names shortened with ".."; blanks for an
// index past the end. In the current colour.
void fsel_draw_entry(const fsel_list *list, int index, int column, int row);
