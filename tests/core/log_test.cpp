// Log lines, log sources, the log file and warning sets.
#include "core/log.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/dos_paths.h"
#include "core/util.h"
#include "support/boot_log_lock.h"
#include "support/tempdir.h"

using trel_test::BootLogLock;
using trel_test::read_file;
using trel_test::TempDir;

namespace {

// Makes a temporary file the log stream; text() is everything written so far.
class LogTest : public testing::Test {
 protected:
  // log_use_stream leaves the stream in the test's ownership: log_stop does not close it, so
  // TearDown does.
  void SetUp() override {
    f_ = std::tmpfile();
    ASSERT_NE(f_, nullptr);
    ASSERT_EQ(log_use_stream(f_), 0);
  }
  void TearDown() override {
    // The log must let go of the stream before it is closed, or a later line would go to a dead
    // FILE.
    log_stop();
    std::fclose(f_);
  }
  // Takes the length from the write position, reads from the start, then goes back to the end.
  // Without that last seek the next log line would not be appended properly, since C requires a
  // repositioning between reading and writing one stream.
  std::string text() {
    std::fflush(f_);
    long end = std::ftell(f_);
    std::string s(static_cast<size_t>(end), '\0');
    std::rewind(f_);
    s.resize(std::fread(s.data(), 1, s.size(), f_));
    std::fseek(f_, 0, SEEK_END);
    return s;
  }
  FILE *f_ = nullptr;
};

// Keeps LogFileName as it was.
class LogFileNameGuard {
 public:
  // Main-log lines that earlier tests wrote with no stream open would come
  // first in the next log file: they are not this test's.
  LogFileNameGuard() : old_(log_file_name() ? log_file_name() : ""), had_(log_file_name()) {
    log_stop();
    dos_log_fallback_take();
  }
  // Stops the log first, so no test leaves its own file open as the log stream, then puts the name
  // back.
  ~LogFileNameGuard() {
    log_stop();
    log_file_name_set(had_ ? old_.c_str() : nullptr);
  }

 private:
  std::string old_;
  // old_ is empty both for no name and for an empty name; this flag tells them apart, so that null
  // is restored as null.
  bool had_;
};

// Gives log_emit the va_list it needs from ordinary arguments. Level 1 comes out as a warning in
// NamedSourceLines.
int emit_v(log_handle h, int level, const char *format, ...) {
  va_list ap;
  va_start(ap, format);
  int rc = log_emit(h, level, format, ap);
  va_end(ap);
  return rc;
}

}  // namespace

// ---- Line format ----

TEST_F(LogTest, MainLogHasNoNamePrefix) {
  EXPECT_EQ(log_info(LOG_MAIN, "*** TREL Version %s ***", "1.0a"), 0);
  EXPECT_EQ(log_warn(LOG_MAIN, "w %d", 1), 0);
  EXPECT_EQ(log_err(LOG_MAIN, "e %s", "x"), 0);
  EXPECT_EQ(log_trace("t%c", '!'), 0);
  EXPECT_EQ(text(), "*** TREL Version 1.0a ***\nWarning: w 1\nError: e x\nt!\n");
}

TEST_F(LogTest, NamedSourceLines) {
  log_handle vic = log_source_open("VIC-II");
  ASSERT_GE(vic, 0);
  EXPECT_EQ(log_info(vic, "Initialized %s.", "ok"), 0);
  EXPECT_EQ(log_warn(vic, "bad line %d", 48), 0);
  EXPECT_EQ(log_err(vic, "no memory"), 0);
  EXPECT_EQ(emit_v(vic, 1, "via %s", "emit"), 0);
  EXPECT_EQ(text(),
            "VIC-II: Initialized ok.\n"
            "VIC-II: Warning: bad line 48\n"
            "VIC-II: Error: no memory\n"
            "VIC-II: Warning: via emit\n");
  log_source_close(vic);
}

