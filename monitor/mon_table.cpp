// The command table and the help command.
#include "monitor/mon_table.h"

#include <array>
#include <cstring>
#include <strings.h>

#include "monitor/mon_grammar.h"

namespace {

// The column at which the help list places its second item of a line.
constexpr int HELP_COLUMN_WIDTH = 40;

// Each row holds the name, the abbreviation, the token, the scanner state for the arguments, and
// the syntax and help texts. An empty abbreviation means none, and a null text means there is
// nothing to show. The first row has an empty name and the bad-command token; the last carries
// MON_TOKEN_END, which the loops below stop at, so it must stay last. MON_COMMAND_ROWS counts the
// rows before it and has to change with them: too many rows do not compile, and too few leave
// zeroed rows behind the end row.
constexpr std::array<mon_command_row, MON_COMMAND_ROWS + 1> command_rows = {{
    {"", "", BAD_CMD, mon_scan_state::normal,
     nullptr,
     nullptr},
    {"~", "", CONVERT_OP, mon_scan_state::normal,
     "<number>",
     "Display the specified number in decimal, hex, octal and binary."},
    {">", "", CMD_ENTER_DATA, mon_scan_state::normal,
     "[<address>] <data_list>",
     "Write the specified data at `address'."},
    {"@", "", CMD_DISK, mon_scan_state::rest_of_line,
     "<disk command>",
     "Perform a disk command on the currently attached disk image on drive 8.  The\nspecified disk command is sent to the drive's channel #15."},
    {"]", "", CMD_ENTER_BIN_DATA, mon_scan_state::normal,
     nullptr,
     nullptr},
    {"a", "", CMD_ASSEMBLE, mon_scan_state::normal,
     "<address> [ <instruction> [: <instruction>]* ]",
     "Assemble instructions to the specified address.  If only one instruction\nis specified, enter assembly mode (enter an empty line to exit assembly\nmode)."},
    {"add_label", "al", CMD_ADD_LABEL, mon_scan_state::normal,
     "<address> <label>",
     "Map a given address to a label.  This label can be used when entering\nassembly code and is shown during disassembly."},
    {"bank", "", CMD_BANK, mon_scan_state::bank_name,
     "[<memspace>] [bankname]",
     "If bankname is not given, print the possible banks for the memspace.\nIf bankname is given set the current bank in the memspace to the given\nbank."},
    {"bload", "bl", CMD_BLOAD, mon_scan_state::filename,
     "\"<filename>\" <address>",
     "Load the specified file into memory at the specified address."},
    {"br", "", CMD_BLOCK_READ, mon_scan_state::normal,
     "<track> <sector> [<address>]",
     "Read the block at the specified track and sector.  If an address is\nspecified, the data is loaded into memory.  If no address is given, the\ndata is displayed using the default datatype."},
    {"break", "", CMD_BREAK, mon_scan_state::normal,
     "[<address> [if <cond_expr>] ]",
     "If no address is given, the currently valid watchpoints are printed.\nIf an address is given, a breakpoint is set for that address and the\nbreakpoint number is printed.  A conditional expression can also be\nspecified for the breakpoint.  For more information on conditions, see\nthe CONDITION command."},
    {"brmon", "", CMD_BRMON, mon_scan_state::normal,
     nullptr,
     nullptr},
    {"bsave", "bs", CMD_BSAVE, mon_scan_state::filename,
     "\"<filename>\" <address1> <address2>",
     "Save the memory from address1 to address2 to the specified file."},
    {"bw", "", CMD_BLOCK_WRITE, mon_scan_state::normal,
     "<track> <sector> <address>",
     "Write a block of data at `address' on the specified track and sector\nof disk in drive 8."},
    {"cd", "", CMD_CHDIR, mon_scan_state::rest_of_line,
     "<directory>",
     "Change the working directory."},
    {"command", "", CMD_COMMAND, mon_scan_state::normal,
     "<checknum> \"<command>\"",
     "Specify `command' as the command to execute when checkpoint `checknum'\nis hit.  Note that the `x' command is not yet supported as a\ncommand argument."},
    {"compare", "c", CMD_COMPARE, mon_scan_state::normal,
     "<address_range> <address>",
     "Compare memory from the source specified by the address range to the\ndestination specified by the address.  The regions may overlap.  Any\nvalues that miscompare are displayed using the default displaytype.\n"},
    {"condition", "cond", CMD_CONDITION, mon_scan_state::normal,
     "<checknum> if <cond_expr>",
     "Each time the specified checkpoint is examined, the condition is\nevaluated.  If it evalutes to true, the checkpoint is activated.\nOtherwise, it is ignores.  If registers are specified in the expression,\nthe values used are those at the time the checkpoint is examined, not\nwhen the condition is set.\n"},
    {"d", "", CMD_DISASSEMBLE, mon_scan_state::normal,
     "[<address> [<address>]]",
     "Disassemble instructions.  If two addresses are specified, they are used\nas a start and end address.  If only one is specified, it is treated as\nthe start address and a default number of instructions are\ndisassembled.  If no addresses are specified, a default number of\ninstructions are disassembled from the dot address."},
    {"delete", "del", CMD_DELETE, mon_scan_state::normal,
     "<checknum>",
     "Delete checkpoint `checknum'."},
    {"delete_label", "dl", CMD_DEL_LABEL, mon_scan_state::normal,
     nullptr,
     nullptr},
    {"device", "dev", CMD_DEVICE, mon_scan_state::normal,
     "[c:|d:]",
     "Set the default memory device to either the computer `c:' or the\ndisk (`d:')."},
    {"disable", "", CMD_CHECKPT_ONOFF, mon_scan_state::normal,
     "<checknum>",
     "Disable checkpoint `checknum'."},
    {"down", "", CMD_DOWN, mon_scan_state::normal,
     nullptr,
     nullptr},
    {"dump", "", CMD_DUMP, mon_scan_state::filename,
     nullptr,
     nullptr},
    {"enable", "", CMD_CHECKPT_ONOFF, mon_scan_state::normal,
     "<checknum>",
     "Enable checkpoint `checknum'."},
    {"exit", "x", CMD_EXIT, mon_scan_state::normal,
     nullptr,
     "Leave the monitor and return to execution."},
    {"fill", "f", CMD_FILL, mon_scan_state::normal,
     "<address_range> <data_list>",
     "Fill memory in the specified address range with the data in\n<data_list>.  If the size of the address range is greater than the size\nof the data_list, the data_list is repeated."},
    {"goto", "g", CMD_GOTO, mon_scan_state::normal,
     "<address>",
     "Change the PC to ADDRESS and continue execution"},
    {"help", "?", CMD_HELP, mon_scan_state::rest_of_line,
     nullptr,
     nullptr},
    {"hunt", "h", CMD_HUNT, mon_scan_state::normal,
     "<address_range> <data_list>",
     "Hunt memory in the specified address range for the data in\n<data_list>.  If the data is found, the starting address of the match is\ndisplayed.  The entire range is searched for all possible matches."},
    {"i", "", CMD_TEXT_DISPLAY, mon_scan_state::normal,
     "<address_opt_range>",
     "Display memory contents as PETSCII text."},
    {"ignore", "", CMD_IGNORE, mon_scan_state::normal,
     "<checknum> [<count>]",
     "Ignore a checkpoint a given number of crossings.  If no count is given,\nthe default value is 1.\n"},
    {"io", "", CMD_IO, mon_scan_state::normal,
     nullptr,
     nullptr},
    {"load", "l", CMD_LOAD, mon_scan_state::filename,
     "\"<filename>\" <address>",
     "Load the specified file into memory at the specified address. Set BASIC\npointers appropriately (not all emulators). Use (otherwise ignored)\ntwo-byte load address from file if no address specified."},
    {"load_labels", "ll", CMD_LOAD_LABELS, mon_scan_state::filename,
     "[<memspace>] \"<filename>\"",
     "Load a file containing a mapping of labels to addresses.  If no memory\nspace is specified, the default readspace is used."},
    {"m", "", CMD_MEM_DISPLAY, mon_scan_state::normal,
     "[<data_type>] [<address_opt_range>]",
     "Display the contents of memory.  If no datatype is given, the default is\nused.  If only one address is specified, the length of data displayed is\nbased on the datatype.  If no addresses are given, the 'dot' address is\nused."},
    {"mc", "", CMD_CHAR_DISPLAY, mon_scan_state::normal,
     "[<data_type>] [<address_opt_range>]",
     "Display the contents of memory as character data.  If only one address\nis specified, only one character is displayed.  If no addresses are\ngiven, the ``dot'' address is used."},
    {"move", "t", CMD_MOVE, mon_scan_state::normal,
     "<address_range> <address>",
     "Move memory from the source specified by the address range to\nthe destination specified by the address.  The regions may overlap."},
    {"ms", "", CMD_SPRITE_DISPLAY, mon_scan_state::normal,
     "[<data_type>] [<address_opt_range>]",
     "Display the contents of memory as sprite data.  If only one address is\nspecified, only one sprite is displayed.  If no addresses are given, the\n``dot'' address is used."},
    {"next", "n", CMD_NEXT, mon_scan_state::normal,
     nullptr,
     "Advance to the next instruction.  Subroutines are treated as\na single instruction."},
    {"playback", "pb", CMD_PLAYBACK, mon_scan_state::filename,
     "\"<filename>\"",
     "Monitor commands from the specified file are read and executed.  This\ncommand stops at the end of file or when a STOP command is read."},
    {"print", "p", CMD_PRINT, mon_scan_state::normal,
     "<expression>",
     "Evaluate the specified expression and output the result."},
    {"quit", "", CMD_QUIT, mon_scan_state::normal,
     nullptr,
     "Exit the emulator immediately."},
    {"radix", "rad", CMD_RADIX, mon_scan_state::normal,
     "[H|D|O|B]",
     "Set the default radix to hex, decimal, octal, or binary.  With no\nargument, the current radix is printed."},
    {"record", "rec", CMD_RECORD, mon_scan_state::filename,
     "\"<filename>\"",
     "After this command, all commands entered are written to the specified\nfile until the STOP command is entered."},
    {"registers", "r", CMD_REGISTERS, mon_scan_state::register_list,
     "[<reg_name> = <number> [, <reg_name> = <number>]*]",
     "Assign respective registers.  With no parameters, display register\nvalues."},
    {"return", "ret", CMD_RETURN, mon_scan_state::normal,
     nullptr,
     "Continues execution and returns to the monitor just before the next\nRTS or RTI is executed."},
    {"save", "s", CMD_SAVE, mon_scan_state::filename,
     "\"<filename>\" <address1> <address2>",
     "Save the memory from address1 to address2 to the specified file. Write\ntwo-byte load address."},
    {"save_labels", "sl", CMD_SAVE_LABELS, mon_scan_state::filename,
     "[<memspace>] \"<filename>\"",
     "Save labels to a file.  If no memory space is specified, all of the\nlabels are saved."},
    {"show_labels", "shl", CMD_SHOW_LABELS, mon_scan_state::normal,
     "[<memspace>]",
     "Display current label mappings.  If no memory space is specified, show\nall labels."},
    {"sidefx", "sfx", CMD_SIDEFX, mon_scan_state::normal,
     "[on|off|toggle]",
     "Control how monitor generated reads affect memory locations that have\nread side-effects.  If the argument is 'on' then reads may cause\nside-effects.  If the argument is 'off' then reads don't cause\nside-effects.  If the argument is 'toggle' then the current mode is\nswitched.  No argument displays the current state."},
    {"step", "z", CMD_STEP, mon_scan_state::normal,
     "[<count>]",
     "Single-step through instructions.  COUNT allows stepping\nmore than a single instruction at a time."},
    {"stop", "", CMD_STOP, mon_scan_state::normal,
     nullptr,
     "Stop recording commands.  See `record'."},
    {"system", "sys", CMD_SYSTEM, mon_scan_state::rest_of_line,
     nullptr,
     nullptr},
    {"trace", "tr", CMD_TRACE, mon_scan_state::normal,
     "[address [address]]",
     "Set a tracepoint.  If a single address is specified, set a tracepoint\nfor that address.  If two addresses are specified, set a tracepoint\nfor the memory locations between the two addresses."},
    {"undump", "", CMD_UNDUMP, mon_scan_state::filename,
     nullptr,
     nullptr},
    {"up", "", CMD_UP, mon_scan_state::normal,
     nullptr,
     nullptr},
    {"verify", "v", CMD_VERIFY, mon_scan_state::filename,
     nullptr,
     nullptr},
    {"watch", "w", CMD_WATCH, mon_scan_state::normal,
     "[address [address]]",
     "Set a watchpoint.  If a single address is specified, set a watchpoint\nfor that address.  If two addresses are specified, set a watchpoint\nfor the memory locations between the two addresses."},
    {"", "", MON_TOKEN_END, mon_scan_state::normal, nullptr, nullptr},
}};

}  // namespace

