// The CBM DOS status table and the status line.
#include "media/dos_errors.h"

#include <cstdio>

namespace {

// Turns a status number into its text by a linear search of a constant table, and formats number,
// text, track and sector into the line a drive answers with. The formatter takes the text as an
// argument and does not look it up, so a drive can put wording of its own behind a number.
struct dos_error_row {
  int number;
  const char *text;
};

constexpr dos_error_row dos_error_table[] = {
    {DOS_OK, "OK"},
    {DOS_FILES_SCRATCHED, "FILES SCRATCHED"},
    {DOS_SELECTED_PARTITION, "SELECTED PARTITION"},
    {DOS_UNIMPLEMENTED, "UNIMPLEMENTED"},
    {DOS_WRITE_PROTECT_ON, "WRITE PROTECT ON"},
    {DOS_SYNTAX_ERROR, "SYNTAX ERROR"},
    {DOS_INVALID_COMMAND, "SNERR INVALID COMMAND"},
    {DOS_LINE_TOO_LONG, "SNERR LINE TOO LONG"},
    {DOS_INVALID_FILE_NAME, "SNERR INVAL FILE NAME"},
    {DOS_NO_FILE_NAME, "SNERR NO FILE NAME"},
    {DOS_WRITE_FILE_OPEN, "WRITE FILE OPEN"},
    {DOS_FILE_NOT_OPEN, "FILE NOT OPEN"},
    {DOS_FILE_NOT_FOUND, "FILE NOT FOUND"},
    {DOS_FILE_EXISTS, "FILE EXISTS"},
    {DOS_FILE_TYPE_MISMATCH, "FILE TYPE MISMATCH"},
    {DOS_NO_BLOCK, "NO BLOCK"},
    {DOS_ILLEGAL_TRACK_OR_SECTOR, "ILLEGAL TRACK OR SECTOR"},
    {DOS_ILLEGAL_SYSTEM_T_OR_S, "ILLEGAL SYSTEM T OR S"},
    {DOS_NO_CHANNEL, "NO CHANNEL"},
    {DOS_DISK_FULL, "DISK FULL"},
    {DOS_VERSION, "VIRTUAL DRIVE EMULATION V2.2"},
    {DOS_DRIVE_NOT_READY, "DRIVE NOT READY"},
    {DOS_SELECTED_PARTITION_ILLEGAL, "SELECTED PARTITION ILLEGAL"},
    {DOS_DIRECTORY_NOT_EMPTY, "DIRECTORY NOT EMPTY"},
    {DOS_PERMISSION_DENIED, "PERMISSION DENIED"},
};

}  // namespace

// The result is a string literal even for an unknown number, so it is never null and must not be
// freed.
const char *dos_error_text(int number) {
  for (const dos_error_row &row : dos_error_table)
    if (row.number == number) return row.text;
  return "UNKNOWN ERROR NUMBER";
}

int dos_status_line(char *out, size_t size, int number, const char *text, int track, int sector) {
  if (size == 0) return -1;
  const int n = std::snprintf(out, size, "%02d,%s,%02d,%02d\r", number, text, track, sector);
  if (n < 0) {
    out[0] = 0;
    return 0;
  }
  // snprintf returns the length of the uncut line, so a cut one reports size - 1: "00,OK,00,00\r"
  // has 12 characters, and with size 8 the buffer holds "00,OK,0" and the result is 7.
  return static_cast<size_t>(n) < size ? n : static_cast<int>(size - 1);
}
