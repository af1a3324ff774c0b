// The label tables: adding with its warnings, lookups by name and location,
// removing, showing and saving as a command file.
#include <unistd.h>

#include <string>

#include "mon_commands_fixture.h"
#include "support/tempdir.h"

namespace {

using mon_test::Commands;

class Labels : public Commands {};

TEST_F(Labels, AddingWarnsOnlyWhenAnotherNameOrPlaceIsInvolved) {
  mon_add_label(Commands::at(0x1000), ".start");
  // Naming the computer and leaving the space to its default reach the same table, so this repeats
  // the pair above.
  mon_add_label(Commands::at(0x1000, MON_SPACE_COMPUTER), ".start");
  EXPECT_EQ(output(), "") << "the same label again is no news";
  mon_add_label(Commands::at(0x1000), ".other");
  EXPECT_EQ(output(), "Warning: label(s) for address $1000 already exist.\n");
  // $2000 is free, so just the move of the name is told. Going back to $1000 below meets both
  // conditions, and the warning about the place comes before the one about the name.
  mon_add_label(Commands::at(0x2000), ".start");
  EXPECT_EQ(output(), "Changing address of label .start from $1000 to $2000\n");
  mon_add_label(Commands::at(0x1000), ".start");
  EXPECT_EQ(output(),
            "Warning: label(s) for address $1000 already exist.\n"
            "Changing address of label .start from $2000 to $1000\n");
}

TEST_F(Labels, LookupsGiveTheNewestEntry) {
  mon_add_label(Commands::at(0x1000), ".start");
  mon_add_label(Commands::at(0x2000), ".start");
  EXPECT_EQ(mon_address_for_label(MON_SPACE_DEFAULT, ".start"), 0x2000);
  // Adding .start again leaves the older pair in the table: the name leads to $2000, while $1000
  // still leads to the name.
  EXPECT_STREQ(mon_label_for_address(MON_SPACE_COMPUTER, 0x1000), ".start") << "the old place keeps its name";
  EXPECT_EQ(mon_address_for_label(MON_SPACE_COMPUTER, ".START"), -1) << "names are compared with case";
  EXPECT_EQ(mon_label_for_address(MON_SPACE_COMPUTER, 0x3000), nullptr);
  // $0000 and $00ff share a bucket; each finds its own name.
  mon_add_label(Commands::at(0x0000), ".zero");
  mon_add_label(Commands::at(0x00ff), ".high");
  EXPECT_STREQ(mon_label_for_address(MON_SPACE_COMPUTER, 0x0000), ".zero");
  EXPECT_STREQ(mon_label_for_address(MON_SPACE_COMPUTER, 0x00ff), ".high");
  // Each space has its own table.
  mon_add_label(Commands::at(0x0500, MON_SPACE_DISK9), ".drive");
  EXPECT_EQ(mon_address_for_label(MON_SPACE_COMPUTER, ".drive"), -1);
  // MON_SPACE_DEFAULT is resolved when a command runs, so changing the default space turns the
  // same kind of lookup to the drive's table.
  mon_state.default_space = MON_SPACE_DISK9;
  EXPECT_EQ(mon_address_for_label(MON_SPACE_DEFAULT, ".drive"), 0x0500);
  EXPECT_EQ(output(), "Changing address of label .start from $1000 to $2000\n");
}

TEST_F(Labels, RemovingTakesOnlyTheNewestPairOfThatName) {
  mon_add_label(Commands::at(0x1000), ".start");
  mon_add_label(Commands::at(0x1100), ".loop");
  mon_add_label(Commands::at(0x2000), ".start");
  output();
  mon_remove_label(MON_SPACE_DEFAULT, ".start");
  EXPECT_EQ(mon_address_for_label(MON_SPACE_COMPUTER, ".start"), 0x1000) << "the older pair comes back";
  EXPECT_EQ(mon_label_for_address(MON_SPACE_COMPUTER, 0x2000), nullptr);
  EXPECT_STREQ(mon_label_for_address(MON_SPACE_COMPUTER, 0x1000), ".start");
  // One .start is left and goes here. The next two calls find nothing and must stay silent: the
  // output checked below holds just the remaining label.
  mon_remove_label(MON_SPACE_COMPUTER, ".start");
  mon_remove_label(MON_SPACE_COMPUTER, ".start");
  mon_remove_label(MON_SPACE_COMPUTER, ".never");
  EXPECT_EQ(mon_address_for_label(MON_SPACE_COMPUTER, ".start"), -1);
  mon_show_labels(MON_SPACE_DEFAULT);
  EXPECT_EQ(output(), "$1100 .loop\n");
}

TEST_F(Labels, ShownAndSavedNewestFirst) {
  mon_add_label(Commands::at(0x1000), ".start");
  mon_add_label(Commands::at(0xc000), ".data");
  mon_show_labels(MON_SPACE_COMPUTER);
  EXPECT_EQ(output(), "$c000 .data\n$1000 .start\n");
  const std::string file = dir_.file("labels");
  mon_save_labels(MON_SPACE_DEFAULT, file.c_str());
  EXPECT_EQ(output(), "Saving symbol table to `" + file + "'...\n");
  // The lines are add-label commands with the space in front, C for the computer and 9 for the
  // drive, so the file can be played back by the monitor.
  EXPECT_EQ(trel_test::read_file(file), "al C:c000 .data\nal C:1000 .start\n");
  mon_add_label(Commands::at(0x0300, MON_SPACE_DISK9), ".job");
  mon_save_labels(MON_SPACE_DISK9, file.c_str());
  output();
  EXPECT_EQ(trel_test::read_file(file), "al 9:0300 .job\n");
  const std::string bad = dir_.file("no/such/folder");
  mon_save_labels(MON_SPACE_COMPUTER, bad.c_str());
  EXPECT_EQ(output(), "Saving for `" + bad + "' failed: No such file or directory.\n");
}

TEST_F(Labels, ANameAddedAgainAndAgainComesBackNewestFirstAsItIsRemoved) {
  for (uint32_t location : {0x1000u, 0x2000u, 0x3000u}) mon_add_label(Commands::at(location), ".again");
  // This newest entry stands in front of the .again entries, so a removal has to go past it and
  // leave it in place.
  mon_add_label(Commands::at(0x4000), ".other");
  output();
  for (int expected : {0x3000, 0x2000, 0x1000, -1}) {
    EXPECT_EQ(mon_address_for_label(MON_SPACE_COMPUTER, ".again"), expected);
    mon_remove_label(MON_SPACE_COMPUTER, ".again");
  }
  EXPECT_EQ(mon_address_for_label(MON_SPACE_COMPUTER, ".other"), 0x4000);
  mon_show_labels(MON_SPACE_COMPUTER);
  EXPECT_EQ(output(), "$4000 .other\n");
}

TEST_F(Labels, SavingToAFullDeviceSaysSo) {
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "/dev/full is not there";
  mon_add_label(Commands::at(0x1000), ".start");
  // The device opens, so the announcement is printed; the single short line fails when it is
  // written out.
  mon_save_labels(MON_SPACE_COMPUTER, "/dev/full");
  EXPECT_EQ(output(), "Saving symbol table to `/dev/full'...\nSaving for `/dev/full' failed: No space left on device.\n");
}

// A label file comes with a program: loading it adds its labels and runs
// nothing else, not even a second command after a label on the same line.
TEST_F(Labels, LoadingAFileRunsOnlyItsLabelDefinitions) {
  const std::string file = dir_.file("labels");
  const std::string written = dir_.file("written");
  // Each of these is a valid command that would leave a trace: a written file, the label .x, a
  // display or a changed PC. The second begins with a label definition but carries a command after
  // the semicolon, and is refused whole.
  const std::string refused[] = {
      "save \"" + written + "\" 0 ffff",
      "al 1000 .x ; bsave \"" + written + "\" 0 1",
      "m 1000",
      "r PC=1234",
  };
  // The accepted lines stand between the refused ones, so a refusal must not end the loading. The
  // empty line and the one with two spaces are passed over in silence, and the last line has no
  // line end.
  trel_test::write_file(file, "al C:c000 .data\n" + refused[0] + "\n" + refused[1] + "\n\n" +
                                  "add_label 9:0300 .job\n" + refused[2] + "\n  \n" + refused[3] +
                                  "\nal C:c001 .more");
  mon_load_labels(MON_SPACE_DEFAULT, file.c_str());
  mon_play_file();
  std::string said;
  for (const std::string &line : refused) said += "Not a label definition, not run: " + line + "\n";
  EXPECT_EQ(output(), said);
  EXPECT_EQ(mon_address_for_label(MON_SPACE_COMPUTER, ".data"), 0xc000);
  EXPECT_EQ(mon_address_for_label(MON_SPACE_COMPUTER, ".more"), 0xc001);
  EXPECT_EQ(mon_address_for_label(MON_SPACE_DISK9, ".job"), 0x0300);
  EXPECT_EQ(mon_address_for_label(MON_SPACE_COMPUTER, ".x"), -1);
  EXPECT_NE(access(written.c_str(), F_OK), 0) << "no file was written";
  EXPECT_NE(mon_get_register(MON_SPACE_COMPUTER, MON_REG_PC), 0x1234);
  EXPECT_EQ(mon_playback_requested(), 0);

  // The same file played back as commands runs every line.
  mon_request_playback(file.c_str());
  mon_play_file();
  output();
  // These two results show that the refused lines do work as commands, which gives the absent file
  // and the unchanged PC above their meaning.
  EXPECT_EQ(access(written.c_str(), F_OK), 0);
  EXPECT_EQ(mon_get_register(MON_SPACE_COMPUTER, MON_REG_PC), 0x1234);
}

TEST_F(Labels, SetUpEmptiesEveryTable) {
  mon_add_label(Commands::at(0x1000), ".start");
  mon_add_label(Commands::at(0x1000, MON_SPACE_DISK9), ".nine");
  // Setting up again drops the labels of both spaces. One is checked by name and the other by
  // location, as both kinds of lookup have to come up empty.
  mon_setup(&computer().link, nullptr, &drive9().link);
  EXPECT_EQ(mon_address_for_label(MON_SPACE_COMPUTER, ".start"), -1);
  EXPECT_EQ(mon_label_for_address(MON_SPACE_DISK9, 0x1000), nullptr);
}

}  // namespace
