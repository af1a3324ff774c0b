// The Sound Blaster driver on the emulated card: BLASTER with its bounded
// parsing and the probe list, DSP versions and card names, rate and DMA size
// fixing, the mixer volume, and the refill per interrupt with its busy flag
// and the re-derived half.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/blaster.h"
#include "platform/sb_card.h"
#include "support/log_capture.h"

using trel_test::LogCapture;

namespace {

int never_ready() { return 0; }
const blaster_output still_output = {"still", nullptr, nullptr, never_ready, nullptr};

std::mutex refills_lock;
std::vector<uint8_t *> refills;
void record_refill(uint8_t *half) {
  std::lock_guard<std::mutex> g(refills_lock);
  refills.push_back(half);
}

// A refill during which the card interrupts once more.
void nested_refill(uint8_t *half) {
  record_refill(half);
  static int depth = 0;
  if (depth++ == 0) blaster_irq();
  depth--;
}

class Blaster : public ::testing::Test {
 protected:
  void SetUp() override {
    unsetenv("BLASTER");
    blaster_forget();
    std::lock_guard<std::mutex> g(refills_lock);
    refills.clear();
  }
  void TearDown() override {
    blaster_close();
    sb_card_remove();
    blaster_forget();
    unsetenv("BLASTER");
  }
  void insert(int port, int irq, int version, const blaster_output *out = &still_output) {
    sb_card_insert({.port = port, .irq = irq, .dma8 = 1, .dma16 = 5, .version = version}, out);
  }
  size_t refill_count() {
    std::lock_guard<std::mutex> g(refills_lock);
    return refills.size();
  }
};

TEST_F(Blaster, BlasterVariableOnASixteenBitCard) {
  insert(0x240, 7, 0x404);
  setenv("BLASTER", "A240 I7 D1 H5 T6", 1);
  LogCapture log;
  int sixteen = 0;
  EXPECT_EQ(blaster_detect(&sixteen), -1);
  EXPECT_EQ(sixteen, 1);
  EXPECT_EQ(blaster_port, 0x240);
  EXPECT_EQ(blaster_irq_line, 7);
  EXPECT_EQ(blaster_dma, 5);
  EXPECT_EQ(blaster_state().vector, 0x0F);
  EXPECT_STREQ(blaster_state().name, "SB 16");
  EXPECT_NE(log.text().find("SB: SB 16 on port 240, using IRQ 7 and DMA channel 5"), std::string::npos)
      << log.text();
}

TEST_F(Blaster, DefaultsAndTheProbeList) {
  insert(0x230, 5, 0x201);
  int sixteen = 1;
  EXPECT_EQ(blaster_detect(&sixteen), -1);
  EXPECT_EQ(sixteen, 0);
  EXPECT_EQ(blaster_port, 0x230);
  EXPECT_EQ(blaster_irq_line, 5);
  EXPECT_EQ(blaster_dma, 1);
  EXPECT_EQ(blaster_state().vector, 0x0D);
  EXPECT_STREQ(blaster_state().name, "SB 2.0");

  // A high IRQ: vector IRQ + 68h.
  SetUp();
  insert(0x220, 10, 0x302);
  setenv("BLASTER", "I10", 1);
  EXPECT_EQ(blaster_detect(&sixteen), -1);
  EXPECT_EQ(blaster_state().vector, 0x72);
  EXPECT_STREQ(blaster_state().name, "SB Pro");
}

TEST_F(Blaster, MalformedBlasterTokensAreIgnored) {
  insert(0x220, 5, 0x405);
  setenv("BLASTER", "A99999999999999999999 Izz I99 D-1 H123456789012 Q \t T", 1);
  int sixteen = 0;
  EXPECT_EQ(blaster_detect(&sixteen), -1);
  EXPECT_EQ(blaster_port, 0x220);
  EXPECT_EQ(blaster_irq_line, 5);
  EXPECT_EQ(blaster_dma, 5);
}

TEST_F(Blaster, NoCardOrAnOlderOne) {
  int sixteen = 0;
  EXPECT_EQ(blaster_detect(&sixteen), 0);
  EXPECT_STREQ(blaster_error, "Sound Blaster not found");
  EXPECT_EQ(blaster_port, 0x260);  // the end of the probe list

  SetUp();
  insert(0x220, 5, 0x201);
  blaster_card_type = 6;  // an SB 16 was asked for
  EXPECT_EQ(blaster_detect(&sixteen), 0);
  EXPECT_STREQ(blaster_error, "Older SB version detected");
  EXPECT_EQ(blaster_state().hardware_version, -1);
}

TEST_F(Blaster, RateClampAndDmaSizeMinimum) {
  const struct {
    int version, rate, size;
    int given_rate, given_size;
  } cases[] = {
      {0x100, 44100, 100, 16129, 512},   // clamped to 16129, then the minimum of the slow rates
      {0x100, 8000, 100, 8000, 512},
      {0x405, 22050, 100, 22050, 256},
      {0x405, 44100, 100, 44100, 512},
      {0x405, 12000, 4000, 12000, 4000},
      {0x201, 50000, 10, 45454, 512},
  };
  for (const auto &c : cases) {
    SetUp();
    insert(0x220, 5, c.version);
    int sixteen = 0, rate = c.rate, size = c.size;
    ASSERT_EQ(blaster_detect(&sixteen), -1);
    LogCapture log;
    ASSERT_EQ(blaster_open(&rate, &size, record_refill), -1) << c.version;
    if (c.version >= 0x400) {
      EXPECT_EQ(rate, c.given_rate) << c.version;
    }
    EXPECT_LE(rate, c.given_rate + c.given_rate / 100) << c.version;  // 8-bit: the time constant's rate
    EXPECT_GE(rate, c.given_rate - c.given_rate / 100) << c.version;
    EXPECT_EQ(size, c.given_size) << c.version << " " << c.rate;
    EXPECT_NE(log.text().find("Fixing DMA size; requested " + std::to_string(c.size) + ".\n"), std::string::npos);
    EXPECT_NE(log.text().find("Fixing DMA size; given " + std::to_string(c.given_size) + ".\n"), std::string::npos);
    blaster_close();
  }
}

TEST_F(Blaster, VolumeThroughTheMixer) {
  insert(0x220, 5, 0x201);
  int sixteen = 0;
  ASSERT_EQ(blaster_detect(&sixteen), -1);
  EXPECT_EQ(blaster_set_volume(255), -1);

  SetUp();
  insert(0x220, 5, 0x405);
  ASSERT_EQ(blaster_detect(&sixteen), -1);
  EXPECT_EQ(blaster_set_volume(0xA7), 0);
  pc_port_write(0x220 + SB_MIXER_ADDRESS, MIXER_VOICE_VOLUME);
  EXPECT_EQ(pc_port_read(0x220 + SB_MIXER_DATA), 0xAA);
}

// The card paces itself (no output): the refills alternate between the two
// halves, for auto-initialised and for single-cycle playback.
TEST_F(Blaster, RefillsAlternateBetweenTheHalves) {
  for (int version : {0x405, 0x201, 0x100}) {
    SetUp();
    insert(0x220, 5, version, nullptr);
    int sixteen = 0, rate = 8000, size = 128;
    ASSERT_EQ(blaster_detect(&sixteen), -1);
    ASSERT_EQ(blaster_open(&rate, &size, record_refill), -1);
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (refill_count() < 5 && std::chrono::steady_clock::now() < give_up)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    blaster_close();
    std::lock_guard<std::mutex> g(refills_lock);
    ASSERT_GE(refills.size(), 5u) << version;
    EXPECT_NE(refills[0], refills[1]) << version;
    for (size_t i = 2; i < refills.size(); i++) EXPECT_EQ(refills[i], refills[i - 2]) << version << " " << i;
  }
}

TEST_F(Blaster, BusyRefillIsSkippedAndEverySeventeenthInterruptRederivesTheHalf) {
  insert(0x220, 5, 0x405);  // the card stands still: the interrupts come from the test
  int sixteen = 0, rate = 22050, size = 512;
  ASSERT_EQ(blaster_detect(&sixteen), -1);
  ASSERT_EQ(blaster_open(&rate, &size, nested_refill), -1);
  blaster_irq();  // refills half 0; the nested interrupt skips half 1
  blaster_irq();  // half 0 again
  {
    std::lock_guard<std::mutex> g(refills_lock);
    ASSERT_EQ(refills.size(), 2u);
    EXPECT_EQ(refills[0], refills[1]);
    refills.clear();
  }
  blaster_close();

  SetUp();
  insert(0x220, 5, 0x405);
  ASSERT_EQ(blaster_detect(&sixteen), -1);
  ASSERT_EQ(blaster_open(&rate, &size, record_refill), -1);
  for (int i = 0; i < 17; i++) blaster_irq();
  std::lock_guard<std::mutex> g(refills_lock);
  ASSERT_EQ(refills.size(), 17u);
  // The 17th would be half 0 by alternation; the DMA controller, still at the
  // start of the buffer, has more than a half to go: half 1.
  EXPECT_EQ(refills[16], refills[1]);
}

}  // namespace
