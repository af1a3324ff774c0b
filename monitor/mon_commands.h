// The monitor's commands on memory and machine state, labels, command files,
// the disk of unit 8 and snapshots. The command grammar calls them once a
// command's form is recognised; the monitor loop records and plays back lines
// through them.
//
// Addresses are monitor addresses (memory space in bits 16 and up, location in
// bits 0-15); an absent address is the invalid address, a space of 0 means the
// default space.
//
// mon_memory.cpp:    mon_display_memory, mon_display_bitmap, mon_fill_memory,
//                    mon_hunt_memory, mon_compare_memory, mon_move_memory, mon_show_io
// mon_registers.cpp: mon_print_registers, mon_assign_register, mon_goto, mon_print_convert,
//                    mon_bank_command, mon_device_command, mon_sidefx_command,
//                    mon_radix_command, mon_exit_command, mon_quit_command
// mon_file.cpp:      mon_load_file, mon_save_file, mon_verify_file, mon_write_host_file,
//                    mon_record_start,
//                    mon_record_stop, mon_record_line, mon_request_playback,
//                    mon_load_labels, mon_playback_requested, mon_play_file,
//                    mon_dump_snapshot, mon_undump_snapshot, mon_change_dir
// mon_label.cpp:     mon_add_label, mon_remove_label, mon_show_labels, mon_save_labels,
//                    mon_label_for_address, mon_address_for_label, mon_clear_labels
// mon_disk.cpp:      mon_disk_command, mon_block_command
#pragma once
#include <cstdint>
#include <cstdio>
#include <span>

#include "monitor/mon_core.h"

// Display types of "m" and "i": the text display, else a mon_radix.
constexpr int MON_DISPLAY_TEXT = 0;

// The sidefx command's argument (the scanner's TOGGLE values); SHOW alone.
constexpr int MON_SIDEFX_ON = 0;
constexpr int MON_SIDEFX_OFF = 1;
constexpr int MON_SIDEFX_TOGGLE = 2;
constexpr int MON_SIDEFX_SHOW = -1;
// The radix command without a letter.
constexpr int MON_RADIX_SHOW = 0;

// --- memory (mon_memory.cpp) ---
// "m" and "i": type MON_DISPLAY_TEXT or a radix; the dot address moves past the bytes shown.
void mon_display_memory(int type, mon_addr start, mon_addr end);
// "mc" (8 bits, 8 lines) and "ms" (24 bits, 21 lines).
void mon_display_bitmap(mon_addr start, mon_addr end, int bits_per_line, int lines);
// "fill" and ">" (an absent end: the data written once). The caller empties
// its data list afterwards, whatever the outcome.
void mon_fill_memory(mon_addr start, mon_addr end, std::span<const uint8_t> data);
void mon_hunt_memory(mon_addr start, mon_addr end, std::span<const uint8_t> data);
void mon_compare_memory(mon_addr start, mon_addr end, mon_addr destination);
void mon_move_memory(mon_addr start, mon_addr end, mon_addr destination);
// "io": the video chip, both CIAs and the sound chip, read with side effects.
void mon_show_io();

// --- registers and machine state (mon_registers.cpp) ---
// "registers": space 0 is the default space.
void mon_print_registers(int space);
// One "register = number" pair of the registers command, for the default space.
void mon_assign_register(int reg, int value);
void mon_goto(mon_addr address);
// "~": the value in decimal, hexadecimal, octal and binary.
void mon_print_convert(int value);
// "bank": space 0 is the default space; bank_name nullptr lists the banks.
void mon_bank_command(int space, const char *bank_name);
// "device": space 1 to 3.
void mon_device_command(int space);
// "sidefx": one of the MON_SIDEFX_ values.
void mon_sidefx_command(int mode);
// "radix": 1 to 4 (hexadecimal, decimal, octal, binary) or MON_RADIX_SHOW.
void mon_radix_command(int radix);
// "exit" closes the monitor; "quit" closes it and ends the program.
void mon_exit_command();
void mon_quit_command();

// --- host files, command files, snapshots (mon_file.cpp) ---
// "load" (raw 0) and "bload" (raw 1).
void mon_load_file(const char *name, mon_addr address, int raw);
// "save" (raw 0: the start location first) and "bsave" (raw 1).
void mon_save_file(const char *name, mon_addr start, mon_addr end, int raw);
void mon_verify_file(const char *name, mon_addr address);
// Writes a host file whole: beside the old one under a temporary name, then
// renamed over it (a device is written as it is, core/util.h file_replace), so
// a failed write leaves the old file. Once the file is open, prints announce,
// then the name in quotes and "...\n"; write gets the open stream and returns 0
// or a negative number with errno set. A failure prints "Saving for `%s'
// failed: %s.\n".
void mon_write_host_file(const char *name, const char *announce, int (*write)(FILE *out, void *data),
                         void *data);
void mon_record_start(const char *name);
void mon_record_stop();
// The monitor loop hands every line it runs to this before running it; it is
// appended to the recording file while a recording is on.
void mon_record_line(const char *line);
// "playback": the file is played by the monitor loop after the current line.
void mon_request_playback(const char *name);
// "load_labels": the same request for a label file, whose lines are played
// back only when each is one add_label ("al") command, as save_labels writes
// them (they name their own spaces); any other line is refused with "Not a
// label definition, not run: %s\n", and blank lines are passed over.
void mon_load_labels(int space, const char *name);
int mon_playback_requested();
// Plays the requested file back (when there is a request) and drops the request.
void mon_play_file();
void mon_dump_snapshot(const char *name);
void mon_undump_snapshot(const char *name);
void mon_change_dir(const char *path);

// --- labels (mon_label.cpp) ---
void mon_add_label(mon_addr address, const char *name);
void mon_remove_label(int space, const char *name);
void mon_show_labels(int space);
void mon_save_labels(int space, const char *file_name);
// The newest label at the location, or nullptr.
const char *mon_label_for_address(int space, uint16_t location);
// The location of the newest label of that name, or -1.
int mon_address_for_label(int space, const char *name);
// Empties the space's label table (mon_setup calls it for spaces 1 to 3).
void mon_clear_labels(int space);

// --- the disk of unit 8 (mon_disk.cpp) ---
// "@": the text goes to unit 8's command channel.
void mon_disk_command(const char *text);
// "br" (write 0) and "bw" (write 1); an absent address on "br" prints the block.
void mon_block_command(int write, int track, int sector, mon_addr address);
