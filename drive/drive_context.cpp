// The two drives' records as the drive CPUs see them.
#include "drive/drive_context.h"

drive_context drive_contexts[DRIVE_COUNT] = {
    {.led = 0, .enabled = 0, .type = DRIVE_TYPE_NONE, .idle_method = DRIVE_IDLE_NONE,
     .byte_ready = 0, .byte_ready_bits = 0, .clk_mult = 1, .log = LOG_MAIN, .rom = {}},
    {.led = 0, .enabled = 0, .type = DRIVE_TYPE_NONE, .idle_method = DRIVE_IDLE_NONE,
     .byte_ready = 0, .byte_ready_bits = 0, .clk_mult = 1, .log = LOG_MAIN, .rom = {}},
};
