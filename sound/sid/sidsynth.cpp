// The engine entries of the SID unit: the choice between the fast engine and
// the Arcus engine, latched at open and tested by every entry.
#include "sound/sid/arcus_glue.h"
#include "sound/sid/fastsid.h"
#include "sound/sound.h"

// Forwards every SID engine call to one of two back ends, picked by the flag below. sidsynth_setup
// has to run before sidsynth_open, because it installs the Arcus table that the open looks for.
// The open copies the sid_use_arcus setting into the flag, and the other entries test only this
// copy, so a later change of the setting waits for the next open. The state pointer carries no
// type of its own: the flag decides how it is read and must not change while a state is open.
int sidsynth_uses_arcus = 0;
warning_set *sid_warnings = nullptr;

namespace {

// The Arcus engine's entries, installed by its glue; nullptr while absent.
const sidsynth_engine_ops *arcus_ops = nullptr;

// The cast is unchecked, so it holds only for a state opened while the flag was 0.
sidsynth_engine *fast(void *state) { return static_cast<sidsynth_engine *>(state); }

}  // namespace

void sidsynth_set_arcus_ops(const sidsynth_engine_ops *ops) { arcus_ops = ops; }

void sidsynth_setup() {
  if (!sid_warnings) sid_warnings = warning_set_create("SID", 128);
  arcus_warn_setup();
  sidsynth_set_arcus_ops(&arcus_engine_ops);
}

void *sidsynth_open(int sample_rate, int cycles_per_second) {
  sidsynth_uses_arcus = sid_use_arcus ? 1 : 0;
  if (sidsynth_uses_arcus) {
    if (arcus_ops) return arcus_ops->open(sample_rate, cycles_per_second);
    warning_set_emit(sound_core.warnings, -1, "Arcus engine not available: using the fast engine");
    // Left at 1, the flag would send the later entries through the null arcus_ops.
    sidsynth_uses_arcus = 0;
  }
  return fastsid_open(sample_rate, cycles_per_second);
}

void sidsynth_close(void *state) {
  if (!state) return;
  if (sidsynth_uses_arcus)
    arcus_ops->close(state);
  else
    fastsid_close(fast(state));
}

int sidsynth_render(void *state, int16_t *buffer, int count) {
  if (sidsynth_uses_arcus) return arcus_ops->render(state, buffer, count);
  return fastsid_render(fast(state), buffer, count);
}

void sidsynth_store(void *state, int reg, uint8_t value) {
  if (sidsynth_uses_arcus)
    arcus_ops->store(state, reg, value);
  else
    fastsid_store(fast(state), reg, value);
}

int sidsynth_read(void *state, int reg) {
  if (sidsynth_uses_arcus) return arcus_ops->read(state, reg);
  return fastsid_read(fast(state), reg);
}

// The caller owns the returned text; sound_end_frame releases it with std::free.
char *sidsynth_describe(void *state) {
  if (sidsynth_uses_arcus) return arcus_ops->describe(state);
  return fastsid_describe(fast(state));
}

void sidsynth_clk_overflow(void *state, uint32_t amount) {
  if (sidsynth_uses_arcus)
    arcus_ops->clk_overflow(state, amount);
  else
    fastsid_clk_overflow(fast(state), amount);
}

void sidsynth_resync(void *state, uint32_t clock) {
  if (sidsynth_uses_arcus)
    arcus_ops->resync(state, clock);
  else
    fastsid_resync(fast(state), clock);
}
