// The file devices driven through the sound core: WAV header and length, tone
// frequencies measured from the WAV, the raw stream, and the register dump.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "sound/script_sink.h"
#include "support/tempdir.h"

using namespace sound_test;

namespace {

// Each char goes through uint8_t first: where char is signed, a byte of 0x80 or more would
// otherwise extend its sign over the higher bytes.
uint32_t le32(const std::string &s, size_t at) {
  return static_cast<uint32_t>(static_cast<uint8_t>(s[at])) | static_cast<uint32_t>(static_cast<uint8_t>(s[at + 1])) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(s[at + 2])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(s[at + 3])) << 24;
}
uint16_t le16(const std::string &s, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(s[at]) | static_cast<uint8_t>(s[at + 1]) << 8);
}

// Decodes 16-bit little-endian samples starting at byte offset from. The bound i + 1 leaves out an
// odd last byte instead of reading past the end.
std::vector<int16_t> samples_of(const std::string &bytes, size_t from) {
  std::vector<int16_t> out;
  for (size_t i = from; i + 1 < bytes.size(); i += 2) out.push_back(static_cast<int16_t>(le16(bytes, i)));
  return out;
}

// TearDown runs before dir is destroyed, so the device is stopped while the directory object still
// exists.
class SoundDevices : public ::testing::Test {
 protected:
  void SetUp() override { reset(); }
  void TearDown() override { sound_stop(); }
  trel_test::TempDir dir;
};

TEST_F(SoundDevices, TenSecondsOfWav) {
  struct Case {
    int rate, fragment;
  };
  const Case cases[] = {{22050, 512}, {44100, 1024}, {8000, 256}, {48000, 1024}};
  for (const Case &c : cases) {
    reset("wav");
    const std::string file = dir.file("ten.wav");
    str_assign(&sound_core.device_arg, file.c_str());
    sound_core.sample_rate = c.rate;
    ASSERT_EQ(sound_catch_up(), 0);
    run_cycles(10 * 985248);
    // Only whole fragments reach the file. At 22050 Hz ten seconds are 220500 samples: 430
    // fragments of 512 make 220160, and the other 340 stay in the buffer.
    const int written = (10 * c.rate) / c.fragment * c.fragment;
    EXPECT_EQ(written + sound_core.buffered, 10 * c.rate) << c.rate;  // every sample rendered
    // The buffer count is read before this stop, the file after it: closing is what puts the real
    // lengths into the header.
    sound_stop();
    const std::string wav = trel_test::read_file(file);
    ASSERT_EQ(wav.size(), 44u + 2u * static_cast<size_t>(written)) << c.rate;
    EXPECT_EQ(wav.substr(0, 4), "RIFF");
    // The RIFF length leaves out its own first eight bytes: 44 - 8 = 36, plus the data.
    EXPECT_EQ(le32(wav, 4), 36u + 2u * static_cast<uint32_t>(written));
    EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(le32(wav, 16), 16u);
    EXPECT_EQ(le16(wav, 20), 1);
    EXPECT_EQ(le16(wav, 22), 1);
    EXPECT_EQ(le32(wav, 24), static_cast<uint32_t>(c.rate));
    // One channel of two-byte samples, so the byte rate is twice the sample rate and a sample
    // frame takes 2 bytes.
    EXPECT_EQ(le32(wav, 28), static_cast<uint32_t>(2 * c.rate));
    EXPECT_EQ(le16(wav, 32), 2);
    EXPECT_EQ(le16(wav, 34), 16);
    EXPECT_EQ(wav.substr(36, 4), "data");
    EXPECT_EQ(le32(wav, 40), 2u * static_cast<uint32_t>(written));
  }
}

TEST_F(SoundDevices, WavOfAnOpenDeviceKeepsPlaceholders) {
  reset("wav");
  const std::string file = dir.file("open.wav");
  str_assign(&sound_core.device_arg, file.c_str());
  ASSERT_EQ(sound_catch_up(), 0);
  run_frames(3);
  // A null argument flushes every open output stream, which reaches the device's own file without
  // closing it. Closing would replace the placeholders this test looks for.
  std::fflush(nullptr);
  const std::string wav = trel_test::read_file(file);
  ASSERT_GE(wav.size(), 44u);
  EXPECT_EQ(wav.substr(4, 4), "xxxx");
  EXPECT_EQ(wav.substr(40, 4), "xxxx");
}

