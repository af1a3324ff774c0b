// The ".tsf" snapshot container: the written bytes against a fixture built by
// hand from the file layout, reading it back, and malformed files refused.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/log.h"
#include "core/snapshot.h"
#include "support/tempdir.h"
#include "support/log_capture.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes read_bytes(const std::string &path) {
  std::string s = trel_test::read_file(path);
  return Bytes(s.begin(), s.end());
}

void write_bytes(const std::string &path, const Bytes &bytes) {
  trel_test::write_file(path, std::string(bytes.begin(), bytes.end()));
}

using trel_test::LogCapture;

// A file header, "C64" version 1.0, written out from the layout.
Bytes header_c64() {
  Bytes b = {'T', 'R', 'E', 'L', ' ', 'S', 'n', 'a', 'p', 's', 'h', 'o', 't', ' ', 'F', 'i', 'l',
             'e', 0x1a, 1, 0, 'C', '6', '4'};
  b.resize(37, 0);
  return b;
}

// A 22-byte module header: name padded to 16, version, size.
Bytes module_header(const char *name, uint8_t major, uint8_t minor, uint32_t size) {
  Bytes b(name, name + strnlen(name, 16));
  b.resize(16, 0);
  b.push_back(major);
  b.push_back(minor);
  for (int i = 0; i < 4; i++) b.push_back(static_cast<uint8_t>(size >> (8 * i)));
  return b;
}

void append(Bytes &to, const Bytes &more) { to.insert(to.end(), more.begin(), more.end()); }

// The fixture: "MAINCPU" 1.2 with a byte, a word, a double word, the text "AB"
// and no text; "C64MEM" 0.1 with 4 bytes, "HI" padded with spaces to 5 and the
// empty text; a module with a 16-character name holding one byte.
const Bytes kMainCpuData = {0xa5, 0x34, 0x12, 0xef, 0xbe, 0xad, 0xde, 3, 0, 'A', 'B', 0, 0, 0};
const Bytes kMemData = {1, 2, 3, 4, 'H', 'I', ' ', ' ', ' ', 1, 0, 0};
const char kLongName[] = "ABCDEFGHIJKLMNOP";

Bytes fixture() {
  Bytes b = header_c64();
  append(b, module_header("MAINCPU", 1, 2, 36));
  append(b, kMainCpuData);
  append(b, module_header("C64MEM", 0, 1, 34));
  append(b, kMemData);
  append(b, module_header(kLongName, 3, 4, 23));
  b.push_back(0x77);
  return b;
}

// Where each fixture module ends in the file.
constexpr size_t kMainCpuEnd = 37 + 36;
constexpr size_t kMemEnd = kMainCpuEnd + 34;
constexpr size_t kLongEnd = kMemEnd + 23;

void write_fixture_modules(snap_file *file) {
  snap_module *m = snap_module_begin(file, "MAINCPU", 1, 2);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(snap_module_put_u8(m, 0xa5), 0);
  EXPECT_EQ(snap_module_put_u16(m, 0x1234), 0);
  EXPECT_EQ(snap_module_put_u32(m, 0xdeadbeef), 0);
  EXPECT_EQ(snap_module_put_text(m, "AB"), 0);
  EXPECT_EQ(snap_module_put_text(m, nullptr), 0);
  EXPECT_EQ(m->size, 36u);
  EXPECT_EQ(snap_module_end(m), 0);

  m = snap_module_begin(file, "C64MEM", 0, 1);
  ASSERT_NE(m, nullptr);
  const uint8_t data[4] = {1, 2, 3, 4};
  EXPECT_EQ(snap_module_put_bytes(m, data, 4), 0);
  EXPECT_EQ(snap_module_put_padded(m, "HI", ' ', 5), 0);
  EXPECT_EQ(snap_module_put_text(m, ""), 0);
  EXPECT_EQ(snap_module_end(m), 0);

  m = snap_module_begin(file, kLongName, 3, 4);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(snap_module_put_u8(m, 0x77), 0);
  EXPECT_EQ(snap_module_end(m), 0);
}

