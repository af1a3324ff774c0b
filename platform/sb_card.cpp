// The emulated Sound Blaster and the PC parts around it. One lock guards the
// port bus and the DMA state: the driver reaches them from the emulation
// thread and, in its interrupt handler, from the card's thread. The card's
// thread runs from the first playback command until a DSP reset or removal;
// for each block it takes the bytes at the DMA channel's position, hands them
// to the output and raises the card's interrupt when the interrupt
// controllers let it through.
#include "platform/sb_card.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>

namespace {

constexpr int DMA_CHANNELS = 8;
constexpr int IRQ_VECTORS = 256;
constexpr int DMA_BLOCKS = 2;
// The major version is in the high byte and the minor in the low byte, so versions compare as
// plain integers.
constexpr int SIXTEEN_BIT_VERSION = 0x400, HIGH_SPEED_VERSION = 0x201, MIXER_VERSION = 0x300;
constexpr uint8_t MIXER_DEFAULT_VOLUME = 0xCC;
constexpr int MASTER_IRQS = 8;

// Position is the offset of the next byte to play. It returns to 0 on reaching bytes, so it stays
// below bytes between blocks.
struct dma_channel {
  uint8_t *buffer;
  uint32_t bytes, position;
  int auto_init, active;
};

// The DSP is collecting arguments while args_got is below args_needed. The answer array is a small
// queue with its front at index 0. Quit is atomic because the card's thread polls it without the
// lock.
struct card_state {
  int present = 0;
  sb_card_model model{};
  const blaster_output *out = nullptr;
  // DSP
  uint8_t command = 0;
  int args_needed = 0, args_got = 0;
  uint8_t args[3] = {};
  uint8_t answer[4] = {};
  int answer_count = 0;
  int reset_latch = 0;
  int rate = 22050;
  int bits = 8;
  uint32_t block_bytes = 0;  // per interrupt
  int running = 0;           // a block is being played
  int single = 0;            // single-cycle: stops after the block
  int speaker = 0;
  std::array<uint8_t, 256> mixer{};
  uint8_t mixer_address = 0;
  // Output and thread
  int output_started = 0;
  std::thread thread;
  std::atomic<bool> quit{false};
};

std::recursive_mutex bus;
card_state card;
dma_channel dma[DMA_CHANNELS];
// A set bit blocks its interrupt, so at the start all are blocked until the driver clears bits
// through the mask ports.
uint8_t pic_mask[2] = {0xFF, 0xFF};
void (*vectors[IRQ_VECTORS])() = {};
uint8_t dma_memory[DMA_BLOCKS][PC_DMA_BLOCK_BYTES];
bool dma_taken[DMA_BLOCKS] = {};
uint8_t staging[PC_DMA_BLOCK_BYTES];  // the block being played, outside the lock

// The two controllers have separate vector ranges: IRQ 5 gives 0x0D and IRQ 10 gives 0x72.
int irq_vector(int irq) { return irq < MASTER_IRQS ? irq + 0x08 : irq - MASTER_IRQS + 0x70; }

// An interrupt of the second controller also passes through the first. IRQ 10 therefore needs bit
// 2 clear in the second mask and the cascade bit clear in the first.
bool irq_unmasked(int irq) {
  if (irq < MASTER_IRQS) return !(pic_mask[0] & (1u << irq));
  return !(pic_mask[0] & (1u << PIC_CASCADE_IRQ)) && !(pic_mask[1] & (1u << (irq - MASTER_IRQS)));
}

int channel_in_use() { return card.bits == 16 ? card.model.dma16 : card.model.dma8; }

// Takes the next block from the DMA channel into staging; its length, or 0.
uint32_t take_block() {
  if (!card.running || card.block_bytes == 0) return 0;
  const int ch = channel_in_use();
  if (ch < 0 || ch >= DMA_CHANNELS || !dma[ch].active || !dma[ch].buffer) return 0;
  dma_channel &d = dma[ch];
  uint32_t n = 0;
  // A block may cross the end of the buffer. With 3000 bytes wanted and position 2048 of 4096, the
  // first pass copies 2048 and wraps, and the second copies 952. Without auto-init the channel
  // goes inactive at the end instead, and the block is only 2048 bytes long.
  while (n < card.block_bytes && d.active) {
    const uint32_t chunk = std::min(card.block_bytes - n, d.bytes - d.position);
    std::memcpy(staging + n, d.buffer + d.position, chunk);
    n += chunk;
    d.position += chunk;
    if (d.position >= d.bytes) {
      d.position = 0;
      if (!d.auto_init) d.active = 0;
    }
  }
  // A single-cycle block clears running once it is taken, so the thread idles until the next
  // command starts another.
  if (card.single) card.running = 0;
  return n;
}

void card_thread() {
  using clock = std::chrono::steady_clock;
  auto due = clock::now();
  while (!card.quit.load(std::memory_order_acquire)) {
    double seconds;
    {
      std::lock_guard<std::recursive_mutex> g(bus);
      // The playing time of one block: 2205 bytes at a rate of 22050 last 0.1 seconds with 8 bits,
      // and half that with 16 bits. Zero means there is nothing to play.
      seconds = card.running && card.rate > 0
                    ? static_cast<double>(card.block_bytes) / (card.bits == 16 ? 2 : 1) / card.rate
                    : 0.0;
    }
    if (seconds <= 0.0) {  // between single-cycle blocks, or stopped
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      // Restarts the schedule, so idle time does not count as lateness when playback begins.
      due = clock::now();
      continue;
    }
    // An output that can report readiness sets the pace itself. Otherwise the thread sleeps to a
    // deadline that advances by one block length each time, so small delays do not add up.
    if (card.out && card.out->ready) {
      if (!card.out->ready()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        continue;
      }
    } else {
      due += std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(seconds));
      std::this_thread::sleep_until(due);
    }
    // Quit may have been set during the sleep above; without this test one more block would be
    // played.
    if (card.quit.load(std::memory_order_acquire)) break;
    uint32_t n;
    void (*handler)() = nullptr;
    {
      std::lock_guard<std::recursive_mutex> g(bus);
      n = take_block();
      // The handler is only looked up under the lock. It is called after the lock is released and
      // the block handed over, so it can use the ports and start the next block without holding up
      // other threads.
      if (n && irq_unmasked(card.model.irq)) handler = vectors[irq_vector(card.model.irq)];
    }
    if (!n) continue;
    if (card.out && card.out->play) card.out->play(staging, static_cast<int>(n));
    if (handler) handler();
  }
}

