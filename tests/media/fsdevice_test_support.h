// Shared by the file-system device's tests: unit 8 over a folder of its own,
// driven through the Kernal serial trap routines as the Kernal drives it.
#pragma once
#include <string>

#include <gtest/gtest.h>

#include "c64/c64mem.h"
#include "c64/maincpu.h"
#include "core/resources.h"
#include "media/fsdevice.h"
#include "media/serial_bus.h"
#include "support/tempdir.h"
#include "tests/media/machine_links.h"

namespace fsdevice_test {

constexpr uint16_t STATUS = 0x90, BYTE_OUT = 0x95;
constexpr uint8_t EOI = 0x40;

class FsDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    link_media_to_the_machine();
    c64mem_video = c64mem_video_defaults;
    c64mem_build_tables();
    bus_units_setup(nullptr);
    for (int unit = 0; unit < BUS_UNITS; unit++) bus_unit_get(unit)->in_use = 0;
    resource_registry_init("C64");
    ASSERT_EQ(fsdevice_register_resources(), 0);
    resource_apply_defaults();
    unit_dir_ = dir_.file("unit");
    trel_test::write_file(dir_.file("keep"), "outside");
    ASSERT_EQ(mkdir(unit_dir_.c_str(), 0700), 0);
    ASSERT_EQ(resource_assign_string("FSDevice8Dir", unit_dir_.c_str()), 0);
    ASSERT_EQ(fsdevice_attach_unit(8), 0);
  }
  void TearDown() override {
    fsdevice_detach_unit(8);
    for (int unit = 0; unit < BUS_UNITS; unit++) bus_unit_get(unit)->in_use = 0;
  }

  std::string in_unit(const std::string &name) const { return unit_dir_ + "/" + name; }

  void attention(uint8_t byte) {
    c64mem_cpu_write(BYTE_OUT, byte);
    trap_serial_listen();
  }
  void send(uint8_t byte) {
    c64mem_cpu_write(BYTE_OUT, byte);
    trap_serial_send_byte();
  }
  void send_text(const std::string &text) {
    for (char c : text) send(static_cast<uint8_t>(c));
  }
  void open(int channel, const std::string &name) {
    attention(0x28);
    attention(static_cast<uint8_t>(0xF0 + channel));
    send_text(name);
    attention(0x3F);
  }
  void close(int channel) {
    attention(0x28);
    attention(static_cast<uint8_t>(0xE0 + channel));
    attention(0x3F);
  }
  // TALK on a channel: every byte up to the one that comes with EOI.
  std::string talk_all(int channel) {
    attention(0x48);
    attention(static_cast<uint8_t>(0x60 + channel));
    std::string out;
    for (int guard = 0; guard < 100000; guard++) {
      c64mem_cpu_write(STATUS, 0);
      trap_serial_receive_byte();
      out.push_back(static_cast<char>(maincpu_registers.a));
      if (c64mem_cpu_read(STATUS) & EOI) break;
    }
    attention(0x5F);
    return out;
  }
  // SAVE: OPEN 1 with the name, the data on channel 1, CLOSE 1.
  void save(const std::string &name, const std::string &data) {
    open(1, name);
    attention(0x28);
    attention(0x61);
    send_text(data);
    attention(0x3F);
    close(1);
  }
  // LOAD: OPEN 0, everything it sends, CLOSE 0.
  std::string load(const std::string &name) {
    open(0, name);
    std::string data = talk_all(0);
    close(0);
    return data;
  }
  std::string status_line() { return talk_all(15); }
  // The status number of the status line.
  int status_number() { return std::stoi(status_line().substr(0, 2)); }
  // OPEN 15 with the command; the status number it leaves; CLOSE 15.
  int command(const std::string &text) {
    open(15, text);
    const int number = status_number();
    close(15);
    return number;
  }

  trel_test::TempDir dir_;
  std::string unit_dir_;
};

}  // namespace fsdevice_test
