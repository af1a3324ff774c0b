/*
 * Sets the monitor up over a plain 64 KB array, so a test can look at assembled bytes directly.
 * The link's callbacks, poke and peek all reach that one static array through 16-bit addresses,
 * and each new rig clears it. Printed text goes to a temporary file, from which output takes what
 * was added since its last call.
 */
#include "mon_asm_rig.h"

namespace mon_asm_test {

std::array<uint8_t, 0x10000> AsmRig::ram;

namespace {

uint8_t rig_read(int, uint32_t addr) { return AsmRig::ram[addr & 0xFFFF]; }
void rig_store(int, uint32_t addr, uint8_t value) { AsmRig::ram[addr & 0xFFFF] = value; }

cpu_registers rig_registers;
interrupt_lines rig_lines;
uint32_t rig_clock;
monitor_cpu_link rig_link = {
    .registers = &rig_registers,
    .int_lines = &rig_lines,
    .clock = &rig_clock,
    .bank = 0,
    .bank_names = nullptr,
    .bank_number = nullptr,
    .read = rig_read,
    .read_quiet = rig_read,
    .store = rig_store,
    .set_watch_mode = nullptr,
    .pc_changed = nullptr,
};

}  // namespace

AsmRig::AsmRig() : out_(std::tmpfile()) {
  ram.fill(0);
  mon_setup(&rig_link, nullptr, nullptr);
  mon_set_console(nullptr, out_);
}

AsmRig::~AsmRig() {
  // The monitor must let go of the stream before it is closed.
  mon_set_console(nullptr, nullptr);
  std::fclose(out_);
}

void AsmRig::poke(uint16_t at, const std::vector<uint8_t> &bytes) {
  for (size_t i = 0; i < bytes.size(); i++) ram[(at + i) & 0xFFFF] = bytes[i];
}

std::vector<uint8_t> AsmRig::peek(uint16_t at, size_t count) const {
  std::vector<uint8_t> bytes;
  for (size_t i = 0; i < count; i++) bytes.push_back(ram[(at + i) & 0xFFFF]);
  return bytes;
}

std::string AsmRig::output() {
  std::fflush(out_);
  long end = std::ftell(out_);
  std::string text(static_cast<size_t>(end - taken_), '\0');
  std::fseek(out_, taken_, SEEK_SET);
  size_t got = std::fread(text.data(), 1, text.size(), out_);
  text.resize(got);
  // Reading moved the position the monitor writes at, so it goes back to the end.
  std::fseek(out_, end, SEEK_SET);
  taken_ = end;
  return text;
}

}  // namespace mon_asm_test
