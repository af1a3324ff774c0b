// Arcus engine glue: adapts an arcus_chip to the SID unit's engine entries.
// The sound core's sample timeline advances by a fractional number of cycles
// per sample, the chip's by whole cycles; the glue clocks the chip up to each
// sample point and up to the cycle of each register access, and rebases its
// counters so that they stay small.
//
// arcus_glue.cpp: arcus_warnings, arcus_warn_setup, arcus_create, arcus_destroy, arcus_render,
//                 arcus_write_reg, arcus_read_reg, arcus_describe, arcus_resync,
//                 arcus_clk_overflow, arcus_engine_ops
// Inline here (hot paths): arcus_whole_cycles, arcus_sample_of.
#pragma once
#include <cstdint>

#include "core/log.h"
#include "sound/sid/arcus_chip.h"
#include "sound/sid/sid.h"

// Rebasing: when cycles_clocked passes the limit after a render, both counters
// are lowered by the amount.
constexpr uint32_t ARCUS_REBASE_LIMIT = 0x70000000u;
constexpr uint32_t ARCUS_REBASE_AMOUNT = 0x6FFFF000u;

extern warning_set *arcus_warnings;  // the set "ARCUS", 128 warnings

// Creates arcus_warnings once; later calls return the same set.
warning_set *arcus_warn_setup();

// A new chip: filters (both stages) on when filters is non-zero, model 0 the
// MOS6581 and any other the MOS8580, registers 0 to 24 loaded from regs
// (32 bytes). Says which model on arcus_warnings. The clock is not used.
arcus_chip *arcus_create(int sample_rate, int cycles_per_second, int filters, const uint8_t *regs,
                         int model, uint32_t clock);
void arcus_destroy(arcus_chip *chip);
// Renders count samples (none for 0 or less); returns 0.
int arcus_render(arcus_chip *chip, int16_t *buffer, int count);
// Both first clock the chip up to the access (the sound core's pending
// samples); the clock is not used.
void arcus_write_reg(arcus_chip *chip, int reg, int value, uint32_t clock);
int arcus_read_reg(arcus_chip *chip, int reg, uint32_t clock);
// An empty text, newly allocated: the engine offers no state text.
char *arcus_describe(arcus_chip *chip);
// Nothing to do: the glue's counters do not follow the processor clock.
void arcus_resync(arcus_chip *chip, uint32_t clock);
void arcus_clk_overflow(arcus_chip *chip, uint32_t amount);

// The glue as the SID unit's Arcus entries, installed by sidsynth_setup.
extern const sidsynth_engine_ops arcus_engine_ops;

// A gap on the timeline in whole cycles, truncated toward zero. Gaps below 1
// (or not a number) clock nothing; gaps beyond the int range clock its
// maximum, so that the conversion is always defined.
inline int arcus_whole_cycles(double gap) {
  if (!(gap >= 1.0)) return 0;
  if (gap >= 2147483647.0) return 2147483647;
  return static_cast<int>(gap);
}

// The chip's output as a sample, saturated to the 16-bit range: a value
// outside it would otherwise wrap into a loud click.
inline int16_t arcus_sample_of(int output) {
  if (output > 32767) return 32767;
  if (output < -32768) return -32768;
  return static_cast<int16_t>(output);
}
