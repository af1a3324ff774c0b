// Re-reading the values the menus show.
//
// ui_menu.cpp: ui_refresh_menus
#pragma once

// When the main menu exists, re-reads the values shown beside all its items.
void ui_refresh_menus();
