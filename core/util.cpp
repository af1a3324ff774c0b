// Allocation that never returns none, string building and text buffer helpers.
#include "core/util.h"

#include <cstdarg>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/log.h"

namespace {

// No allocator can hand out more than PTRDIFF_MAX bytes; asking for more is a
// failure without calling the allocator (this also keeps sanitizers quiet).
constexpr size_t kMaxBlock = static_cast<size_t>(PTRDIFF_MAX);

// Ends the program, so callers of the allocators need no test for nullptr.
[[noreturn]] void out_of_memory(size_t size) {
  log_err(LOG_MAIN, "Virtual memory exhausted: cannot allocate %lu bytes.",
          static_cast<unsigned long>(size));
  std::exit(-1);
}

}  // namespace

void *mem_alloc(size_t size) {
  if (size > kMaxBlock) out_of_memory(size);
  // malloc(0) may return nullptr, which would pass for a lack of memory; one byte is asked for
  // instead.
  void *p = std::malloc(size ? size : 1);
  if (!p) out_of_memory(size);
  return p;
}

void *mem_calloc(size_t count, size_t size) {
  size_t total = 0;
  if (__builtin_mul_overflow(count, size, &total) || total > kMaxBlock)
    out_of_memory(count * size);  // the wrapped product, as the message's %lu would show it
  void *p = std::calloc(total ? count : 1, total ? size : 1);
  if (!p) out_of_memory(total);
  return p;
}

void *mem_realloc(void *block, size_t size) {
  if (size > kMaxBlock) out_of_memory(size);
  // realloc with size 0 may free the block and return nullptr, so the smallest request is 1.
  void *p = std::realloc(block, size ? size : 1);
  if (!p) out_of_memory(size);
  return p;
}

char *mem_strdup(const char *text) {
  if (!text) text = "";
  size_t n = std::strlen(text) + 1;
  char *p = static_cast<char *>(mem_alloc(n));
  std::memcpy(p, text, n);
  return p;
}

char *str_join(const char *first, ...) {
  constexpr int kMaxTexts = 128;
  const char *texts[kMaxTexts];
  size_t lengths[kMaxTexts];
  int n = 0;
  size_t total = 0;
  if (first) {
    texts[n] = first;
    lengths[n] = std::strlen(first);
    total += lengths[n++];
    va_list ap;
    va_start(ap, first);
    const char *t;
    // The limit is tested first, so va_arg is not called once 128 texts are held. The list must
    // end with nullptr because no count is passed.
    while (n < kMaxTexts && (t = va_arg(ap, const char *)) != nullptr) {
      texts[n] = t;
      lengths[n] = std::strlen(t);
      total += lengths[n++];
    }
    va_end(ap);
  }
  char *result = static_cast<char *>(mem_alloc(total + 1));
  char *p = result;
  for (int i = 0; i < n; i++) {
    std::memcpy(p, texts[i], lengths[i]);
    p += lengths[i];
  }
  *p = '\0';
  return result;
}

char *str_assign(char **place, const char *text) {
  if (!text) {
    std::free(*place);
    *place = nullptr;
    return nullptr;
  }
  if (!*place) {
    *place = mem_strdup(text);
    return *place;
  }
  // Assigning the string to itself: there is nothing to copy, and a realloc could leave text
  // dangling.
  if (*place == text) return *place;
  size_t n = std::strlen(text) + 1;
  size_t old_len = std::strlen(*place);
  // Compared as integers, since the language does not define the order of pointers into unrelated
  // blocks.
  uintptr_t t = reinterpret_cast<uintptr_t>(text);
  uintptr_t o = reinterpret_cast<uintptr_t>(*place);
  if (t > o && t <= o + old_len) {
    // The new text lies inside the old string: move it to the front first.
    std::memmove(*place, text, n);
    *place = static_cast<char *>(mem_realloc(*place, n));
    return *place;
  }
  *place = static_cast<char *>(mem_realloc(*place, n));
  std::memcpy(*place, text, n);
  return *place;
}

