// The compressed-file layer: name rules, unpacking and packing back with gzip
// and bzip2, sets and archives that can only be read, and the list of open files.
#include "media/zfile.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "tests/media/zfile_test_support.h"

using trel_test::read_file;
using trel_test::write_file;
using zfile_test::have_program;
using zfile_test::run;
using zfile_test::ZFileTest;

namespace {

// Something recognisable that packs well.
std::string sample_data() {
  // The values repeat every 251 bytes because 7 and 251 share no factor, so the 4000 bytes hold
  // about sixteen rounds of the same pattern. The data includes zero bytes, so the helpers that
  // read it back have to go by length, not by a terminator.
  std::string data;
  for (int i = 0; i < 4000; i++) data.push_back(static_cast<char>((i * 7) % 251));
  return data;
}

// A packed file made by the program ("gzip" or "bzip2") from data.
void write_packed(const std::string &program, const std::string &file, const std::string &data) {
  // The packer writes to standard output, which is redirected to file, so the packed file can have
  // any name, even one without a packer's suffix. With -c the program keeps its input, so the
  // plain file is removed by hand; otherwise it would show up in the folder listings. The ASSERT
  // returns from this helper alone, and the calling test goes on after a failure.
  const std::string plain = file + ".plain";
  write_file(plain, data);
  ASSERT_EQ(run({program, "-c", "--", plain}, file), 0);
  std::remove(plain.c_str());
}

// Unpacks with the outside program rather than with the layer under test, so a wrong packing
// cannot be hidden by an equally wrong unpacking. It uses EXPECT because an ASSERT returns without
// a value and would not compile in a function that returns a string.
std::string unpacked(const std::string &program, const std::string &file) {
  const std::string out = file + ".out";
  EXPECT_EQ(run({program, "-cd", "--", file}, out), 0);
  std::string data = read_file(out);
  std::remove(out.c_str());
  return data;
}

// Reads from the stream's current position to the end and leaves the stream open; the caller still
// has to close it.
std::string read_stream(FILE *f) {
  std::string data;
  char buf[1024];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) data.append(buf, n);
  return data;
}

// Starts at the descriptor's current offset, so a caller who has already read from it must seek
// back first. An error from read ends the loop just as the end of the file does, and shows up as
// missing data in the comparison.
std::string read_fd(int fd) {
  std::string data;
  char buf[1024];
  ssize_t n;
  while ((n = read(fd, buf, sizeof buf)) > 0) data.append(buf, static_cast<size_t>(n));
  return data;
}

// Twenty records of track 1 (sectors 0-19, each filled with one value) after
// the four header bytes: the start of a zipcode set.
std::string zipcode_start() {
  // The literal is split after \x04 because a hex escape takes in every hex digit that follows,
  // here the 6 and the 4. The length is given because the first byte is zero and would otherwise
  // end the string at once.
  std::string data("\x00\x04" "64", 4);
  // 0x41 is 0x40, a sector filled with one value, plus track 1; then come the sector number and
  // the fill value 0.
  for (int s = 0; s < 20; s++) data += std::string{'\x41', static_cast<char>(s), '\x00'};
  return data;
}

// A lynx archive's start with the directory-block count given.
std::string lynx_start(const std::string &count) {
  // The explicit length 14 counts seven bytes of BASIC line and the seven characters of "53280,0",
  // and keeps the zero byte among them. Three zeros and a CR then end the BASIC part, and the
  // block count stands between that CR and the next. The single zero earlier in the line must not
  // be taken for the end.
  return std::string("\x01\x08\x5b\x08\x0a\x00\x97" "53280,0", 14) + std::string(3, '\0') + "\r" +
         count + "\r" + "rest of the directory";
}

// This has to be a macro, since GTEST_SKIP returns from the function it stands in and so must be
// expanded in the test body itself. The message is built by joining string literals, so p must be
// a literal; loops over several programs write the check out instead.
#define REQUIRE_PROGRAM(p) \
  if (!have_program(p)) GTEST_SKIP() << p " is not installed"

}  // namespace