// Reads one fixture module's items; every read must succeed and the module
// must then be exhausted.
void expect_main_cpu(snap_module *m) {
  uint8_t b = 0;
  uint16_t w = 0;
  uint32_t d = 0;
  char *text = nullptr;
  EXPECT_EQ(snap_module_get_u8(m, &b), 0);
  EXPECT_EQ(b, 0xa5);
  EXPECT_EQ(snap_module_get_u16(m, &w), 0);
  EXPECT_EQ(w, 0x1234);
  EXPECT_EQ(snap_module_get_u32(m, &d), 0);
  EXPECT_EQ(d, 0xdeadbeefu);
  EXPECT_EQ(snap_module_get_text(m, &text), 0);
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text, "AB");
  EXPECT_EQ(snap_module_get_text(m, &text), 0);  // frees "AB"
  EXPECT_EQ(text, nullptr);
  EXPECT_EQ(snap_module_get_u8(m, &b), -1);
}

void expect_mem(snap_module *m) {
  uint8_t data[9] = {};
  char *text = nullptr;
  EXPECT_EQ(snap_module_get_bytes(m, data, 9), 0);
  EXPECT_EQ(Bytes(data, data + 9), Bytes(kMemData.begin(), kMemData.begin() + 9));
  EXPECT_EQ(snap_module_get_text(m, &text), 0);
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text, "");
  std::free(text);
  EXPECT_EQ(snap_module_get_u8(m, data), -1);
}

void expect_long(snap_module *m) {
  uint8_t b = 0;
  EXPECT_EQ(snap_module_get_u8(m, &b), 0);
  EXPECT_EQ(b, 0x77);
  EXPECT_EQ(snap_module_get_u8(m, &b), -1);
}

TEST(Snapshot, WrittenFileMatchesHandBuiltLayout) {
  trel_test::TempDir dir;
  std::string path = dir.file("a.tsf");
  snap_file *file = snap_file_create(path.c_str(), 1, 0, "C64");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->first_module_offset, 37);
  write_fixture_modules(file);
  EXPECT_EQ(snap_file_close(file), 0);
  EXPECT_EQ(read_bytes(path), fixture());
}

TEST(Snapshot, ReadsHandBuiltFileWithModulesInAnyOrder) {
  trel_test::TempDir dir;
  std::string path = dir.file("a.tsf");
  write_bytes(path, fixture());
  uint8_t major = 0, minor = 0;
  snap_file *file = snap_file_open(path.c_str(), &major, &minor, "C64");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(major, 1);
  EXPECT_EQ(minor, 0);

  // Last first, then the first, then the middle one; each search starts over.
  snap_module *m = snap_module_find(file, kLongName, &major, &minor);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(major, 3);
  EXPECT_EQ(minor, 4);
  expect_long(m);
  EXPECT_EQ(snap_module_end(m), 0);

  m = snap_module_find(file, "MAINCPU", &major, &minor);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(major, 1);
  EXPECT_EQ(minor, 2);
  EXPECT_EQ(m->size, 36u);
  expect_main_cpu(m);
  EXPECT_EQ(snap_module_end(m), 0);

  m = snap_module_find(file, "C64MEM", &major, &minor);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(major, 0);
  EXPECT_EQ(minor, 1);
  expect_mem(m);
  EXPECT_EQ(snap_module_end(m), 0);
  EXPECT_EQ(snap_file_close(file), 0);
}

TEST(Snapshot, ModuleOfByteWordAndDoubleWordStoresSize29) {
  trel_test::TempDir dir;
  std::string path = dir.file("a.tsf");
  snap_file *file = snap_file_create(path.c_str(), 1, 0, "C64");
  ASSERT_NE(file, nullptr);
  snap_module *m = snap_module_begin(file, "CIA1", 1, 0);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(snap_module_put_u8(m, 1), 0);
  EXPECT_EQ(snap_module_put_u16(m, 2), 0);
  EXPECT_EQ(snap_module_put_u32(m, 3), 0);
  EXPECT_EQ(snap_module_end(m), 0);
  EXPECT_EQ(snap_file_close(file), 0);

  Bytes expect = header_c64();
  append(expect, module_header("CIA1", 1, 0, 29));
  append(expect, {1, 2, 0, 3, 0, 0, 0});
  EXPECT_EQ(read_bytes(path), expect);
}

