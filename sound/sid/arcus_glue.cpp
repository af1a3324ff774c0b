// Arcus engine glue: creation, rendering along the sample timeline, register
// access after catching the chip up, and the SID unit's entries.
#include "sound/sid/arcus_glue.h"

#include <cstdlib>
#include <new>

#include "core/util.h"
#include "sound/sound.h"

warning_set *arcus_warnings = nullptr;

namespace {

// Clocks the chip by the whole cycles of a gap and counts them.
inline void clock_gap(arcus_chip *chip, double gap) {
  const int n = arcus_whole_cycles(gap);
  if (n > 0) {
    chip->arcus_chip_clock_delta(n);
    chip->cycles_clocked += static_cast<uint32_t>(n);
  }
}

// Brings the chip up to the processor clock before a register access: the
// samples still pending in the sound core, on the chip's timeline.
inline void catch_up(arcus_chip *chip) {
  clock_gap(chip, sound_pending_samples() * chip->cycles_per_sample + chip->sample_time -
                      static_cast<double>(chip->cycles_clocked));
}

// The SID unit's entries, taking its settings and registers.
void *engine_open(int sample_rate, int cycles_per_second) {
  return arcus_create(sample_rate, cycles_per_second, sid_filters, sid_shadow_regs, sid_model, *sound_core.cpu_clk);
}
void engine_close(void *state) { arcus_destroy(static_cast<arcus_chip *>(state)); }
int engine_render(void *state, int16_t *buffer, int count) {
  return arcus_render(static_cast<arcus_chip *>(state), buffer, count);
}
void engine_store(void *state, int reg, uint8_t value) {
  arcus_write_reg(static_cast<arcus_chip *>(state), reg, value, *sound_core.cpu_clk);
}
int engine_read(void *state, int reg) {
  return arcus_read_reg(static_cast<arcus_chip *>(state), reg, *sound_core.cpu_clk);
}
char *engine_describe(void *state) { return arcus_describe(static_cast<arcus_chip *>(state)); }
void engine_clk_overflow(void *state, uint32_t amount) {
  arcus_clk_overflow(static_cast<arcus_chip *>(state), amount);
}
void engine_resync(void *state, uint32_t clock) { arcus_resync(static_cast<arcus_chip *>(state), clock); }

}  // namespace

const sidsynth_engine_ops arcus_engine_ops = {
    "arcus",       engine_open,     engine_close,        engine_render, engine_store,
    engine_read,   engine_describe, engine_clk_overflow, engine_resync,
};

warning_set *arcus_warn_setup() {
  if (!arcus_warnings) arcus_warnings = warning_set_create("ARCUS", 128);
  return arcus_warnings;
}

arcus_chip *arcus_create(int sample_rate, int cycles_per_second, int filters, const uint8_t *regs,
                         int model, uint32_t clock) {
  (void)clock;
  // mem_alloc ends the program with its message when memory runs out.
  arcus_chip *chip = new (mem_alloc(sizeof(arcus_chip))) arcus_chip();
  chip->arcus_chip_enable_filter(filters != 0);
  chip->arcus_chip_enable_output_filter(filters != 0);
  chip->cycles_clocked = 0;
  chip->sample_time = 0.0;
  chip->cycles_per_sample = static_cast<double>(cycles_per_second) / static_cast<double>(sample_rate);
  chip->arcus_chip_set_model(model);
  // Number -1 lies outside the set: the message prints at every creation.
  warning_set_emit(arcus_warnings, -1,
                   model == 0 ? "using Arcus MOS6581 emulation" : "using Arcus MOS8580 emulation");
  for (int reg = 0; reg <= 24; reg++) chip->arcus_chip_write(reg, regs[reg]);
  return chip;
}

void arcus_destroy(arcus_chip *chip) {
  if (!chip) return;
  chip->~arcus_chip();
  std::free(chip);
}

int arcus_render(arcus_chip *chip, int16_t *buffer, int count) {
  for (int i = 0; i < count; i++) {
    chip->sample_time += chip->cycles_per_sample;
    clock_gap(chip, chip->sample_time - static_cast<double>(chip->cycles_clocked));
    buffer[i] = arcus_sample_of(chip->arcus_chip_output());
  }
  // The amount and the counters are exact in a double, so the gap between the
  // two timelines is unchanged and the rebase is inaudible.
  if (chip->cycles_clocked > ARCUS_REBASE_LIMIT) {
    chip->cycles_clocked -= ARCUS_REBASE_AMOUNT;
    chip->sample_time -= static_cast<double>(ARCUS_REBASE_AMOUNT);
  }
  return 0;
}

void arcus_write_reg(arcus_chip *chip, int reg, int value, uint32_t clock) {
  (void)clock;
  catch_up(chip);
  chip->arcus_chip_write(reg & 0xFFFF, static_cast<uint8_t>(value & 0xFF));
}

int arcus_read_reg(arcus_chip *chip, int reg, uint32_t clock) {
  (void)clock;
  catch_up(chip);
  return chip->arcus_chip_read(reg & 0xFFFF);
}

char *arcus_describe(arcus_chip *chip) {
  (void)chip;
  return mem_strdup("");
}

void arcus_resync(arcus_chip *chip, uint32_t clock) {
  (void)chip;
  (void)clock;
}

void arcus_clk_overflow(arcus_chip *chip, uint32_t amount) {
  (void)chip;
  (void)amount;
}
