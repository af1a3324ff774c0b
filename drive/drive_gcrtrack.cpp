// GCR tracks built from a D64 or D71 image and written back into it.
#include "drive/rotation.h"

int drive_zone_track_size(int) { return 6250; }
int drive_track_zone_1541(int) { return 0; }
int drive_track_zone_1571(int) { return 0; }
void drive_size_tracks(drive_unit *, drive_zone_table) {}
void drive_size_tracks_default(drive_unit *) {}
int drive_fetch_disk_id(int) { return -1; }
void drive_build_gcr_from_image(int) {}
uint8_t *drive_scan_for_header(int, int, int, uint8_t *, int) { return nullptr; }
uint8_t *drive_find_data_block(const uint8_t *, uint8_t *, int) { return nullptr; }
void drive_flush_track(int) {}
void drive_flush_sector(uint8_t *, const uint8_t *, int, int, int) {}
void drive_extend_image_40(int) {}
