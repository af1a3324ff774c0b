// The Kernal tape traps over the attached T64 image: the search for a tape
// header is answered from the image's directory, and the reception of a block
// copies the current entry's bytes into RAM (or compares them for VERIFY).
#include <algorithm>
#include <cstring>

#include "media/kernal_traps.h"
#include "media/machine_links.h"
#include "media/t64.h"
#include "media/tape.h"

namespace {

// The cassette header as the Kernal keeps it in its buffer.
constexpr uint8_t HEADER_FILE = 1;
constexpr uint8_t HEADER_END_OF_TAPE = 5;
constexpr int HEADER_START_OFFSET = 1;
constexpr int HEADER_END_OFFSET = 3;
constexpr int HEADER_NAME_OFFSET = 5;

constexpr uint8_t KERNAL_READ_BLOCK = 14;  // X at the receive trap
constexpr uint8_t STATUS_READ_ERROR = 0x10;
constexpr uint8_t STATUS_END_OF_FILE = 0x40;
constexpr uint8_t STOP_KEY = 3;
constexpr uint32_t MEMORY_SIZE = 0x10000;

uint16_t read16(uint16_t addr) {
  return static_cast<uint16_t>(media_machine.cpu_read(addr) | (media_machine.cpu_read((addr + 1) & 0xFFFF) << 8));
}

void put_ram(uint32_t addr, uint8_t value) { media_machine.ram[addr & 0xFFFF] = value; }

void restore_irq_save(const tape_kernal_locations &k) {
  if (k.irq_save == 0) return;
  media_machine.cpu_write(k.irq_save, static_cast<uint8_t>(k.irq_value & 0xFF));
  media_machine.cpu_write((k.irq_save + 1) & 0xFFFF, static_cast<uint8_t>((k.irq_value >> 8) & 0xFF));
}

// The next entry of type 1, cycling through the directory; nullptr when there is none.
const t64_entry *next_file_entry(tape_image_file *t64) {
  if (!t64) return nullptr;
  // Each entry is looked at once at most, so a directory of other types ends.
  for (int tries = 0; tries <= t64->header.entries; tries++) {
    if (tape_image_next_entry(t64, 1) < 0) return nullptr;
    const t64_entry *entry = tape_image_current_entry(t64);
    if (entry && entry->entry_type == T64_ENTRY_NORMAL) return entry;
  }
  return nullptr;
}

// Reads the current entry's bytes for [start, start + length) and loads them
// into RAM, or compares them with RAM when verifying. The status bits.
uint8_t receive_block(tape_image_file *t64, uint16_t start, uint32_t length, bool verify) {
  const log_handle log = tape_log_handle();
  if (!tape_image_current_entry(t64)) {
    log_warn(log, "Unexpected end of tape: file may be truncated.");
    return STATUS_READ_ERROR;
  }
  const uint32_t room = MEMORY_SIZE - start;
  const uint32_t wanted = std::min(length, room);
  static uint8_t block[MEMORY_SIZE];
  const int got = wanted ? tape_image_read(t64, block, static_cast<int>(wanted)) : 0;
  const uint32_t came = got > 0 ? static_cast<uint32_t>(got) : 0;
  uint8_t status = 0;
  if (verify) {
    if (std::memcmp(media_machine.ram + start, block, came) != 0) status |= STATUS_READ_ERROR;
  } else {
    std::memcpy(media_machine.ram + start, block, came);
  }
  if (came == length) return static_cast<uint8_t>(status | STATUS_END_OF_FILE);
  if (wanted < length && came == wanted)
    log_warn(log, "File range $%04X-$%04X runs past the end of memory: file truncated.", start,
             static_cast<unsigned>((start + length) & 0xFFFF));
  else
    log_warn(log, "Unexpected end of tape: file may be truncated.");
  return static_cast<uint8_t>(status | STATUS_READ_ERROR);
}

}  // namespace

void trap_tape_find_header() {
  const tape_kernal_locations &k = tape_locations_in_use();
  const uint16_t buffer = read16(k.buffer_pointer);
  const t64_entry *entry = next_file_entry(tape_attached_t64());
  if (entry) {
    put_ram(buffer, HEADER_FILE);
    put_ram(buffer + HEADER_START_OFFSET, static_cast<uint8_t>(entry->start_address & 0xFF));
    put_ram(buffer + HEADER_START_OFFSET + 1, static_cast<uint8_t>(entry->start_address >> 8));
    put_ram(buffer + HEADER_END_OFFSET, static_cast<uint8_t>(entry->end_address & 0xFF));
    put_ram(buffer + HEADER_END_OFFSET + 1, static_cast<uint8_t>(entry->end_address >> 8));
    for (int i = 0; i < T64_FILE_NAME_SIZE; i++) put_ram(buffer + HEADER_NAME_OFFSET + i, entry->file_name[i]);
  } else {
    put_ram(buffer, HEADER_END_OF_TAPE);
  }
  media_machine.cpu_write(k.status, 0);
  media_machine.cpu_write(k.verify_flag, 0);
  restore_irq_save(k);

  cpu_registers &r = *media_machine.registers;
  r.p &= static_cast<uint8_t>(~CPU_FLAG_C);
  const uint8_t keys = media_machine.cpu_read(k.keyboard_count);
  for (int i = 0; i < keys; i++)
    if (media_machine.cpu_read((k.keyboard_buffer + i) & 0xFFFF) == STOP_KEY) r.p |= CPU_FLAG_C;
  r.z = 0;
}

void trap_tape_receive() {
  const tape_kernal_locations &k = tape_locations_in_use();
  const uint16_t start = read16(k.start_address);
  const uint16_t end = read16(k.end_address);
  cpu_registers &r = *media_machine.registers;
  uint8_t status;
  if (r.x == KERNAL_READ_BLOCK) {
    const uint32_t length = static_cast<uint16_t>(end - start);
    status = receive_block(tape_attached_t64(), start, length, media_machine.cpu_read(k.verify_flag) != 0);
  } else {
    log_err(tape_log_handle(), "Kernal command %x not supported.", r.x);
    status = STATUS_END_OF_FILE;
  }
  restore_irq_save(k);
  media_machine.cpu_write(k.status, static_cast<uint8_t>(media_machine.cpu_read(k.status) | status));
  r.p &= static_cast<uint8_t>(~(CPU_FLAG_C | CPU_FLAG_I));
}