// A view of the static table, not a copy, with the end row included. The scanner indexes it with
// the row number from mon_find_command, so both must keep using the same array and order.
std::span<const mon_command_row, MON_COMMAND_ROWS + 1> mon_command_table() {
  return command_rows;
}

// Gives the index of the first row whose name or abbreviation equals the whole word, whatever its
// case: "R" and "registers" find the same row, while "reg" finds none, as prefixes do not count. A
// new name or abbreviation must therefore differ from those in earlier rows, or the earlier row
// hides it. The word must not be null.
int mon_find_command(const char *word) {
  // Stops on the token and not on the array's size, so the end row itself is never compared.
  for (int i = 0; command_rows[i].token != MON_TOKEN_END; i++) {
    const mon_command_row &row = command_rows[i];
    // The empty abbreviation of many rows can equal nothing but an empty word. Such a word already
    // matches the first row and gives 0, not -1, so a caller that may pass one gets the
    // bad-command row.
    if (strcasecmp(word, row.name) == 0 || strcasecmp(word, row.abbreviation) == 0) return i;
  }
  // The scanner turns this into the bad-command token, and the help below into its message about
  // an unknown command.
  return -1;
}

// A null text lists the commands in two columns; any other text is looked up as one command and
// gets its syntax, abbreviation and help. Both ways write through the operations of mon_grammar,
// which also supply the test for a stop request.
void mon_print_help(const char *text) {
  const mon_grammar_ops &ops = mon_grammar();
  if (!text) {
    ops.out("\nAvailable commands are:\n\n");
    // Set while the left half of a line is filled, which means that the next item goes to the
    // right half and has to end the line.
    int placed_left = 0;
    for (int i = 0; command_rows[i].token != MON_TOKEN_END; i++) {
      const mon_command_row &row = command_rows[i];
      // Passes over the bad-command row, which has no name to print.
      if (row.name[0] == '\0') continue;
      // Asked before each item, so a long list can be cut short. The break still reaches the
      // closing newlines, which end a half-filled line.
      if (ops.stop_requested()) break;
      // The width has to equal the characters really printed, since the padding is worked out from
      // it.
      int width = static_cast<int>(std::strlen(row.name));
      ops.out("%s", row.name);
      if (row.abbreviation[0] != '\0') {
        ops.out(" (%s)", row.abbreviation);
        // The 3 is for the blank and the two parentheses: "add_label (al)" is 9 + 2 + 3 = 14 wide.
        width += static_cast<int>(std::strlen(row.abbreviation)) + 3;
      }
      // With the left half free, "~" is 1 wide, gets 39 blanks and sets the flag; ">" then lands
      // at column 40 and ends the line. An item wider than the column ends its line at once,
      // because nothing could be aligned after it.
      if (width > HELP_COLUMN_WIDTH || placed_left) {
        ops.out("\n");
        placed_left = 0;
      } else {
        // The test above keeps this width at 0 or more. printf reads a negative one as
        // left-justified padding, which would add blanks instead of none.
        ops.out("%*s", HELP_COLUMN_WIDTH - width, "");
        placed_left = 1;
      }
    }
    // The first newline closes a line whose right half stayed empty, or adds a blank line when the
    // last one was already closed.
    ops.out("\n\n");
    return;
  }
  // The same lookup as for typed commands, so help accepts abbreviations and either case. The text
  // has to be the command alone: a further word or a trailing blank makes it unknown.
  int index = mon_find_command(text);
  if (index < 0) {
    ops.out("Command `%s' unknown.\n", text);
    return;
  }
  const mon_command_row &row = command_rows[index];
  // Some rows are commands without a help text, such as "io" and "brmon", and "help" itself is one
  // of them. An empty text ends here too, as it finds the first row, whose help is null. Past this
  // test the help can be printed without another check.
  if (!row.help) {
    ops.out("No help available for `%s'\n", text);
    return;
  }
  // A row can have help but no syntax, as "exit" and "next" do, and a null pointer must not reach
  // %s; the empty string leaves just the name. The full name is printed even when the abbreviation
  // was asked for: "z" shows "step [<count>]".
  ops.out("\nSyntax: %s %s\n", row.name, row.syntax ? row.syntax : "");
  // Left out when empty, so that a command without a short form does not show a bare heading.
  if (row.abbreviation[0] != '\0') ops.out("Abbreviation: %s\n", row.abbreviation);
  // The help texts carry their own line breaks and are printed as they stand, so a new text has to
  // be wrapped in the table.
  ops.out("\n%s\n\n", row.help);
}
