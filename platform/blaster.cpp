// The Sound Blaster driver, talking to the card through its ports, the DMA
// controller and the interrupt controllers of sb_card.h. Detection finds the
// port (BLASTER, then the probe list) and the DSP version; opening programs
// the rate and plays a DMA buffer of two halves, and every interrupt of the
// card refills the half it has just played.
#include "platform/blaster.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "core/log.h"
#include "platform/sb_card.h"

// -1 means not set. A value stored here before blaster_detect takes precedence over BLASTER,
// though a port that doesn't answer is still replaced by probing. The card type stays as it is
// until blaster_open settles it.
int blaster_port = -1;
int blaster_dma = -1;
int blaster_irq_line = -1;
int blaster_card_type = -1;
const char *blaster_error = "";

namespace {

constexpr int DSP_POLLS = 65535;
constexpr int RESET_READS = 8;
constexpr int DEFAULT_PORT = 0x220, DEFAULT_IRQ = 5, DEFAULT_DMA8 = 1, DEFAULT_DMA16 = 5;
constexpr int PROBE_PORTS[] = {0x210, 0x220, 0x230, 0x240, 0x250, 0x260};
constexpr int REDERIVE_HALF_EVERY = 17;  // interrupts
constexpr int MASTER_IRQS = 8;
constexpr int MAX_IRQ = 15, MAX_DMA = 7, MAX_PORT = 0xFFFF;

// DSP versions, major * 256 + minor.
constexpr int V_SB10 = 0x100, V_SB15 = 0x200, V_SB20 = 0x201, V_SBPRO = 0x300, V_SB16 = 0x400;
// Card types of blaster_card_type.
constexpr int TYPE_ANY = 1, TYPE_SB10 = 2, TYPE_SB15 = 3, TYPE_SB20 = 4, TYPE_SBPRO = 5, TYPE_SB16 = 6;
// Both limits are rates a time constant can give exactly: 1000000 / 62 = 16129 and 1000000 / 22 =
// 45454.
constexpr int MAX_RATE_OLD = 16129, MAX_RATE_NEW = 45454;
constexpr uint8_t DSP_16BIT_SIGNED_MONO = 0x10;

const struct {
  int type, version;
} type_versions[] = {
    {TYPE_SB10, V_SB10}, {TYPE_SB15, V_SB15}, {TYPE_SB20, V_SB20}, {TYPE_SBPRO, V_SBPRO}, {TYPE_SB16, V_SB16},
};

log_handle sb_log = LOG_NONE;
int hardware_version = -1;  // cached; -1 not read yet
// The version the driver acts as. It can be lower than hardware_version when a card type was
// requested, and it selects the DSP commands and the buffer layout; mixer access goes by
// hardware_version instead.
int working_version = -1;
int irq_vector = 0;
int sixteen = 0;
int max_rate = MAX_RATE_OLD;
const char *card_name = "";

// Playback.
int opened = 0;
uint32_t dma_size = 0;  // bytes per half
uint8_t *halves[2] = {nullptr, nullptr};
bool separate_halves = false;
// Index of the half handed to the next refill. In single-cycle mode the other half is the one
// started at the same interrupt.
int refill_half = 0;
int irq_count = 0;
std::atomic<bool> busy{false};
blaster_refill refill_callback = nullptr;
uint8_t saved_pic_mask[2] = {0, 0};
uint8_t saved_master_volume = 0, saved_voice_volume = 0;

log_handle log_sb() {
  if (sb_log == LOG_NONE) sb_log = log_source_open("SB");
  return sb_log;
}

int port() { return blaster_port < 0 ? DEFAULT_PORT : blaster_port; }

// Bit 7 of the write port means the DSP is still busy. After DSP_POLLS tries the byte is dropped
// without a report, so an absent card can't hang the caller.
void dsp_write(uint8_t value) {
  for (int i = 0; i < DSP_POLLS; i++) {
    if (!(pc_port_read(port() + SB_DSP_WRITE) & 0x80)) {
      pc_port_write(port() + SB_DSP_WRITE, value);
      return;
    }
  }
}

// Bit 7 of the status port means a byte is waiting. The result is 0..255, or -1 on timeout, which
// callers must test before using the value.
int dsp_read() {
  for (int i = 0; i < DSP_POLLS; i++)
    if (pc_port_read(port() + SB_DSP_READ_STATUS) & 0x80) return pc_port_read(port() + SB_DSP_READ);
  return -1;
}

// Low byte first. The block lengths sent this way are counts minus one.
void dsp_write_word(int value) {
  dsp_write(static_cast<uint8_t>(value & 0xFF));
  dsp_write(static_cast<uint8_t>((value >> 8) & 0xFF));
}

// Raises and then drops the reset line; the port reads in between only pass time while it is held.
// The first byte that arrives decides: anything but DSP_RESET_ANSWER, or no byte at all, is a
// failure.
bool dsp_reset() {
  pc_port_write(port() + SB_DSP_RESET, 1);
  for (int i = 0; i < RESET_READS; i++) pc_port_read(port() + SB_DSP_RESET);
  pc_port_write(port() + SB_DSP_RESET, 0);
  for (int i = 0; i < DSP_POLLS; i++)
    if (pc_port_read(port() + SB_DSP_READ_STATUS) & 0x80) return pc_port_read(port() + SB_DSP_READ) == DSP_RESET_ANSWER;
  return false;
}

// Resets the DSP before asking, but a version already read is returned from the cache without
// touching the card. A failure leaves -1, so the next call tries again. DSP 4.05 gives 4 * 256 + 5
// = 0x405.
int dsp_version() {
  if (hardware_version > 0) return hardware_version;
  if (blaster_port < 0) blaster_port = DEFAULT_PORT;
  if (!dsp_reset()) {
    hardware_version = -1;
    return -1;
  }
  dsp_write(DSP_VERSION);
  const int major = dsp_read();
  const int minor = dsp_read();
  if (major < 0 || minor < 0) return hardware_version = -1;
  return hardware_version = major * 256 + minor;
}

// The mixer has one data port for all its registers, so the register number must be written first.
int mixer_read(uint8_t reg) {
  pc_port_write(port() + SB_MIXER_ADDRESS, reg);
  return pc_port_read(port() + SB_MIXER_DATA);
}

void mixer_write(uint8_t reg, uint8_t value) {
  pc_port_write(port() + SB_MIXER_ADDRESS, reg);
  pc_port_write(port() + SB_MIXER_DATA, value);
}

// A decimal or hexadecimal number of at most 8 digits right after the
// token's letter, within 0..max; -1 otherwise.
int token_number(const char *digits, int base, int max) {
  // With base 16, "220" runs through 2, 0x22 and 0x220. A letter with no digits leaves n at 0 and
  // gives -1, as does a ninth digit.
  long value = 0;
  int n = 0;
  for (const char *p = digits; *p && *p != ' ' && *p != '\t'; p++, n++) {
    int d;
    if (*p >= '0' && *p <= '9') d = *p - '0';
    else if (base == 16 && *p >= 'a' && *p <= 'f') d = *p - 'a' + 10;
    else if (base == 16 && *p >= 'A' && *p <= 'F') d = *p - 'A' + 10;
    else return -1;
    if (n >= 8) return -1;
    value = value * base + d;
  }
  return n > 0 && value <= max ? static_cast<int>(value) : -1;
}

// The DMA channels BLASTER names (D: 8-bit, H: 16-bit), before the card's
// version picks one.
int dma8_channel = DEFAULT_DMA8, dma16_channel = DEFAULT_DMA16;

// The tokens of BLASTER that are read: the letter (either case), the number's
// base and largest value, where it goes, and whether only an unset value (-1)
// is replaced.
struct blaster_token {
  char letter;
  int base, max;
  int *target;
  bool only_if_unset;
};
const blaster_token blaster_tokens[] = {
    {'A', 16, MAX_PORT, &blaster_port, true},
    {'D', 10, MAX_DMA, &dma8_channel, false},
    {'H', 10, MAX_DMA, &dma16_channel, false},
    {'I', 10, MAX_IRQ, &blaster_irq_line, true},
};

// BLASTER: "A220 I5 D1 H5 T6", tokens between blanks or tabs; other letters
// and values that are not numbers in range are ignored.
void parse_blaster(const char *text) {
  const char *p = text;
  while (*p) {
    while (*p == ' ' || *p == '\t') p++;
    if (!*p) break;
    const char letter = static_cast<char>(*p >= 'a' && *p <= 'z' ? *p - 'a' + 'A' : *p);
    for (const blaster_token &t : blaster_tokens) {
      if (t.letter != letter || (t.only_if_unset && *t.target >= 0)) continue;
      const int v = token_number(p + 1, t.base, t.max);
      if (v >= 0) *t.target = v;
    }
    while (*p && *p != ' ' && *p != '\t') p++;
  }
}

// Tested from the newest down, so in-between versions take the name of the older model: 0x405 is
// "SB 16" and 0x105 is "SB 1.0".
const char *name_of(int version) {
  if (version >= V_SB16) return "SB 16";
  if (version >= V_SBPRO) return "SB Pro";
  if (version >= V_SB20) return "SB 2.0";
  if (version == V_SB15) return "SB 1.5";
  return "SB 1.0";
}

// The DSP block that plays the next size bytes (step 14 of the open).
void start_dsp_block() {
  // Single-cycle mode: the DSP stops after this block, so blaster_irq has to call this function
  // again for every half.
  if (working_version <= V_SB15) {
    dsp_write(DSP_SINGLE_8BIT);
    dsp_write_word(static_cast<int>(dma_size) - 1);
  } else if (working_version >= V_SB16) {
    // Auto-init mode repeats by itself and interrupts after each block. The length counts 16-bit
    // samples, not bytes: a half of 1024 bytes is sent as 511.
    dsp_write(DSP_AUTO_16BIT);
    dsp_write(DSP_16BIT_SIGNED_MONO);
    dsp_write_word(static_cast<int>(dma_size / 2) - 1);
  } else {
    dsp_write(DSP_BLOCK_SIZE);
    dsp_write_word(static_cast<int>(dma_size) - 1);
    dsp_write(DSP_HIGH_SPEED_AUTO_8BIT);
  }
}

void free_halves() {
  // In the joint layout halves[1] points into the middle of the first allocation, so only
  // separately allocated halves are freed twice.
  pc_dma_free(halves[0]);
  if (separate_halves) pc_dma_free(halves[1]);
  halves[0] = halves[1] = nullptr;
  separate_halves = false;
}

void restore_pic_masks() {
  pc_port_write(PIC_MASTER_MASK, saved_pic_mask[0]);
  pc_port_write(PIC_SLAVE_MASK, saved_pic_mask[1]);
}

}  // namespace

