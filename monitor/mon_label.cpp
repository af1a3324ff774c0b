// The label tables of the memory spaces: a name list, newest first, and 255
// buckets by location, each label held by one entry in each, sharing its name.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <unordered_map>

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
  // The newest name-list entry of each name, keyed by that entry's own text,
  // and the newest bucket entry of each location: adding a long label file
  // looks each name and place up once, not along the lists.
  std::unordered_map<std::string_view, label_entry *> newest;
  std::unordered_map<uint16_t, label_entry *> newest_at;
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
  t->newest.erase(name);
  t->newest.emplace(std::string_view(text), t->names);
  label_entry **bucket = bucket_of(t, location);
  *bucket = new_entry(location, text, *bucket);
  t->newest_at[location] = *bucket;
}

void mon_remove_label(int space, const char *name) {
  label_table *t = table_of(space);
  if (!t || !name) return;
  const auto found = t->newest.find(name);
  if (found == t->newest.end()) return;
  label_entry *named = found->second;
  t->newest.erase(found);
  // An older label of the same name becomes the newest one.
  label_entry *older = named->next;
  while (older && std::strcmp(older->name, name) != 0) older = older->next;
  if (older) t->newest.emplace(std::string_view(older->name), older);
  unlink_entry(&t->names, named);
  // The label's own entry in its bucket is the one sharing its name text.
  label_entry **bucket = bucket_of(t, named->location);
  for (label_entry *e = *bucket; e; e = e->next) {
    if (e->name == named->name) {
      const auto at = t->newest_at.find(e->location);
      if (at != t->newest_at.end() && at->second == e) {
        label_entry *older_here = e->next;
        while (older_here && older_here->location != e->location) older_here = older_here->next;
        if (older_here) at->second = older_here;
        else t->newest_at.erase(at);
      }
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
  struct save_job {
    const label_table *table;
    int space;
  } job = {.table = t, .space = space};
  mon_write_host_file(file_name, "Saving symbol table to ", [](FILE *out, void *data) {
    const save_job &j = *static_cast<const save_job *>(data);
    for (const label_entry *e = j.table->names; e; e = e->next)
      if (std::fprintf(out, "al %s:%04x %s\n", mon_space_prompt_names[j.space], e->location, e->name) < 0)
        return -1;
    return 0;
  }, &job);
}

const char *mon_label_for_address(int space, uint16_t location) {
  label_table *t = table_of(space);
  if (!t) return nullptr;
  const auto found = t->newest_at.find(location);
  return found == t->newest_at.end() ? nullptr : found->second->name;
}

int mon_address_for_label(int space, const char *name) {
  label_table *t = table_of(space);
  if (!t || !name) return -1;
  const auto found = t->newest.find(name);
  return found == t->newest.end() ? -1 : found->second->location;
}

void mon_clear_labels(int space) {
  label_table *t = table_of(space);
  if (!t) return;
  t->newest.clear();
  t->newest_at.clear();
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
