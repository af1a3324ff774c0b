// System files (ROM images, ROM sets) found along the search path held in the
// setting Directory, and the ROM loader.
//
// sysfile.cpp:  system_file_set_machine, system_file_register_settings,
//               system_file_register_options, system_file_path_set,
//               system_file_search_path, path_list_find, system_file_open,
//               system_file_find
// rom_image.cpp: rom_image_load
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

// Keeps a copy of the platform's default search path for the machine. Returns 0.
int system_file_set_machine(const char *machine_name);
int system_file_register_settings();
int system_file_register_options();
// Setter of Directory: stores the text and rebuilds the search path ("$$" is
// the machine's default list; relative entries are taken from the current
// directory). Always 0.
int system_file_path_set(const char *text);
// The effective search path (entries joined with ';'), or nullptr.
const char *system_file_search_path();
// A new string with the full name of the file, or nullptr. A name holding '/'
// is only made absolute and normalised; any other name is tried in each entry
// of the ';'-separated list, the first that passes access(mode) wins.
char *path_list_find(const char *name, const char *path_list, int mode);
// Opens the file found along the search path ("rb"); the full name goes to
// *full_name when given (the caller frees it), else nullptr there.
FILE *system_file_open(const char *name, char **full_name);
// 0 when the file can be opened for reading, else -1; *full_name as above.
int system_file_find(const char *name, char **full_name);

// Loads a ROM image found along the search path into area (max_size bytes):
// a short image lands at the top of the area, an image two bytes too long
// loses its load address, a longer one its end. The number of bytes loaded,
// or -1 (a missing file gives no message).
int rom_image_load(const char *name, uint8_t *area, int min_size, int max_size);