// The card sits at the same port, IRQ and DMA channels the driver falls back to, so detection
// finds it without a BLASTER variable.
void blaster_card_insert(int sixteen_bit, const blaster_output *out) {
  sb_card_insert({.port = DEFAULT_PORT, .irq = DEFAULT_IRQ, .dma8 = DEFAULT_DMA8, .dma16 = DEFAULT_DMA16,
                  .version = sixteen_bit ? 0x405 : V_SB20},
                 out);
}

// Playback is closed first, while the card can still answer the shutdown commands.
void blaster_card_remove() {
  blaster_close();
  sb_card_remove();
}

// Returns -1 on success and 0 on failure; sixteen_bit is written only on success.
int blaster_detect(int *sixteen_bit) {
  const char *env = std::getenv("BLASTER");
  working_version = -1;
  // A type outside the table, including -1 and TYPE_ANY, leaves working_version at -1, and the
  // version read from the card is used below.
  for (const auto &t : type_versions)
    if (t.type == blaster_card_type) working_version = t.version;
  dma8_channel = DEFAULT_DMA8;
  dma16_channel = DEFAULT_DMA16;
  if (env) parse_blaster(env);
  if (blaster_port < 0) blaster_port = DEFAULT_PORT;
  if (blaster_irq_line < 0) blaster_irq_line = DEFAULT_IRQ;
  // The configured port is tried first. Probing leaves its current candidate in blaster_port
  // because dsp_reset reaches the card through port().
  if (!dsp_reset()) {
    for (int p : PROBE_PORTS) {
      blaster_port = p;
      if (dsp_reset()) break;
    }
  }
  if (dsp_version() < 0) {
    blaster_error = "Sound Blaster not found";
    return 0;
  }
  if (working_version < 0) {
    // Asking for an older model than the card is allowed and drives it as that model; asking for a
    // newer one fails. Both versions are then cleared, which makes blaster_open refuse.
    working_version = hardware_version;
  } else if (hardware_version < working_version) {
    hardware_version = working_version = -1;
    blaster_error = "Older SB version detected";
    return 0;
  }
  // Master lines start at vector 0x08 and slave lines at 0x70: IRQ 5 gives 0x0D, IRQ 10 gives
  // 0x72.
  irq_vector = blaster_irq_line < MASTER_IRQS ? blaster_irq_line + 0x08 : blaster_irq_line + 0x68;
  card_name = name_of(working_version);
  max_rate = working_version >= V_SB20 ? MAX_RATE_NEW : MAX_RATE_OLD;
  sixteen = working_version >= V_SB16;
  if (blaster_dma < 0) blaster_dma = sixteen ? dma16_channel : dma8_channel;
  log_info(log_sb(), "%s on port %X, using IRQ %d and DMA channel %d", card_name, blaster_port, blaster_irq_line,
           blaster_dma);
  *sixteen_bit = sixteen;
  return -1;
}

