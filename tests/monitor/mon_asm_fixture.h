// The assembler and disassembler tests' fixture: the core's fake computer with
// its memory at hand.
#pragma once
#include <cstring>
#include <vector>

#include "mon_core_fixture.h"

namespace mon_test {

class MonitorAsm : public MonitorCore {
 protected:
  void poke(uint16_t at, const std::vector<uint8_t> &bytes) {
    for (size_t i = 0; i < bytes.size(); i++) computer().memory[(at + i) & 0xFFFF] = bytes[i];
  }
  std::vector<uint8_t> peek(uint16_t at, size_t count) {
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i < count; i++) bytes.push_back(computer().memory[(at + i) & 0xFFFF]);
    return bytes;
  }
  void fill(uint8_t value) { std::memset(computer().memory, value, sizeof computer().memory); }
};

constexpr mon_addr C(uint16_t location) { return mon_addr_make(MON_SPACE_COMPUTER, location); }

}  // namespace mon_test
