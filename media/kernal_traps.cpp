// The list of installed Kernal traps, patching them into the Kernal image and
// out again, and the dispatch from the CPU's BRK.
//
// Each listed row remembers whether this list patched it. Only such a row is
// dispatched and only such a row is unpatched: a row whose check bytes did not
// match leaves the ROM alone for good, even where the ROM happens to hold a 0.
#include "media/kernal_traps.h"

#include "core/log.h"
#include "media/machine_links.h"

int kernal_traps_no_traps = 0;

namespace {

constexpr uint8_t OPCODE_BRK = 0x00;

struct trap_node {
  trap_node *next;
  const kernal_trap *row;
  bool patched;  // the BRK at the row's address is ours
};

trap_node *trap_list = nullptr;
log_handle traps_log = LOG_NONE;

log_handle traps_log_handle() {
  if (traps_log == LOG_NONE) traps_log = log_source_open("Traps");
  return traps_log;
}

bool patch(trap_node *node) {
  node->patched = kernal_trap_patch_rom(node->row) == 0;
  return node->patched;
}

void unpatch(trap_node *node) {
  if (!node->patched) return;
  kernal_trap_unpatch_rom(node->row);
  node->patched = false;
}

}  // namespace

void kernal_traps_setup() {
  while (trap_list) {
    trap_node *next = trap_list->next;
    delete trap_list;
    trap_list = next;
  }
  traps_log_handle();
}

int kernal_trap_patch_rom(const kernal_trap *row) {
  for (int i = 0; i < 3; i++) {
    if (media_machine.rom_peek(static_cast<uint16_t>(row->address + i)) != row->check[i]) {
      log_err(traps_log_handle(), "Incorrect checkbyte for trap `%s'.  Not installed.", row->name);
      return -1;
    }
  }
  media_machine.rom_poke(row->address, OPCODE_BRK);
  return 0;
}

int kernal_trap_unpatch_rom(const kernal_trap *row) {
  if (media_machine.rom_peek(row->address) != OPCODE_BRK) {
    log_err(traps_log_handle(), "No trap `%s' installed?", row->name);
    return -1;
  }
  media_machine.rom_poke(row->address, row->check[0]);
  return 0;
}

int kernal_trap_add(const kernal_trap *row) {
  trap_node *node = new trap_node{trap_list, row, false};
  trap_list = node;
  if (kernal_traps_no_traps == 0) patch(node);
  return 0;
}

int kernal_trap_remove(const kernal_trap *row) {
  for (trap_node **link = &trap_list; *link; link = &(*link)->next) {
    trap_node *node = *link;
    if (node->row->address != row->address) continue;
    *link = node->next;
    unpatch(node);
    delete node;
    return 0;
  }
  log_err(traps_log_handle(), "Trap `%s' not found.", row->name);
  return -1;
}

int kernal_trap_dispatch() {
  cpu_registers &registers = *media_machine.registers;
  const uint32_t pc = registers.pc & 0xFFFF;
  for (const trap_node *node = trap_list; node; node = node->next) {
    if (!node->patched || node->row->address != pc) continue;
    // The routine may remove traps (switching to a hardware-level drive
    // does), this one's node included: only the row outlives it.
    const kernal_trap *row = node->row;
    row->routine();
    registers.pc = row->resume_address;
    return 0;
  }
  return -1;
}

// Called during ROM loading too, before set-up has made a list: with nothing
// listed, only the value changes.
int kernal_traps_set_disabled(int value) {
  const bool was_off = kernal_traps_no_traps != 0;
  const bool now_off = value != 0;
  kernal_traps_no_traps = value;
  if (was_off == now_off) return 0;
  for (trap_node *node = trap_list; node; node = node->next) {
    if (now_off)
      unpatch(node);
    else
      patch(node);
  }
  return 0;
}