// Ends the card's thread and its output; not from the card's own thread.
void stop_thread() {
  // Quit must be set before the join, since it is what ends the thread's loop. The output is
  // stopped after the join, when the thread no longer plays into it.
  card.quit.store(true, std::memory_order_release);
  if (card.thread.joinable() && card.thread.get_id() != std::this_thread::get_id()) card.thread.join();
  if (card.output_started && card.out && card.out->stop) card.out->stop();
  card.output_started = 0;
}

void start_block(int bits, uint32_t bytes, int single) {
  card.bits = bits;
  card.block_bytes = bytes > PC_DMA_BLOCK_BYTES ? PC_DMA_BLOCK_BYTES : bytes;
  card.single = single;
  card.running = 1;
  // A thread that already exists picks up the new block on its next round, so the output is not
  // started again for each block.
  if (card.thread.joinable()) return;
  if (card.out && card.out->start && card.out->start(card.rate, bits, static_cast<int>(card.block_bytes)) != 0) {
    // When the output cannot start, no thread is created, and running is cleared so that the card
    // does not appear to be playing.
    card.running = 0;
    return;
  }
  card.output_started = 1;
  card.quit.store(false, std::memory_order_release);
  card.thread = std::thread(card_thread);
}

// Gives the number of bytes that follow a command. A command the model is too old for takes none,
// so the byte after it is read as a new command.
int args_of(uint8_t command) {
  const int v = card.model.version;
  switch (command) {
    case DSP_TIME_CONSTANT:
      return 1;
    case DSP_SINGLE_8BIT:
      return 2;
    case DSP_BLOCK_SIZE:
      return v >= HIGH_SPEED_VERSION ? 2 : 0;
    case DSP_OUTPUT_RATE:
      return v >= SIXTEEN_BIT_VERSION ? 2 : 0;
    case DSP_AUTO_16BIT:
      return v >= SIXTEEN_BIT_VERSION ? 3 : 0;
    default:
      return 0;
  }
}

