// Shared small operations: allocation that never returns none, strings, paths,
// line reading, whole-file and little-endian array I/O, running outside programs.
//
// util.cpp:      mem_alloc, mem_calloc, mem_realloc, mem_strdup, str_join, str_assign,
//                str_replace_all, str_parse_number, str_trim_spaces, text_line_before,
//                text_line_after, buf_append
// util_file.cpp: path_split, current_dir_alloc, path_is_relative, backup_name_of,
//                file_rename_to_backup, file_can_open, fd_size, file_read_all,
//                file_write_all, temp_file_create, line_read_trimmed, dword_array_read,
//                dword_array_write
// util_run.cpp:  command_run_redirected
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

// Allocation: a failure logs "Virtual memory exhausted: cannot allocate %lu bytes."
// and ends the program with exit code -1. Blocks are released with std::free.
void *mem_alloc(size_t size);
void *mem_calloc(size_t count, size_t size);
void *mem_realloc(void *block, size_t size);
char *mem_strdup(const char *text);

// A new string of the texts one after the other; the list ends with nullptr
// (at most 128 texts are taken).
char *str_join(const char *first, ...);
// Stores a copy of text in *place (reusing the old block); nullptr frees it.
char *str_assign(char **place, const char *text);
// A new string with every occurrence of search (not empty) replaced.
char *str_replace_all(const char *text, const char *search, const char *replacement);
// Parses a signed number in base; 0 and *value, or -1 when no digit was found.
int str_parse_number(const char *text, const char **end, int base, long *value);
// Removes leading and trailing space characters in place.
void str_trim_spaces(char *text);
const char *text_line_before(const char *start, const char *pos);
const char *text_line_after(const char *start, const char *pos);
// Appends count bytes to a growing buffer; returns the (possibly moved) buffer.
char *buf_append(char *buf, size_t *used, size_t *room, const void *data, size_t count);

// Splits at the last '/' or '\\'; each part is a new string or nullptr.
void path_split(const char *path, char **dir, char **name);
char *current_dir_alloc();
int path_is_relative(const char *path);
char *backup_name_of(const char *file_name);
int file_rename_to_backup(const char *file_name);
int file_can_open(const char *file_name);
long fd_size(int fd);
int file_read_all(const char *file_name, void *buf, size_t size);
int file_write_all(const char *file_name, const void *buf, size_t size);
// Creates a new file from the template (ending in XXXXXX, replaced in place)
// with mkstemp, then gives it the permissions an ordinary new file would get;
// its descriptor, or -1.
int temp_file_create(char *name_template);
// One line without its newline and outer spaces; its length, or -1 at the end.
int line_read_trimmed(char *buf, int size, FILE *stream);
int dword_array_read(int fd, uint32_t *array, size_t byte_count);
int dword_array_write(int fd, const uint32_t *array, size_t byte_count);

// Runs program (searched along PATH) with the argument vector argv (argv[0]
// included, ended by nullptr), never through a shell, with its standard output
// and standard error sent to the named files when given. Returns the program's
// exit status, or -1 when it could not be run or did not exit normally.
int command_run_redirected(const char *program, char *const argv[], const char *stdout_file,
                           const char *stderr_file);
