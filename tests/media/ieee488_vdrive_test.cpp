// The virtual drive on the IEEE-488 bus: the cartridge's TPI, driven the way
// the interface's ROM drives it, against a real virtual drive in unit 8 with
// a disk image: loading a file (EOI with its last byte), the directory and
// the status channel, and saving a file that then loads through the drive.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "c64/tpi.h"
#include "media/ieee488.h"
#include "media/serial_bus.h"
#include "tests/media/ieee488_test_support.h"
#include "tests/media/vdrive_test_support.h"

using namespace ieee488_test;

namespace {

std::vector<uint8_t> bytes_of(const std::string &s) { return std::vector<uint8_t>(s.begin(), s.end()); }

class Ieee488Vdrive : public ::testing::Test {
 protected:
  void SetUp() override {
    bus_units_setup(nullptr);
    clear_units();
    drive_ = std::make_unique<vdrive_test::Drive>();
    ASSERT_EQ(drive_->attach(vdrive_test::blank_image(vdrive_test::layout_1541)), 0);
    drive_->status();
    reset_bus();
    c64.start();
  }
  void TearDown() override {
    reset_bus();
    drive_.reset();
    clear_units();
  }
  // Opens the channel with the name, reads it to the byte with EOI and closes it.
  std::vector<uint8_t> load(uint8_t channel, const std::string &name, int *eois) {
    c64.open(channel, name);
    c64.talk(channel);
    std::vector<uint8_t> got = c64.receive_to_end(eois);
    c64.close(channel);
    return got;
  }

  std::unique_ptr<vdrive_test::Drive> drive_;
  interface_side c64;
};

TEST_F(Ieee488Vdrive, LoadsFilesWithEoiOnTheLastByte) {
  // One byte, exactly one block, a block and one byte, several blocks.
  for (size_t length : {size_t{1}, size_t{254}, size_t{255}, size_t{1000}}) {
    SCOPED_TRACE(length);
    std::string file;
    for (size_t i = 0; i < length; i++) file.push_back(static_cast<char>(i * 29 + 7));
    ASSERT_EQ(drive_->save("@0:FILE", file), 0);
    int eois = 0;
    EXPECT_EQ(load(0, "FILE", &eois), bytes_of(file));
    EXPECT_EQ(eois, 1);
    EXPECT_STREQ(state(), "WaitATN");
  }
}

TEST_F(Ieee488Vdrive, ListingAndStatusChannel) {
  ASSERT_EQ(drive_->save("PROG", "abc"), 0);
  int eois = 0;
  const std::vector<uint8_t> listing = load(0, "$", &eois);
  EXPECT_EQ(eois, 1);
  EXPECT_EQ(listing, bytes_of(drive_->load("$")));
  ASSERT_GT(listing.size(), 2u);
  EXPECT_EQ(listing[listing.size() - 1], 0);
  // A file that is not there; the status says so, its CR with EOI.
  c64.open(2, "NOPE");
  c64.talk(15);
  EXPECT_EQ(c64.receive_to_end(&eois), bytes_of("62,FILE NOT FOUND,00,00\r"));
  EXPECT_EQ(eois, 1);
  c64.close(2);
}

TEST_F(Ieee488Vdrive, SavesAFileThatLoadsAgain) {
  const std::string bytes = std::string("\x01\x08", 2) + std::string(600, 'z') + "end";
  c64.open(1, "SAVED,P,W");
  c64.command({static_cast<uint8_t>(LISTEN + UNIT), static_cast<uint8_t>(DATA + 1)});
  c64.attention_off();
  c64.send_all(bytes_of(bytes));
  c64.command({UNLISTEN});
  c64.attention_off();
  c64.close(1);
  EXPECT_EQ(drive_->load("SAVED"), bytes);
  int eois = 0;
  EXPECT_EQ(load(0, "SAVED", &eois), bytes_of(bytes));
  EXPECT_EQ(eois, 1);
}

}  // namespace