char *str_replace_all(const char *text, const char *search, const char *replacement) {
  size_t slen = std::strlen(search);
  if (slen == 0) return mem_strdup(text);
  size_t rlen = std::strlen(replacement);
  size_t count = 0;
  for (const char *p = std::strstr(text, search); p; p = std::strstr(p + slen, search)) count++;
  size_t tlen = std::strlen(text);
  // Matches do not overlap, so this cannot go below zero: "a$$b" with "xyz" for "$$" needs 4 - 2 +
  // 3 = 5 characters.
  size_t total = tlen - count * slen + count * rlen;
  char *result = static_cast<char *>(mem_alloc(total + 1));
  char *out = result;
  const char *in = text;
  // The search goes on behind each match in the source text, so a replacement that holds the
  // search string is not expanded again.
  for (const char *p = std::strstr(in, search); p; p = std::strstr(in, search)) {
    std::memcpy(out, in, static_cast<size_t>(p - in));
    out += p - in;
    std::memcpy(out, replacement, rlen);
    out += rlen;
    in = p + slen;
  }
  std::strcpy(out, in);
  return result;
}

namespace {

bool is_white(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// The digit value of c in base, or -1. Decimal digits count in every base.
int digit_value(char c, int base) {
  if (c >= '0' && c <= '9') return c - '0';
  if (base > 10) {
    int v = -1;
    if (c >= 'a' && c <= 'z') v = c - 'a' + 10;
    if (c >= 'A' && c <= 'Z') v = c - 'A' + 10;
    if (v >= 0 && v < base) return v;
  }
  return -1;
}

}  // namespace

int str_parse_number(const char *text, const char **end, int base, long *value) {
  const char *p = text;
  char c = *p;
  if (!(digit_value(c, base) >= 0 || is_white(c) || c == '+' || c == '-')) return -1;
  int sign = 1;
  // A sign counts only as the first character. White space may follow it, so "- 5" gives -5, while
  // " -5" finds no digit and returns -1.
  if (c == '+' || c == '-') {
    if (c == '-') sign = -1;
    p++;
  }
  while (is_white(*p)) p++;
  // Unsigned, so that a number with too many digits wraps instead of overflowing a signed type.
  unsigned long v = 0;
  int digits = 0;
  for (int d; (d = digit_value(*p, base)) >= 0; p++) {
    v = v * static_cast<unsigned long>(base) + static_cast<unsigned long>(d);
    digits++;
  }
  if (digits == 0) return -1;
  if (sign < 0) v = 0UL - v;
  *value = static_cast<long>(v);
  if (end) *end = p;
  return 0;
}

void str_trim_spaces(char *text) {
  char *p = text;
  while (*p == ' ') p++;
  size_t len = std::strlen(p);
  while (len > 0 && p[len - 1] == ' ') len--;
  // The two areas may overlap, hence memmove. A text of spaces alone has len 0 here and ends up
  // empty.
  std::memmove(text, p, len);
  text[len] = '\0';
}

const char *text_line_before(const char *start, const char *pos) {
  if (pos <= start + 2) return start;
  // Skips the newline just before pos, then walks back to the one before it. In "ab\ncd\nef" with
  // pos at e, the walk starts at d and the result points at c.
  const char *p = pos - 2;
  while (p > start && *p != '\n') p--;
  if (*p == '\n') return p + 1;
  return start;
}

const char *text_line_after(const char *start, const char *pos) {
  (void)start;
  const char *nl = std::strchr(pos, '\n');
  return nl ? nl + 1 : pos;
}

char *buf_append(char *buf, size_t *used, size_t *room, const void *data, size_t count) {
  // The room grows to the next multiple of 4096 above the need: 100 bytes give 4096, 4096 bytes
  // give 8192. buf may be nullptr while *room is 0.
  if (*used + count > *room) {
    *room = ((*used + count) / 4096) * 4096 + 4096;
    buf = static_cast<char *>(mem_realloc(buf, *room));
  }
  if (count) std::memcpy(buf + *used, data, count);
  *used += count;
  return buf;
}

std::string str_vformat(const char *format, va_list args) {
  va_list copy;
  // The measuring pass uses up its argument list, so it gets a copy and args stays fresh for the
  // second pass.
  va_copy(copy, args);
  const int needed = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string text(needed > 0 ? static_cast<size_t>(needed) : 0, '\0');
  if (needed > 0) std::vsnprintf(text.data(), text.size() + 1, format, args);
  return text;
}