TEST_F(LogTest, EmptyNameWritesLikeTheMainLog) {
  // An empty name drops the colon and space as well, not just the name.
  log_handle h = log_source_open("");
  ASSERT_GE(h, 0);
  EXPECT_EQ(log_warn(h, "plain"), 0);
  EXPECT_EQ(text(), "Warning: plain\n");
  log_source_close(h);
}

// The log ends each message with a newline of its own, so one in the format comes on top of it:
// "line\n" is written as the line and then an empty one.
TEST_F(LogTest, FormatEndingWithNewlineLeavesAnEmptyLine) {
  EXPECT_EQ(log_info(LOG_MAIN, "\nExiting..."), 0);
  EXPECT_EQ(log_info(LOG_MAIN, "line\n"), 0);
  EXPECT_EQ(text(), "\nExiting...\nline\n\n");
}

TEST_F(LogTest, RefusedHandlesWriteNothing) {
  EXPECT_EQ(log_info(LOG_NONE, "never"), -1);
  EXPECT_EQ(log_err(-3, "never"), -1);
  log_handle h = log_source_open("Gone");
  ASSERT_EQ(log_source_close(h), 0);
  EXPECT_EQ(log_info(h, "never"), -1);          // a free slot
  EXPECT_EQ(log_info(h + 1000, "never"), -1);   // never handed out
  EXPECT_EQ(text(), "");
}

// With no stream open, a line is still accepted with 0 and kept in the fallback text. Refused
// handles give -1 and leave no trace there.
TEST(LogNoStream, NamedAndMainLinesGoToTheFallback) {
  log_stop();
  // Taking the text also empties it, which removes lines left by earlier tests.
  dos_log_fallback_take();
  log_handle h = log_source_open("Tape");
  EXPECT_EQ(log_info(h, "kept"), 0);
  EXPECT_EQ(log_err(h, "kept %d", 2), 0);
  EXPECT_EQ(log_info(LOG_MAIN, "to the fallback"), 0);
  EXPECT_EQ(log_err(LOG_MAIN, "to the fallback"), 0);
  EXPECT_EQ(log_info(LOG_NONE, "refused"), -1);
  log_source_close(h);
  EXPECT_EQ(log_info(h, "closed"), -1);
  EXPECT_EQ(dos_log_fallback_take(),
            "Tape: kept\nTape: Error: kept 2\nto the fallback\nError: to the fallback\n");
}

TEST(LogNoStream, UseStreamRefusesNone) { EXPECT_EQ(log_use_stream(nullptr), -1); }

// ---- Sources ----

TEST(LogSources, SameNameTwiceGivesTwoHandles) {
  log_handle a = log_source_open("VIA");
  log_handle b = log_source_open("VIA");
  EXPECT_GE(a, 0);
  EXPECT_NE(a, b);
  if (a == 0) {
    EXPECT_EQ(b, 1);  // in a fresh process (as under CTest): handles 0 and 1
  }
  ASSERT_EQ(log_source_close(a), 0);
  log_handle x = log_source_open("X");
  EXPECT_EQ(x, a);  // the first free slot is reused
  EXPECT_EQ(log_source_close(x), 0);
  EXPECT_EQ(log_source_close(x), -1);  // already free
  EXPECT_EQ(log_source_close(b), 0);
  EXPECT_EQ(log_source_close(LOG_MAIN), -1);
  EXPECT_EQ(log_source_close(LOG_NONE), -1);
}

// All 300 sources are opened before the first line is written, so the early names and handles must
// survive the growth of the table.
TEST(LogSources, TableGrowsPastItsFirstRoom) {
  FILE *f = std::tmpfile();
  ASSERT_EQ(log_use_stream(f), 0);
  std::vector<log_handle> handles;
  for (int i = 0; i < 300; i++) {
    // This string is gone at the end of each pass, so the lines below come out right only if the
    // log keeps its own copy of the name.
    std::string name = "S" + std::to_string(i);
    handles.push_back(log_source_open(name.c_str()));
  }
  for (int i = 0; i < 300; i++) EXPECT_EQ(log_info(handles[i], "%d", i), 0);
  std::fflush(f);
  std::rewind(f);
  // The longest line is "S299: 299" with its newline, 10 characters, so fgets gets each line
  // whole.
  char line[64];
  for (int i = 0; i < 300; i++) {
    ASSERT_NE(std::fgets(line, sizeof line, f), nullptr);
    EXPECT_EQ(std::string(line), "S" + std::to_string(i) + ": " + std::to_string(i) + "\n");
  }
  for (log_handle h : handles) EXPECT_EQ(log_source_close(h), 0);
  log_stop();
  std::fclose(f);
}