TEST(Snapshot, NamesLongerThan16AreCutWhenWrittenAndSearched) {
  trel_test::TempDir dir;
  std::string path = dir.file("a.tsf");
  snap_file *file = snap_file_create(path.c_str(), 1, 0, "MACHINE-NAME-17CH");
  ASSERT_NE(file, nullptr);
  snap_module *m = snap_module_begin(file, "MODULE-NAME-17CHX", 1, 0);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(snap_module_end(m), 0);
  EXPECT_EQ(snap_file_close(file), 0);
  Bytes b = read_bytes(path);
  ASSERT_EQ(b.size(), 37u + 22u);
  EXPECT_EQ(std::string(b.begin() + 21, b.begin() + 37), "MACHINE-NAME-17C");
  EXPECT_EQ(std::string(b.begin() + 37, b.begin() + 53), "MODULE-NAME-17CH");

  uint8_t major, minor;
  file = snap_file_open(path.c_str(), &major, &minor, "MACHINE-NAME-17CH");
  ASSERT_NE(file, nullptr);
  m = snap_module_find(file, "MODULE-NAME-17CH", &major, &minor);
  EXPECT_NE(m, nullptr);
  EXPECT_EQ(snap_module_end(m), 0);
  m = snap_module_find(file, "MODULE-NAME-17CHX", &major, &minor);
  EXPECT_NE(m, nullptr);
  EXPECT_EQ(snap_module_end(m), 0);
  EXPECT_EQ(snap_file_close(file), 0);
}

TEST(Snapshot, ModuleNamesMatchOnlyWhole) {
  trel_test::TempDir dir;
  std::string path = dir.file("a.tsf");
  Bytes b = header_c64();
  append(b, module_header("CIA1X", 1, 0, 22));
  append(b, module_header(kLongName, 1, 0, 22));
  write_bytes(path, b);

  struct Case {
    const char *name;
    bool found;
  } cases[] = {
      {"CIA1", false},  // the stored byte after "CIA1" is 'X'
      {"CIA1X", true},
      {"CIA1XY", false},
      {"ABCDEFGHIJKLMNO", false},  // 15 of the 16 stored characters
      {kLongName, true},
      {"", false},
  };
  uint8_t major, minor;
  snap_file *file = snap_file_open(path.c_str(), &major, &minor, "C64");
  ASSERT_NE(file, nullptr);
  for (const Case &c : cases) {
    snap_module *m = snap_module_find(file, c.name, &major, &minor);
    EXPECT_EQ(m != nullptr, c.found) << c.name;
    if (m) {
      EXPECT_EQ(snap_module_end(m), 0);
    }
  }
  EXPECT_EQ(snap_file_close(file), 0);
}

TEST(Snapshot, MissingModuleLeavesFileAtFirstModule) {
  trel_test::TempDir dir;
  std::string path = dir.file("a.tsf");
  write_bytes(path, fixture());
  uint8_t major, minor;
  snap_file *file = snap_file_open(path.c_str(), &major, &minor, "C64");
  ASSERT_NE(file, nullptr);
  snap_module *m = snap_module_find(file, "C64MEM", &major, &minor);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(snap_module_end(m), 0);
  EXPECT_EQ(std::ftell(file->stream), static_cast<long>(kMemEnd));
  EXPECT_EQ(snap_module_find(file, "SID", &major, &minor), nullptr);
  EXPECT_EQ(std::ftell(file->stream), 37);
  EXPECT_EQ(snap_file_close(file), 0);
}

