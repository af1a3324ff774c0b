// Warning sets: numbered warnings printed once until the set is cleared.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/log.h"
#include "core/util.h"

namespace {

warning_set *all_sets = nullptr;  // every live set, the most recent first

// One bit per warning, rounded up to whole bytes: 8 warnings need 1 byte, 9 need 2. A count of
// zero or less needs none, and bits then stays null.
size_t bits_size(const warning_set *set) {
  return set->count > 0 ? (static_cast<size_t>(set->count) + 7) / 8 : 0;
}

}  // namespace

warning_set *warning_set_create(const char *name, int32_t count) {
  warning_set *set = static_cast<warning_set *>(mem_calloc(1, sizeof(warning_set)));
  set->name = mem_strdup(name);
  set->count = count;
  size_t n = bits_size(set);
  set->bits = n ? static_cast<uint8_t *>(mem_calloc(n, 1)) : nullptr;
  set->next = all_sets;
  all_sets = set;
  return set;
}

void warning_set_emit(warning_set *set, int32_t number, const char *format, ...) {
  if (!set) return;
  // A number outside the set has no bit to remember it, so its warning is printed every time.
  if (number >= 0 && number < set->count) {
    // Number 10 uses byte 1 and mask 4.
    uint8_t mask = static_cast<uint8_t>(1u << (number % 8));
    uint8_t &byte = set->bits[number / 8];
    if (byte & mask) return;
    byte = static_cast<uint8_t>(byte | mask);
  }
  // Longer messages are cut to 1023 characters.
  char text[1024];
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(text, sizeof text, format, ap);
  va_end(ap);
  log_info(LOG_MAIN, "%s: Warning: %s", set->name, text);
}

// A null set means every live set, reached through the all_sets list.
void warning_set_clear(warning_set *set) {
  if (set) {
    if (set->bits) std::memset(set->bits, 0, bits_size(set));
    return;
  }
  for (warning_set *s = all_sets; s; s = s->next)
    if (s->bits) std::memset(s->bits, 0, bits_size(s));
}

void warning_set_free(warning_set *set) {
  if (!set) return;
  // p points at the link that leads to the set, so removing the head needs no special case.
  for (warning_set **p = &all_sets; *p; p = &(*p)->next) {
    if (*p == set) {
      *p = set->next;
      break;
    }
  }
  std::free(set->name);
  std::free(set->bits);
  std::free(set);
}
