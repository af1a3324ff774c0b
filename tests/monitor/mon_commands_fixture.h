// The monitor's commands over the core's stand-in CPUs (the computer and drive
// 9; drive 8 has no link). The computer gets two banks here; the machine's RAM
// array, where the load command finds and sets the BASIC pointers, starts
// cleared.
#pragma once
#include <cstring>
#include <string>

#include "c64/mem.h"
#include "mon_core_fixture.h"
#include "monitor/mon_commands.h"
#include "support/tempdir.h"

namespace mon_test {

constexpr int BANK_RAM = 0;
constexpr int BANK_IO = 1;

inline const char **bank_names() {
  static const char *names[] = {"ram", "io", nullptr};
  return names;
}
inline int bank_number(const char *name) {
  if (std::strcmp(name, "ram") == 0) return BANK_RAM;
  if (std::strcmp(name, "io") == 0) return BANK_IO;
  return -1;
}

class Commands : public MonitorCore {
 protected:
  void SetUp() override {
    MonitorCore::SetUp();
    std::memset(main_ram, 0, sizeof main_ram);
    computer().link.bank_names = bank_names;
    computer().link.bank_number = bank_number;
  }

  uint8_t *ram() { return computer().memory; }
  uint8_t *drive_ram() { return drive9().memory; }
  static mon_addr at(uint32_t location, int space = MON_SPACE_DEFAULT) { return mon_addr_make(space, location); }
  void poke(uint32_t location, const std::string &bytes) { std::memcpy(ram() + location, bytes.data(), bytes.size()); }
  std::string peek(uint32_t location, size_t count) {
    return std::string(reinterpret_cast<const char *>(ram() + location), count);
  }

  trel_test::TempDir dir_;
};

}  // namespace mon_test
