// The floppy controller's registers, command decoding and status timing. All
// times are stamps on the drive's own clock, compared when the status is read.
#include "drive/floppy_ctrl.h"

#include <cstring>

#include "core/clkguard.h"
#include "drive/drivecpu.h"

// Keeps one register set per drive and lets the drive's own clock decide what a status read shows.
// Stores run commands, which change the head, the registers and a few clock stamps, and nothing
// happens between accesses: an elapsed wait is noticed, and its stamp retired, by the next status
// read. In every stamp 0 means nothing pending, a rule that the status, rebase and LED code share.
// The setup calls tie the stamps to the drive's clock guard, so they move down together with the
// clock.
floppy_ctrl_unit floppy_ctrl_units[DRIVE_COUNT];

namespace {

constexpr uint8_t REGISTER_MASK = 3;
constexpr int COMMAND_SHIFT = 5;       // the top three bits choose the command pair
constexpr uint8_t COMMAND_BIT4 = 0x10;  // chooses within a pair (and updates the track register)
constexpr uint8_t COMMAND_MOTOR = 0x08;
constexpr uint8_t COMMAND_READ_ADDRESS = 0xC0;
constexpr uint8_t COMMAND_FORCE_INTERRUPT = 0xD0;

enum command_pair : int {
  RESTORE_SEEK = 0,  // 0x00 restore, 0x10 seek
  STEP = 1,
  STEP_IN = 2,
  STEP_OUT = 3,
  READ_SECTOR = 4,
  WRITE_SECTOR = 5,
  READ_ADDRESS_FORCE_INTERRUPT = 6,  // 0xC0 read address, 0xD0 force interrupt
  READ_WRITE_TRACK = 7,
};

// What a read-address command hands out: two CRC bytes, size code 2,
// sector 1, side 0, track 0, read from the last.
constexpr uint8_t read_address_bytes[] = {0xFF, 0xFF, 2, 1, 0, 0};

// Set once per drive, because a second hook on the same guard would lower the stamps twice for one
// rebase.
bool guard_hooked[DRIVE_COUNT] = {false, false};

uint32_t now(int drive) { return drivecpu_clock[drive]; }

void motor_rule(floppy_ctrl_unit &u, uint8_t command, uint32_t clk) {
  if (command & COMMAND_MOTOR) {
    // Only the change from off to on takes a stamp, so further motor commands while it runs do not
    // restart the spin-up wait.
    if (!(u.status & FLOPPY_STATUS_MOTOR)) u.motor_clk = clk;
    u.status |= FLOPPY_STATUS_MOTOR;
  } else {
    u.motor_clk = 0;
    // Spin-up goes with the motor bit, so the next start has to wait again.
    u.status &= static_cast<uint8_t>(~(FLOPPY_STATUS_MOTOR | FLOPPY_STATUS_SPUN_UP));
  }
}

// A step beyond 0 or 79 leaves the head where it is, but with bit 4 set the track register still
// takes the head position. With the head at 20, command 0x58 (pair 2, bit 4 and motor bit set)
// moves both to 21.
void step_head(floppy_ctrl_unit &u, uint8_t command, int32_t direction) {
  const int32_t target = u.head_track + direction;
  if (target >= 0 && target < FLOPPY_HEAD_TRACKS) u.head_track = target;
  if (command & COMMAND_BIT4) u.track = static_cast<uint8_t>(u.head_track);
}

void command(floppy_ctrl_unit &u, uint8_t value, uint32_t clk) {
  switch (value >> COMMAND_SHIFT) {
    case RESTORE_SEEK:
      if (value & COMMAND_BIT4) {
        // A seek starts its wait and nothing else: head, track register and motor stay as they
        // are.
        u.seek_clk = clk;
      } else {
        u.head_track = 0;
        u.track = 0;
        motor_rule(u, value, clk);
      }
      break;
    case STEP_IN:
      step_head(u, value, 1);
      motor_rule(u, value, clk);
      break;
    case STEP_OUT:
      step_head(u, value, -1);
      motor_rule(u, value, clk);
      break;
    case READ_ADDRESS_FORCE_INTERRUPT:
      if ((value & 0xF0) == COMMAND_READ_ADDRESS) {
        std::memcpy(u.id_buffer, read_address_bytes, sizeof read_address_bytes);
        // Data reads count down from this index, so the bytes come out as 0, 0, 1, 2, 0xFF, 0xFF.
        u.id_index = static_cast<int32_t>(sizeof read_address_bytes) - 1;
      } else if ((value & 0xF0) == COMMAND_FORCE_INTERRUPT) {
        // Clears the motor bit too. A motor stamp left behind is ignored while that bit is clear
        // and replaced at the next motor start.
        u.status = 0;
      }
      break;
    default:  // step, read and write sector, read and write track: no action here
      break;
  }
}

uint8_t status(floppy_ctrl_unit &u, uint32_t clk) {
  // Busy and DRQ are rebuilt on each read, while the motor and spin-up bits persist in the stored
  // status.
  u.status &= static_cast<uint8_t>(~(FLOPPY_STATUS_BUSY | FLOPPY_STATUS_DRQ));
  if (u.id_index >= 0) u.status |= FLOPPY_STATUS_BUSY | FLOPPY_STATUS_DRQ;
  if (u.write_clk != 0) {
    // The unsigned difference stays right when the clock wraps. At 99 cycles the unit is still
    // busy, at 100 the stamp is dropped.
    if (clk - u.write_clk > FLOPPY_BUSY_CYCLES)
      u.write_clk = 0;
    else
      u.status |= FLOPPY_STATUS_BUSY;
  }
  if (u.motor_clk != 0 && (u.status & FLOPPY_STATUS_MOTOR)) {
    u.status &= static_cast<uint8_t>(~FLOPPY_STATUS_SPUN_UP);
    if (clk - u.motor_clk > FLOPPY_SPIN_UP_CYCLES) {
      u.status |= FLOPPY_STATUS_SPUN_UP;
      // With the stamp gone, later reads skip this block and the spin-up bit stays set.
      u.motor_clk = 0;
    }
  }
  // The stamp is used up here, so a finished seek shows DRQ in one status read; the next read
  // clears it unless ID bytes are waiting.
  if (u.seek_clk != 0 && clk - u.seek_clk > FLOPPY_SEEK_CYCLES) {
    u.status |= FLOPPY_STATUS_DRQ;
    u.seek_clk = 0;
  }
  return u.status;
}

// The drive number travels in the pointer value itself, so no object has to outlive the hook.
void rebase_hook(uint32_t amount, void *data) {
  floppy_ctrl_rebase_clocks(static_cast<int>(reinterpret_cast<intptr_t>(data)), amount);
}

void setup(int drive) {
  if (guard_hooked[drive]) return;
  guard_hooked[drive] = true;
  clock_guard_add_hook(&drivecpu_states[drive].guard, rebase_hook,
                       reinterpret_cast<void *>(static_cast<intptr_t>(drive)));
}

}  // namespace

