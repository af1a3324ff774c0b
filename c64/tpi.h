// The 6525 tri-port interface of the IEEE-488 interface cartridge at $DF00
// (eight registers, mirrored through I/O-2): port A carries the bus handshake
// and control lines, port B the data lines, port C the interrupt latch logic.
// It drives the IEEE-488 bus as the source with mask 2.
//
// tpi.cpp:          tpi, tpi_log, tpi_reset, tpi_store, tpi_read, tpi_set_int,
//                   tpi_restore_int, tpi_update_port_a
// tpi_snapshot.cpp: tpi_snapshot_save, tpi_snapshot_load
#pragma once
#include <cstdint>

#include "core/log.h"
#include "media/ieee488.h"

struct snap_file;

constexpr uint8_t TPI_SOURCE = IEEE_SOURCE_TPI;  // the TPI's bit in the bus's source masks

// Register numbers (address AND 7).
constexpr int TPI_PRA = 0;
constexpr int TPI_PRB = 1;
constexpr int TPI_PRC = 2;
constexpr int TPI_DDRA = 3;
constexpr int TPI_DDRB = 4;
constexpr int TPI_DDRC = 5;  // the interrupt mask in interrupt mode
constexpr int TPI_CR = 6;
constexpr int TPI_AIR = 7;

struct tpi_chip {
  uint8_t regs[8];      // PRA .. CR; regs[TPI_AIR] is the active interrupt register
  uint8_t irq_stack;    // pending interrupt bits
  uint8_t input_high;   // previous level of the five interrupt inputs (bit set = high)
  uint8_t last_port_a;  // (NOT DDR) OR PR as last put on the pins
  uint8_t last_port_b;
  uint8_t last_port_c;
  uint8_t ca;           // CA output: $10 high, 0 low; a pulse is 1
  uint8_t cb;           // CB output: $40 high, 0 low; a pulse is 1
  int talk;             // PA1 high
  int atn_control;      // PA0 high: PA3 does not drive ATN
  int debug;            // 1 writes the debugging messages
};
extern tpi_chip tpi;
extern log_handle tpi_log;  // "TPI", opened by the first reset

void tpi_reset();
void tpi_store(int reg, uint8_t value);
uint8_t tpi_read(int reg);
// Interrupt inputs 0-4 (no input is wired in this machine).
void tpi_set_int(int input, int level);
void tpi_restore_int(int input, int level);
// Puts port A's lines on the bus; force also when the pins did not change.
void tpi_update_port_a(int force);

int tpi_snapshot_save(snap_file *file);
int tpi_snapshot_load(snap_file *file);
