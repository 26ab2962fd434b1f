#include "Synth.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace sounds {
namespace {

constexpr double kPi = 3.14159265358979323846;

// Small deterministic noise source, so the files are the same at every build.
struct Noise {
    uint32_t state = 0x2545F491u;
    double next() {
        state = state * 1664525u + 1013904223u;
        return double(state >> 8) / double(1u << 23) - 1.0;
    }
};

// One strike of a bell: a few inharmonic partials, each decaying on its own.
void strike(Samples &out, size_t at, double f0, double amp, double decay,
            const std::vector<std::pair<double, double>> &partials) {
    const size_t len = size_t(decay * 6 * kSampleRate);
    for (size_t i = 0; i < len && at + i < out.size(); ++i) {
        const double t = double(i) / kSampleRate;
        const double attack = std::min(1.0, t / 0.0015);
        double v = 0;
        for (auto [ratio, weight] : partials) {
            // higher partials die faster
            const double d = decay / (0.6 + ratio * 0.4);
            v += weight * std::sin(2 * kPi * f0 * ratio * t) * std::exp(-t / d);
        }
        out[at + i] += amp * attack * v;
    }
}

void fade(Samples &s, double inSeconds, double outSeconds) {
    const size_t fi = size_t(inSeconds * kSampleRate), fo = size_t(outSeconds * kSampleRate);
    for (size_t i = 0; i < fi && i < s.size(); ++i) s[i] *= double(i) / fi;
    for (size_t i = 0; i < fo && i < s.size(); ++i) s[s.size() - 1 - i] *= double(i) / fo;
}

// A simple one-pole low-pass to take the edge off synthetic tones.
void lowPass(Samples &s, double cutoff) {
    const double a = 1.0 - std::exp(-2 * kPi * cutoff / kSampleRate);
    double y = 0;
    for (double &x : s) {
        y += a * (x - y);
        x = y;
    }
}

const std::vector<std::pair<double, double>> kBellPartials{{1.0, 1.0}, {2.76, 0.45}, {5.40, 0.22}, {8.93, 0.08}};

}  // namespace

Samples atBell() {
    // An electric bell: the hammer of a trembler strikes the gong about 18 times a second.
    // The strikes are laid over a loop of 2 s and the tails wrap round, so it loops cleanly.
    const double seconds = 2.0;
    const size_t n = size_t(seconds * kSampleRate);
    Samples loop(n * 2, 0.0);
    Noise noise;
    const double rate = 18.0;
    for (int k = 0; k < int(seconds * rate); ++k) {
        const size_t at = size_t(k * kSampleRate / rate + noise.next() * 40);
        strike(loop, at, 1046.5, 0.8 + 0.1 * noise.next(), 0.09, kBellPartials);
    }
    Samples s(n);
    for (size_t i = 0; i < n; ++i) s[i] = loop[i] + loop[i + n];
    lowPass(s, 5000);
    return s;
}

Samples babBell() {
    // A lower single-stroke gong, twice a second, with a long ring.
    const size_t n = size_t(2.0 * kSampleRate);
    Samples loop(n * 2, 0.0);
    for (int k = 0; k < 4; ++k)
        strike(loop, size_t(k * 0.5 * kSampleRate), 659.3, 1.0, 0.35,
               {{1.0, 1.0}, {2.0, 0.3}, {2.92, 0.25}, {4.1, 0.1}});
    Samples s(n);
    for (size_t i = 0; i < n; ++i) s[i] = loop[i] + loop[i + n];
    lowPass(s, 4000);
    return s;
}

Samples buzzer() {
    // The desk buzzer: a soft 150 Hz buzz rich in odd harmonics, 0.7 s.
    const size_t n = size_t(0.7 * kSampleRate);
    Samples s(n);
    for (size_t i = 0; i < n; ++i) {
        const double t = double(i) / kSampleRate;
        double v = 0;
        for (int h = 1; h <= 15; h += 2) v += std::sin(2 * kPi * 150 * h * t) / h;
        v += 0.3 * std::sin(2 * kPi * 300 * t);
        s[i] = v * (0.85 + 0.15 * std::sin(2 * kPi * 6 * t));
    }
    lowPass(s, 2200);
    fade(s, 0.015, 0.05);
    return s;
}

Samples telephoneRing() {
    // Two small gongs struck alternately by a 25 Hz hammer, one second on, four off, once more on.
    const double total = 6.0;
    Samples s(size_t(total * kSampleRate), 0.0);
    for (double start : {0.0, 5.0}) {
        for (int k = 0; k < 25; ++k) {
            const size_t at = size_t((start + k / 25.0) * kSampleRate);
            const double f = (k % 2) ? 1318.5 : 1174.7;
            strike(s, at, f, 0.7, 0.06, kBellPartials);
        }
    }
    lowPass(s, 4500);
    fade(s, 0.002, 0.3);
    return s;
}

Samples signalClick() {
    // A relay armature closing: a sharp tick, a small thump of the frame, and a bounce.
    const size_t n = size_t(0.09 * kSampleRate);
    Samples s(n, 0.0);
    Noise noise;
    auto tick = [&](double at, double amp, double decay) {
        const size_t a = size_t(at * kSampleRate);
        for (size_t i = 0; a + i < n; ++i) {
            const double t = double(i) / kSampleRate;
            s[a + i] += amp * (0.6 * noise.next() + 0.4 * std::sin(2 * kPi * 3200 * t)) * std::exp(-t / decay);
            s[a + i] += amp * 0.8 * std::sin(2 * kPi * 180 * t) * std::exp(-t / (decay * 6));
        }
    };
    tick(0.002, 1.0, 0.0018);
    tick(0.011, 0.35, 0.0012);
    lowPass(s, 7000);
    fade(s, 0.0, 0.02);
    return s;
}

bool writeWav(const std::string &path, Samples s, double peak) {
    double max = 0;
    for (double v : s) max = std::max(max, std::abs(v));
    const double gain = max > 0 ? peak / max : 0;
    std::vector<int16_t> pcm(s.size());
    for (size_t i = 0; i < s.size(); ++i) pcm[i] = int16_t(std::lround(std::clamp(s[i] * gain, -1.0, 1.0) * 32767));

    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    auto u32 = [&](uint32_t v) {
        uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
        std::fwrite(b, 1, 4, f);
    };
    auto u16 = [&](uint16_t v) {
        uint8_t b[2] = {uint8_t(v), uint8_t(v >> 8)};
        std::fwrite(b, 1, 2, f);
    };
    const uint32_t dataBytes = uint32_t(pcm.size() * 2);
    std::fwrite("RIFF", 1, 4, f);
    u32(36 + dataBytes);
    std::fwrite("WAVEfmt ", 1, 8, f);
    u32(16);  // fmt chunk size
    u16(1);   // PCM
    u16(1);   // mono
    u32(kSampleRate);
    u32(kSampleRate * 2);
    u16(2);   // block align
    u16(16);  // bits per sample
    std::fwrite("data", 1, 4, f);
    u32(dataBytes);
    for (int16_t v : pcm) u16(uint16_t(v));
    return std::fclose(f) == 0;
}

}  // namespace sounds