// The module headers must tile the file exactly: whole, one byte short (the
// last module runs past the end), and with a few bytes after the last module.
TEST(Snapshot, LayoutCheckFindsTheFirstBadHeader) {
  trel_test::TempDir dir;
  std::string path = dir.file("a.tsf");
  const Bytes whole = fixture();
  const long last = static_cast<long>(whole.size()) - 23;
  struct layout_case {
    Bytes bytes;
    int result;
    long bad_offset;
  };
  Bytes extra = whole;
  extra.insert(extra.end(), {1, 2, 3});
  const layout_case cases[] = {{whole, 0, static_cast<long>(whole.size())},
                               {Bytes(whole.begin(), whole.end() - 1), -1, last},
                               {extra, -1, static_cast<long>(whole.size())}};
  for (const layout_case &c : cases) {
    write_bytes(path, c.bytes);
    uint8_t major, minor;
    snap_file *file = snap_file_open(path.c_str(), &major, &minor, "C64");
    ASSERT_NE(file, nullptr);
    long bad = -7;
    EXPECT_EQ(snap_file_check_layout(file, &bad), c.result) << c.bytes.size();
    EXPECT_EQ(bad, c.bad_offset) << c.bytes.size();
    snap_module *m = snap_module_find(file, "MAINCPU", &major, &minor);
    EXPECT_NE(m, nullptr) << "found after the check";
    if (m) snap_module_end(m);
    EXPECT_EQ(snap_file_close(file), 0);
  }
}

TEST(Snapshot, MagicMismatchIsRefusedSilently) {
  trel_test::TempDir dir;
  std::string path = dir.file("a.tsf");
  Bytes good = fixture();
  std::vector<Bytes> bad = {
      Bytes{},
      Bytes(good.begin(), good.begin() + 18),  // short of the 0x1a
      Bytes(good.begin(), good.begin() + 19),  // magic only, no version
  };
  for (size_t at : {size_t{0}, size_t{5}, size_t{17}, size_t{18}}) {
    Bytes b = good;
    b[at] ^= 0x20;
    bad.push_back(b);
  }
  LogCapture log;
  for (const Bytes &b : bad) {
    write_bytes(path, b);
    uint8_t major, minor;
    EXPECT_EQ(snap_file_open(path.c_str(), &major, &minor, "C64"), nullptr) << b.size();
  }
  EXPECT_EQ(snap_file_open(dir.file("missing.tsf").c_str(), nullptr, nullptr, "C64"), nullptr);
  EXPECT_EQ(log.text(), "");
}

TEST(Snapshot, WrongMachineIsRefusedWithMessage) {
  trel_test::TempDir dir;
  std::string path = dir.file("a.tsf");
  Bytes b = fixture();
  write_bytes(path, b);
  struct Case {
    const char *machine;
    bool ok;
  } cases[] = {{"C64", true}, {"C6", false}, {"C64X", false}, {"VIC20", false}, {"", false}};
  for (const Case &c : cases) {
    LogCapture log;
    uint8_t major, minor;
    snap_file *file = snap_file_open(path.c_str(), &major, &minor, c.machine);
    EXPECT_EQ(file != nullptr, c.ok) << c.machine;
    if (file) {
      EXPECT_EQ(snap_file_close(file), 0);
    }
    EXPECT_EQ(log.text(), c.ok ? "" : "Error: SNAPSHOT: Wrong machine type.\n") << c.machine;
  }

  // A 16-character machine name has no terminator.
  std::memcpy(b.data() + 21, kLongName, 16);
  write_bytes(path, b);
  uint8_t major, minor;
  snap_file *file = snap_file_open(path.c_str(), &major, &minor, kLongName);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(snap_file_close(file), 0);
  LogCapture log;
  EXPECT_EQ(snap_file_open(path.c_str(), &major, &minor, "ABCDEFGHIJKLMNO"), nullptr);
  EXPECT_EQ(log.text(), "Error: SNAPSHOT: Wrong machine type.\n");
}

