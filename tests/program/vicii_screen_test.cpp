// The start screen as the program draws it: a headless frame file and,
// under Xvfb, the emulation window itself. Expected pixels come from the
// shipped default palette and the glyphs of the machine's own character ROM.
// The window's sound, recorded through ALSA's file plugin.
#include <fcntl.h>
#include <png.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/tempdir.h"
#include "support/testdata.h"
#include "window_shot.h"

extern char **environ;

namespace fs = std::filesystem;
using trel_test::read_file;
using trel_test::TempDir;
using trel_test::write_file;

using window_shot::default_palette;
using window_shot::image;
using window_shot::on_path;
using window_shot::read_xwd;
using window_shot::rgb;

namespace {

bool read_png(const std::string &name, image *out) {
  png_image img{};
  img.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&img, name.c_str())) return false;
  img.format = PNG_FORMAT_RGB;
  out->width = static_cast<int>(img.width);
  out->height = static_cast<int>(img.height);
  out->rgb_bytes.resize(PNG_IMAGE_SIZE(img));
  return png_image_finish_read(&img, nullptr, out->rgb_bytes.data(), 0, nullptr) != 0;
}

class StartScreen : public ::testing::Test {
 protected:
  TempDir dir_;
  std::string exe_ = dir_.file("trel");
  std::vector<rgb> palette_ = default_palette();
  std::string chargen_;

  void SetUp() override {
    for (const char *rom : {"kernal", "basic", "chargen"})
      TREL_REQUIRE_TESTDATA(trel_test::testdata_path(std::string("roms/c64/") + rom));
    ASSERT_EQ(palette_.size(), 16u) << "default.tpl beside the built program";
    fs::copy_file(TREL_EXE, exe_);
    fs::permissions(exe_, fs::perms::owner_all);
    fs::create_directory(dir_.file("C64"));
    for (const char *rom : {"kernal", "basic", "chargen"})
      fs::copy_file(trel_test::testdata_path(std::string("roms/c64/") + rom), dir_.file(std::string("C64/") + rom));
    fs::copy_file(fs::path(TREL_EXE).parent_path() / "C64" / "default.tpl", dir_.file("C64/default.tpl"));
    chargen_ = read_file(dir_.file("C64/chargen"));
  }

