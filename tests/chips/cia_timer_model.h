// A plain one-cycle-at-a-time model of the CIA timer, written from the chip's
// documented pipeline delays, and a small random generator, for the
// property tests.
#pragma once
#include <cstdint>

namespace cia_test {

// The timer as the chip documents it: three pipelines, each signal moving one
// stage per cycle. Counting: start (with the clock selected) -> cnt2 -> cnt3,
// and a count pulse from outside goes straight to cnt3; the counter is
// decremented in the cycle after a cnt3 cycle. Force load: fload -> load1 ->
// load. One-shot: mode bit -> os0 -> os1.
struct ModelTimer {
  bool start = false, oneshot_mode = false, phi2 = false;
  bool cnt2 = false, cnt3 = false, cnt = false;
  bool fload = false, load1 = false, load = false;
  bool os0 = false, os1 = false;
  bool step = false, out = false;
  uint16_t counter = 0xFFFF, latch = 0xFFFF;
  uint32_t clk = 0;

  uint16_t word() const {
    uint16_t w = 0;
    if (start) w |= 0x0001;
    if (cnt2) w |= 0x0002;
    if (step) w |= 0x0004;
    if (oneshot_mode) w |= 0x0008;
    if (fload) w |= 0x0010;
    if (phi2) w |= 0x0020;
    if (cnt3) w |= 0x0040;
    if (load1) w |= 0x0080;
    if (os0) w |= 0x0100;
    if (load) w |= 0x0200;
    if (out) w |= 0x0400;
    if (cnt) w |= 0x0800;
    if (os1) w |= 0x1000;
    return w;
  }

  // One cycle; true when the timer underflows in the new cycle.
  bool cycle() {
    if (cnt3 && counter != 0) counter--;
    bool n_cnt2 = start && phi2;
    bool n_cnt3 = cnt2 || (start && step);
    bool n_cnt = cnt3;
    bool n_load1 = fload, n_load = load1;
    bool n_os0 = oneshot_mode, n_os1 = os0;
    cnt2 = n_cnt2;
    cnt3 = n_cnt3;
    cnt = n_cnt;
    load1 = n_load1;
    load = n_load;
    os0 = n_os0;
    os1 = n_os1;
    fload = step = out = false;
    clk++;
    bool underflow = false;
    if (counter == 0 && cnt3) {
      underflow = out = load = true;
    }
    if (load) {
      counter = latch;
      cnt3 = false;
    }
    if (out && (os1 || os0)) start = cnt2 = false;
    return underflow;
  }

  void control(uint8_t v, bool chained) {
    start = v & 0x01;
    oneshot_mode = v & 0x08;
    fload = v & 0x10;
    phi2 = !(v & 0x20) && !chained;
  }
  void latch_low(uint8_t v) {
    latch = static_cast<uint16_t>((latch & 0xFF00) | v);
    if (load) counter = static_cast<uint16_t>((counter & 0xFF00) | v);
  }
  void latch_high(uint8_t v) {
    latch = static_cast<uint16_t>((latch & 0x00FF) | (v << 8));
    if (!(start && !load)) counter = latch;
  }
};

struct Rng {
  uint64_t s;
  uint32_t next() {
    s += 0x9E3779B97F4A7C15ull;
    uint64_t z = s;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return static_cast<uint32_t>((z ^ (z >> 31)) >> 16);
  }
  uint32_t below(uint32_t n) { return next() % n; }
};

}  // namespace cia_test
