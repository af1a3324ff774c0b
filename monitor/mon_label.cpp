// The label tables of the memory spaces: a name list, newest first, and 255
// buckets by location, each label held by one entry in each, sharing its name.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/util.h"
#include "monitor/mon_commands.h"
#include "monitor/mon_core.h"

namespace {

constexpr int LABEL_BUCKETS = 256;
constexpr int USED_BUCKETS = 255;  // a label's bucket is its location modulo 255

struct label_entry {
  uint16_t location;
  char *name;  // shared by the label's two entries; released with them
  label_entry *next;
};

struct label_table {
  label_entry *names;
  label_entry *buckets[LABEL_BUCKETS];
};

label_table tables[MON_SPACE_DISK9 + 1];

int resolve_space(int space) { return space == MON_SPACE_DEFAULT ? mon_state.default_space : space; }

label_table *table_of(int space) {
  space = resolve_space(space);
  if (space < MON_SPACE_COMPUTER || space > MON_SPACE_DISK9) return nullptr;
  return &tables[space];
}

label_entry **bucket_of(label_table *t, uint16_t location) { return &t->buckets[location % USED_BUCKETS]; }

label_entry *new_entry(uint16_t location, char *name, label_entry *next) {
  auto *e = static_cast<label_entry *>(mem_alloc(sizeof(label_entry)));
  *e = {.location = location, .name = name, .next = next};
  return e;
}

// Unlinks the entry from the list it is in; false when it is not there.
bool unlink_entry(label_entry **list, const label_entry *entry) {
  for (label_entry **p = list; *p; p = &(*p)->next) {
    if (*p == entry) {
      *p = entry->next;
      return true;
    }
  }
  return false;
}

}  // namespace

void mon_add_label(mon_addr address, const char *name) {
  const int space = resolve_space(mon_addr_space(address));
  label_table *t = table_of(space);
  if (!t || !name) return;
  const uint16_t location = static_cast<uint16_t>(mon_addr_location(address));
  const char *at_location = mon_label_for_address(space, location);
  const int old_location = mon_address_for_label(space, name);
  if (at_location && old_location != location)
    mon_out("Warning: label(s) for address $%04x already exist.\n", location);
  if (old_location >= 0 && old_location != location)
    mon_out("Changing address of label %s from $%04x to $%04x\n", name, old_location, location);
  char *text = mem_strdup(name);
  t->names = new_entry(location, text, t->names);
  label_entry **bucket = bucket_of(t, location);
  *bucket = new_entry(location, text, *bucket);
}

void mon_remove_label(int space, const char *name) {
  label_table *t = table_of(space);
  if (!t || !name) return;
  label_entry *named = t->names;
  while (named && std::strcmp(named->name, name) != 0) named = named->next;
  if (!named) return;
  unlink_entry(&t->names, named);
  // The label's own entry in its bucket is the one sharing its name text.
  label_entry **bucket = bucket_of(t, named->location);
  for (label_entry *e = *bucket; e; e = e->next) {
    if (e->name == named->name) {
      unlink_entry(bucket, e);
      std::free(e);
      break;
    }
  }
  std::free(named->name);
  std::free(named);
}

void mon_show_labels(int space) {
  label_table *t = table_of(space);
  if (!t) return;
  for (const label_entry *e = t->names; e && !mon_state.stop; e = e->next) mon_out("$%04x %s\n", e->location, e->name);
}

void mon_save_labels(int space, const char *file_name) {
  space = resolve_space(space);
  label_table *t = table_of(space);
  if (!t) return;
  FILE *f = std::fopen(file_name, "wb");
  if (!f) {
    mon_out("Saving for `%s' failed: %s.\n", file_name, std::strerror(errno));
    return;
  }
  mon_out("Saving symbol table to `%s'...\n", file_name);
  bool failed = false;
  for (const label_entry *e = t->names; e && !failed; e = e->next)
    failed = std::fprintf(f, "al %s:%04x %s\n", mon_space_prompt_names[space], e->location, e->name) < 0;
  if (std::fclose(f) != 0) failed = true;
  if (failed) mon_out("Saving for `%s' failed: %s.\n", file_name, std::strerror(errno));
}

const char *mon_label_for_address(int space, uint16_t location) {
  label_table *t = table_of(space);
  if (!t) return nullptr;
  for (const label_entry *e = *bucket_of(t, location); e; e = e->next)
    if (e->location == location) return e->name;
  return nullptr;
}

int mon_address_for_label(int space, const char *name) {
  label_table *t = table_of(space);
  if (!t || !name) return -1;
  for (const label_entry *e = t->names; e; e = e->next)
    if (std::strcmp(e->name, name) == 0) return e->location;
  return -1;
}

void mon_clear_labels(int space) {
  label_table *t = table_of(space);
  if (!t) return;
  for (label_entry *&bucket : t->buckets) {
    while (bucket) {
      label_entry *next = bucket->next;
      std::free(bucket);
      bucket = next;
    }
  }
  while (t->names) {
    label_entry *next = t->names->next;
    std::free(t->names->name);
    std::free(t->names);
    t->names = next;
  }
}
