// The "VIC-II" snapshot module: a round trip restores the chip's state and
// its events, and the reader refuses modules whose fields are out of range.
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "c64/maincpu.h"
#include "core/log.h"
#include "core/snapshot.h"
#include "support/tempdir.h"
#include "vic_machine.h"
#include "vicii/vicii_draw.h"
#include "vicii_asm_drawing.h"

using trel_test::read_file;
using trel_test::TempDir;
using trel_test::write_file;

namespace {

// 312 raster lines of 63 cycles.
constexpr uint32_t FRAME = 19656;

class ViciiSnapshot : public ::testing::Test {
 protected:
  TempDir dir_;
  // Built from dir_, which must therefore stay declared before it.
  std::string file_ = dir_.file("vic.tsf");

  void SetUp() override {
    vic_machine_start(vicii_asm_drawing_bin, vicii_asm_drawing_bin_size);
    vic_machine_enable_drawing();
    vic_machine_run_until_done(3 * FRAME + 5000);  // sprites on, in the middle of a frame
  }
  // The ASSERTs leave only this function on failure; the calling test carries on.
  void save() {
    snap_file *f = snap_file_create(file_.c_str(), 1, 0, "C64");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(vicii_snapshot_save(f), 0);
    ASSERT_EQ(snap_file_close(f), 0);
  }
  // Returns the loader's own result, or -2 when the file can't even be opened, so a test expecting
  // -1 can tell a refused module from an unreadable file.
  int load() {
    uint8_t major = 0, minor = 0;
    snap_file *f = snap_file_open(file_.c_str(), &major, &minor, "C64");
    if (!f) return -2;
    // The running chip's events are taken off first, so that those set by the module don't meet
    // old ones. After a refused load they stay off, so the machine should not be run on from
    // there.
    vicii_unset_raster_alarms();
    const int r = vicii_snapshot_load(f);
    snap_file_close(f);
    return r;
  }
  // Offset of the module's header in the file.
  size_t module_at(const std::string &bytes) {
    // The explicit length keeps the closing zero in the search, so a longer name that merely
    // begins the same way doesn't match.
    const std::string name("VIC-II\0", 7);
    const size_t at = bytes.find(name);
    EXPECT_NE(at, std::string::npos);
    return at;
  }
};

TEST_F(ViciiSnapshot, RoundTripRestoresTheChip) {
  save();
  // A copy of the whole chip, compared field by field below.
  const vicii_chip saved = vicii;
  // Disturb what the module holds.
  vicii.regs[0x20] = 3;
  vicii.regs[0x18] = 0x00;
  vicii.vc = 7;
  vicii.vcbase = 9;
  vicii.sprites[2].mc = 40;
  vicii.ss_collisions = 0x55;
  std::memset(vicii.colour_ram, 1, sizeof vicii.colour_ram);
  // These two are compared again only if the snapshot was taken in fetch state 2.
  vicii.fetch_step = 2;
  vicii.dma_row = 0;
  ASSERT_EQ(load(), 0);
  EXPECT_EQ(std::memcmp(vicii.regs, saved.regs, sizeof saved.regs), 0);
  EXPECT_EQ(std::memcmp(vicii.colour_ram, saved.colour_ram, sizeof saved.colour_ram), 0);
  EXPECT_EQ(std::memcmp(vicii.matrix_buf, saved.matrix_buf, 40), 0);
  EXPECT_EQ(vicii.vc, saved.vc);
  EXPECT_EQ(vicii.vcbase, saved.vcbase);
  EXPECT_EQ(vicii.vc_inc, saved.vc_inc);
  EXPECT_EQ(vicii.ss_collisions, saved.ss_collisions);
  EXPECT_EQ(vicii.sb_collisions, saved.sb_collisions);
  EXPECT_EQ(vicii.irq_latch, saved.irq_latch);
  EXPECT_EQ(vicii.bank_base, saved.bank_base);
  EXPECT_EQ(vicii.fetch_clk, saved.fetch_clk);
  EXPECT_EQ(vicii.fetch_state, saved.fetch_state);
  EXPECT_EQ(vicii.draw_clk, saved.draw_clk);
  EXPECT_EQ(vicii.screen_ptr, saved.screen_ptr);
  EXPECT_EQ(vicii.chargen_ptr, saved.chargen_ptr);
  EXPECT_EQ(vicii.border_colour, saved.border_colour);
  for (int i = 0; i < 8; i++) {
    EXPECT_EQ(vicii.sprites[i].mc, saved.sprites[i].mc) << i;
    EXPECT_EQ(vicii.sprites[i].x, saved.sprites[i].x) << i;
    EXPECT_EQ(vicii.sprites[i].dma, saved.sprites[i].dma) << i;
  }
  // The sprite fetch position has to come back only while a sprite fetch is pending, which is
  // state 2.
  if (saved.fetch_state == 2) {
    EXPECT_EQ(vicii.fetch_step, saved.fetch_step);
    EXPECT_EQ(vicii.dma_row, saved.dma_row);
    EXPECT_EQ(vicii.sprite_fetch_base_clk, saved.sprite_fetch_base_clk);
  }
  EXPECT_EQ(vicii_raster.force_redraw, 1);
  // And the chip runs on.
  EXPECT_FALSE(vic_machine_run_until_done(2 * FRAME));
  // The next draw event lies ahead of the CPU clock, so drawing was rescheduled after the load and
  // kept going for two frames.
  EXPECT_GT(vicii.draw_clk, maincpu_clock);
}

TEST_F(ViciiSnapshot, SpriteFetchPositionIsRebuiltFromTheFetchClock) {
  // Only sprite 7: its fetch step lies 14 cycles after the DMA check, so a
  // processor instruction can end while it is pending.
  vicii.regs[0x15] = 0x80;
  // Writing regs directly bypasses the register store, so the enable mask kept beside it is set by
  // hand too.
  vicii.sprites_enabled = 0x80;
  vic_machine_run_until_done(2 * FRAME);
  // Advances in the smallest steps, so that the run can stop between two instructions while state
  // 2 lasts. 40000 steps of at least one cycle cover more than two frames (39312 cycles); the
  // ASSERT catches a search that found nothing.
  for (int i = 0; i < 40000 && vicii.fetch_state != 2; i++) vic_machine_run_until_done(1);
  ASSERT_EQ(vicii.fetch_state, 2);
  save();
  const int32_t step = vicii.fetch_step, row = vicii.dma_row;
  const uint32_t base = vicii.sprite_fetch_base_clk;
  // Cleared so that the right values can only come from the load.
  vicii.fetch_step = 0;
  vicii.dma_row = 0;
  vicii.sprite_fetch_base_clk = 0;
  ASSERT_EQ(load(), 0);
  EXPECT_EQ(vicii.fetch_step, step);
  EXPECT_EQ(vicii.dma_row, row);
  EXPECT_EQ(vicii.sprite_fetch_base_clk, base);
}

TEST_F(ViciiSnapshot, RefusesWhatIsOutOfRange) {
  save();
  const std::string good = read_file(file_);
  // First byte after the module header; the row offsets are added to this.
  const size_t body = module_at(good) + SNAP_MODULE_HEADER;
  struct row {
    const char *name;
    size_t offset;  // from the module header; SIZE_MAX: truncate the file
    std::string bytes;
    const char *message;
  } rows[] = {
      {"version 1.1", 17 - SNAP_MODULE_HEADER, std::string("\x01", 1), "Snapshot module version (1.1) newer than 1.0."},
      {"raster line", 1117, std::string("\x05\x01", 2), "VIC-II: Not matching raster line (261) in snapshot; should be"},
      {"raster cycle", 1116, std::string("\x3E", 1), "Not matching raster cycle (62) in snapshot"},
      {"RAM offset", 1112, std::string("\x00\x00\x01\x00", 4), "RAM offset out of range"},
      {"bank base", 1186, std::string("\x34\x12", 2), "bank base out of range"},
      {"video counter", 1188, std::string("\x00\x04", 2), "video counter out of range"},
      {"sprite MC", 1194, std::string("\x40", 1), "sprite MC out of range"},
      {"fetch state", 1222, std::string("\x03", 1), "fetch state out of range"},
      {"fetch clock", 1218, std::string("\xFF\xFF\xFF\xFF", 4), "fetch clock out of range"},
      {"colour RAM", 43, std::string("\x10", 1), "colour RAM entry out of range"},
  };
  // One stream collects the log of all rows, so the text searched also holds earlier rows'
  // messages; a row proves something only while its message differs from those before it.
  FILE *log = std::tmpfile();
  log_use_stream(log);
  for (const row &r : rows) {
    std::string bad = good;
    // The raster cycle test must not match by chance.
    if (std::string(r.name) == "raster cycle" && static_cast<uint8_t>(bad[body + 1116]) == 0x3E) continue;
    // The version row's offset lies before body: its unsigned subtraction may wrap, and adding
    // body wraps it back to byte 17 of the header.
    bad.replace(body + r.offset, r.bytes.size(), r.bytes);
    write_file(file_, bad);
    // Taken just before the load, to show that a refused module leaves the registers and video
    // counter as they were.
    const vicii_chip before = vicii;
    EXPECT_EQ(load(), -1) << r.name;
    EXPECT_EQ(std::memcmp(vicii.regs, before.regs, sizeof before.regs), 0) << r.name << ": nothing taken";
    EXPECT_EQ(vicii.vc, before.vc) << r.name;
    // Flush before rewinding, so that all logged text can be read. The loop then reads to the end
    // of the file, which lets the next row's messages be written after the old ones.
    std::fflush(log);
    std::rewind(log);
    std::string text;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, log)) > 0) text.append(buf, n);
    EXPECT_NE(text.find(r.message), std::string::npos) << r.name << "\n" << text;
  }
  // A module cut short.
  std::string cut = good.substr(0, body + 600);
  // 600 bytes end inside the body, since the rows above reach fields beyond offset 1200.
  write_file(file_, cut);
  EXPECT_LT(load(), 0);
  // The log must leave the temporary stream before that is closed, or later messages would go to a
  // closed file.
  log_use_stream(stderr);
  std::fclose(log);
}

}  // namespace
