// ---------------------------------------------------------------------------------------------
// Sounds: synthesized as mono PCM at 44.1 kHz and encoded to MP3 by lame. Every sound is short,
// faded in and out (no clicks), and normalised to a peak of 0.7 (about -3 dBFS) so that the MP3
// encoder's overshoot stays well under -1 dBFS.
// ---------------------------------------------------------------------------------------------
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "Asset.h"

namespace gen {

namespace {

using Wave = std::vector<double>;
constexpr double kRate = kSampleRate;

Wave silence(double seconds) { return Wave(static_cast<size_t>(seconds * kRate), 0.0); }

struct Noise {
    uint32_t s = 22222;
    double next() {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        return (s / 4294967296.0) * 2 - 1;
    }
};

// A tone with an exponential decay and a few harmonics, added into w at `start`.
void tone(Wave& w, double start, double freq, double length, double gain, double decay,
          std::vector<double> harmonics = {1.0}) {
    size_t a = static_cast<size_t>(start * kRate), n = static_cast<size_t>(length * kRate);
    for (size_t i = 0; i < n && a + i < w.size(); ++i) {
        double t = i / kRate, env = std::exp(-t * decay) * std::min(1.0, t / 0.004);
        double v = 0;
        for (size_t h = 0; h < harmonics.size(); ++h)
            v += harmonics[h] * std::sin(2 * M_PI * freq * (h + 1) * t);
        w[a + i] += gain * env * v;
    }
}

// A frequency sweep from f0 to f1 (exponential), with an envelope decay.
void sweep(Wave& w, double start, double f0, double f1, double length, double gain, double decay) {
    size_t a = static_cast<size_t>(start * kRate), n = static_cast<size_t>(length * kRate);
    double phase = 0;
    for (size_t i = 0; i < n && a + i < w.size(); ++i) {
        double t = i / kRate, f = f0 * std::pow(f1 / f0, t / length);
        phase += 2 * M_PI * f / kRate;
        double env = std::exp(-t * decay) * std::min(1.0, t / 0.005);
        w[a + i] += gain * env * (std::sin(phase) + 0.3 * std::sin(2 * phase));
    }
}

// Noise through a one-pole low-pass whose cut-off moves from c0 to c1 (0..1 per sample).
void noise(Wave& w, double start, double length, double gain, double decay, double c0, double c1) {
    Noise rnd;
    size_t a = static_cast<size_t>(start * kRate), n = static_cast<size_t>(length * kRate);
    double y = 0;
    for (size_t i = 0; i < n && a + i < w.size(); ++i) {
        double t = i / kRate, c = c0 + (c1 - c0) * (t / length);
        y += c * (rnd.next() - y);
        double env = std::exp(-t * decay) * std::min(1.0, t / 0.003);
        w[a + i] += gain * env * y;
    }
}

std::vector<int16_t> finish(Wave w) {
    // Fade the ends, then normalise to the target peak.
    size_t fade = static_cast<size_t>(0.006 * kRate);
    for (size_t i = 0; i < fade && i < w.size(); ++i) {
        w[i] *= static_cast<double>(i) / fade;
        w[w.size() - 1 - i] *= static_cast<double>(i) / fade;
    }
    double peak = 1e-9;
    for (double v : w) peak = std::max(peak, std::fabs(v));
    std::vector<int16_t> pcm(w.size());
    for (size_t i = 0; i < w.size(); ++i)
        pcm[i] = static_cast<int16_t>(std::lround(w[i] / peak * 0.7 * 32767));
    return pcm;
}

}  // namespace

void addSounds(Pack& pack) {
    const std::string S = "Sound/";
    {  // Button click: a short bright tick.
        Wave w = silence(0.06);
        tone(w, 0, 1900, 0.05, 0.6, 90, {1.0, 0.3});
        noise(w, 0, 0.02, 0.5, 200, 0.5, 0.2);
        pack.sound(S + "action_click.mp3", finish(w));
    }
    for (int n = 0; n <= 11; ++n) {  // Crush: a glassy pluck one whole tone higher per combo step.
        Wave w = silence(0.24);
        double f = 523.25 * std::pow(2.0, n * 2 / 12.0);
        tone(w, 0, f, 0.24, 0.7, 18, {1.0, 0.35, 0.15, 0.08});
        tone(w, 0.0, f * 1.5, 0.15, 0.25, 30);
        noise(w, 0, 0.05, 0.3, 60, 0.6, 0.3);
        pack.sound(S + "gem_crush_" + std::to_string(n) + ".mp3", finish(w));
    }
    {  // Bomb: a low thump and a rumble.
        Wave w = silence(0.8);
        sweep(w, 0, 140, 40, 0.5, 1.0, 6);
        noise(w, 0, 0.8, 0.9, 5, 0.12, 0.02);
        pack.sound(S + "bomb.mp3", finish(w));
    }
    {  // Fireball: a rising whoosh.
        Wave w = silence(0.6);
        noise(w, 0, 0.6, 1.0, 3, 0.02, 0.35);
        sweep(w, 0, 180, 420, 0.6, 0.25, 4);
        pack.sound(S + "fireball.mp3", finish(w));
    }
    {  // Plasma: an electric zap falling in pitch.
        Wave w = silence(0.5);
        sweep(w, 0, 1800, 220, 0.5, 0.8, 5);
        sweep(w, 0.02, 1200, 160, 0.45, 0.4, 6);
        noise(w, 0, 0.15, 0.3, 20, 0.8, 0.5);
        pack.sound(S + "plasma.mp3", finish(w));
    }
    {  // Vortex: a long sweep down into the hole.
        Wave w = silence(0.9);
        sweep(w, 0, 900, 70, 0.9, 0.8, 2);
        sweep(w, 0.05, 1350, 105, 0.85, 0.3, 2.5);
        pack.sound(S + "blackhole.mp3", finish(w));
    }
    {  // Colour change: a quick sparkling arpeggio.
        Wave w = silence(0.55);
        const double notes[] = {784, 988, 1175, 1568};
        for (int i = 0; i < 4; ++i) tone(w, i * 0.07, notes[i], 0.3, 0.5, 12, {1.0, 0.2});
        pack.sound(S + "colorsplash.mp3", finish(w));
    }
    {  // Grouper: shuffling ticks, then a chord.
        Wave w = silence(0.7);
        for (int i = 0; i < 6; ++i) noise(w, i * 0.045, 0.03, 0.5, 120, 0.5, 0.3);
        for (double f : {523.25, 659.25, 783.99}) tone(w, 0.3, f, 0.4, 0.35, 8, {1.0, 0.3});
        pack.sound(S + "supercube.mp3", finish(w));
    }
    {  // Level up: a short fanfare.
        Wave w = silence(1.1);
        const double notes[] = {523.25, 659.25, 783.99, 1046.5};
        for (int i = 0; i < 4; ++i)
            tone(w, i * 0.12, notes[i], i == 3 ? 0.7 : 0.2, 0.5, i == 3 ? 4 : 10, {1.0, 0.5, 0.25});
        pack.sound(S + "levelup.mp3", finish(w));
    }
    {  // Last ten seconds: a wooden tick.
        Wave w = silence(0.1);
        tone(w, 0, 1250, 0.08, 0.8, 60, {1.0, 0.0, 0.3});
        noise(w, 0, 0.01, 0.3, 300, 0.7, 0.4);
        pack.sound(S + "10secs.mp3", finish(w));
    }
}

}  // namespace gen
