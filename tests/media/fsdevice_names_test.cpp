// The file-system device's names: P00 extensions and bases, the header
// reader, and hostile host names that must not reach outside the unit's folder.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "fsdevice_test_support.h"

namespace {

using fsdevice_test::FsDeviceTest;
using trel_test::read_file;
using trel_test::write_file;

TEST(FsDeviceNames, P00TypeFromTheExtension) {
  struct {
    const char *name;
    int type;
  } const cases[] = {
      {"A.P00", 2}, {"a.p17", 2}, {"x.S00", 1}, {"x.d99", 0}, {"x.U01", 3}, {"x.R42", 4},
      {"x.Q00", -1}, {"x.P0", -1}, {"x.P000", -1}, {"x.PA0", -1}, {"P00", -1}, {"a.P00.txt", -1},
      {"x.", -1},
  };
  for (const auto &c : cases) EXPECT_EQ(p00_type_from_name(c.name), c.type) << c.name;
}

TEST(FsDeviceNames, BaseOfEightCharacters) {
  struct {
    const char *cbm;
    const char *base;
  } const cases[] = {
      {"HELLO WORLD-1", "HLLWRLD1"},  // underscores, then vowels from the right
      {"NEW NAME", "NEW_NAME"},
      {"hello", "HELLO"},
      {"!!!", "_"},
      {"", "_"},
      {"A.B,C*D", "ABCD"},
      {"ABCDEFGHIJKLMNOP", "BCDFGHJK"},  // no underscores: every vowel, then letters from the right
      {"1234567890123456", "12345678"},
      {"AAAAAAAAAAAAAAAAX", "AAAAAAAA"},  // cut to 16 before the base is made
  };
  for (const auto &c : cases) {
    char base[9];
    fsdevice_dos_name(reinterpret_cast<const uint8_t *>(c.cbm), static_cast<int>(std::strlen(c.cbm)),
                      base);
    EXPECT_STREQ(base, c.base) << c.cbm;
  }
}

TEST(FsDeviceNames, HeaderReaderNeedsAllBytesAndTheMagic) {
  const std::string good = std::string("C64File\0NAME\0\0\0\0\0\0\0\0\0\0\0\0\0\x07", 26);
  struct {
    std::string bytes;
    int result;
  } const cases[] = {{good, 0}, {good.substr(0, 25), -1}, {"C64FilE" + good.substr(7), -1},
                     {good.substr(0, 7) + "x" + good.substr(8), -1}, {"", -1}};
  for (const auto &c : cases) {
    FILE *f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    std::fwrite(c.bytes.data(), 1, c.bytes.size(), f);
    std::rewind(f);
    uint8_t name[17];
    unsigned record_length = 99;
    EXPECT_EQ(p00_read_header(f, name, &record_length), c.result);
    if (c.result == 0) {
      EXPECT_STREQ(reinterpret_cast<char *>(name), "NAME");
      EXPECT_EQ(record_length, 7u);
      // Writing it back gives the same bytes.
      EXPECT_EQ(p00_write_header(f, name, record_length), 1);
      std::rewind(f);
      char back[26];
      ASSERT_EQ(std::fread(back, 1, sizeof back, f), sizeof back);
      EXPECT_TRUE(std::string(back, sizeof back) == good);
    }
    std::fclose(f);
  }
}

// Every path under the folder with its kind and contents (a link by its target).
std::map<std::string, std::string> tree_of(const std::string &top) {
  std::map<std::string, std::string> tree;
  namespace fs = std::filesystem;
  for (auto it = fs::recursive_directory_iterator(top); it != fs::recursive_directory_iterator(); ++it) {
    const std::string path = it->path().string();
    if (it->is_symlink())
      tree[path] = "link " + fs::read_symlink(it->path()).string();
    else if (it->is_directory())
      tree[path] = "dir";
    else
      tree[path] = "file " + read_file(path);
  }
  return tree;
}

// The unit's folder holds a link to the folder around it and one to a file
// outside; nothing an emulated program names may change anything there.
TEST_F(FsDeviceTest, HostileNamesAreRefusedAndChangeNothing) {
  ASSERT_EQ(symlink(dir_.path().c_str(), in_unit("out").c_str()), 0);
  ASSERT_EQ(symlink(dir_.file("keep").c_str(), in_unit("keeplink").c_str()), 0);
  write_file(in_unit("prog"), "inside");
  ASSERT_EQ(mkdir(dir_.file("victim").c_str(), 0700), 0);
  write_file(dir_.file("x"), "outside x");
  const auto before = tree_of(dir_.path());
  char *cwd_before = getcwd(nullptr, 0);

  enum kind { SAVE, APPEND, LOAD, COMMAND };
  struct {
    kind how;
    const char *name;
    int status;
  } const cases[] = {
      {SAVE, "../X", 33},
      {SAVE, "/ETC/X", 33},
      {SAVE, "A/../../X", 33},
      {SAVE, "OUT/X", 33},
      {SAVE, "..", 33},
      {SAVE, "KEEPLINK", 63},  // the link exists in the folder; it is not followed
      {APPEND, "KEEPLINK,S,A", 62},
      {APPEND, "../X,S,A", 33},
      {LOAD, "KEEPLINK", 62},
      {LOAD, "../X", 33},
      {LOAD, "$:../*", 33},
      {LOAD, "$:/ETC", 33},
      {LOAD, "$:OUT", 62},
      {LOAD, "$:OUT/*", 62},
      {COMMAND, "CD:..", 33},
      {COMMAND, "CD:/", 33},
      {COMMAND, "CD:OUT", 62},
      {COMMAND, "MD:../X", 33},
      {COMMAND, "MD:OUT/NEW", 62},
      {COMMAND, "MD:/TMP/NEW", 33},
      {COMMAND, "RD:../VICTIM", 33},
      {COMMAND, "RD:OUT/VICTIM", 80},
      {COMMAND, "S:../*", 33},
      {COMMAND, "S:../X", 33},
      {COMMAND, "S:/ETC/X", 33},
      {COMMAND, "R:../Y=PROG", 33},
      {COMMAND, "R:Y=../X", 33},
      {COMMAND, "R:OUT/Y=PROG", 33},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    switch (c.how) {
      case SAVE: save(c.name, "evil"); break;
      case APPEND:
        open(2, c.name);
        attention(0x28);
        attention(0x62);
        send_text("evil");
        attention(0x3F);
        close(2);
        break;
      case LOAD: load(c.name); break;
      case COMMAND:
        open(15, c.name);
        break;
    }
    EXPECT_EQ(status_number(), c.status);
    if (c.how == COMMAND) close(15);
    EXPECT_TRUE(tree_of(dir_.path()) == before);
  }
  EXPECT_STREQ(fsdevice_dir(8), unit_dir_.c_str());
  char *cwd_after = getcwd(nullptr, 0);
  EXPECT_STREQ(cwd_before, cwd_after);
  std::free(cwd_before);
  std::free(cwd_after);
}

}  // namespace
