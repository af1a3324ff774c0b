// The main CPU's globals and the call records the machine and the monitor fill in.
#include "c64/maincpu.h"
#include "c64/mem.h"

uint32_t maincpu_clock = 0;
uint32_t maincpu_pc = 0;
uint32_t maincpu_window_pc = 0;
cpu_registers maincpu_registers;
uint32_t maincpu_last_opcode = 0;
uint32_t maincpu_rmw_flag = 0;
interrupt_lines maincpu_int_lines;
alarm_queue maincpu_alarms;
clock_guard maincpu_clock_guard;

byte_writer maincpu_zero_page_store = c64mem_store_page0;

maincpu_board_calls maincpu_board;
maincpu_monitor_calls maincpu_monitor;
