// The sound core's work at the end of every frame: delivering whole fragments
// to the device, ramping over underruns, the three speed-adjustment modes,
// suspension, and the menu's pause.
#include <cstdlib>

#include "core/util.h"
#include "sound/sid/sid.h"
#include "sound/sound.h"

namespace {

// Moves the samples rendered during a frame to the device in whole fragments and keeps the rest
// for the next frame. For a device with buffer_status, sound_end_frame also reads the fill level,
// writes a ramp when little is queued, and adjusts cycles_per_sample, which decides how many
// samples sound_catch_up makes from the same number of cycles. previous_queued and previous_ramp
// carry one frame's measurement to the next. The pause and suspend paths silence the device
// without switching the Sound setting off.
constexpr int RAMP_CHUNK = 65536;
int16_t ramp_block[RAMP_CHUNK];

void suspend_sound(const char *reason) {
  sound_core.suspended_since = sound_now_seconds();
  warning_set_emit(sound_core.warnings, -1, "SUSPEND: disabling sound for %d secs (%s)", sound_core.suspend_time, reason);
  // The empty message closes the device but shows no error and leaves Sound enabled, so it can
  // reopen later.
  sound_stop_device("");
}

// Writes h samples rising from 0 towards l; 0, or non-zero when a write failed.
int write_ramp(int h, int16_t l) {
  // Rounds the chunk down to whole fragments: a fragment of 3000 gives 21 * 3000 = 63000. A
  // fragment larger than the block gives 0, and the full block is used.
  int chunk = sound_core.fragment_size > 0 ? RAMP_CHUNK / sound_core.fragment_size * sound_core.fragment_size : RAMP_CHUNK;
  if (chunk <= 0) chunk = RAMP_CHUNK;
  for (int start = 0; start < h; start += chunk) {
    const int n = h - start < chunk ? h - start : chunk;
    // With h = 4 and l = 1000 the values are 0, 250, 500 and 750; l itself is left to the sample
    // that follows.
    for (int i = 0; i < n; i++)
      ramp_block[i] = static_cast<int16_t>(static_cast<int64_t>(l) * (start + i) / h);
    if (sound_core.current_sink->write(sound_core.sink_warnings, ramp_block, n)) return 1;
  }
  return 0;
}

}  // namespace

void sound_warp_notify(int on) { sound_core.warp_active = on; }

void sound_unpause() {
  if (!sound_core.current_sink) return;
  // A failed resume leaves the device paused, and the next frame end tries again.
  if (sound_core.current_sink->resume && sound_core.device_paused == 1)
    sound_core.device_paused = sound_core.current_sink->resume(sound_core.sink_warnings) != 0;
  else
    sound_core.device_paused = 0;
}

void sound_pause() {
  if (!sound_core.current_sink) return;
  if (sound_core.current_sink->write && !sound_core.device_paused) {
    const int n = sound_core.fragment_size;
    int16_t *fade = static_cast<int16_t *>(mem_alloc(sizeof(int16_t) * static_cast<size_t>(n > 0 ? n : 1)));
    const int l = sound_core.last_sample;
    // Falls from the last sample written towards zero, to avoid a click: l = 1000 and n = 4 give
    // 1000, 750, 500, 250.
    for (int i = 0; i < n; i++) fade[i] = static_cast<int16_t>(l - static_cast<int64_t>(l) * i / n);
    const int r = sound_core.current_sink->write(sound_core.sink_warnings, fade, n);
    std::free(fade);
    if (r) return;
  }
  if (sound_core.current_sink->suspend && !sound_core.device_paused) {
    if (sound_core.current_sink->suspend(sound_core.sink_warnings)) return;
  }
  sound_core.device_paused = 1;
}

