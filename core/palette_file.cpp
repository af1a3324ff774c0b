// The ".tpl" palette file: comment lines ("#"), empty lines, and one line of
// four hexadecimal numbers (red, green, blue, dither) per entry.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/log.h"
#include "core/palette.h"
#include "core/sysfile.h"
#include "core/util.h"

namespace {

inline bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Hex digits in the number that ends at `end` beyond its leading zeros: the
// shared parser wraps numbers too long for a long, so such a number must be
// refused as out of range here, not taken as its wrapped value.
bool too_many_digits(const char *start, const char *end) {
  const char *p = start;
  while (p < end && (is_blank(*p) || *p == '+' || *p == '-')) p++;
  while (p < end && *p == '0') p++;
  return end - p > 8;
}

// Parses the entry line into the four values; 0, or -1 after the message.
int parse_entry(const char *name, int line_num, const char *line, int values[4]) {
  const char *p = line;
  for (int k = 0; k < 4; k++) {
    while (is_blank(*p)) p++;
    const char *end = nullptr;
    long v = 0;
    if (str_parse_number(p, &end, 16, &v) < 0) {
      log_err(LOG_MAIN, "%s, %d: number expected.", name, line_num);
      return -1;
    }
    const long limit = k == 3 ? 15 : 255;
    if (too_many_digits(p, end) || v < 0 || v > limit) {
      log_err(LOG_MAIN, "%s, %d: invalid value.", name, line_num);
      return -1;
    }
    values[k] = static_cast<int>(v);
    p = end;
  }
  while (is_blank(*p)) p++;
  if (*p) {
    log_err(LOG_MAIN, "%s, %d: garbage at end of line.", name, line_num);
    return -1;
  }
  return 0;
}

}  // namespace

int palette_read_file(const char *file_name, colour_palette *p) {
  if (!file_name || !p) return -1;
  char *full = nullptr;
  FILE *f = system_file_open(file_name, &full);
  if (!f) {
    char *with_ext = str_join(file_name, ".tpl", nullptr);
    f = system_file_open(with_ext, &full);
    std::free(with_ext);
    if (!f) return -1;
  }
  if (const char *refusal = text_stream_refusal(f)) {
    log_err(LOG_MAIN, "Cannot read palette `%s': %s.", full, refusal);
    std::fclose(f);
    std::free(full);
    return -1;
  }
  log_info(LOG_MAIN, "Loading palette `%s'.", full);
  std::free(full);
  colour_palette *scratch = palette_new(p->num_entries, nullptr);
  line_buffer line;
  int line_num = 0;
  int32_t filled = 0;
  int result = 0;
  for (int length; (length = line_read_trimmed(&line, f)) != -1;) {
    line_num++;
    if (length == LINE_TOO_LONG) {
      log_err(LOG_MAIN, "%s, %d: line too long.", file_name, line_num);
      result = -1;
      break;
    }
    if (line.text[0] == '#' || line.text[0] == '\0') continue;
    int values[4];
    if (parse_entry(file_name, line_num, line.text, values) < 0) {
      result = -1;
      break;
    }
    if (filled >= scratch->num_entries) {
      log_err(LOG_MAIN, "%s: too many entries.", file_name);
      result = -1;
      break;
    }
    palette_put_entry(scratch, filled++, static_cast<uint8_t>(values[0]),
                      static_cast<uint8_t>(values[1]), static_cast<uint8_t>(values[2]),
                      static_cast<uint8_t>(values[3]));
  }
  std::fclose(f);
  if (result == 0 && filled < scratch->num_entries) {
    log_err(LOG_MAIN, "%s: too few entries.", file_name);
    result = -1;
  }
  if (result == 0) palette_copy_colours(p, scratch);
  palette_delete(scratch);
  return result;
}

int palette_write_file(const char *file_name, const colour_palette *p) {
  FILE *f = std::fopen(file_name, "w");
  if (!f) return -1;
  std::fputs("#\n# TREL Palette file\n#\n", f);
  std::fputs("# Syntax:\n# Red Green Blue Dither\n#\n\n", f);
  for (int32_t i = 0; i < p->num_entries; i++) {
    const palette_entry &e = p->entries[i];
    std::fprintf(f, "# %s\n%02X %02X %02X %01X\n\n", e.name ? e.name : "", e.red, e.green,
                 e.blue, e.dither & 0x0F);
  }
  return std::fclose(f) == 0 ? 0 : -1;
}
