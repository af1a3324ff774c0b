// What a drive CPU reads and writes of its drive's record: the model, the
// enable flag, the idle method, the byte-ready signal, the clock multiplier,
// the LED and the drive's private copy of its DOS ROM. The drive core owns the
// rest of the drive (mechanics, GCR disk, settings) and fills these fields.
//
// drive_context.cpp: drive_contexts
#pragma once
#include <cstdint>

#include "core/log.h"

// Hardware-level drive 0 is serial unit 8, drive 1 unit 9.
constexpr int DRIVE_COUNT = 2;

// Drive type codes (the values of Drive8Type and Drive9Type).
constexpr int32_t DRIVE_TYPE_NONE = 0;
constexpr int32_t DRIVE_TYPE_1541 = 1541;
constexpr int32_t DRIVE_TYPE_1541II = 1542;
constexpr int32_t DRIVE_TYPE_1571 = 1571;
constexpr int32_t DRIVE_TYPE_1581 = 1581;
constexpr int32_t DRIVE_TYPE_2031 = 2031;

// Idle methods (Drive8IdleMethod, Drive9IdleMethod).
constexpr int32_t DRIVE_IDLE_NONE = 0;
constexpr int32_t DRIVE_IDLE_SKIP_CYCLES = 1;
constexpr int32_t DRIVE_IDLE_TRAP_IDLE = 2;

// byte_ready_bits: byte-ready output enabled (VIA2 PCR) and spindle motor on
// (VIA2 port B bit 2); the disk turns only while both are set.
constexpr int32_t DRIVE_BYTE_READY_OUTPUT = 0x02;
constexpr int32_t DRIVE_MOTOR_ON = 0x04;
constexpr int32_t DRIVE_BYTE_READY_ACTIVE = DRIVE_BYTE_READY_OUTPUT | DRIVE_MOTOR_ON;

// The ROM copy stands for $8000-$FFFF; a 16 KB ROM occupies its upper half.
constexpr uint32_t DRIVE_ROM_START = 0x8000;
constexpr uint32_t DRIVE_ROM_SIZE = 0x8000;

struct drive_context {
  int32_t led;              // non-zero = on
  int32_t enabled;          // hardware-level emulation of this drive runs
  int32_t type;             // DRIVE_TYPE_*
  int32_t idle_method;      // DRIVE_IDLE_*
  int32_t byte_ready;       // GCR byte-ready signal: set by the rotation, cleared by its consumers
  int32_t byte_ready_bits;  // DRIVE_BYTE_READY_OUTPUT | DRIVE_MOTOR_ON
  int32_t clk_mult;         // 1 for 1 MHz, 2 for 2 MHz
  log_handle log;           // "Drive 8" or "Drive 9" once the drive core opened it
  uint8_t rom[DRIVE_ROM_SIZE];
};

// Index = drive number. Zero but for the logs (the main log until the drive
// core opens the drives' own) and a clock multiplier of 1.
extern drive_context drive_contexts[DRIVE_COUNT];
