// The emulated PC hardware the Sound Blaster driver talks to: the card's I/O
// ports (DSP, mixer), the DMA controller with its transfer count, the two
// interrupt controllers' masks and the interrupt vectors. The card plays one
// block per interrupt on a thread of its own: at its output's pace when the
// output has one, else by the steady clock at the programmed rate.
//
// sb_card.cpp: sb_card_insert, sb_card_remove, sb_card_present, pc_port_read,
//              pc_port_write, pc_dma_allocate, pc_dma_free, pc_dma_start, pc_dma_stop,
//              pc_dma_todo, pc_irq_install, pc_irq_remove
#pragma once
#include <cstdint>

#include "platform/blaster.h"

// The card's ports, from its base port.
constexpr int SB_MIXER_ADDRESS = 0x4;
constexpr int SB_MIXER_DATA = 0x5;
constexpr int SB_DSP_RESET = 0x6;
constexpr int SB_DSP_READ = 0xA;
constexpr int SB_DSP_WRITE = 0xC;       // write data; read: bit 7 busy
constexpr int SB_DSP_READ_STATUS = 0xE; // bit 7 data available; reading acknowledges 8-bit
constexpr int SB_DSP_ACK_16 = 0xF;      // reading acknowledges 16-bit

// The interrupt controllers.
constexpr int PIC_MASTER_COMMAND = 0x20, PIC_MASTER_MASK = 0x21;
constexpr int PIC_SLAVE_COMMAND = 0xA0, PIC_SLAVE_MASK = 0xA1;
constexpr uint8_t PIC_END_OF_INTERRUPT = 0x20;
constexpr int PIC_CASCADE_IRQ = 2;

// DSP commands.
constexpr uint8_t DSP_TIME_CONSTANT = 0x40;   // 256 - 1000000 / rate
constexpr uint8_t DSP_OUTPUT_RATE = 0x41;     // rate high, low
constexpr uint8_t DSP_SINGLE_8BIT = 0x14;     // length - 1 low, high: one block
constexpr uint8_t DSP_BLOCK_SIZE = 0x48;      // length - 1 low, high
constexpr uint8_t DSP_HIGH_SPEED_AUTO_8BIT = 0x90;
constexpr uint8_t DSP_AUTO_16BIT = 0xB6;      // mode, samples - 1 low, high
constexpr uint8_t DSP_HALT_DMA = 0xD0;
constexpr uint8_t DSP_SPEAKER_ON = 0xD1;
constexpr uint8_t DSP_SPEAKER_OFF = 0xD3;
constexpr uint8_t DSP_VERSION = 0xE1;
constexpr uint8_t DSP_RESET_ANSWER = 0xAA;

// Mixer registers.
constexpr uint8_t MIXER_VOICE_VOLUME = 0x04;
constexpr uint8_t MIXER_MASTER_VOLUME = 0x22;
constexpr uint8_t MIXER_OUTPUT_CONTROL = 0x0E;

constexpr uint32_t PC_DMA_BLOCK_BYTES = 131072;  // the largest block of DMA memory

// A card as it sits in the machine.
struct sb_card_model {
  int port;         // base port
  int irq;          // interrupt line 0-15
  int dma8, dma16;  // DMA channels
  int version;      // DSP version, major * 256 + minor
};

// Plugs the card in (replacing one that was there), its halves going to out
// (nullptr: the card paces itself and the halves go nowhere).
void sb_card_insert(const sb_card_model &model, const blaster_output *out);
// Stops the card and takes it out; its ports then read 0xFF.
void sb_card_remove();
int sb_card_present();

// The port bus: the card's ports and the interrupt controllers; other ports
// read 0xFF and ignore writes.
int pc_port_read(int port);
void pc_port_write(int port, uint8_t value);

// DMA memory below 1 MB: a block of bytes (at most PC_DMA_BLOCK_BYTES), or
// nullptr when none is left.
uint8_t *pc_dma_allocate(uint32_t bytes);
void pc_dma_free(uint8_t *block);
// Transfers from the buffer to the card on channel; auto_init restarts at the
// buffer's start after its end, else the channel stops there.
void pc_dma_start(int channel, uint8_t *buffer, uint32_t bytes, int auto_init);
void pc_dma_stop(int channel);
// Bytes left before the end of the channel's buffer; 0 when stopped.
uint32_t pc_dma_todo(int channel);

// The handler of an interrupt vector (0-255), called on the card's thread;
// 0, or -1 for a vector out of range or already taken.
int pc_irq_install(int vector, void (*handler)());
void pc_irq_remove(int vector);
