// The fliplist ring and the last attached image it adds from.
#include "media/fliplist.h"

#include <cstdlib>

#include "core/log.h"
#include "core/util.h"
#include "media/attach.h"

namespace {

// Keeps a circular, doubly linked list whose way in is the pointer current, which is null exactly
// when the ring is empty. Attaching an image records its name and unit on the side, adding copies
// that record into a new entry, and stepping moves current and attaches the image found there.
// Entries own their names, so removing one frees both.
struct fliplist_entry {
  fliplist_entry *next;
  fliplist_entry *prev;
  char *image;  // owned
  int unit;
};

fliplist_entry *current = nullptr;
char *last_attached_image = nullptr;  // owned
int last_attached_unit = 0;

// Takes the current entry out of the ring (its next becomes current) and
// frees it; its name is logged first when say is set.
void drop_current(bool say) {
  fliplist_entry *gone = current;
  // An entry that is its own next is the last one. Callers check that current is not null.
  if (gone->next == gone) {
    current = nullptr;
  } else {
    gone->prev->next = gone->next;
    gone->next->prev = gone->prev;
    current = gone->next;
  }
  if (say) log_info(LOG_MAIN, "Removing `%s' from fliplist", gone->image);
  std::free(gone->image);
  std::free(gone);
}

}  // namespace

void fliplist_note_attached(int unit, const char *name) {
  char *copy = mem_strdup(name);  // name may be the old copy itself
  std::free(last_attached_image);
  last_attached_image = copy;
  last_attached_unit = unit;
}

int fliplist_add_current() {
  if (last_attached_image == nullptr) return 0;
  fliplist_entry *entry = static_cast<fliplist_entry *>(mem_alloc(sizeof(fliplist_entry)));
  entry->image = mem_strdup(last_attached_image);
  entry->unit = last_attached_unit;
  log_info(LOG_MAIN, "Adding `%s' to fliplist", entry->image);
  if (current == nullptr) {
    entry->next = entry;
    entry->prev = entry;
  } else {
    // With A, B, C in the ring and A current, a new D goes between C and A: forward from D is A,
    // backward is C. current->prev is overwritten last because the two lines before it still need
    // C.
    entry->next = current;
    entry->prev = current->prev;
    current->prev->next = entry;
    current->prev = entry;
  }
  current = entry;
  fliplist_log();
  return 0;
}

void fliplist_remove_current(int, int flag) {
  if (current == nullptr || flag != 0) return;
  drop_current(true);
  fliplist_log();
}

int fliplist_attach_next(int forward) {
  if (current == nullptr) return 0;
  // The step stands even when the attach fails, so the next call goes on from this entry.
  current = forward ? current->next : current->prev;
  return unit_attach_disk(current->unit, current->image);
}

void fliplist_log() {
  log_info(LOG_MAIN, "Fliplist contains:");
  if (current == nullptr) {
    log_info(LOG_MAIN, "\tnothing");
    return;
  }
  const fliplist_entry *entry = current;
  do {
    log_info(LOG_MAIN, "\tUnit %d %s (n: %s, p:%s", entry->unit, entry->image, entry->next->image,
             entry->prev->image);
    entry = entry->next;
  } while (entry != current);
}

// The name still belongs to the entry and is gone once that entry is removed.
const char *fliplist_current(int *unit) {
  if (current == nullptr) return nullptr;
  if (unit) *unit = current->unit;
  return current->image;
}

void fliplist_clear() {
  while (current != nullptr) drop_current(false);
  std::free(last_attached_image);
  last_attached_image = nullptr;
  last_attached_unit = 0;
}