TEST(Snapshot, NewerModuleVersionIsRefusedWithMessage) {
  struct Case {
    uint8_t found_major, found_minor, own_major, own_minor;
    const char *message;
  } cases[] = {
      {1, 0, 1, 0, ""},
      {0, 9, 1, 0, ""},
      {1, 0, 1, 1, ""},
      {1, 1, 1, 0, "Error: Snapshot module version (1.1) newer than 1.0.\n"},
      {2, 0, 1, 5, "Error: Snapshot module version (2.0) newer than 1.5.\n"},
  };
  for (const Case &c : cases) {
    LogCapture log;
    int newer = snap_module_version_newer(c.found_major, c.found_minor, c.own_major, c.own_minor);
    EXPECT_EQ(newer, *c.message ? 1 : 0);
    EXPECT_EQ(log.text(), c.message);
  }
}

// A file holding one module "M" with the given data, all of it within the file.
snap_file *open_single_module(const trel_test::TempDir &dir, const Bytes &data,
                              snap_module **module) {
  std::string path = dir.file("m.tsf");
  Bytes b = header_c64();
  append(b, module_header("M", 1, 0, static_cast<uint32_t>(22 + data.size())));
  append(b, data);
  write_bytes(path, b);
  uint8_t major, minor;
  snap_file *file = snap_file_open(path.c_str(), &major, &minor, "C64");
  *module = file ? snap_module_find(file, "M", &major, &minor) : nullptr;
  return file;
}

TEST(Snapshot, ReadsStopAtModuleEnd) {
  trel_test::TempDir dir;
  // A double word with 2 bytes left is refused and leaves the stream where it was.
  snap_module *m;
  snap_file *file = open_single_module(dir, {0x11, 0x22, 0x33, 0x44}, &m);
  ASSERT_NE(m, nullptr);
  uint16_t w;
  uint32_t d = 0x5a5a5a5a;
  EXPECT_EQ(snap_module_get_u16(m, &w), 0);
  EXPECT_EQ(snap_module_get_u32(m, &d), -1);
  EXPECT_EQ(d, 0x5a5a5a5au);
  uint8_t buf[3];
  EXPECT_EQ(snap_module_get_bytes(m, buf, 3), -1);
  EXPECT_EQ(snap_module_get_u16(m, &w), 0);
  EXPECT_EQ(w, 0x4433);
  EXPECT_EQ(snap_module_get_u8(m, buf), -1);
  EXPECT_EQ(snap_module_get_bytes(m, buf, 0), 0);
  EXPECT_EQ(snap_module_end(m), 0);
  EXPECT_EQ(snap_file_close(file), 0);
}

TEST(Snapshot, TextRunningPastModuleEndIsRefused) {
  struct Case {
    Bytes data;
    int result;
    const char *text;  // expected on success
  } cases[] = {
      {{3, 0, 'A', 'B', 0}, 0, "AB"},
      {{3, 0, 'A', 'B'}, -1, nullptr},   // one character short
      {{10, 0, 'A', 'B', 0}, -1, nullptr},
      {{0xff, 0xff}, -1, nullptr},       // a length with nothing after it
      {{3}, -1, nullptr},                // half a length word
      {{3, 0, 'A', 'B', 'C'}, 0, "AB"},  // the last byte is forced to zero
      {{0, 0}, 0, nullptr},
  };
  trel_test::TempDir dir;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.data.size());
    snap_module *m;
    snap_file *file = open_single_module(dir, c.data, &m);
    ASSERT_NE(m, nullptr);
    long before = std::ftell(file->stream);
    char *text = static_cast<char *>(std::malloc(4));  // replaced in every case
    std::strcpy(text, "old");
    EXPECT_EQ(snap_module_get_text(m, &text), c.result);
    if (c.text) {
      ASSERT_NE(text, nullptr);
      EXPECT_STREQ(text, c.text);
    } else {
      EXPECT_EQ(text, nullptr);
    }
    if (c.result < 0) {
      EXPECT_EQ(std::ftell(file->stream), before);
    }
    std::free(text);
    EXPECT_EQ(snap_module_end(m), 0);
    EXPECT_EQ(snap_file_close(file), 0);
  }
}