// These rules look at the name alone, so no file has to exist. Case does not matter, and something
// must come before the suffix: ".gz" is refused. In "dir/.d6z" the folder part already counts as
// something, so that name is accepted.
TEST(ZFileNames, GzipAndBzip2NameRules) {
  struct row {
    const char *name;
    int gzip, bzip2;
  };
  // Every name is put to both rules, so a row also checks that the other packer does not claim it.
  // The names "bz2" and "" are as short as or shorter than the suffix, where a rule that counts
  // back from the end could run past the start.
  const row rows[] = {
      {"disk.d64.gz", 1, 0}, {"DISK.D64.GZ", 1, 0}, {"x.gz", 1, 0},   {".gz", 0, 0},
      {"a.z", 1, 0},         {"a.Z", 1, 0},         {".z", 0, 0},     {"game.d6z", 1, 0},
      {"TAPE.T6Z", 1, 0},    {"dir/.d6z", 1, 0},    {"disk.d64", 0, 0}, {"disk.zip", 0, 0},
      {"disk.bz2", 0, 1},    {"DISK.BZ2", 0, 1},    {"a.bz2", 0, 1},  {".bz2", 0, 0},
      {"bz2", 0, 0},         {"", 0, 0},
  };
  for (const row &r : rows) {
    EXPECT_EQ(zfile_gzip_name_rule(r.name), r.gzip) << r.name;
    EXPECT_EQ(zfile_bzip2_name_rule(r.name), r.bzip2) << r.name;
  }
}

