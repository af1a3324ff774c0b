// The file-system device: a host directory served as a disk drive.
//
// fsdevice_settings.cpp: fsdevice_register_resources, fsdevice_register_options,
//                        fsdevice_dir
#pragma once

// FSDevice8ConvertP00, FSDevice8Dir, FSDevice8SaveP00, FSDevice8HideCBMFiles
// and the same for units 9 to 11.
int fsdevice_register_resources();
// "-fs8" .. "-fs11".
int fsdevice_register_options();
// The FSDevice<unit>Dir setting of unit 8 to 11, or nullptr.
const char *fsdevice_dir(int unit);