// Returns -1 on success and 0 on failure. rate and size are also outputs: the caller must use the
// values left there, as both may have been adjusted.
int blaster_open(int *rate, int *size, blaster_refill refill) {
  log_sb();
  if (working_version < 0 || opened) return 0;
  if (blaster_card_type == TYPE_ANY || blaster_card_type == -1) {
    blaster_card_type = working_version <= V_SB10    ? TYPE_SB10
                        : working_version <= V_SB15  ? TYPE_SB15
                        : working_version <= 0x2FF   ? TYPE_SB20
                        : working_version <= 0x3FF   ? TYPE_SBPRO
                                                     : TYPE_SB16;
  }
  if (*rate > max_rate) *rate = max_rate;
  if (*rate <= 0) return 0;
  log_info(log_sb(), "Fixing DMA size; requested %d.", *size);
  // Higher rates need larger halves to keep the interrupts from coming too often. At 44100 the
  // shift is 9, a minimum of 512 bytes; an older card at 11025 gets 4 << 7, also 512.
  const int shift = *rate <= 19999 ? 7 : *rate <= 39999 ? 8 : 9;
  const int minimum = (working_version >= V_SB20 ? 1 : 4) << shift;
  if (*size < minimum) *size = minimum;
  log_info(log_sb(), "Fixing DMA size; given %d.", *size);
  dma_size = static_cast<uint32_t>(*size);

  if (working_version >= V_SB20) {
    // Auto-init DMA loops over one contiguous region, so both halves must come from a single
    // allocation. A size above half of PC_DMA_BLOCK_BYTES makes the open fail.
    halves[0] = dma_size <= PC_DMA_BLOCK_BYTES / 2 ? pc_dma_allocate(2 * dma_size) : nullptr;
    halves[1] = halves[0] ? halves[0] + dma_size : nullptr;
    separate_halves = false;
  } else {
    halves[0] = pc_dma_allocate(dma_size);
    halves[1] = halves[0] ? pc_dma_allocate(dma_size) : nullptr;
    separate_halves = true;
    // Releasing the first half here lets the test of halves[0] below cover both layouts.
    if (!halves[1]) {
      pc_dma_free(halves[0]);
      halves[0] = nullptr;
    }
  }
  if (!halves[0]) return 0;
  // Silence is 0 for signed 16-bit samples and 0x80 for unsigned 8-bit ones.
  for (uint8_t *h : halves) std::memset(h, sixteen ? 0 : 0x80, dma_size);
  refill_half = 0;
  irq_count = 0;

  saved_pic_mask[0] = static_cast<uint8_t>(pc_port_read(PIC_MASTER_MASK));
  saved_pic_mask[1] = static_cast<uint8_t>(pc_port_read(PIC_SLAVE_MASK));
  // A slave line reaches the CPU through the master's cascade line, so both must be unmasked. IRQ
  // 10 clears bit 2 of the slave mask.
  if (blaster_irq_line >= MASTER_IRQS) {
    pc_port_write(PIC_MASTER_MASK, static_cast<uint8_t>(saved_pic_mask[0] & ~(1u << PIC_CASCADE_IRQ)));
    pc_port_write(PIC_SLAVE_MASK, static_cast<uint8_t>(saved_pic_mask[1] & ~(1u << (blaster_irq_line - MASTER_IRQS))));
  } else {
    pc_port_write(PIC_MASTER_MASK, static_cast<uint8_t>(saved_pic_mask[0] & ~(1u << blaster_irq_line)));
  }
  // The callback and handler are in place before the DSP starts, so the first interrupt finds them
  // ready.
  refill_callback = refill;
  if (pc_irq_install(irq_vector, blaster_irq) != 0) {
    log_err(log_sb(), "Cannot install IRQ %d.", blaster_irq_line);
    restore_pic_masks();
    free_halves();
    return 0;
  }
  dsp_write(DSP_SPEAKER_ON);
  if (hardware_version >= V_SBPRO) {
    saved_master_volume = static_cast<uint8_t>(mixer_read(MIXER_MASTER_VOLUME));
    saved_voice_volume = static_cast<uint8_t>(mixer_read(MIXER_VOICE_VOLUME));
  }
  if (sixteen) {
    // The rate goes high byte first, the reverse of dsp_write_word.
    dsp_write(DSP_OUTPUT_RATE);
    dsp_write(static_cast<uint8_t>(*rate >> 8));
    dsp_write(static_cast<uint8_t>(*rate & 0xFF));
  } else {
    // For 22050 the division gives 45, so the constant is 211 and the real rate becomes 1000000 /
    // 45 = 22222.
    const int constant = (256 - 1000000 / *rate) & 0xFF;
    dsp_write(DSP_TIME_CONSTANT);
    dsp_write(static_cast<uint8_t>(constant));
    // The rate the time constant really gives, so that the sound keeps its pitch.
    *rate = 1000000 / (256 - constant);
  }
  mixer_write(MIXER_OUTPUT_CONTROL, 0);
  // The DMA controller is programmed before the DSP starts requesting data. In auto-init mode it
  // loops over both halves while the DSP block is one half long, which yields an interrupt at each
  // half.
  if (working_version >= V_SB20)
    pc_dma_start(blaster_dma, halves[0], 2 * dma_size, 1);
  else
    pc_dma_start(blaster_dma, halves[0], dma_size, 0);
  start_dsp_block();
  opened = 1;
  return -1;
}

