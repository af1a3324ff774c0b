/*
 * Fills main_ram from a file and single-steps the main CPU until its PC stops moving, the state in
 * which a self-checking program ends.
 */
#include "cpu_test_support.h"

#include <vector>

#include "c64/maincpu.h"
#include "c64/mem.h"
#include "core/log.h"

bool load_into_ram(const std::string &path, uint32_t addr) {
  FILE *f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  std::vector<uint8_t> data(0x10000);
  size_t n = std::fread(data.data(), 1, data.size(), f);
  std::fclose(f);
  // Checked before the copy, so an empty file or one running past $FFFF leaves main_ram untouched.
  if (n == 0 || addr + n > 0x10000) return false;
  for (size_t i = 0; i < n; i++) main_ram[addr + i] = data[i];
  return true;
}

uint32_t run_until_trapped(uint64_t max_cycles) {
  uint64_t spent = 0;
  maincpu_export_registers();
  uint32_t pc = maincpu_registers.pc;
  while (spent < max_cycles) {
    uint32_t before = maincpu_clock;
    maincpu_step();
    spent += maincpu_clock - before;
    maincpu_export_registers();
    if (maincpu_registers.pc == pc) break;  // JMP * or a taken Bxx *
    pc = maincpu_registers.pc;
  }
  return pc;
}
