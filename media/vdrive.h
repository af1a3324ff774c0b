// The virtual drive of units 8 to 11 as the serial bus reaches it.
//
// vdrive.cpp: vdrive_attach_image, vdrive_detach_image, vdrive_image_name
#pragma once

struct virtual_drive;

// Binds an image file to the drive; 0, or negative when it is refused.
int vdrive_attach_image(virtual_drive *drive, const char *file_name);
// Closes every channel and the image file.
void vdrive_detach_image(virtual_drive *drive);
// The attached image's file name, or nullptr when none is attached.
const char *vdrive_image_name(const virtual_drive *drive);