// ---- log_start and LogFileName ----

TEST(LogStart, NamedFile) {
  LogFileNameGuard guard;
  TempDir tmp;
  std::string name = tmp.file("my.log");
  trel_test::write_file(name, "old contents\n");
  ASSERT_EQ(log_file_name_set(name.c_str()), 0);
  EXPECT_STREQ(log_file_name(), name.c_str());
  ASSERT_EQ(log_start(), 0);
  log_handle h = log_source_open("Serial");
  log_info(h, "hello");
  log_info(LOG_MAIN, "main");
  // The log is stopped before the file is read, so that no line is still waiting in the stream's
  // buffer.
  log_stop();
  EXPECT_EQ(read_file(name), "Serial: hello\nmain\n");  // replaced, not appended
  log_source_close(h);
}

TEST(LogStart, MainLinesFromBeforeComeFirst) {
  LogFileNameGuard guard;
  TempDir tmp;
  std::string name = tmp.file("early.log");
  // The guard has just stopped the log, so these two lines go to the fallback; log_start then
  // writes them at the top of the new file.
  log_err(LOG_MAIN, "early %d", 1);
  log_info(LOG_MAIN, "early %d", 2);
  log_file_name_set(name.c_str());
  ASSERT_EQ(log_start(), 0);
  log_info(LOG_MAIN, "after");
  log_stop();
  EXPECT_EQ(read_file(name), "Error: early 1\nearly 2\nafter\n");
  // Handed over once: the next log file does not repeat them.
  ASSERT_EQ(log_start(), 0);
  log_stop();
  EXPECT_EQ(read_file(name), "");
}

TEST(LogStart, WorksAfterASourceWasOpened) {
  // A component (the REU setter) opens its log before start-up
  // starts logging; log_start must still work.
  LogFileNameGuard guard;
  TempDir tmp;
  std::string name = tmp.file("after.log");
  log_handle reu = log_source_open("REU");
  EXPECT_EQ(log_warn(reu, "before the start"), 0);  // kept for the file
  log_file_name_set(name.c_str());
  EXPECT_EQ(log_start(), 0);
  EXPECT_EQ(log_info(reu, "after the start"), 0);
  log_stop();
  EXPECT_EQ(read_file(name), "REU: Warning: before the start\nREU: after the start\n");
  log_source_close(reu);
}

TEST(LogStart, CanStartAgainAfterStop) {
  LogFileNameGuard guard;
  TempDir tmp;
  std::string one = tmp.file("one.log"), two = tmp.file("two.log");
  log_file_name_set(one.c_str());
  ASSERT_EQ(log_start(), 0);
  log_info(LOG_MAIN, "1");
  // A new name has no effect on the open stream; it counts from the next log_start. So "1" is in
  // the first file and "2" in the second.
  log_file_name_set(two.c_str());
  ASSERT_EQ(log_start(), 0);  // a second start replaces the stream
  log_info(LOG_MAIN, "2");
  log_stop();
  EXPECT_EQ(read_file(one), "1\n");
  EXPECT_EQ(read_file(two), "2\n");
}

// log_start does not create missing directories; it reports the failure with -1.
TEST(LogStart, UncreatableFileFails) {
  LogFileNameGuard guard;
  TempDir tmp;
  std::string name = tmp.file("no/such/dir/x.log");
  log_file_name_set(name.c_str());
  EXPECT_EQ(log_start(), -1);
}

