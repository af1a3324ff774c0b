// The command interpreter of the virtual drive's channel 15. Its commands
// are not built yet: every command is answered as one the drive does not
// know.
#include <cstdio>

#include "media/vdrive.h"

int vdrive_exec_dos_command(virtual_drive *drive, const uint8_t *command, int length) {
  char text[VDRIVE_COMMAND_SIZE + 1];
  int n = 0;
  for (; n < length && n < VDRIVE_COMMAND_SIZE; n++) text[n] = static_cast<char>(command[n]);
  // A command sent with PRINT# ends with a carriage return that is not part of it.
  while (n > 0 && text[n - 1] == '\r') n--;
  text[n] = '\0';
  log_err(vdrive_log(), "Wrong command `%s'.", text);
  vdrive_set_error(drive, DOS_INVALID_COMMAND, 0, 0);
  return DOS_INVALID_COMMAND;
}