// Goes through the stream calls and then the descriptor calls on the same packed file. While it is
// open, one temporary file holds the unpacked data and the list has one entry; closing must remove
// both, and the packed bytes must stay identical.
TEST_F(ZFileTest, GzipReadOnlyLeavesTheFileUntouched) {
  REQUIRE_PROGRAM("gzip");
  const std::string name = dir_.file("image.d64.gz");
  write_packed("gzip", name, sample_data());
  const std::string packed = read_file(name);

  FILE *f = zfile_fopen(name.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(read_stream(f), sample_data());
  EXPECT_EQ(temp_files().size(), 1u);
  EXPECT_EQ(zfile_open_count(), 1);
  EXPECT_EQ(zfile_fclose(f), 0);

  const int fd = zfile_open(name.c_str(), O_RDONLY, 0);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(read_fd(fd), sample_data());
  EXPECT_EQ(zfile_close(fd), 0);

  EXPECT_EQ(read_file(name), packed);
  EXPECT_TRUE(temp_files().empty());
  EXPECT_EQ(zfile_open_count(), 0);
  // The fixture makes "tmp", so this exact listing also rules out a leftover backup or any other
  // new file beside the image.
  EXPECT_EQ(zfile_test::list_dir(dir_.path()), (std::vector<std::string>{"image.d64.gz", "tmp"}));
}

// Every way of opening for writing re-packs on close, with the same program,
// and leaves neither the backup nor the temporary file.
TEST_F(ZFileTest, ReadWriteOpenPacksBackOnClose) {
  struct row {
    const char *program;
    const char *file;
    bool stream;
    const char *mode;
  };
  // The mode applies to the stream rows alone. The .d6z row has a suffix that gzip itself would
  // not have given, so packing back has to bring the data under the original name whatever the
  // packer calls its output.
  const row rows[] = {
      {"gzip", "a.d64.gz", false, nullptr},
      {"gzip", "b.d6z", true, "r+b"},
      {"bzip2", "c.d64.bz2", false, nullptr},
      {"bzip2", "d.d64.bz2", true, "r+b"},
  };
  for (const row &r : rows) {
    SCOPED_TRACE(r.file);
    // Skipping ends the whole test, not just this row; with bzip2 missing, the gzip rows have
    // already run by then.
    if (!have_program(r.program)) GTEST_SKIP() << r.program << " is not installed";
    const std::string name = dir_.file(r.file);
    write_packed(r.program, name, sample_data());
    std::string expected = sample_data();
    expected.replace(100, 7, "CHANGED");
    if (r.stream) {
      FILE *f = zfile_fopen(name.c_str(), r.mode);
      ASSERT_NE(f, nullptr);
      // Both branches change the same seven bytes at offset 100, so one expected string serves for
      // stream and descriptor.
      ASSERT_EQ(std::fseek(f, 100, SEEK_SET), 0);
      ASSERT_EQ(std::fwrite("CHANGED", 1, 7, f), 7u);
      EXPECT_EQ(zfile_fclose(f), 0);
    } else {
      const int fd = zfile_open(name.c_str(), O_RDWR, 0);
      ASSERT_GE(fd, 0);
      ASSERT_EQ(pwrite(fd, "CHANGED", 7, 100), 7);
      EXPECT_EQ(zfile_close(fd), 0);
    }
    EXPECT_EQ(unpacked(r.program, name), expected);
    EXPECT_TRUE(temp_files().empty());
    EXPECT_EQ(zfile_open_count(), 0);
    // Replaces the last suffix: a.d64.gz gives a.d64.BAK, and b.d6z gives b.BAK.
    std::string backup = name.substr(0, name.rfind('.')) + ".BAK";
    EXPECT_NE(access(backup.c_str(), F_OK), 0) << backup;
  }
}

// Packing back keeps the file's permissions and touches no other file: a
// file of the name an old backup had (the user's own, or one a kill left) is
// left alone, and the packing works all the same.
TEST_F(ZFileTest, PackingKeepsTheModeAndLeavesAFileOfTheOldBackupNameAlone) {
  if (!have_program("gzip")) GTEST_SKIP() << "gzip is not installed";
  const std::string name = dir_.file("keep.d64.gz");
  write_packed("gzip", name, sample_data());
  // 0640 is unlike the mode a new file usually gets, so a packed file put in place without its old
  // permissions would be noticed.
  ASSERT_EQ(chmod(name.c_str(), 0640), 0);
  int fd = zfile_open(name.c_str(), O_RDWR, 0);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(pwrite(fd, "ONE", 3, 10), 3);
  ASSERT_EQ(zfile_close(fd), 0);
  struct stat st {};
  ASSERT_EQ(stat(name.c_str(), &st), 0);
  // The mask 07777 drops the file type bits that stat returns in the same field.
  EXPECT_EQ(st.st_mode & 07777, 0640u);

  // The name is the image's with .gz replaced by .BAK, so a packer that still moved the old image
  // there would overwrite this file.
  const std::string users_file = dir_.file("keep.d64.BAK");
  trel_test::write_file(users_file, "the user's own file");
  fd = zfile_open(name.c_str(), O_RDWR, 0);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(pwrite(fd, "TWO", 3, 10), 3);
  EXPECT_EQ(zfile_close(fd), 0);
  EXPECT_EQ(trel_test::read_file(users_file), "the user's own file");
  // Built from the untouched sample because TWO covers exactly the three bytes that ONE had
  // changed, so nothing of the first round may remain.
  std::string expected = sample_data();
  expected.replace(10, 3, "TWO");
  // Comparing inside EXPECT_TRUE keeps a failure from printing two strings of 4000 mostly
  // unreadable bytes.
  EXPECT_TRUE(unpacked("gzip", name) == expected);
  ASSERT_EQ(stat(name.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_TRUE(temp_files().empty());
  EXPECT_EQ(zfile_test::list_dir(dir_.path()), (std::vector<std::string>{"keep.d64.BAK", "keep.d64.gz", "tmp"}));
}

// The names end in .d64, which neither name rule accepts, so the layer can recognise these files
// by their contents alone.
TEST_F(ZFileTest, PackedFilesAreKnownByTheirFirstBytesToo) {
  for (const char *program : {"gzip", "bzip2"}) {
    if (!have_program(program)) GTEST_SKIP() << program << " is not installed";
    const std::string name = dir_.file(std::string(program) + "-image.d64");
    write_packed(program, name, sample_data());
    FILE *f = zfile_fopen(name.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(read_stream(f), sample_data()) << program;
    EXPECT_EQ(zfile_fclose(f), 0);
  }
}

// The .gz name makes each file a candidate for unpacking, but none of them unpacks. The caller
// must then get the stored bytes through an ordinary stream that is not on the list and has no
// temporary file, and zfile_fclose must still close it.
TEST_F(ZFileTest, UnpackableFilesAreOpenedAsTheyAre) {
  REQUIRE_PROGRAM("gzip");
  // The second string is split so that \x8b does not take in the d and a of "damaged" as hex
  // digits; its 9 bytes are the two that begin a gzip file plus seven letters.
  const std::string cases[] = {"not packed at all", std::string("\x1f\x8b" "damaged", 9),
                               "BZh but not bzip2"};
  int i = 0;
  for (const std::string &content : cases) {
    const std::string name = dir_.file("junk" + std::to_string(i++) + ".gz");
    write_file(name, content);
    FILE *f = zfile_fopen(name.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(read_stream(f), content);
    // Checked while the stream is still open, so a zero here means it was never put on the list,
    // not that it has been taken off again.
    EXPECT_EQ(zfile_open_count(), 0);
    EXPECT_TRUE(temp_files().empty());
    EXPECT_EQ(zfile_fclose(f), 0);
  }
}

// O_CREAT and the modes "wb" and "ab" would make a missing file with the plain system calls. Here
// they must fail, and the access check shows that nothing was created on the way.
TEST_F(ZFileTest, WritingNeedsAnExistingFile) {
  const std::string name = dir_.file("missing.d64");
  EXPECT_EQ(zfile_open(name.c_str(), O_RDWR | O_CREAT, 0644), -1);
  EXPECT_EQ(zfile_fopen(name.c_str(), "wb"), nullptr);
  EXPECT_EQ(zfile_fopen(name.c_str(), "ab"), nullptr);
  EXPECT_NE(access(name.c_str(), F_OK), 0);

  // An existing plain file is opened as the host would.
  write_file(name, "plain");
  FILE *f = zfile_fopen(name.c_str(), "r+b");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(zfile_open_count(), 0);
  EXPECT_EQ(zfile_fclose(f), 0);
}

// A zipcode set or a lynx archive can be turned into an image but not packed again, so opening one
// for writing must fail at once instead of losing the changes at closing.
TEST_F(ZFileTest, SetsAndArchivesCannotBeOpenedForWriting) {
  const std::string zipcode = dir_.file("1!game");
  const std::string lynx = dir_.file("game.lnx");
  write_file(zipcode, zipcode_start());
  write_file(lynx, lynx_start(" 1 "));
  for (const std::string &name : {zipcode, lynx}) {
    SCOPED_TRACE(name);
    // Cleared before each call, so that an EACCES left by the call before cannot satisfy the next
    // check.
    errno = 0;
    EXPECT_EQ(zfile_open(name.c_str(), O_RDWR, 0), -1);
    EXPECT_EQ(errno, EACCES);
    errno = 0;
    EXPECT_EQ(zfile_open(name.c_str(), O_WRONLY, 0), -1);
    EXPECT_EQ(errno, EACCES);
    errno = 0;
    EXPECT_EQ(zfile_fopen(name.c_str(), "r+b"), nullptr);
    EXPECT_EQ(errno, EACCES);
    // A refused opening must not leave an unpacked copy behind, since the caller has no handle
    // with which to close it.
    EXPECT_TRUE(temp_files().empty());
  }
}

// The header carries a block count, but plain text follows where the directory should be, so the
// conversion fails. Reading then falls back to the stored bytes, and the log says why the caller
// did not get an image.
TEST_F(ZFileTest, ALynxArchiveThatCannotBeConvertedIsOpenedAsItIs) {
  const std::string name = dir_.file("game.lnx");
  write_file(name, lynx_start("  2  "));
  FILE *f = zfile_fopen(name.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(read_stream(f), lynx_start("  2  "));
  EXPECT_EQ(zfile_open_count(), 0);
  EXPECT_TRUE(temp_files().empty());
  EXPECT_EQ(zfile_fclose(f), 0);
  EXPECT_NE(log_.text().find("is not a lynx archive that can be converted"), std::string::npos);
}

TEST(ZFileLynx, Recogniser) {
  trel_test::TempDir dir;
  struct row {
    const char *what;
    std::string data;
    int lynx;
  };
  // Strings with zero bytes are given with their length. The fourth row from the end has 252
  // spaces and a 1 before the CR, 253 characters in all, which is accepted; one more space makes
  // 254 and is refused, so the two rows fix the limit from both sides. Spaces around the number
  // are allowed, but the number itself must not be 0.
  const row rows[] = {
      {"count 1", lynx_start(" 1 "), 1},
      {"count 12", lynx_start("12"), 1},
      {"count 0", lynx_start(" 0 "), 0},
      {"count not a number", lynx_start("many"), 0},
      {"empty count", lynx_start(""), 0},
      {"other load address", "\x01\x09" + lynx_start(" 1 ").substr(2), 0},
      {"no CR after the zeros", std::string("\x01\x08\x00\x00\x00 1\r", 8), 0},
      {"ends before three zeros", std::string("\x01\x08\x00\x00", 4), 0},
      {"count without its CR", std::string("\x01\x08\x00\x00\x00\r 1", 8), 0},
      {"253 characters before the CR", std::string("\x01\x08\x00\x00\x00\r", 6) +
                                           std::string(252, ' ') + "1\r", 1},
      {"254 characters before the CR", std::string("\x01\x08\x00\x00\x00\r", 6) +
                                           std::string(253, ' ') + "1\r", 0},
      {"empty file", "", 0},
  };
  for (const row &r : rows) {
    const std::string name = dir.file("x.lnx");
    write_file(name, r.data);
    EXPECT_EQ(zfile_lynx_check(name.c_str()), r.lynx) << r.what;
  }
  // A file that cannot be opened is simply not a lynx archive; the answer is 0, not an error.
  EXPECT_EQ(zfile_lynx_check(dir.file("missing").c_str()), 0);
}

// Closing takes an entry from the front, the middle or the end of the list, depending on the
// order. The packed files are opened afresh for each order, and the list has to be empty again
// before the next.
TEST_F(ZFileTest, ClosingInAnyOrderKeepsTheList) {
  REQUIRE_PROGRAM("gzip");
  std::string names[3];
  for (int i = 0; i < 3; i++) {
    names[i] = dir_.file("f" + std::to_string(i) + ".gz");
    write_packed("gzip", names[i], "file " + std::to_string(i));
  }
  // Orders of closing the three: first opened first, last first, middle first.
  const int orders[][3] = {{0, 1, 2}, {2, 1, 0}, {1, 0, 2}, {1, 2, 0}};
  for (const auto &order : orders) {
    int fds[3];
    for (int i = 0; i < 3; i++) ASSERT_GE(fds[i] = zfile_open(names[i].c_str(), O_RDONLY, 0), 0);
    EXPECT_EQ(zfile_open_count(), 3);
    for (int k = 0; k < 3; k++) {
      const int i = order[k];
      // Fails if closing one of the other files has closed this descriptor too.
      ASSERT_EQ(lseek(fds[i], 0, SEEK_SET), 0);
      EXPECT_EQ(read_fd(fds[i]), "file " + std::to_string(i));
      EXPECT_EQ(zfile_close(fds[i]), 0);
      // After the closings k = 0, 1 and 2 the list must hold 2, 1 and 0 files.
      EXPECT_EQ(zfile_open_count(), 2 - k);
    }
    EXPECT_TRUE(temp_files().empty());
  }
}

// Callers may hand the layer anything they have open. What it did not open itself must still be
// closed, without disturbing its list.
TEST_F(ZFileTest, ForeignDescriptorsAndStreamsAreClosedNormally) {
  write_file(dir_.file("plain"), "x");
  FILE *used = zfile_fopen(dir_.file("plain").c_str(), "rb");  // the layer is in use now
  ASSERT_NE(used, nullptr);
  const int fd = open("/dev/null", O_RDONLY);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(zfile_close(fd), 0);
  // fcntl fails on a closed descriptor, which proves that zfile_close really closed it and did not
  // just report success.
  EXPECT_EQ(fcntl(fd, F_GETFD), -1);
  FILE *f = std::fopen("/dev/null", "rb");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(zfile_fclose(f), 0);
  EXPECT_EQ(zfile_close(-1), -1);
  EXPECT_EQ(zfile_fclose(used), 0);
}

// Follows the data through a packing that fails: the image keeps its old contents, the temporary
// copy keeps the new ones, and the entry stays on the list until zfile_close_all succeeds with the
// real gzip.
TEST_F(ZFileTest, FailedPackingKeepsTheDataUntilItWorks) {
  REQUIRE_PROGRAM("gzip");
  const std::string name = dir_.file("image.d64.gz");
  write_packed("gzip", name, sample_data());
  const std::string packed = read_file(name);
  const int fd = zfile_open(name.c_str(), O_RDWR, 0);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(pwrite(fd, "CHANGED", 7, 0), 7);

  // A gzip that always fails.
  const std::string bin = dir_.file("bin");
  ASSERT_EQ(mkdir(bin.c_str(), 0700), 0);
  write_file(bin + "/gzip", "#!/bin/sh\nexit 1\n");
  ASSERT_EQ(chmod((bin + "/gzip").c_str(), 0700), 0);
  // Copied into a string, because the pointer from getenv need not survive the setenv below.
  const std::string path = std::getenv("PATH");
  setenv("PATH", (bin + ":" + path).c_str(), 1);
  errno = 0;
  const int closed = zfile_close(fd);
  // Saved at once, since the setenv that follows may change errno. PATH is put back before any
  // check, so that an ASSERT that ends the test cannot leave the failing gzip in place for later
  // tests.
  const int err = errno;
  setenv("PATH", path.c_str(), 1);

  EXPECT_EQ(closed, -1);
  EXPECT_EQ(err, EBADF);
  EXPECT_EQ(read_file(name), packed);  // restored from the backup
  EXPECT_NE(access(dir_.file("image.d64.BAK").c_str(), F_OK), 0);
  // This copy is now the one place where the change exists, so it must not be removed together
  // with the closed descriptor.
  ASSERT_EQ(temp_files().size(), 1u);
  EXPECT_EQ(read_file(tmp() + "/" + temp_files()[0]).substr(0, 7), "CHANGED");
  // Although the close failed and the descriptor is gone, the entry still counts, because it
  // records data that has yet to be packed.
  EXPECT_EQ(zfile_open_count(), 1);
  // The descriptor's number is free again; it does not belong to the kept file.
  const int other = open("/dev/null", O_RDONLY);
  EXPECT_EQ(zfile_close(other), 0);
  EXPECT_EQ(zfile_open_count(), 1);

  // PATH leads to the real gzip again, so this second attempt succeeds, and now the copy may go.
  EXPECT_EQ(zfile_close_all(), 0);
  EXPECT_EQ(zfile_open_count(), 0);
  EXPECT_TRUE(temp_files().empty());
  std::string expected = sample_data();
  expected.replace(0, 7, "CHANGED");
  EXPECT_EQ(unpacked("gzip", name), expected);
}

// One file is open as a stream for writing and the other as a descriptor for reading, so that both
// kinds of handle are closed by a single call.
TEST_F(ZFileTest, CloseAllClosesPacksAndRemovesEverything) {
  REQUIRE_PROGRAM("gzip");
  const std::string a = dir_.file("a.gz"), b = dir_.file("b.gz");
  write_packed("gzip", a, "first");
  write_packed("gzip", b, "second");
  FILE *fa = zfile_fopen(a.c_str(), "r+b");
  ASSERT_NE(fa, nullptr);
  // These five bytes may still sit in the stream's buffer. zfile_close_all has to close the stream
  // before it packs, or the change would be missing from the packed file.
  ASSERT_EQ(std::fwrite("FIRST", 1, 5, fa), 5u);
  const int fb = zfile_open(b.c_str(), O_RDONLY, 0);
  ASSERT_GE(fb, 0);
  EXPECT_EQ(temp_files().size(), 2u);

  EXPECT_EQ(zfile_close_all(), 0);
  EXPECT_EQ(zfile_open_count(), 0);
  EXPECT_TRUE(temp_files().empty());
  EXPECT_EQ(unpacked("gzip", a), "FIRST");
  EXPECT_EQ(unpacked("gzip", b), "second");
  // The caller's handles are closed as well, so neither fa nor fb may be used after this call.
  EXPECT_EQ(fcntl(fb, F_GETFD), -1);
}

TEST_F(ZFileTest, OnlyGzipAndBzip2ArePackedBack) {
  const std::string name = dir_.file("x");
  write_file(name, "x");
  struct row {
    zfile_kind kind;
    const char *message;
  };
  const row rows[] = {
      {zfile_kind::archive, "compress: trying to compress archive-file."},
      {zfile_kind::zipcode, "compress: trying to compress zipcode-file."},
      {zfile_kind::lynx, "compress: trying to compress lynx -file."},
      {zfile_kind::none, "compress: unknown compression type"},
      {static_cast<zfile_kind>(9), "compress: unknown compression type"},
  };
  // Source and destination are the same file, so the contents checked after the loop show that a
  // refused kind neither empties nor replaces it.
  for (const row &r : rows) {
    EXPECT_EQ(zfile_compress(name.c_str(), name.c_str(), r.kind), -1) << r.message;
    EXPECT_NE(log_.text().find(r.message), std::string::npos) << r.message;
  }
  EXPECT_EQ(read_file(name), "x");
  // A source that cannot be written is not touched.
  EXPECT_EQ(zfile_compress(name.c_str(), dir_.file("missing/y.gz").c_str(), zfile_kind::gzip), -1);
}

namespace {

// A program of that name first on PATH for the test's lifetime: a shell
// script with the body given.
class ProgramOnPath {
 public:
  // The script is found first because bin goes in front of the old PATH, while the rest of PATH
  // stays in place for the tools the script calls. The result of mkdir is not checked: a test that
  // loops over programs meets the folder again on its second round.
  ProgramOnPath(const trel_test::TempDir &dir, const std::string &name, const std::string &body)
      : old_path_(std::getenv("PATH")) {
    const std::string bin = dir.file("bin");
    mkdir(bin.c_str(), 0700);
    write_file(bin + "/" + name, "#!/bin/sh\n" + body);
    chmod((bin + "/" + name).c_str(), 0700);
    setenv("PATH", (bin + ":" + old_path_).c_str(), 1);
  }
  // Only PATH is restored. The script stays in bin, where nothing finds it any more, so the end of
  // the scope brings back the real program.
  ~ProgramOnPath() { setenv("PATH", old_path_.c_str(), 1); }

 private:
  std::string old_path_;
};

}  // namespace

// A file opened for writing but not changed is never packed back: closing it
// runs no packer and leaves the packed file as it was, even when packing
// would fail.
TEST_F(ZFileTest, AFileThatWasNotWrittenIsNotPackedBack) {
  for (const char *program : {"gzip", "bzip2"}) {
    SCOPED_TRACE(program);
    if (!have_program(program)) GTEST_SKIP() << program << " is not installed";
    const std::string name = dir_.file(std::string("same.d64.") + (program[0] == 'g' ? "gz" : "bz2"));
    write_packed(program, name, sample_data());
    const std::string packed = read_file(name);
    // The script creates this file as its first act, so its absence shows that the packer was
    // never started, not merely that it failed.
    const std::string ran = dir_.file(std::string(program) + "-ran");
    const int fd = zfile_open(name.c_str(), O_RDWR, 0);
    ASSERT_GE(fd, 0);
    // The same bytes written over themselves change nothing either.
    ASSERT_EQ(pwrite(fd, sample_data().data(), 16, 0), 16);
    {
      ProgramOnPath failing(dir_, program, "touch " + ran + "\nexit 1\n");
      // Both calls stand inside the scope of the failing program: had either tried to pack, it
      // would have returned -1.
      EXPECT_EQ(zfile_pack_written(), 0);
      EXPECT_EQ(zfile_close(fd), 0);
    }
    EXPECT_NE(access(ran.c_str(), F_OK), 0) << "the packer ran";
    EXPECT_TRUE(read_file(name) == packed);
    EXPECT_TRUE(temp_files().empty());
  }
}

// While the file is open, each change is packed back once; a failure is
// reported (log, standard error) once for the same data, names the copy that
// keeps the data and keeps it, and is tried again when the data changes or
// the file is closed.
TEST_F(ZFileTest, WrittenDataIsPackedBackWhileOpenAndAFailureIsReportedOnce) {
  REQUIRE_PROGRAM("gzip");
  const std::string name = dir_.file("open.d64.gz");
  write_packed("gzip", name, sample_data());
  const int fd = zfile_open(name.c_str(), O_RDWR, 0);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(temp_files().size(), 1u);
  // With a single file open, the one temporary file must be its unpacked copy; the message checked
  // further down has to give this path.
  const std::string copy = tmp() + "/" + temp_files()[0];
  std::string expected = sample_data();

  ASSERT_EQ(pwrite(fd, "FIRST", 5, 0), 5);
  EXPECT_EQ(zfile_pack_written(), 0);
  expected.replace(0, 5, "FIRST");
  EXPECT_TRUE(unpacked("gzip", name) == expected);
  // Taken after the packing that worked, so it holds FIRST. The failures below must leave exactly
  // these bytes in the image.
  const std::string packed = read_file(name);

  const std::string runs = dir_.file("runs");
  {
    // Each start of the script adds one line to runs, so the length of that file is the number of
    // attempts.
    ProgramOnPath failing(dir_, "gzip", "echo run >> " + runs + "\nexit 1\n");
    ASSERT_EQ(pwrite(fd, "SECOND", 6, 0), 6);
    // Marks the end of the log so far, so that the searches below see only what the two failing
    // calls add.
    const size_t before = log_.text().size();
    EXPECT_EQ(zfile_pack_written(), -1);
    // The second call still returns -1, since the data is still not packed, but it must neither
    // start gzip nor report again.
    EXPECT_EQ(zfile_pack_written(), -1);
    const std::string message = "Cannot pack `" + name + "' back: gzip failed or its output could not be written";
    const std::string logged = log_.text().substr(before);
    EXPECT_NE(logged.find(message), std::string::npos) << logged;
    EXPECT_NE(logged.find("The data written to it is kept in `" + copy + "'."), std::string::npos) << logged;
    // Searches from one character past the first hit, so any result but npos is a second report.
    EXPECT_EQ(logged.find(message, logged.find(message) + 1), std::string::npos) << "reported twice";
    EXPECT_EQ(read_file(runs), "run\n") << "the same data was tried again";
    ASSERT_EQ(pwrite(fd, "THIRD!", 6, 0), 6);
    EXPECT_EQ(zfile_pack_written(), -1);
    EXPECT_EQ(read_file(runs), "run\nrun\n");
    // Closing tries once more although the data has not changed since the last failure, hence the
    // third line in runs.
    EXPECT_EQ(zfile_close(fd), -1);
    EXPECT_EQ(read_file(runs), "run\nrun\nrun\n");
    EXPECT_EQ(zfile_kept_count(), 1);
  }
  EXPECT_TRUE(read_file(name) == packed);
  expected.replace(0, 6, "THIRD!");
  EXPECT_TRUE(read_file(copy) == expected);
  // The failing program's scope has ended, so the kept copy is packed with the real gzip and
  // leaves the list.
  EXPECT_EQ(zfile_close_all(), 0);
  EXPECT_EQ(zfile_kept_count(), 0);
  EXPECT_TRUE(unpacked("gzip", name) == expected);
  EXPECT_TRUE(temp_files().empty());
}

// The frame loop's check comes once every ZFILE_PACK_CHECK_FRAMES frames,
// and only while a file is open for writing.
TEST_F(ZFileTest, PackCheckIsDueEveryFewFramesWhileAFileIsOpenForWriting) {
  REQUIRE_PROGRAM("gzip");
  const std::string name = dir_.file("due.gz");
  write_packed("gzip", name, "data");
  const int reading = zfile_open(name.c_str(), O_RDONLY, 0);
  ASSERT_GE(reading, 0);
  int due = 0;
  for (int frame = 0; frame < 3 * ZFILE_PACK_CHECK_FRAMES; frame++) due += zfile_pack_check_due();
  EXPECT_EQ(due, 0);
  const int writing = zfile_open(name.c_str(), O_RDWR, 0);
  ASSERT_GE(writing, 0);
  // Any 3 * ZFILE_PACK_CHECK_FRAMES frames in a row hold exactly three at which the check falls
  // due, so the sum is 3 wherever the count stood at the start.
  for (int frame = 0; frame < 3 * ZFILE_PACK_CHECK_FRAMES; frame++) due += zfile_pack_check_due();
  EXPECT_EQ(due, 3);
  EXPECT_EQ(zfile_close(writing), 0);
  EXPECT_EQ(zfile_close(reading), 0);
}

// A kill while the packer runs leaves the image whole: the old packed file
// until the new one has replaced it. An image of each kind packs to its own
// new file, so a.d64.gz and a.d64.bz2 side by side never meet.
TEST_F(ZFileTest, AKillWhilePackingLeavesTheOldImageWhole) {
  for (const char *program : {"gzip", "bzip2"}) {
    SCOPED_TRACE(program);
    if (!have_program(program)) GTEST_SKIP() << program << " is not installed";
    const std::string name = dir_.file(std::string("a.d64.") + (program[0] == 'g' ? "gz" : "bz2"));
    write_packed(program, name, sample_data());
    const std::string packed = read_file(name);
    const std::string started = dir_.file("started");
    // Both programs use the same mark, so without this the second round would see the first
    // round's file and kill the child too early.
    std::remove(started.c_str());
    // Writes half of its output, then waits to be killed.
    ProgramOnPath slow(dir_, program, "head -c 100 /dev/zero\ntouch " + started + "\nsleep 30\n");
    // The opening, writing and packing happen in a child, so that the kill hits a process in the
    // middle of zfile_close and the test itself lives on to look at the image.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      const int fd = zfile_open(name.c_str(), O_RDWR, 0);
      // _exit leaves without running the test's destructors or gtest's own code in the child,
      // which shares the parent's folders. An exit with 2 is no death by signal, so the
      // WIFSIGNALED check below would report it.
      if (fd < 0 || pwrite(fd, "KILLED", 6, 0) != 6) _exit(2);
      zfile_close(fd);
      _exit(0);
    }
    // Waits at most 1000 times 10 ms, about 10 seconds. The script sleeps for 30, so it is still
    // running when the mark is seen.
    for (int i = 0; i < 1000 && access(started.c_str(), F_OK) != 0; i++) usleep(10000);
    // An EXPECT, so that even after a failure here the child is still killed and waited for.
    EXPECT_EQ(access(started.c_str(), F_OK), 0) << "the packer did not start";
    // SIGKILL cannot be caught, so the layer gets no chance to clean up or restore; the image must
    // be whole at that very moment.
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_TRUE(read_file(name) == packed) << read_file(name).size() << " bytes";
  }
}