TEST(LogStart, DashIsTheStandardOutput) {
  BootLogLock lock;
  LogFileNameGuard guard;
  std::string default_file = std::string(dos_boot_dir()) + "/trel.log";
  // A file left by an earlier run would make the check for a missing file fail.
  unlink(default_file.c_str());
  log_file_name_set("-");
  // Capturing has to begin before log_start, so that everything written from then on is caught.
  testing::internal::CaptureStdout();
  int rc = log_start();
  log_handle h = log_source_open("Video");
  log_info(h, "to stdout");
  log_warn(LOG_MAIN, "main too");
  log_stop();
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(out, "Video: to stdout\nWarning: main too\n");
  EXPECT_NE(access(default_file.c_str(), F_OK), 0);  // no file was created
  log_source_close(h);
}

TEST(LogStart, DefaultFileInTheBootDirectory) {
  BootLogLock lock;
  LogFileNameGuard guard;
  std::string default_file = std::string(dos_boot_dir()) + "/trel.log";
  // Both no name and an empty name select the default file. The cast gives the list a single
  // element type; a bare nullptr beside a string literal would not compile.
  for (const char *value : {static_cast<const char *>(nullptr), ""}) {
    unlink(default_file.c_str());
    log_file_name_set(value);
    ASSERT_EQ(log_start(), 0);
    log_info(LOG_MAIN, "default");
    log_stop();
    EXPECT_EQ(read_file(default_file), "default\n");
  }
  unlink(default_file.c_str());
}

TEST(LogFileNameSetting, KeepsACopyOrNone) {
  LogFileNameGuard guard;
  char name[] = "abc.log";
  EXPECT_EQ(log_file_name_set(name), 0);
  // Changing the caller's array shows that the setting holds its own copy of the text.
  name[0] = 'x';
  EXPECT_STREQ(log_file_name(), "abc.log");
  EXPECT_EQ(log_file_name_set(nullptr), 0);
  EXPECT_EQ(log_file_name(), nullptr);
}

// ---- Warning sets ----

TEST_F(LogTest, WarningPrintsOnceUntilCleared) {
  // The set holds one bit for each of 128 warning numbers. The first emit of number 5 sets its bit
  // and prints; the second finds it set and stays silent, until the clear resets it.
  warning_set *set = warning_set_create("SID", 128);
  ASSERT_NE(set, nullptr);
  EXPECT_STREQ(set->name, "SID");
  EXPECT_EQ(set->count, 128);
  warning_set_emit(set, 5, "register %d", 0x17);
  warning_set_emit(set, 5, "register %d", 0x17);
  EXPECT_EQ(text(), "SID: Warning: register 23\n");
  warning_set_clear(set);
  warning_set_emit(set, 5, "again");
  EXPECT_EQ(text(), "SID: Warning: register 23\nSID: Warning: again\n");
  warning_set_free(set);
}

// A set of 4 covers numbers 0 to 3. Numbers -1 and 4 lie just outside on either side and have no
// bit to remember them, so they are printed each time.
TEST_F(LogTest, WarningOutsideTheSetPrintsEveryTime) {
  warning_set *set = warning_set_create("SOUND", 4);
  warning_set_emit(set, -1, "a");
  warning_set_emit(set, -1, "a");
  warning_set_emit(set, 4, "b");
  warning_set_emit(set, 4, "b");
  EXPECT_EQ(text(), "SOUND: Warning: a\nSOUND: Warning: a\nSOUND: Warning: b\nSOUND: Warning: b\n");
  warning_set_free(set);
}

