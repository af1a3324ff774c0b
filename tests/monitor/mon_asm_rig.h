// The assembler and disassembler tests' machine: the computer's space over a
// flat 64 KB memory (no drives), and the monitor's output caught in a file.
#pragma once
#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "monitor/mon.h"
#include "monitor/mon_core.h"

namespace mon_asm_test {

class AsmRig {
 public:
  AsmRig();
  ~AsmRig();
  AsmRig(const AsmRig &) = delete;
  AsmRig &operator=(const AsmRig &) = delete;

  // The computer's memory.
  static std::array<uint8_t, 0x10000> ram;
  void poke(uint16_t at, const std::vector<uint8_t> &bytes);
  std::vector<uint8_t> peek(uint16_t at, size_t count) const;
  // What the monitor printed since the last call.
  std::string output();

 private:
  FILE *out_;
  long taken_ = 0;
};

}  // namespace mon_asm_test
