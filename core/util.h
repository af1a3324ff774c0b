// Shared small operations: allocation that never returns none, strings, paths,
// line reading, whole-file and little-endian array I/O, running outside programs.
//
// util.cpp:      mem_alloc, mem_calloc, mem_realloc, mem_strdup, str_vformat, str_join, str_assign,
//                str_replace_all, str_parse_number, str_trim_spaces, text_line_before,
//                text_line_after, buf_append
// util_file.cpp: path_split, current_dir_alloc, path_is_relative, path_follow_links,
//                backup_name_of, file_rename_to_backup, file_can_open, fd_size, file_read_all,
//                file_write_all, temp_file_create, file_replace, text_file_open, text_stream_refusal,
//                file_read_refusal,
//                line_read_whole, line_read_trimmed, dword_array_read, dword_array_write
// util_run.cpp:  command_run_redirected
#pragma once
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

// Allocation: a failure logs "Virtual memory exhausted: cannot allocate %lu bytes."
// and ends the program with exit code -1. Blocks are released with std::free.
void *mem_alloc(size_t size);
void *mem_calloc(size_t count, size_t size);
void *mem_realloc(void *block, size_t size);
char *mem_strdup(const char *text);

// The text the format and arguments make, whole whatever its length.
std::string str_vformat(const char *format, va_list args);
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
// A new string with the name that symbolic links in the file name's last part
// lead to (the name itself when that is no link; a dangling link gives the
// name it points at). nullptr with errno set when the links cannot be read or
// go round (ELOOP).
char *path_follow_links(const char *path);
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
// Replaces a file with what write puts under the name it is given, so that the
// name holds either the old file or the new one whole. A regular file (or a
// name not there yet) is written beside itself under a temporary name, synced
// and renamed over the old one; a symbolic link is followed, so the file it
// names is replaced and the link stays. A name that is no regular file (a
// device, a FIFO) is written to as it is, never replaced by a file of ours; a
// directory is kept, with FILE_REPLACE_RENAME_FAILED.
// write returns 0, or a negative number. 0, or one of FILE_REPLACE_* with
// errno set; nothing of the new file is left behind on a failure.
constexpr int FILE_REPLACE_NO_TEMPORARY = -1;  // no file could be made beside it
constexpr int FILE_REPLACE_WRITE_FAILED = -2;  // write failed (or the sync after it)
constexpr int FILE_REPLACE_RENAME_FAILED = -3;
int file_replace(const char *name, int (*write)(const char *file_name, void *data), void *data);
// The most a text file read line by line (configuration, palette, ROM sets)
// may hold; a single line is refused beyond it.
constexpr size_t TEXT_FILE_LIMIT = 16 * 1024 * 1024;
constexpr int LINE_TOO_LONG = -2;
// Opens a text file for reading (a FIFO does not block the open). nullptr with
// *refusal cleared when it cannot be opened (errno tells why), or with
// *refusal set to the reason when it is no regular file (a device such as
// /dev/zero would never end) or is larger than TEXT_FILE_LIMIT.
FILE *text_file_open(const char *name, const char **refusal);
// The reason an open stream cannot be read as a text file (as above), or
// nullptr when it can.
const char *text_stream_refusal(FILE *stream);
// Why a file a user named (an image, a snapshot, a program) cannot be read:
// "not a regular file" (errno EINVAL) for a FIFO, whose open would wait for a
// writer, a device or a directory; nullptr for a regular file or a name that
// cannot be looked at (the open that follows says why). It never opens the name.
const char *file_read_refusal(const char *name);
// The growing buffer of the line readers; it frees its text when it goes.
struct line_buffer {
  char *text = nullptr;
  size_t room = 0;
  line_buffer() = default;
  line_buffer(const line_buffer &) = delete;
  line_buffer &operator=(const line_buffer &) = delete;
  ~line_buffer() { std::free(text); }
};
// One whole line, whatever its length, into line->text without its newline;
// *had_newline (when given) tells whether it ended with one. Its length; -1 at
// the end of the file; LINE_TOO_LONG for a line longer than TEXT_FILE_LIMIT
// (what was read of it is dropped, the rest stays unread).
int line_read_whole(line_buffer *line, FILE *stream, int *had_newline);
// As line_read_whole, then a CR before the newline and the leading and
// trailing spaces (not tabs) are removed.
int line_read_trimmed(line_buffer *line, FILE *stream);
int dword_array_read(int fd, uint32_t *array, size_t byte_count);
int dword_array_write(int fd, const uint32_t *array, size_t byte_count);

// Runs program (searched along PATH) with the argument vector argv (argv[0]
// included, ended by nullptr), never through a shell, with its standard output
// and standard error sent to the named files when given. Returns the program's
// exit status, or -1 when it could not be run or did not exit normally.
int command_run_redirected(const char *program, char *const argv[], const char *stdout_file,
                           const char *stderr_file);
