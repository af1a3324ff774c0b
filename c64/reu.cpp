// The REU's registers and the start of its transfers.
#include "c64/reu.h"

#include <cstdlib>
#include <cstring>

#include "c64/maincpu.h"
#include "core/interrupt.h"
#include "core/util.h"

// Keeps the REU's registers and turns CPU accesses to them into transfers, interrupt changes and,
// on first use, the allocation of its memory. A store to the command register with the execute bit
// either runs reu_transfer at once or arms it for reu_trigger_on_ff00. Reads supply the unused
// bits as ones, and reading the status also acknowledges the interrupt.
reu_unit reu = {{0}, REU_SIZE, 0, 0, nullptr, nullptr};
log_handle reu_log = LOG_NONE;

namespace {

void ensure_memory() {
  if (reu.ram == nullptr) reu_init(0);
}

}  // namespace

int reu_allocated() { return reu.ram != nullptr; }

void reu_init(int size) {
  if (reu_log == LOG_NONE) reu_log = log_source_open("REU");
  if (size > 0) reu.size = size;
  std::memset(reu.regs, 0, sizeof reu.regs);
  reu.regs[REU_STATUS] = 0x50;
  reu.regs[REU_COMMAND] = 0x4A;
  if (reu.ram != nullptr) return;
  // Zeroed, so that the contents never depend on what the host left there.
  reu.ram = static_cast<uint8_t *>(mem_calloc(static_cast<size_t>(reu.size), 1));
  log_info(reu_log, "%dKB unit installed.", reu.size >> 10);
  if (reu_load_image() < 0)
    log_info(reu_log, "(No image loaded).");
  else
    log_info(reu_log, "Image `%s' loaded successfully.", reu.image_name);
}

uint8_t reu_read(int reg) {
  ensure_memory();
  reg &= 0x0F;
  switch (reg) {
    case REU_STATUS: {
      uint8_t v = reu.regs[REU_STATUS] & (REU_STATUS_END | REU_STATUS_VERIFY);
      if (reu.size > 255 * 1024) v |= REU_STATUS_SIZE;
      // The event bits are cleared after v was taken, so each event is reported once: with 512 KB,
      // a stored $40 reads as $50 and the next read gives $10.
      reu.regs[REU_STATUS] &= static_cast<uint8_t>(~0xE0);
      set_irq(&maincpu_int_lines, MAINCPU_SOURCE_REU, 0, maincpu_clock);
      return v;
    }
    case 6:
      return reu.regs[6] | 0xF8;
    case REU_MASK:
      return reu.regs[REU_MASK] | 0x1F;
    case 1: case 2: case 3: case 4: case 5: case 7: case 8:
      return reu.regs[reg];
    default:
      return 0xFF;
  }
}

void reu_store(int reg, uint8_t value) {
  ensure_memory();
  reg &= 0x0F;
  reu.regs[reg] = value;
  // A transfer that stores into the registers themselves starts nothing more.
  if (reg != REU_COMMAND || !(value & REU_CMD_EXECUTE) || reu.in_transfer) return;
  if (value & REU_CMD_AT_ONCE)
    reu_transfer();
  else
    reu.armed++;
}

void reu_trigger_on_ff00() {
  // The memory exists whenever reu_store has armed a transfer, because it allocates before arming.
  if (reu.armed == 0 || reu.in_transfer) return;
  reu_transfer();
}

void reu_shutdown() {
  std::free(reu.ram);
  reu.ram = nullptr;
  // A transfer left armed would otherwise run on the freed memory.
  reu.armed = 0;
}
