/*
 * Reads a whole file into memory, then decodes records until the bytes run out. Each record is a
 * ten-byte name, the state before, the state after and a counted list of bus cycles. All decoding
 * goes through one cursor, whose failure flag stays set once a read passes the end, so the flag is
 * tested per record, not per byte.
 */
#include "singlestep_data.h"

#include <cstdio>

namespace {

struct cursor {
  const std::vector<uint8_t> &buf;
  size_t pos = 0;
  bool ok = true;
  uint8_t u8() {
    if (pos >= buf.size()) {
      ok = false;
      return 0;
    }
    return buf[pos++];
  }
  uint16_t u16() {
    // The high byte is read in its own statement because C++ does not fix the order of operands of
    // |; bytes 12 34 must give 0x1234.
    uint16_t hi = u8();
    return static_cast<uint16_t>((hi << 8) | u8());
  }
};

void read_state(cursor &c, singlestep_state *s) {
  s->pc = c.u16();
  s->sp = c.u8();
  s->a = c.u8();
  s->x = c.u8();
  s->y = c.u8();
  s->p = c.u8();
  unsigned n = c.u8();
  s->ram.clear();
  for (unsigned i = 0; i < n && c.ok; i++) {
    uint16_t addr = c.u16();
    s->ram.emplace_back(addr, c.u8());
  }
}

}  // namespace

bool singlestep_load(const std::string &path, std::vector<singlestep_case> *cases,
                     std::string *error) {
  FILE *f = std::fopen(path.c_str(), "rb");
  if (!f) {
    *error = "cannot open " + path;
    return false;
  }
  std::vector<uint8_t> buf;
  uint8_t chunk[65536];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) buf.insert(buf.end(), chunk, chunk + n);
  std::fclose(f);
  cursor c{buf};
  cases->clear();
  while (c.pos < buf.size()) {
    singlestep_case t;
    char name[11] = {};
    for (int i = 0; i < 10; i++) name[i] = static_cast<char>(c.u8());
    t.name = name;
    read_state(c, &t.initial);
    read_state(c, &t.final);
    unsigned cycles = c.u8();
    for (unsigned i = 0; i < cycles && c.ok; i++) {
      singlestep_cycle cy;
      cy.addr = c.u16();
      cy.value = c.u8();
      cy.kind = static_cast<char>(c.u8());
      if (cy.kind != 'r' && cy.kind != 'w') c.ok = false;
      t.cycles.push_back(cy);
    }
    // Records before the bad one stay in *cases, and their number is the zero-based index
    // reported.
    if (!c.ok) {
      *error = path + ": record " + std::to_string(cases->size()) + " is cut short or malformed";
      return false;
    }
    cases->push_back(std::move(t));
  }
  return true;
}
