// "sb": a ring of whole fragments between the emulation thread (sb_write) and
// the card's interrupt (sb_dma_refill), which runs on another host thread.
// The writer alone moves write_pos, the refill alone moves read_pos; queued is
// the one shared count, changed atomically by both.
#include <atomic>
#include <cstring>
#include <thread>

#include "sound/sound.h"
#include "sound/sound_sinks.h"

namespace {

// Carries samples to the card through a byte ring that sb_write fills and sb_dma_refill empties,
// one block at a time. Init sizes the ring while block is 0 and stores block last, with release
// order, so a refill that sees a non-zero block also sees the finished set-up. The queued count
// hands the data over: the writer raises it after copying in, the refill lowers it after copying
// out. Closing sets block back to 0 and empties the ring.
constexpr uint32_t SB_RING_BYTES = 131072;

int detected = 0;
int sixteen_bit = 0;
uint8_t ring[SB_RING_BYTES];
uint32_t ring_size = 0;
std::atomic<uint32_t> queued{0};
uint32_t read_pos = 0, write_pos = 0;
std::atomic<uint32_t> block{0};  // 0 while closed: the refill then leaves the half alone
std::atomic<uint16_t> last_sample{0};

}  // namespace

int sb_sink_init(warning_set *, const char *, int *rate, int *fragment_size, int *fragment_count, double) {
  // A successful detection is kept for later opens until sb_sink_forget_detection clears it.
  if (!detected) {
    if (!sound_card.detect || !sound_card.detect(&sixteen_bit)) return -1;
    detected = 1;
  }
  // The core counts samples and the card bytes: 512 samples are 1024 bytes at 16 bits and 512 at 8
  // bits.
  int b = *fragment_size * (sixteen_bit ? 2 : 1);
  // Playback starts inside the open call, so a refill may arrive before the ring is ready; a zero
  // block makes it return at once.
  block.store(0, std::memory_order_release);
  if (!sound_card.open(rate, &b, sb_dma_refill)) return -1;
  sound_card.set_volume(255);
  // The card may raise the block: keep the ring within its storage.
  int count = *fragment_count;
  if (b <= 0 || static_cast<uint32_t>(b) > SB_RING_BYTES) {
    sound_card.close();
    return -1;
  }
  // With b raised to 16384 and a count of 16, the 262144 bytes exceed the storage and the count
  // becomes 131072 / 16384 = 8.
  if (static_cast<uint64_t>(b) * static_cast<uint64_t>(count) > SB_RING_BYTES)
    count = static_cast<int>(SB_RING_BYTES / static_cast<uint32_t>(b));
  *fragment_size = sixteen_bit ? b / 2 : b;
  *fragment_count = count;
  ring_size = static_cast<uint32_t>(b) * static_cast<uint32_t>(count);
  queued.store(0, std::memory_order_relaxed);
  read_pos = write_pos = 0;
  // Silence is 0 in signed 16-bit samples but 0x80 in unsigned 8-bit ones.
  last_sample.store(sixteen_bit ? 0 : 0x80, std::memory_order_relaxed);
  block.store(static_cast<uint32_t>(b), std::memory_order_release);
  return 0;
}

int sb_write(warning_set *, const int16_t *samples, int count) {
  const uint32_t blk = block.load(std::memory_order_acquire);
  if (ring_size == 0 || blk == 0) return -1;
  if (count <= 0) return 0;
  uint32_t bytes = static_cast<uint32_t>(count) * (sixteen_bit ? 2u : 1u);
  // Waits while the ring is full. ring_size is a multiple of blk and queued moves by whole blocks,
  // so a count below ring_size leaves room for a full block.
  while (bytes >= blk) {
    while (queued.load(std::memory_order_acquire) >= ring_size) std::this_thread::yield();
    uint8_t *dst = ring + write_pos;
    if (sixteen_bit) {
      std::memcpy(dst, samples, blk);
      samples += blk / 2;
    } else {
      // Keeps the high byte and makes it unsigned: 0 becomes 128, 32767 becomes 127 + 128 = 255,
      // and -32768 becomes 128 + 128 = 256, which the cast wraps to 0.
      for (uint32_t i = 0; i < blk; i++) dst[i] = static_cast<uint8_t>((static_cast<uint16_t>(samples[i]) >> 8) + 128);
      samples += blk;
    }
    queued.fetch_add(blk, std::memory_order_acq_rel);
    write_pos += blk;
    if (write_pos >= ring_size) write_pos = 0;
    bytes -= blk;
  }
  if (bytes) log_err(LOG_MAIN, "%s: Argh, we have a problem!  total = %d\n", "sb_write", static_cast<int>(bytes));
  return 0;
}

int sb_sink_buffer_status(warning_set *, int first) {
  if (first) return 0;
  const uint32_t q = queued.load(std::memory_order_acquire);
  return static_cast<int>(sixteen_bit ? q / 2 : q);
}

void sb_sink_close(warning_set *) {
  if (sound_card.close) sound_card.close();
  block.store(0, std::memory_order_release);
  queued.store(0, std::memory_order_relaxed);
  ring_size = 0;
  write_pos = read_pos = 0;
}

void sb_dma_refill(uint8_t *half) {
  const uint32_t blk = block.load(std::memory_order_acquire);
  if (blk == 0) return;
  // On an underrun the last sample is held, which avoids a jump to zero, and read_pos stays where
  // it is.
  if (queued.load(std::memory_order_acquire) < blk) {
    const uint16_t last = last_sample.load(std::memory_order_relaxed);
    if (sixteen_bit) {
      for (uint32_t i = 0; i < blk / 2; i++) std::memcpy(half + 2 * i, &last, 2);
    } else {
      std::memset(half, last & 0xFF, blk);
    }
    return;
  }
  std::memcpy(half, ring + read_pos, blk);
  // Taken before queued falls, because the writer may overwrite this block once its space counts
  // as free.
  uint16_t last;
  if (sixteen_bit)
    std::memcpy(&last, ring + read_pos + blk - 2, 2);
  else
    last = ring[read_pos + blk - 1];
  last_sample.store(last, std::memory_order_relaxed);
  read_pos += blk;
  if (read_pos >= ring_size) read_pos = 0;
  queued.fetch_sub(blk, std::memory_order_acq_rel);
}

sb_ring_view sb_ring_state() {
  return {detected, sixteen_bit, ring_size, queued.load(), read_pos, write_pos, block.load(), last_sample.load(),
          ring};
}

namespace {

const sound_sink sb_sink = {"sb",    sb_sink_init, sb_write, nullptr, nullptr, sb_sink_buffer_status,
                            sb_sink_close, nullptr, nullptr};

}  // namespace

int sb_sink_register() { return sound_add_sink(&sb_sink); }

void sb_sink_forget_detection() {
  detected = 0;
  sixteen_bit = 0;
}
