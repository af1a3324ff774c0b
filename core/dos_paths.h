// Program path, boot directory, default file names and signals of the host.
// Host paths use '/'; the boot directory is the directory of the program.
//
// dos_paths.cpp: dos_record_program_path, dos_program_name, dos_boot_dir,
//                dos_sysfile_path_list, dos_config_file_name, dos_config_save_name,
//                dos_open_log_file, dos_log_fallback, dos_log_fallback_take,
//                dos_is_relative_path
#pragma once
#include <cstdarg>
#include <cstdio>
#include <string>

int dos_record_program_path(int *argc, char **argv);
const char *dos_program_name();
const char *dos_boot_dir();
const char *dos_sysfile_path_list(const char *machine_name);
const char *dos_config_file_name();
const char *dos_config_save_name();
FILE *dos_open_log_file();
// Keeps a main-log line written before the log file is open; 0.
int dos_log_fallback(const char *level_prefix, const char *format, va_list args);
// The kept lines, one per line with its level prefix, handed over once.
std::string dos_log_fallback_take();
int dos_is_relative_path(const char *path);
