// The snapshot modules "C64MEM" and "C64ROM": byte layout, round trip, and the
// refusal of truncated or newer modules without touching the machine.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "c64/c64io.h"
#include "c64/c64mem.h"
#include "c64/c64rom.h"
#include "core/snapshot.h"
#include "cpu_test_support.h"
#include "media/kernal_traps.h"
#include "mem_test_support.h"
#include "support/tempdir.h"

namespace {

using trel_test::TempDir;

// Saves and loads the memory and ROM modules through real snapshot files and compares the bytes
// and the machine state. The fixture fills RAM and the images with distinct patterns and sets the
// port and cartridge lines away from their defaults, so anything lost or swapped shows. Tests
// either go through save and load, or build a file by hand with write_module to feed load
// something incomplete. All of them use one file at path_, so each save or write_module replaces
// the previous contents. The REU hooks only count their calls and return a fixed result.
int reu_loads = 0;
int reu_load(snap_file *) {
  reu_loads++;
  return -1;  // no "REU1764" module in these files
}
int reu_saves = 0;
int reu_save(snap_file *) {
  reu_saves++;
  return 0;
}

class MemSnapshot : public testing::Test {
 protected:
  void SetUp() override {
    mem_test_reset();
    mem_test_open_log();
    path_ = dir_.file("mem.tsf");
    // Mixing in the high byte makes pages differ, so data shifted by a whole page is noticed:
    // $1234 holds $34 ^ $12 = $26.
    for (uint32_t a = 0; a < 0x10000; a++) main_ram[a] = static_cast<uint8_t>(a ^ (a >> 8));
    // The images use different factors, 3, 5 and 11, so that one stored in another's place does
    // not match.
    for (int i = 0; i < C64_KERNAL_SIZE; i++) c64_kernal_image[i] = static_cast<uint8_t>(i * 3);
    c64_kernal_image[0xFF80 - 0xE000] = 7;
    for (int i = 0; i < C64_BASIC_SIZE; i++) c64_basic_image[i] = static_cast<uint8_t>(i * 5);
    for (int i = 0; i < C64_CHARGEN_SIZE; i++) c64_chargen_image[i] = static_cast<uint8_t>(i * 11);
    // The port is written after the RAM pattern, which also covers addresses 0 and 1.
    c64mem_store_page0(0, 0x2F);
    c64mem_store_page0(1, 0x35);
    // The low three bits of the port value $35 are 5, and the asserted line adds 8.
    c64mem_apply_cart_lines(0);  // EXROM asserted: configuration 13
  }
  void TearDown() override { mem_test_reset(); }
  int save(int with_roms) {
    snap_file *f = snap_file_create(path_.c_str(), 1, 0, "C64");
    // -2 keeps a file that could not be opened apart from the -1 of a refused module.
    if (!f) return -2;
    const int rc = c64mem_snapshot_save(f, with_roms);
    snap_file_close(f);
    return rc;
  }
  int load() {
    uint8_t major, minor;
    snap_file *f = snap_file_open(path_.c_str(), &major, &minor, "C64");
    if (!f) return -2;
    const int rc = c64mem_snapshot_load(f);
    snap_file_close(f);
    return rc;
  }
  // Writes a file holding one module with the given body.
  void write_module(const char *name, uint8_t major, uint8_t minor, const std::string &body,
                    const std::string &then_name = "", const std::string &then_body = "") {
    snap_file *f = snap_file_create(path_.c_str(), 1, 0, "C64");
    ASSERT_NE(f, nullptr);
    snap_module *m = snap_module_begin(f, name, major, minor);
    ASSERT_NE(m, nullptr);
    // The length is passed explicitly because a body may contain zero bytes.
    snap_module_put_bytes(m, reinterpret_cast<const uint8_t *>(body.data()), body.size());
    snap_module_end(m);
    // The optional second module is always version 0.0; only the first one's version can be
    // chosen.
    if (!then_name.empty()) {
      m = snap_module_begin(f, then_name.c_str(), 0, 0);
      snap_module_put_bytes(m, reinterpret_cast<const uint8_t *>(then_body.data()),
                            then_body.size());
      snap_module_end(m);
    }
    snap_file_close(f);
  }
  std::string mem_body() {
    // A braced list keeps the final zero byte, which a plain string literal would lose as its
    // terminator.
    std::string body = {'\x35', '\x2F', '\x01', '\x00'};
    body.append(reinterpret_cast<const char *>(main_ram), sizeof main_ram);
    return body;
  }
  TempDir dir_;
  std::string path_;
  LogCapture log_;
};

TEST_F(MemSnapshot, ModulesByteForByte) {
  ASSERT_EQ(save(1), 0);
  const std::string bytes = trel_test::read_file(path_);
  // The name opens the module header, so the body starts SNAP_MODULE_HEADER bytes after the
  // position found.
  const size_t mem = bytes.find("C64MEM");
  ASSERT_NE(mem, std::string::npos);
  // Body: data, direction, EXROM, GAME, then RAM as the CPU reads it.
  const std::string body = bytes.substr(mem + SNAP_MODULE_HEADER, 4 + 0x10000);
  EXPECT_EQ(body.substr(0, 4), std::string("\x35\x2F\x01\x00", 4));
  EXPECT_EQ(static_cast<uint8_t>(body[4 + 1]), main_ram[1]);
  EXPECT_EQ(body.substr(4 + 2), std::string(reinterpret_cast<char *>(main_ram) + 2, 0x10000 - 2));

  const size_t rom = bytes.find("C64ROM");
  // The ROM module must follow directly, after the 4 state bytes and 65536 bytes of RAM.
  ASSERT_EQ(rom, mem + SNAP_MODULE_HEADER + 4 + 0x10000);
  const std::string images = bytes.substr(rom + SNAP_MODULE_HEADER);
  // The substring runs to the end of the file, so this size also proves that nothing follows the
  // images.
  ASSERT_EQ(images.size(), 8192u + 8192u + 4096u);
  EXPECT_EQ(images.substr(0, 8192), std::string(reinterpret_cast<char *>(c64_kernal_image), 8192));
  EXPECT_EQ(images.substr(8192, 8192),
            std::string(reinterpret_cast<char *>(c64_basic_image), 8192));
  EXPECT_EQ(images.substr(16384), std::string(reinterpret_cast<char *>(c64_chargen_image), 4096));
  EXPECT_EQ(kernal_traps_no_traps, 0) << "NoTraps is restored after the ROM module";

  // Without save ROMs there is no ROM module.
  ASSERT_EQ(save(0), 0);
  EXPECT_EQ(trel_test::read_file(path_).find("C64ROM"), std::string::npos);
}

TEST_F(MemSnapshot, RoundTrip) {
  ASSERT_EQ(save(1), 0);
  uint8_t ram[0x10000], kernal[C64_KERNAL_SIZE];
  std::memcpy(ram, main_ram, sizeof ram);
  std::memcpy(kernal, c64_kernal_image, sizeof kernal);

  // Puts the port, lines and configuration back to their defaults, so the values checked after the
  // load can only come from the file.
  mem_test_reset();
  std::memset(main_ram, 0, sizeof main_ram);
  std::memset(c64_kernal_image, 0, sizeof c64_kernal_image);
  c64mem_reu_enabled = 1;
  c64io_devices.reu_snapshot_load = reu_load;
  reu_loads = 0;
  ASSERT_EQ(load(), 0) << log_.text();
  EXPECT_EQ(std::memcmp(ram, main_ram, sizeof ram), 0);
  EXPECT_EQ(std::memcmp(kernal, c64_kernal_image, sizeof kernal), 0);
  EXPECT_EQ(c64mem_port.direction, 0x2F);
  EXPECT_EQ(c64mem_port.data, 0x35);
  EXPECT_EQ(c64mem_exrom, 1);
  EXPECT_EQ(c64mem_game, 0);
  EXPECT_EQ(c64mem_config_index, 13);
  EXPECT_EQ(c64mem_cur_read, c64mem_read_handlers[13]);
  EXPECT_EQ(main_ram[0], 0x2F);
  // Direction $2F makes bits 4, 6 and 7 inputs. The outputs contribute $25 of $35, and the inputs,
  // read as ones, add $D0, which makes $F5.
  EXPECT_EQ(main_ram[1], 0xF5);
  EXPECT_EQ(reu_loads, 1);
  EXPECT_EQ(c64mem_reu_enabled, 0) << "no REU module switches the REU off";
  EXPECT_TRUE(log_.text().find("Kernal rev #7.") != std::string::npos) << log_.text();
}

TEST_F(MemSnapshot, ReuModuleFollowsWhileTheReuIsOn) {
  c64io_devices.reu_snapshot_save = reu_save;
  reu_saves = 0;
  ASSERT_EQ(save(0), 0);
  EXPECT_EQ(reu_saves, 0);
  // The hook was installed for the first save too, so the setting alone decides whether it is
  // called.
  c64mem_reu_enabled = 1;
  ASSERT_EQ(save(0), 0);
  EXPECT_EQ(reu_saves, 1);
}

TEST_F(MemSnapshot, MissingRomModuleKeepsTheImages) {
  write_module("C64MEM", 0, 0, mem_body());
  const uint8_t kernal0 = c64_kernal_image[0];
  // Changed after the file was written, so the load must bring back the pattern, $10 at $1000.
  std::memset(main_ram + 0x1000, 0xEE, 16);
  ASSERT_EQ(load(), 0);
  EXPECT_EQ(c64_kernal_image[0], kernal0);
  EXPECT_NE(main_ram[0x1000], 0xEE);
}

TEST_F(MemSnapshot, TruncatedOrNewerModulesAreRefused) {
  const std::string body = mem_body();
  const std::string images(8192 + 8192 + 4096, '\x5E');
  // The last case cuts the ROM module to 20000 of 20480 bytes. Kernal and BASIC are complete in it
  // and only the character ROM is short, so a loader that copied image by image would fail the ROM
  // check.
  struct {
    const char *what;
    const char *name;
    uint8_t major, minor;
    std::string body, then_name, then_body;
    const char *message;
  } cases[] = {
      {"no body", "C64MEM", 0, 0, "", "", "", nullptr},
      {"short RAM", "C64MEM", 0, 0, body.substr(0, 4 + 0x8000), "", "", nullptr},
      {"one byte short", "C64MEM", 0, 0, body.substr(0, body.size() - 1), "", "", nullptr},
      {"newer", "C64MEM", 0, 1, body, "", "", "Snapshot module version (0.1) newer than 0.0."},
      {"no memory module", "C64ROM", 0, 0, images, "", "", nullptr},
      {"short ROM module", "C64MEM", 0, 0, body, "C64ROM", images.substr(0, 20000), nullptr},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    write_module(c.name, c.major, c.minor, c.body, c.then_name, c.then_body);
    uint8_t kernal[C64_KERNAL_SIZE];
    std::memcpy(kernal, c64_kernal_image, sizeof kernal);
    // The RAM pattern holds $20 to $2F here, so a partly applied module would overwrite the
    // marker.
    std::memset(main_ram + 0x2000, 0xEE, 16);
    LogCapture log;
    EXPECT_EQ(load(), -1);
    if (c.message) {
      EXPECT_NE(log.text().find(c.message), std::string::npos) << log.text();
    }
    // With a second module the memory module in front of it is valid and may already have been
    // applied, so RAM is checked only in the single-module cases.
    if (c.then_name.empty()) {
      EXPECT_EQ(main_ram[0x2000], 0xEE) << "RAM untouched";
      EXPECT_EQ(c64mem_config_index, 13);
    }
    EXPECT_EQ(std::memcmp(kernal, c64_kernal_image, sizeof kernal), 0) << "ROMs untouched";
  }
}

}  // namespace
