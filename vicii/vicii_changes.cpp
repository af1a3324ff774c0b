// The change lists and the application rules of the register stores (each
// rule is set out at its declaration in vicii_internal.h).
//
// Bound: a list never holds more than VICII_CHANGE_LIST_SIZE entries, whatever
// is stored. (1) A change whose position equals that of entries already at the
// tail of the list, for a target that one of those entries changes, overwrites
// that entry's value: entries at one position are applied with nothing drawn
// between them, so the result is the same. Repeated stores in one cycle (an
// REU transfer into the I/O area) thus take one entry per target. (2) When the
// list is still full, the change is made at once and every entry of the list
// for the same target is dropped, so that no older value overwrites it later;
// only the drawing of that line can differ. Processor stores never get there.
#include <cstring>

#include "vicii/vicii_internal.h"

void vicii_queue_change(vicii_change_list *list, int32_t position, int32_t kind, void *target,
                        uintptr_t value) {
  for (int32_t i = list->count - 1; i >= 0 && list->entries[i].position == position; i--) {
    if (list->entries[i].target == target) {
      list->entries[i].kind = kind;
      list->entries[i].value = value;
      return;
    }
  }
  if (list->count < VICII_CHANGE_LIST_SIZE) {
    list->entries[list->count++] = {position, kind, target, value};
    return;
  }
  int32_t kept = 0;
  for (int32_t i = 0; i < list->count; i++)
    if (list->entries[i].target != target) list->entries[kept++] = list->entries[i];
  list->count = kept;
  vicii_change c{position, kind, target, value};
  if (kind == VICII_CHANGE_NUMBER)
    *static_cast<int32_t *>(target) = static_cast<int32_t>(c.value);
  else
    *static_cast<const uint8_t **>(target) = reinterpret_cast<const uint8_t *>(c.value);
}

void vicii_apply_list(vicii_change_list *list) {
  for (int32_t i = 0; i < list->count; i++) {
    const vicii_change &c = list->entries[i];
    if (c.kind == VICII_CHANGE_NUMBER)
      *static_cast<int32_t *>(c.target) = static_cast<int32_t>(c.value);
    else
      *static_cast<const uint8_t **>(c.target) = reinterpret_cast<const uint8_t *>(c.value);
  }
  list->count = 0;
}

namespace {

inline uintptr_t number(int32_t v) { return static_cast<uintptr_t>(static_cast<uint32_t>(v)); }
inline uintptr_t address(const uint8_t *p) { return reinterpret_cast<uintptr_t>(p); }

}  // namespace

void vicii_int_by_pixel(vicii_change_list *list, int32_t *target, int32_t value, int32_t cycle) {
  const int32_t x = vicii_raster_x(cycle);
  if (vicii.skip_frame || x <= 0) {
    *target = value;
  } else if (x <= 383) {
    vicii_queue_change(list, x, VICII_CHANGE_NUMBER, target, number(value));
    vicii.changes_pending = 1;
  } else {
    vicii_queue_change(&vicii.next_line_changes, 0, VICII_CHANGE_NUMBER, target, number(value));
  }
}

void vicii_int_by_column(int32_t *target, int32_t value, int32_t cycle) {
  const int32_t column = cycle - 15;
  if (vicii.skip_frame || column <= 0) {
    *target = value;
  } else if (column <= 39) {
    vicii_queue_change(&vicii.column_changes, column, VICII_CHANGE_NUMBER, target, number(value));
    vicii.changes_pending = 1;
  } else {
    vicii_queue_change(&vicii.next_line_changes, 0, VICII_CHANGE_NUMBER, target, number(value));
  }
}

void vicii_ptr_by_column(const uint8_t **target, const uint8_t *value, int32_t cycle) {
  const int32_t column = cycle - 15;
  if (vicii.skip_frame || column <= 0) {
    *target = value;
  } else if (column <= 39) {
    vicii_queue_change(&vicii.column_changes, column, VICII_CHANGE_ADDRESS, target, address(value));
    vicii.changes_pending = 1;
  } else {
    vicii_queue_change(&vicii.next_line_changes, 0, VICII_CHANGE_ADDRESS, target, address(value));
  }
}

void vicii_int_next_line(int32_t *target, int32_t value) {
  if (vicii.skip_frame)
    *target = value;
  else
    vicii_queue_change(&vicii.next_line_changes, 0, VICII_CHANGE_NUMBER, target, number(value));
}

void vicii_ptr_next_line(const uint8_t **target, const uint8_t *value) {
  if (vicii.skip_frame)
    *target = value;
  else
    vicii_queue_change(&vicii.next_line_changes, 0, VICII_CHANGE_ADDRESS, target, address(value));
}

void vicii_int_by_sprite(int n, int32_t *target, int32_t value, int32_t cycle) {
  if (vicii.skip_frame || vicii.sprites[n].x >= vicii_raster_x(cycle))
    *target = value;
  else
    vicii_queue_change(&vicii.next_line_changes, 0, VICII_CHANGE_NUMBER, target, number(value));
}