void blaster_close() {
  if (!opened) return;
  dsp_write(DSP_SPEAKER_OFF);
  if (hardware_version >= V_SBPRO) {
    mixer_write(MIXER_MASTER_VOLUME, saved_master_volume);
    mixer_write(MIXER_VOICE_VOLUME, saved_voice_volume);
  }
  // The transfer is stopped and the handler removed before the halves are freed, since both use
  // that memory. Calling close again does nothing.
  pc_dma_stop(blaster_dma);
  if (working_version <= V_SB15) dsp_write(DSP_HALT_DMA);
  dsp_reset();
  pc_irq_remove(irq_vector);
  restore_pic_masks();
  free_halves();
  refill_callback = nullptr;
  opened = 0;
}

// Returns -1 when the card has no such mixer or is not detected yet. A negative volume changes
// nothing and only asks whether volume control exists.
int blaster_set_volume(int volume) {
  if (hardware_version < V_SBPRO) return -1;
  if (volume >= 0) {
    const int v = volume & 0xFF;
    // The upper four bits are copied into both nibbles, one per channel: 200 (0xC8) becomes 0xCC.
    mixer_write(MIXER_VOICE_VOLUME, static_cast<uint8_t>((v & 0xF0) | (v >> 4)));
  }
  return 0;
}