// Every prefix of the fixture: the file opens only with its whole header, a
// module is found only when all of it is present, and a found module reads
// back in full.
TEST(Snapshot, TruncatedFilesGiveOnlyWhatIsPresent) {
  trel_test::TempDir dir;
  std::string path = dir.file("t.tsf");
  const Bytes whole = fixture();
  for (size_t len = 0; len <= whole.size(); len++) {
    SCOPED_TRACE(len);
    write_bytes(path, Bytes(whole.begin(), whole.begin() + static_cast<long>(len)));
    uint8_t major, minor;
    snap_file *file = snap_file_open(path.c_str(), &major, &minor, "C64");
    ASSERT_EQ(file != nullptr, len >= 37);
    if (!file) continue;
    snap_module *m = snap_module_find(file, "C64MEM", &major, &minor);
    ASSERT_EQ(m != nullptr, len >= kMemEnd);
    if (m) {
      expect_mem(m);
      EXPECT_EQ(snap_module_end(m), 0);
    }
    m = snap_module_find(file, kLongName, &major, &minor);
    ASSERT_EQ(m != nullptr, len >= kLongEnd);
    if (m) {
      expect_long(m);
      EXPECT_EQ(snap_module_end(m), 0);
    }
    m = snap_module_find(file, "MAINCPU", &major, &minor);
    ASSERT_EQ(m != nullptr, len >= kMainCpuEnd);
    if (m) {
      expect_main_cpu(m);
      EXPECT_EQ(snap_module_end(m), 0);
    }
    EXPECT_EQ(snap_file_close(file), 0);
  }
}

// Module sizes that would not advance or that run past the end of the file
// end the search there: neither that module nor any after it is followed.
TEST(Snapshot, CorruptModuleSizesAreNotFollowed) {
  const Bytes whole = fixture();
  struct Case {
    size_t module_start;  // header whose size is replaced
    uint32_t size;
    bool main_cpu, mem;  // which modules can still be found
  } cases[] = {
      {37, 0, false, false},
      {37, 1, false, false},
      {37, 21, false, false},
      {37, 36 + 34 + 23 + 1, false, false},  // one byte past the end of the file
      {37, 0xffffffff, false, false},
      {37, 36 + 34 + 23, true, false},       // swallows the rest of the file
      {kMainCpuEnd, 21, true, false},
      {kMainCpuEnd, 34 + 23 + 1, true, false},
      {kMainCpuEnd, 0x80000000, true, false},
      {kMemEnd, 21, true, true},
      {kMemEnd, 24, true, true},
  };
  trel_test::TempDir dir;
  std::string path = dir.file("c.tsf");
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.module_start << " size " << c.size);
    Bytes b = whole;
    for (int i = 0; i < 4; i++) b[c.module_start + 18 + i] = static_cast<uint8_t>(c.size >> (8 * i));
    write_bytes(path, b);
    uint8_t major, minor;
    snap_file *file = snap_file_open(path.c_str(), &major, &minor, "C64");
    ASSERT_NE(file, nullptr);
    snap_module *m = snap_module_find(file, "C64MEM", &major, &minor);
    EXPECT_EQ(m != nullptr, c.mem);
    if (m) {
      EXPECT_EQ(snap_module_end(m), 0);
    } else {
      EXPECT_EQ(std::ftell(file->stream), 37);
    }
    m = snap_module_find(file, "MAINCPU", &major, &minor);
    EXPECT_EQ(m != nullptr, c.main_cpu);
    if (m) {
      // Its reads are bounded by its stored size, which may now hold more.
      uint8_t data[14];
      EXPECT_EQ(snap_module_get_bytes(m, data, 14), 0);
      EXPECT_EQ(snap_module_get_bytes(m, data, 1), m->size > 36 ? 0 : -1);
      EXPECT_EQ(snap_module_end(m), 0);
    }
    EXPECT_EQ(snap_module_find(file, kLongName, &major, &minor), nullptr);
    EXPECT_EQ(snap_file_close(file), 0);
  }
}

