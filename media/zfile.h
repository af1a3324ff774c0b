// Files opened through the compressed-file layer. A gzip or bzip2 file, a
// zipcode disk set or a lynx archive is unpacked to a temporary file first and
// the caller gets a descriptor or stream on that; on close a file opened for
// writing is packed back when its data changed, and the temporary file is
// removed. While it is open, the frame loop packs it back soon after a change
// too (zfile_pack_check_due, zfile_pack_written). Other files are opened as
// they are.
//
// zfile.cpp:        zfile_log, zfile_open, zfile_fopen, zfile_close, zfile_fclose,
//                   zfile_close_all, zfile_compress, zfile_pack_check_due,
//                   zfile_pack_written, zfile_kept_count, zfile_open_count
// zfile_unpack.cpp: zfile_run_packer, zfile_gzip_name_rule, zfile_bzip2_name_rule,
//                   zfile_lynx_check, zfile_lynx_convert, zfile_unpack
#pragma once
#include <cstdio>
#include <string>

#include "core/log.h"

// The kind of a recognised file; the values are those kept in the list.
enum class zfile_kind : int {
  none = 0,  // not recognised: opened as it is
  gzip = 1,
  bzip2 = 2,
  archive = 3,  // reserved for archive programs; none are known
  zipcode = 4,
  lynx = 5,
};

// The "ZFile" log (opened on first use).
log_handle zfile_log();

// The host's open and fopen through the layer: -1 or nullptr on failure, with
// errno EACCES when writing was asked for a set or archive that can only be read.
// A stream counts as written when its mode has "w", "a" or "+"; writing needs
// an existing, writable file in either case.
int zfile_open(const char *name, int flags, int mode);
FILE *zfile_fopen(const char *name, const char *mode);
// Closes, packs back what was opened for writing and changed since it was
// unpacked (or last packed back), removes the temporary file. 0, or -1 (EBADF
// when packing failed: the failure is reported with log_user_error, naming the
// temporary file, which is kept then).
int zfile_close(int fd);
int zfile_fclose(FILE *stream);
// Closes every file the layer has open; 0, or -1 when a close or packing
// failed (every other file is closed and packed all the same).
int zfile_close_all();
// Packs temp_name into source_name with gzip or bzip2: into a new file beside
// source_name, synced and renamed over it, so that source_name always holds
// the old packed file or the new one whole. 0, or -1 (logged).
int zfile_compress(const char *temp_name, const char *source_name, zfile_kind kind);
// Called at every frame end: 1 once every ZFILE_PACK_CHECK_FRAMES frames
// while a file is open for writing, else 0.
constexpr int ZFILE_PACK_CHECK_FRAMES = 50;
int zfile_pack_check_due();
// Packs back every open file whose data changed since it was last packed; a
// failure is reported once for the same data and not tried again until the
// data changes or the file is closed. 0, or -1 when one could not be packed.
int zfile_pack_written();
// Files whose packing back failed whose data only their temporary copy holds.
int zfile_kept_count();
// The number of files the layer keeps now.
int zfile_open_count();

// Within the layer.
// Runs "program option -- file_name" with its standard output to out_name;
// 0 when it exited with status 0, else -1.
int zfile_run_packer(const char *program, const char *option, const char *file_name,
                     const char *out_name);
// 1 when the name asks to be tried with gzip (bzip2), else 0.
int zfile_gzip_name_rule(const char *name);
int zfile_bzip2_name_rule(const char *name);
// 1 when the file is a lynx archive, else 0.
int zfile_lynx_check(const char *name);
// Makes a K4M disk image of a lynx archive in image_name (lynx_convert); 0, or -1.
int zfile_lynx_convert(const char *name, const char *image_name);
// Recognises and unpacks the file: its kind, and in *temp_name the unpacked
// copy ("" for a kind that cannot be written when writing was asked).
zfile_kind zfile_unpack(const char *name, bool writing, std::string *temp_name);