  // Runs the program (argv[0] first) with the environment, output to files; the exit code.
  int run(std::vector<std::string> args, const std::vector<std::string> &env_extra) {
    std::vector<std::string> env;
    auto given = [&](const char *e) {  // a variable env_extra sets
      for (const std::string &x : env_extra)
        if (std::strncmp(e, x.c_str(), x.find('=') + 1) == 0) return true;
      return false;
    };
    for (char **e = environ; *e; e++)
      if (std::strncmp(*e, "TREL_", 5) != 0 && std::strncmp(*e, "DISPLAY=", 8) != 0 && !given(*e))
        env.emplace_back(*e);
    env.insert(env.end(), env_extra.begin(), env_extra.end());
    std::vector<char *> argv, envp;
    for (std::string &a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (std::string &e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, dir_.file("stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, dir_.file("stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid;
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // Compares the picture with the start screen; the picture's line x 0 of
  // raster line 0 is at (ox, oy); `expect` turns a palette colour into what
  // the picture shows; the border colour is looked for at the points given
  // (in the picture's own coordinates).
  void expect_start_screen(const image &img, int ox, int oy, rgb (*expect)(rgb),
                           const std::vector<std::pair<int, int>> &border_points) {
    const rgb border = expect(palette_[14]), background = expect(palette_[6]);
    for (auto [x, y] : border_points)
      EXPECT_TRUE(same(img.at(x, y), border)) << "border at " << x << "," << y;
    EXPECT_TRUE(same(img.at(ox + 300, oy + 200), background)) << "background";
    // "READY." in row 5: screen codes R E A D Y and '.'.
    expect_text(img, ox, oy, expect, 5, {18, 5, 1, 4, 25, 46});
  }

  // Compares the start of a text row with the screen codes' glyphs from the
  // ROM, in the start screen's colours.
  void expect_text(const image &img, int ox, int oy, rgb (*expect)(rgb), int row,
                   const std::vector<int> &codes) {
    const rgb background = expect(palette_[6]), text = expect(palette_[14]);
    for (size_t c = 0; c < codes.size(); c++) {
      for (int r = 0; r < 8; r++) {
        const uint8_t bits = static_cast<uint8_t>(chargen_[codes[c] * 8 + r]);
        for (int b = 0; b < 8; b++) {
          const int x = 32 + 8 * static_cast<int>(c) + b, y = 51 + 8 * row + r;
          const rgb want = (bits >> (7 - b)) & 1 ? text : background;
          ASSERT_TRUE(same(img.at(ox + x, oy + y), want))
              << "row " << row << " glyph " << c << " line " << r << " pixel " << b;
        }
      }
    }
  }

  static bool same(rgb a, rgb b) {
    return std::abs(a.r - b.r) <= 1 && std::abs(a.g - b.g) <= 1 && std::abs(a.b - b.b) <= 1;
  }
};

rgb exact(rgb c) { return c; }
// Points of the border in a frame of 384 x 312.
const std::vector<std::pair<int, int>> frame_border = {{4, 20}, {380, 280}, {20, 150}, {360, 100}};
// An 8-bit display mode holds 6 bits per channel, shown as v * 255 / 63.
rgb six_bit(rgb c) { return {(c.r >> 2) * 255 / 63, (c.g >> 2) * 255 / 63, (c.b >> 2) * 255 / 63}; }

TEST_F(StartScreen, HeadlessFrameShowsReady) {
  write_file(dir_.file("script"), "150 frame " + dir_.file("f.png") + "\n151 quit 0\n");
  const int rc = run({exe_, "-vgamode", "5"}, {"TREL_HOST=headless", "TREL_SCRIPT=" + dir_.file("script")});
  ASSERT_EQ(rc, 0) << read_file(dir_.file("stderr")) << read_file(dir_.file("trel.log"));
  image img;
  ASSERT_TRUE(read_png(dir_.file("f.png"), &img));
  ASSERT_EQ(img.width, 384);   // a 640 x 480 window shows lines 0-311 whole
  ASSERT_EQ(img.height, 312);
  expect_start_screen(img, 0, 0, exact, frame_border);
}

// Each mode under Xvfb with a 24-bit screen. The window is at (0, 0) without a
// window manager. The default mode (320 x 200) shows the text area, lines 51
// on from x 32, inside a band of 8 pixels in the overscan colour, which the
// machine sets to the border colour; the 640 x 480 mode shows the whole frame
// at (128, 84).
TEST_F(StartScreen, WindowShowsReadyUnderXvfb) {
  if (!on_path("xvfb-run") || !on_path("xwd"))
    GTEST_SKIP() << "xvfb-run or xwd missing (packages xvfb, xauth, x11-apps)";
  struct window_mode {
    const char *what;
    const char *options;
    const char *mode;  // as the log names it
    int ox, oy;
    std::vector<std::pair<int, int>> border;
  };
  std::vector<std::pair<int, int>> large_border;
  for (auto [x, y] : frame_border) large_border.emplace_back(128 + x, 84 + y);
  const window_mode modes[] = {
      {"the default mode", "", "320x200x256", 8 - 32, 8 - 51, {{2, 2}, {330, 100}, {100, 212}, {4, 150}}},
      {"mode 5", "-vgamode 5", "640x480x256", 128, 84, large_border},
  };
  write_file(dir_.file("script"), "300 quit 0\n");
  for (const window_mode &m : modes) {
    SCOPED_TRACE(m.what);
    // The dump is taken after 5 s of real time (the start screen needs about 3 s).
    const std::string inner = "\"" + exe_ + "\" " + m.options + " & sleep 5; xwd -root -silent > \"" +
                              dir_.file("shot.xwd") + "\"; wait";
    const int rc = run({"xvfb-run", "-a", "-s", "-screen 0 800x600x24", "sh", "-c", inner},
                       {"TREL_HOST=allegro", "TREL_SCRIPT=" + dir_.file("script")});
    const std::string log = read_file(dir_.file("trel.log"));
    ASSERT_EQ(rc, 0) << read_file(dir_.file("stderr")) << log;
    EXPECT_NE(log.find(std::string("Using mode ") + m.mode), std::string::npos) << log;
    image img;
    ASSERT_TRUE(read_xwd(dir_.file("shot.xwd"), &img));
    ASSERT_GE(img.width, 640);
    ASSERT_GE(img.height, 480);
    expect_start_screen(img, m.ox, m.oy, six_bit, m.border);
  }
}

// The frequency of the tone in a WAV file of 16-bit unsigned samples (as
// Allegro plays them): the median period between rising crossings of the
// middle of the first channel's range, refined by the mean of the periods
// near it; 0 when the file holds no such tone.
double tone_frequency(const std::string &wav) {
  if (wav.size() < 12 || wav.compare(0, 4, "RIFF") != 0 || wav.compare(8, 4, "WAVE") != 0) return 0;
  uint32_t rate = 0, channels = 0, bits = 0;
  const uint8_t *data = nullptr;
  size_t data_bytes = 0;
  auto u16 = [&](size_t at) { return static_cast<uint32_t>(static_cast<uint8_t>(wav[at]) | static_cast<uint8_t>(wav[at + 1]) << 8); };
  auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };
  for (size_t at = 12; at + 8 <= wav.size();) {
    const uint32_t size = u32(at + 4);
    const size_t body = at + 8, available = std::min<size_t>(size, wav.size() - body);
    if (wav.compare(at, 4, "fmt ") == 0 && available >= 16) {
      channels = u16(body + 2);
      rate = u32(body + 4);
      bits = u16(body + 14);
    } else if (wav.compare(at, 4, "data") == 0) {
      data = reinterpret_cast<const uint8_t *>(wav.data()) + body;
      data_bytes = available;
    }
    at = body + size + (size & 1);
  }
  if (!data || bits != 16 || channels == 0 || rate == 0) return 0;
  std::vector<int> s;
  for (size_t at = 0; at + 2 * channels <= data_bytes; at += 2 * channels) s.push_back((data[at] | data[at + 1] << 8) - 32768);
  if (s.size() < 2) return 0;
  const auto [lo, hi] = std::minmax_element(s.begin(), s.end());
  const double mid = (*lo + *hi) / 2.0;
  std::vector<double> crossings, periods;
  for (size_t i = 1; i < s.size(); i++) {
    const double p = s[i - 1] - mid, q = s[i] - mid;
    if (p < 0 && q >= 0) crossings.push_back(static_cast<double>(i - 1) + -p / (q - p));
  }
  for (size_t i = 1; i < crossings.size(); i++) periods.push_back(crossings[i] - crossings[i - 1]);
  if (periods.size() < 50) return 0;
  std::vector<double> sorted = periods;
  std::nth_element(sorted.begin(), sorted.begin() + static_cast<long>(sorted.size() / 2), sorted.end());
  const double median = sorted[sorted.size() / 2];
  double sum = 0;
  int n = 0;
  for (double p : periods)
    if (p > 0.95 * median && p < 1.05 * median) sum += p, n++;
  return n ? rate / (sum / n) : 0;
}

// Voice 1 plays a triangle with register value 7382: 7382 * 985248 / 2^24 Hz.
// Under Xvfb with ALSA's file plugin as the default device (HOME holds the
// .asoundrc) the window's sound is recorded; without a sound driver the card
// is missing, the sound device does not start and the run still paces itself
// (its speed is measured and not above the real machine's).
TEST_F(StartScreen, PokedToneIsHeardInTheWindow) {
  if (!on_path("xvfb-run")) GTEST_SKIP() << "xvfb-run missing (packages xvfb, xauth)";
  const double expected = 7382.0 * 985248.0 / 16777216.0;
  fs::create_directory(dir_.file("home"));
  fs::create_directory(dir_.file("silent"));
  write_file(dir_.file("home/.asoundrc"), "pcm.!default {\n  type file\n  slave.pcm \"null\"\n  file \"" +
                                              dir_.file("out.wav") + "\"\n  format \"wav\"\n}\n");
  write_file(dir_.file("script"),
             "150 type POKE54296,15:POKE54277,0:POKE54278,240:POKE54273,28:POKE54272,214:POKE54276,17\\n\n"
             "650 speed " + dir_.file("speed.txt") + "\n650 quit 0\n");
  const std::string lsan = "LSAN_OPTIONS=suppressions=" TREL_ALSA_LSAN_SUPPRESSIONS ":fast_unwind_on_malloc=0";
  // Without a sound card the failure is shown in the error box, which waits
  // for a key: RETURN sent to the window closes it.
  const std::string inner = "exec \"" + exe_ + "\" -sound";
  const std::string inner_silent = "\"" + exe_ + "\" -sound & sleep 4; W=$(xdotool search --name TREL | head -1); "
                                   "xdotool mousemove --window \"$W\" 100 100; sleep 0.5; xdotool key Return; wait";
  for (const char *home : {"home", "silent"}) {
    SCOPED_TRACE(home);
    const bool silent = std::string(home) == "silent";
    if (silent && !on_path("xdotool")) GTEST_SKIP() << "xdotool missing (package xdotool)";
    const int rc = run({"xvfb-run", "-a", "sh", "-c", silent ? inner_silent : inner},
                       {"TREL_HOST=allegro", "TREL_SCRIPT=" + dir_.file("script"), "HOME=" + dir_.file(home), lsan});
    const std::string log = read_file(dir_.file("trel.log"));
    ASSERT_EQ(rc, 0) << read_file(dir_.file("stderr")) << log;
    // Paced: the measured speed is no more than the real machine's (its exact
    // figure depends on the host's load and is not checked here).
    double speed = 0, fps = 0;
    ASSERT_EQ(std::sscanf(read_file(dir_.file("speed.txt")).c_str(), "speed %lf fps %lf", &speed, &fps), 2);
    EXPECT_GT(speed, 0.0);
    EXPECT_LE(speed, 101.0);
    EXPECT_LE(fps, 50.7);
    if (std::string(home) == "home") {
      EXPECT_NE(log.find("SB: SB 16 on port 220, using IRQ 5 and DMA channel 5"), std::string::npos) << log;
      const double heard = tone_frequency(read_file(dir_.file("out.wav")));
      EXPECT_NEAR(heard, expected, expected * 0.005);
    } else {
      EXPECT_NE(log.find("Error: Audio: initialization failed for device `sb'."), std::string::npos) << log;
      EXPECT_NE(log.find("Prepared custom CBM character sets."), std::string::npos) << "the box was shown: " << log;
      EXPECT_EQ(log.find("SB: "), std::string::npos) << log;
    }
  }
}

}  // namespace

namespace {

// Keys sent to the window with xdotool reach the C64: "print 2", the key
// left of "=" (the C64's "+" sits there), "2" and RETURN type PRINT 2+2, and
// the window then shows " 4" below it (row 7, under the command in row 6).
TEST_F(StartScreen, KeysTypedIntoTheWindowReachTheMachine) {
  if (!on_path("xvfb-run") || !on_path("xwd") || !on_path("xdotool"))
    GTEST_SKIP() << "xvfb-run, xwd or xdotool missing (packages xvfb, xauth, x11-apps, xdotool)";
  write_file(dir_.file("script"), "750 quit 0\n");
  const std::string inner =
      "\"" + exe_ + "\" & sleep 5; W=$(xdotool search --name TREL | head -1); "
      "xdotool mousemove --window \"$W\" 100 100; sleep 0.5; "
      "xdotool type --delay 120 'print 2'; xdotool key --delay 120 minus 2 Return; sleep 2; "
      "xwd -root -silent > \"" + dir_.file("shot.xwd") + "\"; wait";
  const int rc = run({"xvfb-run", "-a", "-s", "-screen 0 800x600x24", "sh", "-c", inner},
                     {"TREL_HOST=allegro", "TREL_SCRIPT=" + dir_.file("script")});
  ASSERT_EQ(rc, 0) << read_file(dir_.file("stderr")) << read_file(dir_.file("trel.log"));
  image img;
  ASSERT_TRUE(read_xwd(dir_.file("shot.xwd"), &img));
  ASSERT_GE(img.width, 336);
  ASSERT_GE(img.height, 216);
  // The default mode: the text area at (8, 8).
  // P R I N T blank 2 + 2, then blank 4.
  expect_text(img, 8 - 32, 8 - 51, six_bit, 6, {16, 18, 9, 14, 20, 32, 50, 43, 50});
  expect_text(img, 8 - 32, 8 - 51, six_bit, 7, {32, 52});
}

}  // namespace
