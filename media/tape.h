// Tape images.
//
// tape_attach.cpp: tape_attach
#pragma once

// Attaches a tape image, detaching the previous one; 0, or -1 (logged).
int tape_attach(const char *file_name);
