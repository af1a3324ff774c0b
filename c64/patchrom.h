// The Kernal ROM patcher: turns the loaded Kernal image into another known
// revision by overwriting the bytes in which the revisions differ.
//
// patchrom.cpp:       kernal_patch_apply, kernal_patch_to_revision
// patchrom_table.cpp: kernal_patch_records
#pragma once
#include <cstdint>

// The columns of the patch records: revision 0, 3, 67 (SX-64) and 100 (4064).
constexpr int KERNAL_PATCH_COLUMNS = 4;

// One run of bytes that differs between the revisions. A column is null where
// this build does not carry that revision's bytes; a patch to such a column is
// refused as a whole.
struct kernal_patch_record {
  int16_t count;     // bytes in the run; 0 or negative ends a table
  uint16_t address;  // CPU address of the first byte, $E000-$FFFF
  const uint8_t *column[KERNAL_PATCH_COLUMNS];
};

extern const kernal_patch_record kernal_patch_records[];

// Patches the Kernal image to the revision the text names (digits, or "sx" in
// any letter case for 67; 4064 is 100). 0 when patched, when the text is empty
// or when the image already has that revision; -1 otherwise, with the image
// unchanged.
int kernal_patch_to_revision(const char *revision);
// The same with the given table.
int kernal_patch_apply(const kernal_patch_record *table, const char *revision);
