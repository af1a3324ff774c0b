// The file-system device: a host directory served as disk drive 8 to 11 on
// the serial bus, with program files as plain host files or in P00 files.
//
// fsdevice.cpp:          fsdevice_attach_unit, fsdevice_detach_unit, fsdevice_set_error,
//                        fsdevice_open, fsdevice_read, fsdevice_write, fsdevice_close,
//                        fsdevice_flush
// fsdevice_listing.cpp:  fsdevice_listing_open, fsdevice_listing_read, fsdevice_pattern_match
// fsdevice_commands.cpp: fsdevice_execute_command
// fsdevice_p00.cpp:      p00_type_from_name, p00_read_header, p00_write_header,
//                        fsdevice_dos_name, fsdevice_shorten_name, fsdevice_p00_find,
//                        fsdevice_p00_free_entry, fsdevice_p00_create, fsdevice_prefix_match
// fsdevice_path.cpp:     fsdevice_name_is_safe, fsdevice_unit_dir_open, fsdevice_subdir_open,
//                        fsdevice_parent_open, fsdevice_entry_exists
// fsdevice_settings.cpp: fsdevice_register_resources, fsdevice_register_options,
//                        fsdevice_dir, fsdevice_get_path, fsdevice_change_dir,
//                        fsdevice_convert_p00, fsdevice_save_p00, fsdevice_hide_cbm_files
// fsdevice_internal.h:   the unit records shared by these files
#pragma once
#include <cstdint>
#include <cstdio>

constexpr int FSDEVICE_FIRST_UNIT = 8;
constexpr int FSDEVICE_LAST_UNIT = 11;
constexpr int FSDEVICE_UNITS = FSDEVICE_LAST_UNIT - FSDEVICE_FIRST_UNIT + 1;
constexpr int P00_HEADER_SIZE = 26;
constexpr int P00_NAME_SIZE = 16;

// Registers the device for unit 8 to 11 in the serial bus unit table under
// "1541 FS Drive" with its status at 73: 0, or 1 for another unit or one that
// is taken. Closing every channel of the unit and taking it out again: 0, or
// -1 when the unit is not the device's.
int fsdevice_attach_unit(int unit);
int fsdevice_detach_unit(int unit);
// The unit's status (number 73 gives the device's own identification). A
// number other than 0 is ignored while an error other than 73 is pending.
void fsdevice_set_error(int unit, int number);

// The device's bus operations; the context is the unit's record. Results are
// 0, 2 for an error and 0x40 at the end of data.
int fsdevice_open(void *context, const char *name, int length, unsigned sa);
int fsdevice_read(void *context, uint8_t *byte, unsigned sa);
int fsdevice_write(void *context, uint8_t byte, unsigned sa);
int fsdevice_close(void *context, unsigned sa);
void fsdevice_flush(void *context, unsigned sa);

// The CBM type of a P00 file name's extension (D 0, S 1, P 2, U 3, R 4), or -1.
int p00_type_from_name(const char *name);
// Reads the 26-byte header: the 16 name bytes and a terminator into name
// (17 bytes), the record length into *record_length unless it is nullptr.
// 0, or -1 unless all 26 bytes were read and the magic is right.
int p00_read_header(FILE *stream, uint8_t *name, unsigned *record_length);
// Seeks to the start and writes the header: -1 when the seek fails, else the
// number of headers written (1, or 0 when the write fails).
int p00_write_header(FILE *stream, const uint8_t *name, unsigned record_length);
// The 8-character base of a P00 file name made from a CBM name of length
// bytes, into base (9 bytes).
void fsdevice_dos_name(const uint8_t *name, int length, char *base);
// Shortens a base in place to 8 characters: underscores, then vowels, then
// letters, then any characters, each from the right end.
void fsdevice_shorten_name(char *base);

int fsdevice_register_resources();
int fsdevice_register_options();
// The FSDevice<unit>Dir setting of unit 8 to 11, or nullptr.
const char *fsdevice_dir(int unit);
// The same; another unit logs "Boom! fsdevice_get_path called with invalid device %d".
const char *fsdevice_get_path(int unit);
// Stores a new directory for unit 8 to 11 when it differs (nullptr becomes "").
void fsdevice_change_dir(int unit, const char *directory);
int fsdevice_convert_p00(int unit);
int fsdevice_save_p00(int unit);
int fsdevice_hide_cbm_files(int unit);
