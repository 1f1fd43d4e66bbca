#include "tools/compose/instruments.h"

#include <cmath>

#include "tools/compose/synth.h"

namespace compose {
namespace {

using Wave = std::vector<double>;

size_t even_length(double seconds, double rate) {
  const auto n = static_cast<size_t>(seconds * rate);
  return n + (n & 1);
}

modfile::Sample one_shot(const char* name, const Wave& wave, uint8_t volume) {
  modfile::Sample s;
  s.name = name;
  s.data = to_signed8(wave);
  s.volume = volume;
  return s;
}

modfile::Sample looped(const char* name, const Wave& wave, uint8_t volume, size_t loop_start) {
  modfile::Sample s = one_shot(name, wave, volume);
  s.loop_start = static_cast<uint16_t>(loop_start);
  s.loop_length = static_cast<uint16_t>(wave.size() - loop_start);
  return s;
}

// A sine whose pitch falls by two exponential decays, a slow one and a fast one, to `base` Hz:
// the boom under the kick and the crash.
class FallingSine {
 public:
  FallingSine(double base, double slow, double slow_time, double fast, double fast_time, double rate)
      : base_(base), slow_(slow), slow_time_(slow_time), fast_(fast), fast_time_(fast_time), rate_(rate) {}
  // The sine at `t` seconds; called once per sample, in order.
  double next(double t) {
    const double freq = base_ + slow_ * std::exp(-t / slow_time_) + fast_ * std::exp(-t / fast_time_);
    phase_ += freq / rate_;
    return std::sin(2.0 * PI * phase_);
  }

