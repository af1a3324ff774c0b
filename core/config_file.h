// The configuration file: one section per machine ("[C64]"), one line
// Name=value per setting; other sections are kept as they are when saving.
//
// config_file.cpp: resource_file_load, resource_parse_line, resource_file_save
#pragma once
#include <cstdio>

// 0 loaded; -1 the file cannot be opened; -2 a line of the machine section
// was invalid; -3 the file has no machine section. nullptr: the default file.
int resource_file_load(const char *file_name);
// Reads and applies one line: 0 end of file or a "[" line, 1 a blank line or
// an accepted setting, -1 an invalid line, -2 an unknown setting name.
int resource_parse_line(FILE *stream);

constexpr int CONFIG_SAVE_NO_BACKUP = -2;     // the old file could not be kept as backup
constexpr int CONFIG_SAVE_UNREADABLE = -3;    // the old file (or its links) could not be read
constexpr int CONFIG_SAVE_CANNOT_CREATE = -4; // the new file could not be written
constexpr int CONFIG_SAVE_LINE_BREAK = -5;    // a string value holds a line break
// Writes the machine section in place of the old one, keeping every other
// line byte for byte and the old file as NAME.BAK. Through a symbolic link the
// file it leads to is saved (the link stays). The new file, with the old one's
// permissions, is written beside it and replaces it in one rename once the
// backup (a second link to the old file, or a copy) is in place, so the file
// is at every moment the old one or the new one; on failure the old file is
// untouched. A name that is no regular file (a device, a FIFO) gets the
// machine section written into it as it is, and is never replaced or backed up;
// a device or FIFO that holds the backup's name stays too, and the save fails
// with CONFIG_SAVE_NO_BACKUP.
// 0 or a negative code above.
int resource_file_save(const char *file_name);
