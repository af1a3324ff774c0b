// The "sb" device over the emulated card: no card means sound off, the ring's
// 8-bit form, partial writes, the ring fitted to the card's block, detection
// once, and playback through the card's own thread with underruns.
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>

#include "platform/blaster.h"
#include "sound/script_sink.h"
#include "sound/sound_sinks.h"

using namespace sound_test;

namespace {

// An output that never asks for a block: the card stands still, so the ring
// can be inspected.
int never_ready() { return 0; }
const blaster_output still_output = {"still", nullptr, nullptr, never_ready, nullptr};

std::mutex played_lock;
std::vector<uint8_t> played;
void record_play(const uint8_t *half, int bytes) {
  std::lock_guard<std::mutex> g(played_lock);
  played.insert(played.end(), half, half + bytes);
}
const blaster_output recording_output = {"record", nullptr, record_play, nullptr, nullptr};

class SbDevice : public ::testing::Test {
 protected:
  void SetUp() override {
    reset("sb");
    // The host's card, as the program's start-up installs it.
    sound_card = {
        .detect = blaster_detect,
        .open = blaster_open,
        .close = blaster_close,
        .set_volume = blaster_set_volume,
    };
  }
  void TearDown() override {
    sound_stop();
    blaster_card_remove();
  }
  int open(int *rate, int *fragment, int *count) {
    return sb_sink_init(nullptr, nullptr, rate, fragment, count, 0.1);
  }
};

// Kept first: detection happens once per program.
TEST_F(SbDevice, AAA_WithoutACardSoundGoesOff) {
  blaster_card_remove();
  EXPECT_NE(sound_catch_up(), 0);
  ASSERT_EQ(error_boxes.size(), 1u);
  EXPECT_EQ(error_boxes[0], "Audio: initialization failed for device `sb'.");
  EXPECT_EQ(sound_core.enabled, 0);
  EXPECT_EQ(sb_ring_state().detected, 0);
}

TEST_F(SbDevice, AAB_DetectsOnceOnly) {
  blaster_card_insert(1, &still_output);
  int rate = 22050, fragment = 512, count = 5;
  ASSERT_EQ(open(&rate, &fragment, &count), 0);
  EXPECT_EQ(sb_ring_state().sixteen_bit, 1);
  sb_sink_close(nullptr);
  blaster_card_insert(0, &still_output);  // another card: not detected again
  ASSERT_EQ(open(&rate, &fragment, &count), 0);
  EXPECT_EQ(sb_ring_state().sixteen_bit, 1);
  sb_sink_close(nullptr);
}

TEST_F(SbDevice, SixteenBitRingAndAPartialWrite) {
  blaster_card_insert(1, &still_output);
  int rate = 22050, fragment = 256, count = 4;
  ASSERT_EQ(open(&rate, &fragment, &count), 0);
  EXPECT_EQ(fragment, 256);
  EXPECT_EQ(sb_ring_state().block, 512u);
  EXPECT_EQ(sb_ring_state().ring_size, 2048u);
  EXPECT_EQ(sb_sink_buffer_status(nullptr, 1), 0);  // later answers count queued samples
  LogCapture log;
  std::vector<int16_t> s(300);
  for (int i = 0; i < 300; i++) s[static_cast<size_t>(i)] = static_cast<int16_t>(i * 100 - 15000);
  EXPECT_EQ(sb_write(nullptr, s.data(), 300), 0);
  EXPECT_NE(log.text().find("sb_write: Argh, we have a problem!  total = 88"), std::string::npos);
  EXPECT_EQ(sb_sink_buffer_status(nullptr, 0), 256);
  const sb_ring_view v = sb_ring_state();
  EXPECT_EQ(v.write_pos, 512u);
  EXPECT_EQ(std::memcmp(v.ring, s.data(), 512), 0);
  sb_sink_close(nullptr);
  EXPECT_EQ(sb_write(nullptr, s.data(), 256), -1);  // closed
}

TEST_F(SbDevice, EightBitSamplesAreUnsignedHighBytes) {
  // An 8-bit card, detected afresh.
  blaster_card_insert(0, &still_output);
  blaster_forget();
  sb_sink_forget_detection();
  int rate = 22050, fragment = 256, count = 4;
  ASSERT_EQ(open(&rate, &fragment, &count), 0);
  ASSERT_EQ(sb_ring_state().sixteen_bit, 0);
  std::vector<int16_t> s(256, 0);
  s[0] = -32768;
  s[1] = 32767;
  s[2] = 0;
  s[3] = 0x1234;
  ASSERT_EQ(sb_write(nullptr, s.data(), 256), 0);
  const sb_ring_view v = sb_ring_state();
  EXPECT_EQ(v.ring[0], 0);
  EXPECT_EQ(v.ring[1], 255);
  EXPECT_EQ(v.ring[2], 128);
  EXPECT_EQ(v.ring[3], 0x12 + 128);
  sb_sink_close(nullptr);
  // The tests after this one see the card that is inserted then.
  blaster_forget();
  sb_sink_forget_detection();
}

TEST_F(SbDevice, RingIsFittedToTheCardsBlock) {
  blaster_card_insert(1, &still_output);
  int rate = 44100, fragment = 2048, count = 50;  // 50 blocks of 4096 bytes would not fit
  ASSERT_EQ(open(&rate, &fragment, &count), 0);
  EXPECT_EQ(fragment, 2048);
  EXPECT_EQ(count, 32);
  EXPECT_LE(sb_ring_state().ring_size, 131072u);
  sb_sink_close(nullptr);
}

TEST_F(SbDevice, CardPlaysTheRingAndRepeatsTheLastSampleWhenDry) {
  {
    std::lock_guard<std::mutex> g(played_lock);
    played.clear();
  }
  blaster_card_insert(1, &recording_output);
  int rate = 22050, fragment = 256, count = 4;
  ASSERT_EQ(open(&rate, &fragment, &count), 0);
  std::vector<int16_t> s(512);
  for (int i = 0; i < 512; i++) s[static_cast<size_t>(i)] = static_cast<int16_t>(i * 64 - 16000);
  ASSERT_EQ(sb_write(nullptr, s.data(), 512), 0);
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  while (std::chrono::steady_clock::now() < give_up) {
    {
      std::lock_guard<std::mutex> g(played_lock);
      if (played.size() >= 8 * 512) break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  sb_sink_close(nullptr);
  std::lock_guard<std::mutex> g(played_lock);
  ASSERT_GE(played.size(), 8u * 512);
  // The halves played are the DMA buffer after each refill: find the written
  // samples in order, followed by repeats of the last one.
  std::vector<int16_t> out(played.size() / 2);
  std::memcpy(out.data(), played.data(), out.size() * 2);
  size_t at = 0;
  while (at < out.size() && out[at] != s[0]) at++;
  ASSERT_LT(at + 512 + 256, out.size());
  for (size_t i = 0; i < 512; i++) ASSERT_EQ(out[at + i], s[i]) << i;
  for (size_t i = 512; i < 512 + 256; i++) ASSERT_EQ(out[at + i], s[511]) << i;
}

TEST_F(SbDevice, ThroughTheSoundCore) {
  blaster_card_insert(1, &recording_output);
  ASSERT_EQ(sound_catch_up(), 0);
  EXPECT_EQ(sound_core.current_sink->name, std::string("sb"));
  EXPECT_EQ(sound_core.fragment_size, 512);
  for (int i = 0; i < 10; i++) {
    run_frames(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(sound_core.enabled, 1);
  EXPECT_TRUE(error_boxes.empty());
}

}  // namespace