void run_command() {
  const uint8_t *a = card.args;
  const int v = card.model.version;
  switch (card.command) {
    case DSP_TIME_CONSTANT:
      // The divisor lies between 1 and 256, so it cannot be zero. A constant of 211 gives 1000000
      // / 45 = 22222.
      card.rate = 1000000 / (256 - a[0]);
      break;
    case DSP_OUTPUT_RATE:
      // The rate comes high byte first, unlike the lengths: 0x56 then 0x22 is 22050.
      if (v >= SIXTEEN_BIT_VERSION) card.rate = a[0] << 8 | a[1];
      break;
    case DSP_SINGLE_8BIT:
      // Lengths are sent low byte first and one less than meant: 0xFF then 0x07 is 2048 bytes.
      start_block(8, (a[0] | a[1] << 8) + 1u, 1);
      break;
    case DSP_BLOCK_SIZE:
      if (v >= HIGH_SPEED_VERSION) card.block_bytes = (a[0] | a[1] << 8) + 1u;
      break;
    case DSP_HIGH_SPEED_AUTO_8BIT:
      // Carries no length of its own and uses the one left in block_bytes, so the block size
      // command has to come first.
      if (v >= HIGH_SPEED_VERSION) start_block(8, card.block_bytes, 0);
      break;
    case DSP_AUTO_16BIT:
      // The first argument is not used. The length counts 16-bit samples, hence the doubling: 0xFF
      // then 0x03 is 1024 samples, or 2048 bytes.
      if (v >= SIXTEEN_BIT_VERSION) start_block(16, ((a[1] | a[2] << 8) + 1u) * 2u, 0);
      break;
    case DSP_HALT_DMA:
      // Only pauses playback: the thread stays alive and polls until another block is started.
      card.running = 0;
      break;
    case DSP_SPEAKER_ON:
      card.speaker = 1;
      break;
    case DSP_SPEAKER_OFF:
      card.speaker = 0;
      break;
    case DSP_VERSION:
      card.answer[0] = static_cast<uint8_t>(v >> 8);
      card.answer[1] = static_cast<uint8_t>(v & 0xFF);
      card.answer_count = 2;
      break;
    default:
      break;
  }
}

// Takes commands and their arguments from the same port. A command without arguments runs at once,
// any other when its last argument arrives, after which the next byte is a command again.
void dsp_write(uint8_t byte) {
  if (card.args_got < card.args_needed) {
    card.args[card.args_got++] = byte;
    if (card.args_got == card.args_needed) run_command();
    return;
  }
  card.command = byte;
  card.args_needed = args_of(byte);
  card.args_got = 0;
  if (card.args_needed == 0) run_command();
}

int dsp_read() {
  if (card.answer_count == 0) return 0xFF;
  const int b = card.answer[0];
  // Moves the remaining bytes down so that the next one is at index 0.
  std::memmove(card.answer, card.answer + 1, sizeof card.answer - 1);
  card.answer_count--;
  return b;
}

// The reset port: 1 then 0 resets the DSP, which then answers DSP_RESET_ANSWER.
// True when the card's thread is to be stopped.
bool dsp_reset(uint8_t value) {
  if (value & 1) {
    card.reset_latch = 1;
    return false;
  }
  // A 0 without a 1 before it is no reset and changes nothing.
  if (!card.reset_latch) return false;
  card.reset_latch = 0;
  card.running = 0;
  card.args_needed = card.args_got = 0;
  card.speaker = 0;
  card.answer[0] = DSP_RESET_ANSWER;
  card.answer_count = 1;
  return true;
}

bool card_port(int port) { return card.present && port >= card.model.port && port < card.model.port + 0x10; }

}  // namespace

void sb_card_insert(const sb_card_model &model, const blaster_output *out) {
  // Runs before the lock is taken, because it may join the card's thread, and that thread needs
  // the lock to finish.
  sb_card_remove();
  std::lock_guard<std::recursive_mutex> g(bus);
  card.model = model;
  card.out = out;
  card.present = 1;
  card.answer_count = 0;
  card.args_needed = card.args_got = 0;
  card.mixer.fill(0);
  card.mixer[MIXER_VOICE_VOLUME] = card.mixer[MIXER_MASTER_VOLUME] = MIXER_DEFAULT_VOLUME;
}

void sb_card_remove() {
  {
    std::lock_guard<std::recursive_mutex> g(bus);
    card.running = 0;
  }
  stop_thread();
  // The output pointer is cleared only after stop_thread, which still calls the output's stop
  // through it.
  std::lock_guard<std::recursive_mutex> g(bus);
  card.present = 0;
  card.out = nullptr;
}

int sb_card_present() { return card.present; }

