// The fliplist: a ring of disk images, each with its unit, that the user
// steps through to change disks quickly. It lives for the whole run and is
// never saved; its entries are not checked against the files.
//
// fliplist.cpp: fliplist_note_attached, fliplist_add_current, fliplist_remove_current,
//               fliplist_attach_next, fliplist_log, fliplist_current, fliplist_clear
#pragma once

// Remembers the image just attached to the unit (called by unit_attach_disk).
void fliplist_note_attached(int unit, const char *name);
// Adds the last attached image just before the current entry and makes it
// current; nothing when no image was attached yet. 0.
int fliplist_add_current();
// Removes the current entry (its next becomes current) unless the list is
// empty or the flag is not 0. Callers pass unit -1 and flag 0.
void fliplist_remove_current(int unit, int flag);
// Steps to the next (forward 1) or previous (forward 0) entry and attaches
// its image to its unit: the result of unit_attach_disk; 0 for an empty list.
int fliplist_attach_next(int forward);
// Logs the entries from the current one around the ring.
void fliplist_log();
// The current entry's image name and unit (when unit is not nullptr), or
// nullptr for an empty list.
const char *fliplist_current(int *unit);
// Empties the list and forgets the last attached image.
void fliplist_clear();
