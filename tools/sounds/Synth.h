#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sounds {

constexpr int kSampleRate = 22050;

using Samples = std::vector<double>;

// The five sounds of the station, synthesised from scratch.
Samples atBell();         // AT bell: electric trembler bell, loops seamlessly
Samples babBell();        // FS / Inv BAB bell: slower single-stroke gong
Samples buzzer();         // desk buzzer
Samples telephoneRing();  // ring, 4 s pause, ring (Italian cadence: 1 s on, 4 s off)
Samples signalClick();    // relay click of a signal changing aspect

// Scales to the given peak and writes 16-bit mono PCM WAV. Returns false on I/O error.
bool writeWav(const std::string &path, Samples s, double peak);

}  // namespace sounds
