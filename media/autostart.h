// Autostarting an image or program file.
//
// autostart.cpp: autostart_from_any
#pragma once

// Autostarts the file (disk image, tape image, snapshot or program file);
// program_name, when given, is the PETSCII name of the program to load from
// a disk image. 0, or -1 after logging the failure.
int autostart_from_any(const char *file_name, const char *program_name);