void floppy_ctrl_register_store(int reg, uint8_t value, int drive) {
  floppy_ctrl_unit &u = floppy_ctrl_units[drive];
  const uint32_t clk = now(drive);
  // A store to any of the four registers makes the unit busy, even a force interrupt, which clears
  // the status but not this stamp.
  u.write_clk = clk;
  switch (reg & REGISTER_MASK) {
    case FLOPPY_REG_STATUS:
      command(u, value, clk);
      break;
    case FLOPPY_REG_TRACK:
      u.track = value;
      break;
    case FLOPPY_REG_SECTOR:
      u.sector = value;
      break;
    default:
      u.data = value;
      break;
  }
}

// Reads have side effects: a status read retires elapsed stamps and a data read can use up an ID
// byte.
uint8_t floppy_ctrl_register_read(int reg, int drive) {
  floppy_ctrl_unit &u = floppy_ctrl_units[drive];
  switch (reg & REGISTER_MASK) {
    case FLOPPY_REG_STATUS:
      return status(u, now(drive));
    case FLOPPY_REG_TRACK:
      return u.track;
    case FLOPPY_REG_SECTOR:
      return u.sector;
    default:
      if (u.id_index < 0) return u.data;
      // Handing out entry 0 leaves the index at -1, which ends busy and DRQ for the ID bytes and
      // brings the data register back.
      return u.id_buffer[u.id_index--];
  }
}

void floppy_ctrl_reset_state(int drive) {
  floppy_ctrl_unit &u = floppy_ctrl_units[drive];
  u.head_track = FLOPPY_RESET_HEAD_TRACK;
  u.write_clk = u.motor_clk = u.job_clk = u.seek_clk = 0;
  u.id_index = -1;
  u.status = u.track = u.sector = u.data = 0;
}

void floppy_ctrl_rebase_clocks(int drive, uint32_t amount) {
  floppy_ctrl_unit &u = floppy_ctrl_units[drive];
  for (uint32_t *stamp : {&u.write_clk, &u.motor_clk, &u.job_clk, &u.seek_clk})
    if (*stamp != 0) *stamp -= amount;
}

void floppy_ctrl_update_leds() {
  for (int d = 0; d < DRIVE_COUNT; d++) {
    if (drive_contexts[d].type != DRIVE_TYPE_1581) continue;
    floppy_ctrl_unit &u = floppy_ctrl_units[d];
    // A difference of exactly 1000000 still lights the LED; one cycle more retires the stamp.
    if (u.job_clk != 0 && now(d) - u.job_clk > FLOPPY_JOB_LED_CYCLES) u.job_clk = 0;
    drive_contexts[d].led = u.job_clk != 0 ? 1 : 0;
  }
}

// These handlers carry no drive number, so each drive has its own set. Only the low two address
// bits count: $6005 reaches register 1.
uint8_t floppy_ctrl_d0_register_read(uint32_t addr) {
  return floppy_ctrl_register_read(static_cast<int>(addr & REGISTER_MASK), 0);
}
void floppy_ctrl_d0_register_store(uint32_t addr, uint8_t value) {
  floppy_ctrl_register_store(static_cast<int>(addr & REGISTER_MASK), value, 0);
}
uint8_t floppy_ctrl_d1_register_read(uint32_t addr) {
  return floppy_ctrl_register_read(static_cast<int>(addr & REGISTER_MASK), 1);
}
void floppy_ctrl_d1_register_store(uint32_t addr, uint8_t value) {
  floppy_ctrl_register_store(static_cast<int>(addr & REGISTER_MASK), value, 1);
}
void floppy_ctrl_d0_reset_state() { floppy_ctrl_reset_state(0); }
void floppy_ctrl_d1_reset_state() { floppy_ctrl_reset_state(1); }
void floppy_ctrl_d0_setup() { setup(0); }
void floppy_ctrl_d1_setup() { setup(1); }
void floppy_ctrl_d0_rebase_clocks(uint32_t amount) { floppy_ctrl_rebase_clocks(0, amount); }
void floppy_ctrl_d1_rebase_clocks(uint32_t amount) { floppy_ctrl_rebase_clocks(1, amount); }
