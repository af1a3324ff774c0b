// The about box's lines and the list of who made what.
#include <array>

#include "ui/uiinfo.h"

namespace {

// Supplies the about box's lines as an array of strings and the contributors' list as one string,
// both constant and handed out without copying. The count is tied to the box: 18 lines and two
// frame rows make its height of 20. Too many entries would not compile, while too few would leave
// null pointers at the end, which the box would pass to strlen.
constexpr int ABOUT_LINES = 18;

constexpr std::array<const char *, ABOUT_LINES> about_lines = {
    "",
    "TREL",
    "A cycle-based Commodore 64 emulator",
    "",
    "Copyright (C) 2026 The TREL developers",
    "",
    "Official home page:",
    TREL_HOME_PAGE,
    "",
    "This program is free software; you can redistribute it",
    "and/or modify it under the terms of the GNU General Public",
    "License as published by the Free Software Foundation;",
    "either version 2 of the License, or (at your option)",
    "any later version.",
    "",
    "It comes with ABSOLUTELY NO WARRANTY: see \"No warranty!\".",
    "",
    "Press any key to go back.",
};

// Adjacent literals are joined with nothing between them, so each line needs its own newline.
constexpr const char *contributors_text =
    "Who made what\n"
    "~~~~~~~~~~~~~\n"
    "\n"
    "TREL is written by the TREL developers:\n"
    "\n"
    "  The processor, the machine, its memory map and the\n"
    "  expansion port:                  the TREL developers\n"
    "  The video chip and the palettes: the TREL developers\n"
    "  The sound chip and sound output: the TREL developers\n"
    "  Disk drives, the virtual drive, disk and tape images,\n"
    "  the serial and IEEE-488 buses:   the TREL developers\n"
    "  The machine-language monitor:    the TREL developers\n"
    "  The text interface, the menus and the file selector:\n"
    "                                   the TREL developers\n"
    "\n"
    "The character sets of the interface are built at start from the\n"
    "character ROM in use; no font of any other program is used.\n"
    "\n"
    "ROM images of the machine and its drives are not part of TREL:\n"
    "the README says which ones a user supplies.\n";

}  // namespace

// The span points into the constant array, so it stays valid for the whole run.
std::span<const char *const> ui_about_lines() { return about_lines; }

const char *ui_contributors_text() { return contributors_text; }