int sound_end_frame(int speed) {
  if (!sound_core.enabled) return 0;
  if (sound_core.suspend_time > 0 && sound_core.suspended_since != 0) {
    const long e = sound_now_seconds() - sound_core.suspended_since;
    // A negative time means the wall clock was set back; the suspension then ends at once.
    if (e < 0 || e >= sound_core.suspend_time) {
      warning_set_emit(sound_core.warnings, -1, "ENABLE");
      sound_core.suspended_since = 0;
    }
  }
  if (sound_catch_up()) return 0;
  sound_unpause();
  const sound_sink *sink = sound_core.current_sink;
  warning_set *w = sound_core.sink_warnings;

  // In warp only devices that report their fill level lose the samples; the others, such as the
  // file devices, still get them.
  if (sound_core.warp_active && sink->buffer_status) {
    sound_core.buffered = 0;
    return 0;
  }
  if (sink->flush) {
    char *text = sidsynth_describe(sound_core.synth_state);
    const int r = sink->flush(w, text);
    std::free(text);
    if (r) {
      sound_stop_device("Audio: cannot flush.");
      return 0;
    }
  }

  // The buffer holds engine samples, so the unit includes the oversampling: 512 * 4 = 2048, and
  // 5000 buffered samples give W = 4096.
  const int unit = sound_core.fragment_size * sound_core.oversample_factor;
  int W = unit > 0 ? sound_core.buffered / unit * unit : 0;
  if (W == 0) return 0;

  if (sound_core.oversample_factor > 1) {
    // Averages in place, which works because the write index never passes the read index. With a
    // factor of 4, W = 4096 shrinks to 1024.
    const int shift = sound_core.oversample_shift;
    const int factor = sound_core.oversample_factor;
    const int reduced = W >> shift;
    for (int i = 0; i < reduced; i++) {
      int sum = 0;
      for (int k = 0; k < factor; k++) sum += sound_core.sample_buffer[i * factor + k];
      sound_core.sample_buffer[i] = static_cast<int16_t>(sum >> shift);
    }
    // The samples beyond W stay at the engine's rate and close up behind the averaged ones: 5000
    // buffered become 1024 + 904 = 1928.
    for (int i = W; i < sound_core.buffered; i++) sound_core.sample_buffer[reduced + i - W] = sound_core.sample_buffer[i];
    sound_core.buffered -= W - reduced;
    W = reduced;
  }

  int result = 0;
  if (sink->buffer_status) {
    const int total = sound_core.buffer_total;
    int c = sink->buffer_status(w, 0);
    // From here c is the free space and Q the queued samples, whichever way the device counts.
    if (!sound_core.status_reports_free) c = total - c;
    const int Q = total - c;
    if (c < 0 || Q < 0) {
      warning_set_emit(sound_core.warnings, -1, "fragment problems %d %d %d", c, Q, sound_core.status_reports_free);
      sound_stop_device("Audio: fragment problems.");
      return 0;
    }

    int ramp = 0;
    if (Q <= sound_core.fragment_size) {
      if (sound_core.suspend_time > 0) {
        const long now = sound_now_seconds();
        // A second underrun within the same clock second suspends the sound.
        if (now == sound_core.last_underrun_second) {
          suspend_sound("buffer overruns");
          return 0;
        }
        sound_core.last_underrun_second = now;
      }
      int h = total - W;
      // When the speed setting fixes the rate, a long ramp is cut to half the fragments: total
      // 2560 and W 512 give h = 2048, reduced to 5 / 2 * 512 = 1024.
      if (h > total / 2 && sound_core.speed_adjustment != 1 && speed != 0)
        h = sound_core.fragment_count / 2 * sound_core.fragment_size;
      if (h > 0 && sink->write) {
        // The ramp rises towards the first waiting sample, so the two join without a jump.
        const int16_t l = sound_core.buffered > 0 ? sound_core.sample_buffer[0] : 0;
        if (write_ramp(h, l)) {
          sound_stop_device("Audio: write to sound device failed.");
          return 0;
        }
        sound_core.last_sample = l;
        ramp = h;
      }
    }

    const double T = total;
    if (sound_core.speed_adjustment != 1 && speed > 0) {
      // At speed 50 the factor is 0.5, so half as many cycles make one sample.
      sound_core.speed_factor = speed / 100.0;
    } else {
      // After a ramp the queue has grown by the ramp itself; equal values keep that from counting
      // as drift. Otherwise a growing queue raises the factor and so yields fewer samples: 256
      // more in a buffer of 2560 adds 9 percent.
      if (sound_core.previous_ramp != 0) sound_core.previous_queued = Q;
      sound_core.speed_factor = sound_core.speed_factor + 0.9 * (Q - sound_core.previous_queued) / T * sound_core.speed_factor;
    }
    sound_core.previous_queued = Q;
    sound_core.previous_ramp = ramp;
    if (sound_core.speed_adjustment == 2) {
      // Tracks the least free space left after the write during one second: none gives -1, more
      // than a fragment gives +1.
      const int m = c - W;
      if (m < sound_core.exact_min_free) sound_core.exact_min_free = m;
      const long now = sound_now_seconds();
      if (now != sound_core.exact_second) {
        sound_core.exact_second = now;
        if (sound_core.exact_min_free <= 0)
          result = -1;
        else if (sound_core.exact_min_free > sound_core.fragment_size)
          result = 1;
        sound_core.exact_min_free = total;
      }
    } else {
      // Steers towards a fill of 0.1 / 0.12, about 83 percent, where the bracket is 1; a lower
      // fill shrinks the factor and yields more samples.
      sound_core.speed_factor = (0.9 + 0.12 * (Q + W) / T) * sound_core.speed_factor;
    }
    sound_core.cycles_per_sample = sound_core.base_cycles_per_sample * sound_core.speed_factor;
    // One frame would now make at least as many samples as the whole buffer holds.
    if (sound_core.cycles_per_frame / sound_core.cycles_per_sample >= T) {
      if (sound_core.suspend_time > 0)
        suspend_sound("running too slow");
      else
        sound_stop_device("Audio: running too slow.");
      return 0;
    }
    // With more queued than W, only the free space is filled, and the rest waits for the next
    // frame.
    if (c < W && W < Q) W = c;
  }

  if (sink->write && sink->write(w, sound_core.sample_buffer, W)) {
    sound_stop_device("Audio: write to sounddevice failed.");
    return 0;
  }
  // sound_pause starts its fade from this value.
  if (W > 0) sound_core.last_sample = sound_core.sample_buffer[W - 1];
  for (int i = W; i < sound_core.buffered; i++) sound_core.sample_buffer[i - W] = sound_core.sample_buffer[i];
  sound_core.buffered -= W;
  return result;
}
