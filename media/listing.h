// Directory listings of disk and T64 tape images read without attaching
// them: the disk or tape name and ID, the free blocks and one entry per file,
// and the text form of the C64's directory listing shown by the menus.
//
// listing.cpp: dirlist_new, dirlist_free, dirlist_read_disk_image, dirlist_read_tape_image,
//              dirlist_to_text
#pragma once
#include <cstdint>

constexpr int DIRLIST_NAME_SIZE = 17;  // 16 PETSCII characters and a terminating zero
constexpr int DIRLIST_ID_SIZE = 7;
constexpr int DIRLIST_TYPE_SIZE = 7;

struct dir_entry {
  char name[DIRLIST_NAME_SIZE];       // PETSCII, up to the first shifted blank
  char type_text[DIRLIST_TYPE_SIZE];  // "*" or blank, the type name, "<" or blank (PETSCII)
  int blocks;
  dir_entry *prev;
  dir_entry *next;
};

struct dir_listing {
  char disk_name[DIRLIST_NAME_SIZE];  // PETSCII, as stored
  char disk_id[DIRLIST_ID_SIZE];      // empty for a tape
  int blocks_free;                    // -1 when unknown
  dir_entry *first;                   // entries in directory order, nullptr when none
};

// An empty listing (blocks_free -1); released with dirlist_free.
dir_listing *dirlist_new();
// Frees the listing and its entries (nullptr is ignored).
void dirlist_free(dir_listing *listing);
// The directory of a D64, D71, D81 or K4M image (also compressed), or nullptr
// when the file cannot be opened, is not such an image, a sector cannot be
// read or the directory chain meets a sector twice.
dir_listing *dirlist_read_disk_image(const char *file_name);
// The directory of a T64 tape image, or nullptr.
dir_listing *dirlist_read_tape_image(const char *file_name);
// The listing as ASCII text, lines ending in "\n"; released with std::free.
char *dirlist_to_text(const dir_listing *listing);
