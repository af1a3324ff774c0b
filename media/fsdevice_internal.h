// The file-system device's unit records, shared by its files (not for other
// components).
#pragma once
#include <dirent.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "core/charset.h"
#include "media/fsdevice.h"
#include "media/serial_bus.h"

constexpr int FSDEVICE_CHANNELS = BUS_CHANNELS;
constexpr unsigned FSDEVICE_COMMAND_CHANNEL = 15;
constexpr int FSDEVICE_PATH_MAX = 1024;
constexpr int FSDEVICE_LINE_MAX = 1032;
constexpr int FSDEVICE_STATUS_MAX = 1024;
constexpr int FSDEVICE_COMMAND_MAX = 1023;
constexpr int FSDEVICE_NAME_MAX = 256;

// Results of the device operations.
constexpr int FSDEVICE_OK = 0;
constexpr int FSDEVICE_ERROR = 2;
constexpr int FSDEVICE_EOF = 0x40;
constexpr uint8_t FSDEVICE_NO_DATA = 199;  // the byte that comes with the end of data

enum class fs_mode : int { write = 0, read = 1, append = 2, listing = 3 };

// CBM file types.
constexpr int CBM_DEL = 0;
constexpr int CBM_SEQ = 1;
constexpr int CBM_PRG = 2;
constexpr int CBM_USR = 3;
constexpr int CBM_REL = 4;

struct fs_channel {
  FILE *stream;                     // open host file, or nullptr
  DIR *dir;                         // open host directory of a listing, or nullptr
  fs_mode mode;
  char dir_path[FSDEVICE_PATH_MAX];  // the listed directory as shown in the header
  uint8_t line[FSDEVICE_LINE_MAX];   // the current listing line
  int line_left;                     // bytes of the line not yet delivered
  int line_pos;                      // next byte of the line
  int eof;                           // the listing's last line has been made
  unsigned line_address;             // emulated address of the next listing line
  int type;                          // CBM file type
  char pattern[FSDEVICE_NAME_MAX];   // wildcard part of a "$" name (PETSCII)
  // A new file is written under a temporary name and gets its own name only
  // when it is closed whole. save_temp is empty when no such file is open.
  char save_temp[FSDEVICE_NAME_MAX];  // the temporary name in the save's folder
  int save_dir_fd;                    // that folder (owned while save_temp is set)
  char save_name[FSDEVICE_NAME_MAX];  // the host name; empty: a P00 name chosen at the close
  uint8_t save_cbm[FSDEVICE_NAME_MAX];  // the CBM name of a P00 file
  size_t save_cbm_length;
  int save_failed;                    // a byte could not be written
};

struct fs_unit {
  int unit;
  int attached;
  fs_channel channels[FSDEVICE_CHANNELS];
  int error;                              // current DOS status number
  char status[FSDEVICE_STATUS_MAX];       // the status line
  int status_length;
  int status_pos;
  uint8_t command[FSDEVICE_COMMAND_MAX];  // bytes written to channel 15
  int command_length;
};

extern fs_unit fs_units[FSDEVICE_UNITS];

// A PETSCII name of length bytes as a host name (out holds length + 1 bytes).
inline void fsdevice_to_ascii(const uint8_t *name, size_t length, char *out) {
  for (size_t i = 0; i < length; i++) out[i] = static_cast<char>(petscii_char_to_ascii(name[i], 0));
  out[length] = 0;
}

inline fs_unit *fs_unit_of(void *context) { return static_cast<fs_unit *>(context); }
// An error other than 0 and 73 blocks later errors until it is read or reset.
inline bool fs_error_pending(const fs_unit &u) { return u.error != 0 && u.error != 73; }
// Sets number unless an error is pending; FSDEVICE_ERROR either way, so that
// a failing operation can end with it.
int fs_fail(fs_unit &u, int number);

// fsdevice_listing.cpp: opens channel 0 (closed) as a listing of the parsed
// "$" name (PETSCII); the operation's result. The next listing byte.
int fsdevice_listing_open(fs_unit &u, const uint8_t *name, size_t length);
int fsdevice_listing_read(fs_unit &u, fs_channel &ch, uint8_t *byte);
// The listing's match: the whole name against the pattern.
bool fsdevice_pattern_match(const uint8_t *pattern, size_t pattern_length, const uint8_t *name,
                            size_t name_length);

// fsdevice_commands.cpp: runs the collected command of channel 15.
void fsdevice_execute_command(fs_unit &u);

// fsdevice_p00.cpp
// The load's match: the pattern's characters against the name's ("?" any,
// "*" ends with success); a longer name matches.
bool fsdevice_prefix_match(const uint8_t *pattern, size_t pattern_length, const uint8_t *name,
                           size_t name_length);
// Looks in the directory for a P00 file whose header name matches the CBM
// name (the prefix match, or the whole name when whole is set): 0 with its
// entry name in entry (FSDEVICE_NAME_MAX bytes), or -1.
int fsdevice_p00_find(int dir_fd, const uint8_t *name, size_t length, bool whole, char *entry);
// The first P00 file name for a CBM name of the type that is not taken in
// the directory (FSDEVICE_NAME_MAX bytes in entry): 0, or -1 when all are.
int fsdevice_p00_free_entry(int dir_fd, const uint8_t *name, size_t length, int type, char *entry);
// Creates the file entry (which must not exist) with the P00 header for the
// CBM name; the open stream positioned after the header, or nullptr (nothing
// is left behind).
FILE *fsdevice_p00_create(int dir_fd, const char *entry, const uint8_t *name, size_t length);
// The type letter of a CBM type ("D", "S", "P", "U", "R").
char fsdevice_type_letter(int type);

// fsdevice_path.cpp
// A name the emulated program gives for a file in a directory: one path
// component, not empty, not "." or "..".
bool fsdevice_name_is_safe(const char *name);
// The unit's directory opened (an empty setting is the current directory),
// or -1.
int fsdevice_unit_dir_open(int unit);
// A relative path of safe components below dir_fd, opened one component at a
// time without following symbolic links: the directory's descriptor, or -1
// with errno set (EINVAL for a refused path).
int fsdevice_subdir_open(int dir_fd, const char *path);
// The directory that holds the last component of a relative path: its
// descriptor and the component in *last (pointing into path), or -1.
int fsdevice_parent_open(int dir_fd, const char *path, const char **last);
// Whether an entry of that name exists (a dangling symbolic link counts).
bool fsdevice_entry_exists(int dir_fd, const char *name);