TEST(Snapshot, CreateFailureLeavesNoFile) {
  trel_test::TempDir dir;
  EXPECT_EQ(snap_file_create(dir.file("no/such/dir.tsf").c_str(), 1, 0, "C64"), nullptr);

  // A file size limit below the header's 37 bytes makes the header write fail.
  std::string path = dir.file("limited.tsf");
  struct rlimit old_limit;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
  struct rlimit limit = old_limit;
  limit.rlim_cur = 10;
  void (*old_handler)(int) = signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
  snap_file *file = snap_file_create(path.c_str(), 1, 0, "C64");
  setrlimit(RLIMIT_FSIZE, &old_limit);
  signal(SIGXFSZ, old_handler);
  EXPECT_EQ(file, nullptr);
  if (file) snap_file_close(file);
  EXPECT_NE(access(path.c_str(), F_OK), 0);
}

// A header that cannot be written into a device or FIFO leaves the node
// there: only a file of our own is removed.
TEST(Snapshot, CreateFailureKeepsADeviceOrFifo) {
  trel_test::TempDir dir;
  const std::string pipe = dir.file("pipe");
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  const int reader = open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  // A FIFO has no position for the modules' sizes.
  EXPECT_EQ(snap_file_create(pipe.c_str(), 1, 0, "C64"), nullptr);
  close(reader);
  struct stat st {};
  ASSERT_EQ(lstat(pipe.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));

  const std::string full = dir.file("full");
  if (trel_test::make_device_like(full, "/dev/full") != 0) {
    if (errno == EPERM) GTEST_SKIP() << "making a device needs root";
    FAIL() << "mknod: " << std::strerror(errno);
  }
  EXPECT_EQ(snap_file_create(full.c_str(), 1, 0, "C64"), nullptr);
  EXPECT_TRUE(trel_test::is_character_device(full));
}

// A FIFO, a device or a folder is refused before it is opened: the open of a
// FIFO with no writer would never return.
TEST(Snapshot, OpenRefusesWhatIsNoRegularFile) {
  trel_test::TempDir dir;
  const std::string pipe = dir.file("pipe.tsf");
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  alarm(20);  // a blocked open ends the test program instead of hanging it
  for (const std::string &name : {pipe, std::string("/dev/null"), dir.path()}) {
    SCOPED_TRACE(name);
    LogCapture log;
    uint8_t major = 0, minor = 0;
    EXPECT_EQ(snap_file_open(name.c_str(), &major, &minor, "C64"), nullptr);
    EXPECT_NE(log.text().find("SNAPSHOT: Cannot read `" + name + "': not a regular file."), std::string::npos)
        << log.text();
  }
  alarm(0);
}

TEST(Snapshot, ModulesAreWrittenOnlyToWrittenFilesAndReadOnlyFromReadOnes) {
  trel_test::TempDir dir;
  std::string path = dir.file("a.tsf");
  write_bytes(path, fixture());
  uint8_t major, minor;
  snap_file *file = snap_file_open(path.c_str(), &major, &minor, "C64");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(snap_module_begin(file, "X", 1, 0), nullptr);
  EXPECT_EQ(snap_file_close(file), 0);

  file = snap_file_create(dir.file("b.tsf").c_str(), 1, 0, "C64");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(snap_module_find(file, "X", &major, &minor), nullptr);
  snap_module *m = snap_module_begin(file, "X", 1, 0);
  ASSERT_NE(m, nullptr);
  uint8_t b;
  EXPECT_EQ(snap_module_get_u8(m, &b), -1);
  EXPECT_EQ(snap_module_end(m), 0);
  EXPECT_EQ(snap_file_close(file), 0);
}

}  // namespace
