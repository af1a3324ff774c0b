// Shared by the tests of the file selector and the image browser: cells of a
// dump in the form `text` writes, and listings made in memory.
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "media/listing.h"

namespace browse_test {

constexpr size_t DUMP_CHAR_LINE = 81, DUMP_ATTR_LINE = 161, DUMP_ROWS = 25;

inline uint8_t dump_attr(const std::string &d, int column, int row) {
  const size_t at = DUMP_ROWS * DUMP_CHAR_LINE + static_cast<size_t>(row) * DUMP_ATTR_LINE + 2 * static_cast<size_t>(column);
  return static_cast<uint8_t>(std::stoi(d.substr(at, 2), nullptr, 16));
}

inline std::string dump_text(const std::string &d, int column, int row, int count) {
  return d.substr(static_cast<size_t>(row) * DUMP_CHAR_LINE + static_cast<size_t>(column), static_cast<size_t>(count));
}

// A listing of entries named by the texts (PETSCII bytes), one block each, type " PRG ".
inline dir_listing *made_listing(const std::vector<std::string> &names, int blocks_free) {
  dir_listing *listing = dirlist_new();
  std::snprintf(listing->disk_name, sizeof listing->disk_name, "MADE");
  listing->blocks_free = blocks_free;
  dir_entry *last = nullptr;
  for (const std::string &n : names) {
    auto *e = static_cast<dir_entry *>(std::calloc(1, sizeof(dir_entry)));
    std::snprintf(e->name, sizeof e->name, "%s", n.c_str());
    std::snprintf(e->type_text, sizeof e->type_text, " PRG ");
    e->blocks = 1;
    e->prev = last;
    (last ? last->next : listing->first) = e;
    last = e;
  }
  return listing;
}

}  // namespace browse_test
