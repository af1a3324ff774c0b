// Arcus engine: a voice (waveform generator followed by envelope generator)
// and the potentiometer inputs, which hold no state and read 0xFF.
// Everything is inline here: arcus_voice_reset, arcus_voice_write_control,
// arcus_voice_output, arcus_pot_read.
#pragma once
#include <cstdint>

#include "sound/sid/arcus_envelope.h"
#include "sound/sid/arcus_oscillator.h"

class arcus_voice {
 public:
  void arcus_voice_reset() {
    oscillator.arcus_oscillator_reset();
    envelope.arcus_envelope_reset();
  }
  // CONTROL: the oscillator's bits, then the envelope's gate.
  void arcus_voice_write_control(uint8_t value) {
    oscillator.arcus_oscillator_write_control(value);
    envelope.arcus_envelope_write_control(value);
  }
  // The waveform centred on 0 and scaled by the level: -4080 to 4077.
  int32_t arcus_voice_output() const {
    int32_t wave = static_cast<int32_t>(oscillator.arcus_oscillator_output()) - 0x800;
    return (wave * static_cast<int32_t>(envelope.arcus_envelope_level())) >> 7;
  }

  arcus_oscillator oscillator;
  arcus_envelope envelope;
};

class arcus_pot {
 public:
  uint8_t arcus_pot_read() const { return 0xFF; }
};
