// The register file a CPU exports to the monitor, the Kernal traps and the
// snapshot, and the folding of the status byte between its stored form
// (N and Z held as result bytes) and the processor's P.
//
// Inline here: cpu_status_fold, cpu_status_unfold.
#pragma once
#include <cstdint>

// Flags held in cpu_registers::p (N and Z live in n and z).
constexpr uint8_t CPU_FLAG_C = 0x01;
constexpr uint8_t CPU_FLAG_Z = 0x02;  // only in a folded status byte
constexpr uint8_t CPU_FLAG_I = 0x04;
constexpr uint8_t CPU_FLAG_D = 0x08;
constexpr uint8_t CPU_FLAG_B = 0x10;
constexpr uint8_t CPU_FLAG_5 = 0x20;
constexpr uint8_t CPU_FLAG_V = 0x40;
constexpr uint8_t CPU_FLAG_N = 0x80;  // only in a folded status byte

struct cpu_registers {
  uint32_t pc;  // a 16-bit address
  uint8_t a;
  uint8_t x;
  uint8_t y;
  uint8_t sp;
  uint8_t p;  // every flag but N and Z; bits 1 and 7 stay 0
  uint8_t n;  // the N flag is bit 7 of this result byte
  uint8_t z;  // the Z flag is set when this result byte is 0
};

// The whole status byte: bit 5 always set, B as p holds it.
inline uint8_t cpu_status_fold(const cpu_registers &r) {
  return static_cast<uint8_t>((r.n & CPU_FLAG_N) | r.p | CPU_FLAG_5 | (r.z == 0 ? CPU_FLAG_Z : 0));
}

// Takes a whole status byte in (PLP, RTI, snapshot load).
inline void cpu_status_unfold(cpu_registers &r, uint8_t status) {
  r.n = status;
  r.p = status & 0x7D;
  r.z = ((status >> 1) & 1) ^ 1;
}
