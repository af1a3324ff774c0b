// Applying the patch records for a revision named by text. Every message goes
// to the main log.
#include "c64/patchrom.h"

#include <strings.h>

#include <climits>

#include "c64/c64rom.h"
#include "core/log.h"

namespace {

// The number a text of decimal digits names, or -1 for any other text.
// A number too large for an int is no revision (and names no column).
long long digits_value(const char *text) {
  long long value = 0;
  for (const char *c = text; *c; c++) {
    if (*c < '0' || *c > '9') return -1;
    if (value <= INT_MAX) value = value * 10 + (*c - '0');
  }
  return value;
}

int column_of(int revision) {
  switch (revision) {
    case 0:
      return 0;
    case 3:
      return 1;
    case 67:
      return 2;
    case 100:
    case 4064:
      return 3;
    default:
      return -1;
  }
}

bool column_complete(const kernal_patch_record *table, int column) {
  for (const kernal_patch_record *r = table; r->count > 0; r++)
    if (r->column[column] == nullptr) return false;
  return true;
}

}  // namespace

int kernal_patch_apply(const kernal_patch_record *table, const char *text) {
  if (text == nullptr || *text == '\0') return 0;
  long long number = digits_value(text);
  if (number < 0) {
    if (strcasecmp(text, "sx") != 0) {
      log_err(LOG_MAIN, "Invalid ROM revision `%s'.", text);
      return -1;
    }
    number = 67;
  }
  const int revision = number > INT_MAX ? INT_MAX : static_cast<int>(number);
  if (revision == c64mem_rom_peek(0xFF80)) {
    log_warn(LOG_MAIN, "ROM not patched: Already revision #%d.", revision);
    return 0;
  }
  const int column = column_of(revision);
  // A revision whose bytes this build does not carry in full is refused before
  // anything is written, so that no image is left half patched.
  if (column < 0 || !column_complete(table, column)) {
    log_err(LOG_MAIN, "Cannot patch ROM to revision #%d.", revision);
    return -1;
  }
  log_info(LOG_MAIN, "Installing ROM patch for revision #%d:", revision);
  for (const kernal_patch_record *r = table; r->count > 0; r++) {
    log_info(LOG_MAIN, "%.4X (%d byte%s)", static_cast<unsigned>(r->address), r->count,
             r->count > 1 ? "s" : "");
    for (int i = 0; i < r->count; i++)
      c64mem_rom_poke(static_cast<uint32_t>(r->address) + i, r->column[column][i]);
  }
  log_info(LOG_MAIN, "Patch installed.");
  return 0;
}

int kernal_patch_to_revision(const char *revision) {
  return kernal_patch_apply(kernal_patch_records, revision);
}