 private:
  double base_, slow_, slow_time_, fast_, fast_time_, rate_;
  double phase_ = 0.0;
};

// Voiced for C-3. A sine whose pitch falls from a click through a punch to a 48 Hz boom; the
// saturation squares the body off a little so it carries in a four-channel mix.
modfile::Sample kick() {
  const double rate = RATE_C3;
  Wave w(even_length(0.30, rate));
  Noise noise(0x4b1c);
  OnePole click_filter(3000.0, rate);
  FallingSine sine(48.0, 150.0, 0.028, 320.0, 0.004, rate);
  for (size_t i = 0; i < w.size(); ++i) {
    const double t = static_cast<double>(i) / rate;
    const double body = sine.next(t) * std::exp(-t / 0.15);
    const double click = click_filter.lowpass(noise.next()) * std::exp(-t / 0.003) * 0.5;
    w[i] = drive(body + click, 1.8);
  }
  fade_out(w, even_length(0.03, rate));
  return one_shot("kick", w, 64);
}

// Voiced for C-3. A pitched body of two falling sines under band-limited noise: the crack.
modfile::Sample snare() {
  const double rate = RATE_C3;
  Wave w(even_length(0.26, rate));
  Noise noise(0x5a1e);
  OnePole low_cut(900.0, rate);
  OnePole high_cut(6500.0, rate);
  double p1 = 0.0, p2 = 0.0;
  for (size_t i = 0; i < w.size(); ++i) {
    const double t = static_cast<double>(i) / rate;
    const double bend = 1.0 + 0.6 * std::exp(-t / 0.008);
    p1 += 185.0 * bend / rate;
    p2 += 330.0 * bend / rate;
    const double body = (0.65 * std::sin(2.0 * PI * p1) + 0.3 * std::sin(2.0 * PI * p2)) *
                        std::exp(-t / 0.045);
    const double hiss = high_cut.lowpass(low_cut.highpass(noise.next())) *
                        (0.8 * std::exp(-t / 0.04) + 0.2 * std::exp(-t / 0.11));
    w[i] = drive(body + 1.2 * hiss, 1.4);
  }
  fade_out(w, even_length(0.03, rate));
  return one_shot("snare", w, 64);
}

// Six detuned squares in the ratios of an analogue cymbal circuit, `pitch` times their base
// frequencies: one step of their sum (-6 to 6).
struct Metal {
  double pitch;
  double phases[6] = {};
  double next(double rate) {
    constexpr double PARTIALS[6] = {205.3, 304.4, 369.6, 522.7, 540.0, 800.0};
    double sum = 0.0;
    for (int k = 0; k < 6; ++k) {
      phases[k] += pitch * PARTIALS[k] / rate;
      sum += (phases[k] - std::floor(phases[k]) < 0.5) ? 1.0 : -1.0;
    }
    return sum;
  }
};

// Voiced for F-3 (about the mixing rate, so nothing of the top is lost). The cymbal squares plus
// noise, both through a steep high-pass; a fast first decay for the closed hat (a note cut ends
// it) over a long tail that serves as open hat and, played low, as a light crash.
modfile::Sample hat() {
  const double rate = RATE_F3;
  Wave w(even_length(0.45, rate));
  Noise noise(0x4a7e);
  StateVariable high_pass(6800.0, 0.2, rate);
  StateVariable second_pass(5200.0, 0.0, rate);
  Metal metal{1.6};
  for (size_t i = 0; i < w.size(); ++i) {
    const double t = static_cast<double>(i) / rate;
    const double source = 0.09 * metal.next(rate) + 0.7 * noise.next();
    const double shaped = second_pass.run(high_pass.run(source).high).high;
    w[i] = shaped * (0.7 * std::exp(-t / 0.022) + 0.3 * std::exp(-t / 0.15));
  }
  fade_out(w, even_length(0.05, rate));
  return one_shot("hat", w, 44);
}

// Voiced for C-3. The hit a new section lands on: the kick's falling boom, longer and lower,
// under a crash cymbal (noise and the cymbal squares, pitched lower than the hat's, through a
// band that opens and darkens as it rings) that sustains for a second. The drums share one
// channel, so the weight of both has to come from one sample.
modfile::Sample crash() {
  const double rate = RATE_C3;
  Wave w(even_length(1.2, rate));
  Noise noise(0xc4a5);
  OnePole low_cut(2200.0, rate);
  StateVariable band(7000.0, 0.4, rate);
  Metal metal{1.15};
  FallingSine sine(44.0, 120.0, 0.04, 300.0, 0.005, rate);
  for (size_t i = 0; i < w.size(); ++i) {
    const double t = static_cast<double>(i) / rate;
    const double boom = sine.next(t) * std::exp(-t / 0.35);
    band.set_cutoff(3500.0 + 3500.0 * std::exp(-t / 0.3));
    const double wash = band.run(low_cut.highpass(0.8 * noise.next() + 0.1 * metal.next(rate))).band;
    const double ring = 0.25 * std::exp(-t / 0.07) + 0.75 * std::exp(-t / 0.8);
    w[i] = drive(0.8 * boom + 2.2 * wash * ring, 3.0);
  }
  fade_out(w, even_length(0.15, rate));
  return one_shot("crash", w, 64);
}

// A 256-byte cycle: C-2 sounds C one octave below the usual, so the bass plays in octaves 2-3
// at high sample rates. Saw and square under a filter that closes from bright to round in the
// first eight cycles; the last four cycles hold the closed tone and loop.
modfile::Sample bass() {
  constexpr int CYCLE = 256;
  constexpr int ATTACK_CYCLES = 8;
  constexpr int LOOP_CYCLES = 4;
  constexpr double OPEN = 30.0, CLOSED = 9.0;
  Wave w(static_cast<size_t>(CYCLE * (ATTACK_CYCLES + LOOP_CYCLES)));
  const double attack = CYCLE * ATTACK_CYCLES;
  for (size_t i = 0; i < w.size(); ++i) {
    const double x = static_cast<double>(i);
    // The envelope reaches CLOSED exactly where the loop begins, so the loop is seamless.
    const double fall = x < attack
        ? (std::exp(-x / 450.0) - std::exp(-attack / 450.0)) / (1.0 - std::exp(-attack / 450.0))
        : 0.0;
    const double cutoff = CLOSED + (OPEN - CLOSED) * fall;
    const double phase = x / CYCLE;
    const double saw = additive(phase, 48, [&](int k) { return soft_saw_weight(k, cutoff); });
    const double square =
        additive(phase, 48, [&](int k) { return soft_square_weight(k, cutoff * 0.8); });
    // Loud and bright at the pluck, settling to a rounder sustain: each note of a running bass
    // line speaks, and a held note does not crowd the mix.
    const double level = 0.6 + 0.4 * fall;
    w[i] = level * drive((0.75 * saw + 0.45 * square), 1.4);
  }
  return looped("bass", w, 56, static_cast<size_t>(CYCLE * ATTACK_CYCLES));
}

// A 32-byte cycle: C-2 sounds middle C. Three saw-and-square voices, detuned by one cycle in
// 256 either way, so that the 8192-byte loop holds whole cycles of all three: a slow chorus with
// no seam. A brighter pluck leads into it.
modfile::Sample lead() {
  constexpr int CYCLE = 32;
  constexpr int LOOP = 8192;
  constexpr int ATTACK = 1024;
  constexpr double LOOP_CYCLES = LOOP / CYCLE;
  Wave w(static_cast<size_t>(ATTACK + LOOP));
  const double ratios[3] = {1.0, (LOOP_CYCLES + 1) / LOOP_CYCLES, (LOOP_CYCLES - 1) / LOOP_CYCLES};
  const double mixes[3] = {0.55, 0.4, 0.4};
  for (size_t i = 0; i < w.size(); ++i) {
    const double x = static_cast<double>(i);
    const double fall = x < ATTACK ? 1.0 - x / ATTACK : 0.0;
    const double cutoff = 6.0 + 7.0 * fall * fall;
    double sum = 0.0;
    for (int v = 0; v < 3; ++v) {
      const double phase = x * ratios[v] / CYCLE;
      sum += mixes[v] * additive(phase, 14, [&](int k) { return soft_saw_weight(k, cutoff); });
    }
    sum += 0.3 * additive(x / CYCLE, 14, [&](int k) { return soft_square_weight(k, cutoff); });
    w[i] = drive(sum * (1.0 + 0.2 * fall), 1.2);
  }
  return looped("lead", w, 50, ATTACK);
}

// A 128-byte cycle for the root: C-2 sounds the C below middle C. Root, fifth and octave, each
// three soft saws, one exactly in tune and two a cycle above and below over the 8192-byte loop:
// a chorus that beats slowly but stays centred on the pitch. An open chord, neither major nor
// minor, so the bass and the lead decide. A swell leads in; `offset` with PAD_SWELL_PAGES skips it.
modfile::Sample pad() {
  constexpr int LOOP = 8192;
  constexpr int SWELL = PAD_SWELL_PAGES * 256;
  struct Partial { double cycles_per_loop; double level; };
  const Partial chord[] = {{64, 1.0}, {96, 0.7}, {128, 0.45}};  // root, fifth, octave
  Wave w(static_cast<size_t>(SWELL + LOOP));
  for (size_t i = 0; i < w.size(); ++i) {
    const double x = static_cast<double>(i);
    const double swell = x < SWELL ? std::pow(std::sin(0.5 * PI * x / SWELL), 2.0) : 1.0;
    double sum = 0.0;
    for (const Partial& p : chord) {
      for (const double detune : {-1.0, 0.0, 1.0}) {
        const double phase = x * (p.cycles_per_loop + detune) / LOOP;
        const double level = detune == 0.0 ? p.level : 0.5 * p.level;
        sum += level * additive(phase, 8, [](int k) { return soft_saw_weight(k, 4.5); });
      }
    }
    w[i] = sum * swell;
  }
  return looped("pad", w, 40, static_cast<size_t>(SWELL));
}

// Voiced like the lead (C-2 sounds middle C): a frequency-modulated bell, modulator at 3.5 times
// the carrier, its index falling as the strike dies away, over a pure hum partial.
modfile::Sample bell() {
  const double rate = RATE_C2;
  const double freq = rate / 32.0;
  Wave w(even_length(1.5, rate));
  for (size_t i = 0; i < w.size(); ++i) {
    const double t = static_cast<double>(i) / rate;
    const double index = 0.4 + 2.0 * std::exp(-t / 0.18);
    const double strike = std::sin(2.0 * PI * freq * t + index * std::sin(2.0 * PI * 3.5 * freq * t));
    const double hum = std::sin(2.0 * PI * freq * t);
    const double onset = std::min(1.0, t / 0.0015);
    w[i] = onset * (0.8 * strike * std::exp(-t / 0.45) + 0.35 * hum * std::exp(-t / 0.9));
  }
  fade_out(w, even_length(0.15, rate));
  return one_shot("bell", w, 44);
}

}  // namespace

std::vector<Instrument> make_instruments() {
  return {{"kick", kick()}, {"snare", snare()}, {"hat", hat()},   {"bass", bass()},
          {"lead", lead()}, {"pad", pad()},     {"bell", bell()}, {"crash", crash()}};
}

}  // namespace compose