int pc_port_read(int port) {
  std::lock_guard<std::recursive_mutex> g(bus);
  if (port == PIC_MASTER_MASK) return pic_mask[0];
  if (port == PIC_SLAVE_MASK) return pic_mask[1];
  if (!card_port(port)) return 0xFF;
  switch (port - card.model.port) {
    case SB_DSP_READ:
      return dsp_read();
    case SB_DSP_WRITE:
      return 0x7F;  // never busy
    case SB_DSP_READ_STATUS:
      // Bit 7 tells the driver that an answer is waiting to be read.
      return card.answer_count ? 0xFF : 0x7F;
    case SB_DSP_ACK_16:
      return 0xFF;
    case SB_MIXER_DATA:
      return card.model.version >= MIXER_VERSION ? card.mixer[card.mixer_address] : 0xFF;
    case SB_DSP_RESET:
    default:
      return 0xFF;
  }
}

void pc_port_write(int port, uint8_t value) {
  bool stop = false;
  {
    std::lock_guard<std::recursive_mutex> g(bus);
    // The mask ports belong to the PC and not to the card, so they work with no card present.
    if (port == PIC_MASTER_MASK) pic_mask[0] = value;
    if (port == PIC_SLAVE_MASK) pic_mask[1] = value;
    if (!card_port(port)) return;
    switch (port - card.model.port) {
      case SB_DSP_RESET:
        stop = dsp_reset(value);
        break;
      case SB_DSP_WRITE:
        dsp_write(value);
        break;
      case SB_MIXER_ADDRESS:
        card.mixer_address = value;
        break;
      case SB_MIXER_DATA:
        if (card.model.version >= MIXER_VERSION) card.mixer[card.mixer_address] = value;
        break;
      default:
        break;
    }
  }
  // Must wait until the lock is released: stop_thread joins a thread that may itself be waiting
  // for the bus.
  if (stop) stop_thread();
}

// Hands out a whole fixed block whatever the size asked for, so even a small request uses one up.
// Null means the size is zero or too large, or that no block is left.
uint8_t *pc_dma_allocate(uint32_t bytes) {
  std::lock_guard<std::recursive_mutex> g(bus);
  if (bytes == 0 || bytes > PC_DMA_BLOCK_BYTES) return nullptr;
  for (int i = 0; i < DMA_BLOCKS; i++) {
    if (dma_taken[i]) continue;
    dma_taken[i] = true;
    return dma_memory[i];
  }
  return nullptr;
}

void pc_dma_free(uint8_t *block) {
  std::lock_guard<std::recursive_mutex> g(bus);
  // Only the exact pointer that was handed out frees a block; any other is ignored.
  for (int i = 0; i < DMA_BLOCKS; i++)
    if (block == dma_memory[i]) dma_taken[i] = false;
}

void pc_dma_start(int channel, uint8_t *buffer, uint32_t bytes, int auto_init) {
  std::lock_guard<std::recursive_mutex> g(bus);
  if (channel < 0 || channel >= DMA_CHANNELS || !buffer || bytes == 0) return;
  // Replaces whatever the channel was doing and begins at the start of the buffer. Refusing a
  // length of zero above matters to take_block, whose copy loop would otherwise make no progress
  // on an auto-init channel.
  dma[channel] = {.buffer = buffer, .bytes = bytes, .position = 0, .auto_init = auto_init, .active = 1};
}

void pc_dma_stop(int channel) {
  std::lock_guard<std::recursive_mutex> g(bus);
  if (channel >= 0 && channel < DMA_CHANNELS) dma[channel].active = 0;
}

// Counts down to the end of the buffer, not of the block: at position 1024 of 4096 it gives 3072.
// An auto-init channel jumps back to the full length after wrapping.
uint32_t pc_dma_todo(int channel) {
  std::lock_guard<std::recursive_mutex> g(bus);
  if (channel < 0 || channel >= DMA_CHANNELS || !dma[channel].active) return 0;
  return dma[channel].bytes - dma[channel].position;
}

int pc_irq_install(int vector, void (*handler)()) {
  std::lock_guard<std::recursive_mutex> g(bus);
  // An occupied vector is refused, so a handler has to be removed before another can take its
  // place.
  if (vector < 0 || vector >= IRQ_VECTORS || vectors[vector]) return -1;
  vectors[vector] = handler;
  return 0;
}

void pc_irq_remove(int vector) {
  std::lock_guard<std::recursive_mutex> g(bus);
  if (vector >= 0 && vector < IRQ_VECTORS) vectors[vector] = nullptr;
}
