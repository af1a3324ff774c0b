// ROM sets: named groups of settings that select ROM images. A ROM set file
// (".trs") holds one set as configuration lines; the ROM set archive is one
// text file of several named sets, kept in memory while it is worked on.
//
// romset_file.cpp:    rom_set_file_load, rom_set_file_dump
// romset_archive.cpp: rom_set_archive_load, rom_set_archive_save,
//                     rom_set_archive_save_entry, rom_set_archive_select,
//                     rom_set_archive_store, rom_set_archive_delete,
//                     rom_set_archive_clear, rom_set_archive_count,
//                     rom_set_archive_name, rom_set_archive_lines
#pragma once

// 0 loaded; 1 loaded, but a line was invalid; -1 the file was not found.
int rom_set_file_load(const char *file_name);
// Writes the configuration lines of the named settings (list ended by nullptr).
int rom_set_file_dump(const char *file_name, const char *const *names);

// Reads the archive; entries of a name already loaded are replaced in place.
// With select set, the first entry read is applied. 0, or -1.
int rom_set_archive_load(const char *file_name, int select);
int rom_set_archive_save(const char *file_name);
int rom_set_archive_save_entry(const char *file_name, const char *entry_name);
// Applies the entry's settings; -1 when there is no such entry.
int rom_set_archive_select(const char *entry_name);
// Creates or replaces the entry with the current values of the named settings.
int rom_set_archive_store(const char *entry_name, const char *const *names);
int rom_set_archive_delete(const char *entry_name);
int rom_set_archive_clear();
int rom_set_archive_count();
// The entry's name, or nullptr when the index is out of range.
const char *rom_set_archive_name(int index);
// The number of setting lines of the entry and, in *lines, the lines; -1 when
// the index is out of range. The lines stay valid until the archive changes.
int rom_set_archive_lines(int index, const char *const **lines);
