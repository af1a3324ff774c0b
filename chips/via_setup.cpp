// The drives' four VIA instances, the one-time set-up of an instance on its
// CPU, and its reset.
#include <cstring>

#include "chips/via.h"
#include "core/clkguard.h"

namespace {

// The numbers only need to differ within one CPU's interrupt_lines, so both drives use the same
// pair.
constexpr int DRIVE_SOURCE_BUS_VIA = 3, DRIVE_SOURCE_DISK_VIA = 11;

// The bus VIAs and the disk-controller VIAs of drives 0 and 1.
const via_instance_row instances[] = {
    {.name = "VIA1D0",
     .drive = 0,
     .timer1_name = "Drive0Via1T1",
     .timer2_name = "Drive0Via1T2",
     .int_source = DRIVE_SOURCE_BUS_VIA},
    {.name = "VIA1D1",
     .drive = 1,
     .timer1_name = "Drive1Via1T1",
     .timer2_name = "Drive1Via1T2",
     .int_source = DRIVE_SOURCE_BUS_VIA},
    {.name = "VIA2D0",
     .drive = 0,
     .timer1_name = "Drive0Via2T1",
     .timer2_name = "Drive0Via2T2",
     .int_source = DRIVE_SOURCE_DISK_VIA},
    {.name = "VIA2D1",
     .drive = 1,
     .timer1_name = "Drive2Via2T1",
     .timer2_name = "Drive2Via2T2",
     .int_source = DRIVE_SOURCE_DISK_VIA},
};

// Registers 4-9 start at 0xFF; 0-3 and 11-15 at 0; the shift register keeps its value.
constexpr uint8_t TIMER_REGS_RESET = 0xFF;

}  // namespace

const via_instance_row *via_instance_find(const char *name) {
  if (!name) return nullptr;
  for (const via_instance_row &row : instances)
    if (std::strcmp(row.name, name) == 0) return &row;
  return nullptr;
}

// The row is looked up before anything is written, so an unknown or null name leaves *wiring as it
// was.
int via_wiring_make(via_wiring *wiring, const char *name, const via_cpu &cpu,
                    const via_hooks &hooks, alarm_callback timer1_alarm,
                    alarm_callback timer2_alarm) {
  const via_instance_row *row = via_instance_find(name);
  if (!row) return -1;
  *wiring = via_wiring{
      .module_name = row->name,
      .timer1_name = row->timer1_name,
      .timer2_name = row->timer2_name,
      .cpu = cpu,
      .int_source = row->int_source,
      .hooks = hooks,
      .timer1_alarm = timer1_alarm,
      .timer2_alarm = timer2_alarm,
  };
  return 0;
}

// The instance keeps the wiring pointer, and reset reads the clock and hooks through it, so the
// wiring must outlive the instance and this must run before the first reset.
void via_setup(via_state *via, const via_wiring *wiring) {
  via->wiring = wiring;
  via->log = LOG_NONE;
  alarm_entry_setup(&via->t1_alarm, wiring->cpu.alarms, wiring->timer1_name, wiring->timer1_alarm);
  alarm_entry_setup(&via->t2_alarm, wiring->cpu.alarms, wiring->timer2_name, wiring->timer2_alarm);
  // The timers hold absolute clock values, which must be lowered along with the CPU clock; the
  // hook keeps the instance's address, so the instance must not move.
  clock_guard_add_hook(wiring->cpu.guard, via_rebase_clocks, via);
}

// The PB7 fields and the input latches keep their values.
void via_reset_state(via_state *via) {
  if (via->log == LOG_NONE) via->log = log_source_open("MYVIA");
  uint8_t *r = via->regs;
  std::memset(r, 0, VIA_T1CL);
  std::memset(r + VIA_T1CL, TIMER_REGS_RESET, VIA_SR - VIA_T1CL);
  std::memset(r + VIA_ACR, 0, sizeof via->regs - VIA_ACR);
  via->ifr = 0;
  via->ier = 0;
  // Registers 6 and 7 now hold 0xFF while the latch is 0; the next recompute, for example at an
  // ACR store, makes it 255 + 256 x 255 = 65535.
  via->t1_latch = 0;
  via->t2_latch = 0;
  const uint32_t clk = *via->wiring->cpu.clk;
  // With both bases at the current clock, timer 1 reads 0xFFFF now and timer 2 reads 0 - 2, that
  // is 0xFFFE.
  via->t1_base_clk = clk;
  via->t2_base_clk = clk;
  via->t1_alarm_clk = 0;
  via->t2_alarm_clk = 0;
  alarm_cancel(&via->t1_alarm);
  alarm_cancel(&via->t2_alarm);
  // Needs ifr and ier already cleared, so that it releases the interrupt line.
  via_update_irq(via);
  // Equals NOT DDR OR OR with both registers 0; the port output hooks are not called here.
  via->pa_out = 0xFF;
  via->pb_out = 0xFF;
  via->ca2_state = 1;
  via->cb2_state = 1;
  // Runs last, so the port code sees the chip fully reset.
  if (via->wiring->hooks.reset) via->wiring->hooks.reset(via);
}