// A tone at frequency register F plays at F x 985248 / 2^24 Hz.
TEST_F(SoundDevices, ToneFrequenciesFromTheWav) {
  struct Case {
    const char *name;
    int rate, filters;
    uint16_t freq;
    uint8_t control;
  };
  const Case cases[] = {
      {"sawtooth", 22050, 0, 0x1CD6, 0x21}, {"sawtooth", 44100, 1, 0x0E6B, 0x21},
      {"pulse", 22050, 0, 0x1CD6, 0x41},    {"pulse", 44100, 1, 0x2B00, 0x41},
      {"sawtooth", 8000, 0, 0x4400, 0x21},
  };
  for (const Case &c : cases) {
    reset("wav");
    const std::string file = dir.file("tone.wav");
    str_assign(&sound_core.device_arg, file.c_str());
    sound_core.sample_rate = c.rate;
    sid_filters = c.filters;
    // The first store opens the device, so the file name, rate and filter setting have to be in
    // place before it.
    sid_io_store(0xD418, 0x0F);
    sid_io_store(0xD400, c.freq & 0xFF);
    sid_io_store(0xD401, c.freq >> 8);
    sid_io_store(0xD402, 0x00);
    sid_io_store(0xD403, 0x08);  // pulse width 50 %
    sid_io_store(0xD405, 0x00);  // attack 2 ms, decay 6 ms
    sid_io_store(0xD406, 0xF0);  // sustain at full level
    // The control register comes last, because its bit 0 starts the envelope and the pitch, pulse
    // width and envelope settings should be ready by then. 0x20 selects the sawtooth and 0x40 the
    // pulse.
    sid_io_store(0xD404, c.control);
    run_cycles(985248);
    sound_stop();
    const std::vector<int16_t> s = samples_of(trel_test::read_file(file), 44);
    ASSERT_GT(s.size(), static_cast<size_t>(c.rate / 2));
    // For example, 0x1CD6 is 7382, which gives about 433.5 Hz; the half per cent allowed is then
    // about 2.2 Hz either way.
    const double want = c.freq * 985248.0 / 16777216.0;
    const double got = measure_frequency(s, c.rate, static_cast<size_t>(c.rate / 20));
    EXPECT_NEAR(got, want, want * 0.005) << c.name << " at " << c.rate << " Hz, register " << c.freq;
  }
}

TEST_F(SoundDevices, RawFileHoldsTheBareStream) {
  reset("fs");
  const std::string file = dir.file("out.raw");
  str_assign(&sound_core.device_arg, file.c_str());
  sid_io_store(0xD418, 0x0F);  // a silent chip without filters at full volume
  sid_filters = 0;
  // The store above opened the device before the filters were switched off. Stopping makes the
  // next catch-up open it afresh with the new setting, while the volume is kept in the shadow
  // registers.
  sound_stop();
  ASSERT_EQ(sound_catch_up(), 0);
  run_frames(3);
  sound_stop();
  const std::string raw = trel_test::read_file(file);
  // Three frames are 58968 cycles or 1319 samples, of which two fragments of 512 are written, at
  // two bytes a sample.
  ASSERT_EQ(raw.size(), 1024u * 2);
  // Silence is a constant level and not zero: -1536 times the volume of 15 is -23040.
  for (int16_t v : samples_of(raw, 0)) ASSERT_EQ(v, -1536 * 15);
}

TEST_F(SoundDevices, UnwritableFileFailsTheOpen) {
  const char *devices[] = {"fs", "wav", "dump"};
  for (const char *d : devices) {
    reset(d);
    // The parent directories do not exist, so the device cannot create its file.
    str_assign(&sound_core.device_arg, dir.file("no/such/dir/file").c_str());
    EXPECT_NE(sound_catch_up(), 0) << d;
    ASSERT_EQ(error_boxes.size(), 1u);
    EXPECT_EQ(error_boxes[0], std::string("Audio: initialization failed for device `") + d + "'.");
  }
}

TEST_F(SoundDevices, DumpHasOneLinePerStoreAndTheStateEachFrame) {
  reset("dump");
  const std::string file = dir.file("regs.sid");
  str_assign(&sound_core.device_arg, file.c_str());
  sid_io_store(0xD400, 0x11);  // opens the device: 0 cycles since the open
  test_cpu_clock += 5;
  sid_io_store(0xD418, 0x0F);
  test_cpu_clock += 300;
  sid_io_store(0xD424, 0x21);  // a mirror of register 4
  test_cpu_clock += 19000;
  sound_end_frame(100);
  test_cpu_clock += 12;
  sid_io_store(0xD7FF, 0xAB);
  sound_stop();
  std::istringstream in(trel_test::read_file(file));
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  // Three stores, then the four state lines of the frame end, then the last store.
  ASSERT_EQ(lines.size(), 3u + 4u + 1u);
  EXPECT_EQ(lines[0], "0 0 17");
  EXPECT_EQ(lines[1], "5 24 15");
  EXPECT_EQ(lines[2], "300 4 33");
  EXPECT_EQ(lines[3].rfind("#SID: clk=", 0), 0u);
  EXPECT_NE(lines[3].find(" v=15 s3=1"), std::string::npos);
  EXPECT_EQ(lines[4].rfind("#SID: V0: e=", 0), 0u);
  EXPECT_NE(lines[4].find("(2)"), std::string::npos);  // sawtooth nibble
  EXPECT_EQ(lines[5].rfind("#SID: V1: ", 0), 0u);
  EXPECT_EQ(lines[6].rfind("#SID: V2: ", 0), 0u);
  // The frame end writes its state lines but does not restart the cycle count: 19000 + 12 = 19012
  // since the previous store. 0xD7FF is a mirror of register 31, and 0xAB is 171.
  EXPECT_EQ(lines[7], "19012 31 171");
}

}  // namespace