// Warning n has bit n % 8 of byte n / 8, lowest bit first: 9 is bit 1 of byte 1, 0x02, and 19 is
// bit 3 of byte 2, 0x08. Twenty warnings therefore need three bytes.
TEST_F(LogTest, WarningBitsLayout) {
  warning_set *set = warning_set_create("BITS", 20);
  ASSERT_NE(set->bits, nullptr);
  for (int i = 0; i < 3; i++) EXPECT_EQ(set->bits[i], 0);
  warning_set_emit(set, 9, "x");
  warning_set_emit(set, 0, "x");
  warning_set_emit(set, 19, "x");
  EXPECT_EQ(set->bits[0], 0x01);
  EXPECT_EQ(set->bits[1], 0x02);
  EXPECT_EQ(set->bits[2], 0x08);
  warning_set_free(set);
  // With no warnings to track there is no bit array, and even number 0 is outside the set.
  warning_set *empty = warning_set_create("EMPTY", 0);
  EXPECT_EQ(empty->bits, nullptr);
  warning_set_emit(empty, 0, "always");
  warning_set_emit(empty, 0, "always");
  EXPECT_EQ(text(), "BITS: Warning: x\nBITS: Warning: x\nBITS: Warning: x\n"
                    "EMPTY: Warning: always\nEMPTY: Warning: always\n");
  warning_set_free(empty);
}

// The sets form one linked list with the newest at its head, and clearing with null walks through
// all of it. Printing both warnings a second time proves that the bits were reset.
TEST_F(LogTest, ClearWithNoneClearsEverySet) {
  warning_set *a = warning_set_create("A", 8);
  warning_set *b = warning_set_create("B", 8);
  EXPECT_EQ(b->next, a);  // the most recent set first
  warning_set_emit(a, 1, "1");
  warning_set_emit(b, 2, "2");
  warning_set_clear(nullptr);
  EXPECT_EQ(a->bits[0], 0);
  EXPECT_EQ(b->bits[0], 0);
  warning_set_emit(a, 1, "1");
  warning_set_emit(b, 2, "2");
  EXPECT_EQ(text(), "A: Warning: 1\nB: Warning: 2\nA: Warning: 1\nB: Warning: 2\n");
  // b is the head of the list, so freeing it must make a the head again; the next set created then
  // links straight to a.
  warning_set_free(b);
  warning_set *c = warning_set_create("C", 8);
  EXPECT_EQ(c->next, a);  // b was unlinked
  warning_set_free(a);
  warning_set_free(c);
}

// The limit applies to the formatted message alone: of 2000 characters 1023 remain, and the set's
// name, the prefix and the newline are added on top.
TEST_F(LogTest, WarningTextIsAtMost1023Characters) {
  warning_set *set = warning_set_create("LONG", 1);
  std::string longtext(2000, 'z');
  warning_set_emit(set, -1, "%s", longtext.c_str());
  EXPECT_EQ(text(), "LONG: Warning: " + std::string(1023, 'z') + "\n");
  warning_set_free(set);
}

namespace {
// The box callback gets only a text pointer, so the message is copied here for the test to examine
// afterwards.
std::string boxed;
void box(const char *text) { boxed = text; }
}  // namespace

TEST_F(LogTest, AUserErrorGoesToTheLogTheStandardErrorAndTheBox) {
  // The variable outlives a test, so a repeated run would otherwise start with the text of the
  // last one.
  boxed.clear();
  testing::internal::CaptureStderr();
  EXPECT_EQ(log_user_error(LOG_MAIN, "Cannot attach `%s': %s.", "a.d64", "no such file"), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Cannot attach `a.d64': no such file.\n");
  EXPECT_EQ(boxed, "");  // no box until the user interface sets one
  // The "Error: " prefix is found in the log only; the standard error and the box get the bare
  // message.
  EXPECT_NE(text().find("Error: Cannot attach `a.d64': no such file."), std::string::npos);
  log_set_error_box(box);
  testing::internal::CaptureStderr();
  log_user_error(LOG_MAIN, "%s", "Second.");
  // The text is dropped; capturing just keeps the message out of the test output.
  testing::internal::GetCapturedStderr();
  // The callback is kept beyond this test, so it is removed here to keep later user errors from
  // reaching box.
  log_set_error_box(nullptr);
  EXPECT_EQ(boxed, "Second.");
}