void blaster_irq() {
  if (working_version <= V_SB15) {
    // The other half is started before the refill, to keep the gap in the sound short.
    pc_dma_start(blaster_dma, halves[refill_half ^ 1], dma_size, 0);
    start_dsp_block();
  } else if (++irq_count >= REDERIVE_HALF_EVERY) {
    irq_count = 0;
    // A lost interrupt would leave refill_half pointing at the half being played, so it is
    // periodically derived from the DMA count. With halves of 512 bytes, 900 left means the first
    // half is playing and the second may be filled.
    refill_half = pc_dma_todo(blaster_dma) > dma_size ? 1 : 0;
  }
  // If an interrupt arrives while a refill is still running, its own refill is skipped, but the
  // half still advances and the interrupt is still acknowledged.
  if (!busy.exchange(true, std::memory_order_acquire)) {
    if (refill_callback) refill_callback(halves[refill_half]);
    busy.store(false, std::memory_order_release);
  }
  refill_half ^= 1;
  // Reading this port acknowledges the interrupt at the card; the 16-bit mode has its own port for
  // it.
  pc_port_read(port() + (sixteen ? SB_DSP_ACK_16 : SB_DSP_READ_STATUS));
  pc_port_write(PIC_MASTER_COMMAND, PIC_END_OF_INTERRUPT);
  pc_port_write(PIC_SLAVE_COMMAND, PIC_END_OF_INTERRUPT);
}

void blaster_forget() {
  // Must come first, as closing still needs the port, DMA channel and versions cleared below.
  blaster_close();
  blaster_port = blaster_dma = blaster_irq_line = blaster_card_type = -1;
  hardware_version = working_version = -1;
  blaster_error = "";
}

blaster_view blaster_state() {
  return {.hardware_version = hardware_version,
          .working_version = working_version,
          .vector = irq_vector,
          .sixteen_bit = sixteen,
          .max_rate = max_rate,
          .name = card_name,
          .open = opened};
}
