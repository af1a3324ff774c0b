// The keyboard-buffer feeder against the Kernal's buffer in RAM.
#include "media/keybuf.h"

#include <algorithm>
#include <string>

#include <gtest/gtest.h>

#include "c64/c64mem.h"
#include "c64/maincpu.h"
#include "tests/media/machine_links.h"

namespace {

// Addresses of the Kernal's keyboard buffer and of the zero-page count of keys waiting in it.
constexpr uint16_t BUFFER = 0x0277, COUNT = 0x00C6;
// CPU cycles in one second on a PAL C64. As the minimum clock it holds all feeding back while
// maincpu_clock is still 0.
constexpr uint32_t ONE_SECOND = 985248;

class KeybufTest : public ::testing::Test {
 protected:
  // The queue outlives a test object, so it is emptied here and again in TearDown. The memory
  // tables are built before the count is written through them.
  void SetUp() override {
    link_media_to_the_machine();
    c64mem_video = c64mem_video_defaults;
    c64mem_build_tables();
    keybuf_clear();
    keybuf_setup({.buffer_address = BUFFER, .count_address = COUNT, .buffer_size = 10, .min_clock = ONE_SECOND});
    c64mem_cpu_write(COUNT, 0);
    maincpu_clock = 0;
  }
  void TearDown() override { keybuf_clear(); }
  // Reads the waiting keys without taking them, so calling it again gives the same text until the
  // count is cleared or more is fed.
  std::string buffer() const {
    std::string s;
    for (int i = 0; i < c64mem_cpu_read(COUNT); i++) s += static_cast<char>(c64mem_cpu_read(BUFFER + i));
    return s;
  }
  // The screen editor takes every key.
  void c64_reads_buffer() { c64mem_cpu_write(COUNT, 0); }
};

TEST_F(KeybufTest, TextArrivesABufferAtATimeOnceTheClockAllows) {
  // These are 12 characters: the first pump fills the buffer with 10, and the second batch holds
  // the remaining 2.
  ASSERT_EQ(keybuf_queue_text("LOAD\"*\",8,1\r"), 0);
  EXPECT_EQ(buffer(), "") << "nothing before the minimum clock";
  maincpu_clock = ONE_SECOND;
  keybuf_pump();
  EXPECT_EQ(buffer(), "LOAD\"*\",8,");
  keybuf_pump();
  EXPECT_EQ(buffer(), "LOAD\"*\",8,") << "nothing more while the C64 has keys left";
  c64_reads_buffer();
  keybuf_pump();
  EXPECT_EQ(buffer(), "1\r");
  c64_reads_buffer();
  keybuf_pump();
  EXPECT_EQ(buffer(), "");
  EXPECT_TRUE(keybuf_c64_idle());
}

// Text queued after part of the queue was fed lands past the ring's end and
// wraps to its start; everything comes out in the order it was queued.
TEST_F(KeybufTest, TextQueuedAcrossTheRingsEndComesOutInOrder) {
  constexpr size_t RING = 16384;
  constexpr size_t FIRST = 16000, DRAINED = 15000, SECOND = 6000;
  auto text = [](size_t length, size_t seed) {
    std::string t;
    // The pattern stays within $20-$7E, so no zero byte cuts the C string short, and it repeats
    // only every 95 characters, which makes a shifted piece show.
    for (size_t i = 0; i < length; i++) t += static_cast<char>(0x20 + (i * 7 + seed) % 0x5F);
    return t;
  };
  const std::string first = text(FIRST, 0), second = text(SECOND, 3);
  // The numbers force a wrap: 1000 characters left plus 6000 new ones fit in 16384, but 22000
  // written in total run past the ring's end.
  static_assert(DRAINED < FIRST && FIRST - DRAINED + SECOND <= RING && FIRST + SECOND > RING);
  maincpu_clock = ONE_SECOND;
  ASSERT_EQ(keybuf_queue_text(first.c_str()), 0);
  // Whatever queueing has already put into the buffer must be collected here, because the loop
  // clears the count before it pumps.
  std::string fed = buffer();
  while (fed.size() < DRAINED) {
    c64_reads_buffer();
    keybuf_pump();
    fed += buffer();
  }
  // 15000 is a multiple of the 10-key buffer, so the loop lands on it exactly.
  ASSERT_EQ(fed.size(), DRAINED);
  ASSERT_EQ(keybuf_queue_text(second.c_str()), 0) << "fits beside what is left";
  // One character more than the free room: 16384 - 7000 + 1 = 9385. The size check at the end also
  // proves that none of it was queued.
  EXPECT_EQ(keybuf_queue_text(text(RING - (FIRST - DRAINED + SECOND) + 1, 0).c_str()), -1);
  // 7000 characters need about 700 rounds; the bound keeps a stuck feeder from hanging the test.
  for (int round = 0; round < 2000 && !keybuf_c64_idle(); round++) {
    c64_reads_buffer();
    keybuf_pump();
    fed += buffer();
  }
  EXPECT_TRUE(keybuf_c64_idle());
  ASSERT_EQ(fed.size(), FIRST + SECOND);
  const std::string all = first + second;
  // Comparing inside EXPECT_TRUE reports just the offset of the first difference instead of
  // printing two strings of 22000 characters.
  EXPECT_TRUE(fed == all) << "first difference at "
                          << std::mismatch(fed.begin(), fed.end(), all.begin()).first - fed.begin();
}

TEST_F(KeybufTest, QueueingIsRefusedWholeWhenFullOrOff) {
  const std::string most(16380, 'A');
  ASSERT_EQ(keybuf_queue_text(most.c_str()), 0);
  EXPECT_EQ(keybuf_queue_text("12345"), -1) << "16385 characters";
  EXPECT_EQ(keybuf_queue_text("1234"), 0) << "16384 fit";
  maincpu_clock = ONE_SECOND;
  int fed = 0;
  // 16384 keys take 1638 full buffers and a last one of 4, so the buffer ends up holding just
  // "1234".
  for (int round = 0; round < 2000 && fed < 16384; round++) {
    c64_reads_buffer();
    keybuf_pump();
    fed += c64mem_cpu_read(COUNT);
  }
  EXPECT_EQ(fed, 16384);
  EXPECT_EQ(buffer(), "1234") << "the refused text left nothing behind";

  // A minimum clock of 0 turns the feeder off, and queueing then fails even though the ring is
  // empty.
  keybuf_setup({.buffer_address = BUFFER, .count_address = COUNT, .buffer_size = 10, .min_clock = 0});
  EXPECT_EQ(keybuf_queue_text("RUN\r"), -1);
}

}  // namespace
