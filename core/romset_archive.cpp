// The ROM set archive: named entries of setting lines, read from and written
// to one text file.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/log.h"
#include "core/resources.h"
#include "core/romset.h"
#include "core/util.h"

namespace {

struct rom_set_entry {
  std::string name;
  std::vector<std::string> lines;
  std::vector<const char *> line_ptrs;  // filled by rom_set_archive_lines
};

std::vector<rom_set_entry> *entries = nullptr;

std::vector<rom_set_entry> &archive() {
  if (!entries) entries = new std::vector<rom_set_entry>();
  return *entries;
}

int find_entry(const char *name) {
  std::vector<rom_set_entry> &a = archive();
  for (size_t i = 0; i < a.size(); i++)
    if (a[i].name == name) return static_cast<int>(i);
  return -1;
}

const char *skip_blanks(const char *p) {
  while (*p == ' ' || *p == '\t') p++;
  return p;
}

// One whole line; *had_newline tells whether it ended with one (removed).
// false at the end, or for a line too long to be one of ours.
bool read_line(FILE *f, std::string *line, bool *had_newline) {
  line_buffer buffer;
  int newline = 0;
  const int len = line_read_whole(&buffer, f, &newline);
  if (len < 0) return false;
  *had_newline = newline != 0;
  line->assign(buffer.text, static_cast<size_t>(len));
  return true;
}

void write_entry(FILE *f, const rom_set_entry &e) {
  std::fprintf(f, "%s\n{\n", e.name.c_str());
  for (const std::string &line : e.lines) std::fprintf(f, "\t%s\n", line.c_str());
  std::fputs("}\n", f);
}

void set_lines(rom_set_entry *e, std::vector<std::string> lines) {
  e->lines = std::move(lines);
  e->line_ptrs.clear();
}

// Makes or replaces the entry of that name with the lines.
void put_entry(const std::string &name, std::vector<std::string> lines) {
  int i = find_entry(name.c_str());
  if (i < 0) {
    archive().push_back(rom_set_entry{name, {}, {}});
    i = static_cast<int>(archive().size()) - 1;
  }
  set_lines(&archive()[static_cast<size_t>(i)], std::move(lines));
}

}  // namespace

int rom_set_archive_load(const char *file_name, int select) {
  const char *refusal = nullptr;
  FILE *f = text_file_open(file_name, &refusal);
  if (!f) {
    if (refusal)
      log_warn(LOG_MAIN, "Could not open file '%s' for reading (%s)!", file_name, refusal);
    else
      log_warn(LOG_MAIN, "Could not open file '%s' for reading!", file_name);
    return -1;
  }
  log_info(LOG_MAIN, "Loading ROM sets from file '%s'", file_name);
  std::string line;
  bool newline = true;
  int line_num = 0;
  std::string first;
  while (read_line(f, &line, &newline)) {
    line_num++;
    const char *p = skip_blanks(line.c_str());
    if (*p == '#' || *p == '\0') continue;
    std::string name = p;
    // An entry replaces an older one of its name only once it is complete,
    // so a broken entry leaves what was loaded before as it was.
    std::vector<std::string> lines;
    line_num++;
    if (!read_line(f, &line, &newline) || *skip_blanks(line.c_str()) != '{') {
      log_warn(LOG_MAIN, "Parse error at line %d", line_num);
      std::fclose(f);
      return -1;
    }
    bool closed = false;
    while (read_line(f, &line, &newline)) {
      line_num++;
      const char *q = skip_blanks(line.c_str());
      if (*q == '}') {
        closed = true;
        break;
      }
      lines.push_back(q);
      if (!newline) {
        // The file's last line, without a newline, ends the block.
        closed = true;
        break;
      }
    }
    if (!closed) {
      log_warn(LOG_MAIN, "Parse error at line %d", line_num + 1);
      std::fclose(f);
      return -1;
    }
    put_entry(name, std::move(lines));
    if (first.empty()) first = name;
  }
  std::fclose(f);
  if (select && !first.empty()) rom_set_archive_select(first.c_str());
  return 0;
}

int rom_set_archive_save(const char *file_name) {
  FILE *f = std::fopen(file_name, "wb");
  if (!f) {
    log_warn(LOG_MAIN, "Could not open file '%s' for writing!", file_name);
    return -1;
  }
  log_info(LOG_MAIN, "Saving ROM sets to file '%s'", file_name);
  for (const rom_set_entry &e : archive()) write_entry(f, e);
  std::fclose(f);
  return 0;
}

int rom_set_archive_save_entry(const char *file_name, const char *entry_name) {
  int i = find_entry(entry_name);
  if (i < 0) return -1;
  FILE *f = std::fopen(file_name, "wb");
  if (!f) {
    log_warn(LOG_MAIN, "Could not open file '%s' for writing", file_name);
    return -1;
  }
  write_entry(f, archive()[static_cast<size_t>(i)]);
  std::fclose(f);
  return 0;
}

int rom_set_archive_select(const char *entry_name) {
  int i = find_entry(entry_name);
  if (i < 0) return -1;
  // Copy: a setter could in principle change the archive.
  std::vector<std::string> lines = archive()[static_cast<size_t>(i)].lines;
  for (const std::string &line : lines) {
    size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string name = line.substr(0, eq);
    std::string value;
    for (char c : line.substr(eq + 1))
      if (c != '"') value += c;
    int kind = resource_kind_of(name.c_str());
    if (kind == RES_INTEGER)
      resource_assign_int(name.c_str(), resource_text_value(value.c_str()));
    else if (kind == RES_STRING)
      resource_assign_string(name.c_str(), value.c_str());
  }
  return 0;
}

int rom_set_archive_store(const char *entry_name, const char *const *names) {
  std::vector<std::string> lines;
  for (const char *const *name = names; *name; name++) {
    int kind = resource_kind_of(*name);
    resource_value value;
    if (kind < 0 || resource_fetch(*name, &value) < 0) continue;
    std::string line = std::string(*name) + "=";
    if (kind == RES_INTEGER)
      line += std::to_string(value.integer);
    else if (value.text)  // a setting that holds none is written as "Name="
      line += "\"" + std::string(value.text) + "\"";
    lines.push_back(line);
  }
  put_entry(entry_name, std::move(lines));
  return 0;
}

int rom_set_archive_delete(const char *entry_name) {
  int i = find_entry(entry_name);
  if (i < 0) return -1;
  archive().erase(archive().begin() + i);
  return 0;
}

int rom_set_archive_clear() {
  delete entries;
  entries = nullptr;
  return 0;
}

int rom_set_archive_count() { return static_cast<int>(archive().size()); }

const char *rom_set_archive_name(int index) {
  if (index < 0 || index >= rom_set_archive_count()) return nullptr;
  return archive()[static_cast<size_t>(index)].name.c_str();
}

int rom_set_archive_lines(int index, const char *const **lines) {
  if (index < 0 || index >= rom_set_archive_count()) return -1;
  // Built on request: moving entries in the array may move short strings.
  rom_set_entry &e = archive()[static_cast<size_t>(index)];
  e.line_ptrs.clear();
  for (const std::string &line : e.lines) e.line_ptrs.push_back(line.c_str());
  *lines = e.line_ptrs.data();
  return static_cast<int>(e.lines.size());
}
