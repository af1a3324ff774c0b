// The CBM DOS status numbers and their texts, shared by the drives that
// answer on channel 15, and the status line they give.
//
// dos_errors.cpp: dos_error_text, dos_status_line
#pragma once
#include <cstddef>

// The status numbers the drives set.
constexpr int DOS_OK = 0;
constexpr int DOS_FILES_SCRATCHED = 1;
constexpr int DOS_SELECTED_PARTITION = 2;
constexpr int DOS_UNIMPLEMENTED = 3;
constexpr int DOS_WRITE_PROTECT_ON = 26;
constexpr int DOS_SYNTAX_ERROR = 30;
constexpr int DOS_INVALID_COMMAND = 31;
constexpr int DOS_LINE_TOO_LONG = 32;
constexpr int DOS_INVALID_FILE_NAME = 33;
constexpr int DOS_NO_FILE_NAME = 34;
constexpr int DOS_WRITE_FILE_OPEN = 60;
constexpr int DOS_FILE_NOT_OPEN = 61;
constexpr int DOS_FILE_NOT_FOUND = 62;
constexpr int DOS_FILE_EXISTS = 63;
constexpr int DOS_FILE_TYPE_MISMATCH = 64;
constexpr int DOS_NO_BLOCK = 65;
constexpr int DOS_ILLEGAL_TRACK_OR_SECTOR = 66;
constexpr int DOS_ILLEGAL_SYSTEM_T_OR_S = 67;
constexpr int DOS_NO_CHANNEL = 70;
constexpr int DOS_DISK_FULL = 72;
constexpr int DOS_VERSION = 73;
constexpr int DOS_DRIVE_NOT_READY = 74;
constexpr int DOS_SELECTED_PARTITION_ILLEGAL = 77;
constexpr int DOS_DIRECTORY_NOT_EMPTY = 80;
constexpr int DOS_PERMISSION_DENIED = 81;

// The text of a status number; "UNKNOWN ERROR NUMBER" for one the table lacks.
// 73 gives the virtual drive's identification.
const char *dos_error_text(int number);
// Writes "%02d,%s,%02d,%02d\r" (number, text, track, sector) into out, cut to
// size - 1 characters; the length written, or -1 when size is 0.
int dos_status_line(char *out, size_t size, int number, const char *text, int track, int sector);
