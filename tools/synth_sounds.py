#!/usr/bin/env python3
# Synthesises the game's sound clips (effects, two music loops, the motor hum) as 16-bit mono WAV files.
#
# Usage: python3 tools/synth_sounds.py [--out DIR] [names...]
# Writes to assets/sounds/ by default. Output is deterministic: every noise source has a fixed seed.
# Loops are rendered into a circular buffer, so tails that run past the end ring on at the start and
# the clip repeats without a click.
import argparse
import math
import os
import random
import struct
import wave

RATE = 22050
TAU = 2.0 * math.pi

_NOTE_STEPS = {"C": 0, "D": 2, "E": 4, "F": 5, "G": 7, "A": 9, "B": 11}


def note_freq(name):
    """'A4' -> 440.0; accepts sharps ('G#4') and flats ('Bb3')."""
    step = _NOTE_STEPS[name[0]]
    rest = name[1:]
    if rest[0] == "#":
        step, rest = step + 1, rest[1:]
    elif rest[0] == "b":
        step, rest = step - 1, rest[1:]
    midi = 12 * (int(rest) + 1) + step
    return 440.0 * 2.0 ** ((midi - 69) / 12.0)


class Track:
    """A mono float buffer; a looping track wraps everything written past its end to the start."""

    def __init__(self, seconds=None, samples=None, loop=False):
        self.n = samples if samples is not None else int(round(seconds * RATE))
        self.data = [0.0] * self.n
        self.loop = loop

    def add(self, at_seconds, samples, gain=1.0, at_sample=None):
        start = at_sample if at_sample is not None else int(round(at_seconds * RATE))
        data, n = self.data, self.n
        for i, v in enumerate(samples):
            j = start + i
            if j >= n:
                if not self.loop:
                    break
                j %= n
            data[j] += v * gain

    def mix(self, other, gain=1.0):
        for i, v in enumerate(other.data):
            self.data[i] += v * gain

    def echo(self, delay_seconds, feedback, taps):
        """Adds `taps` delayed copies, each `feedback` times quieter (wrapping on loops)."""
        d = int(round(delay_seconds * RATE))
        src = list(self.data)
        for k in range(1, taps + 1):
            g = feedback ** k
            self.add(0, src, g, at_sample=d * k)


# ---- envelopes and voices ------------------------------------------------------------------------------------------

def envelope(n, attack, decay, sustain, release, hold):
    """ADSR over n samples: attack/decay/release in seconds, note held for `hold` seconds."""
    a = max(1, int(attack * RATE))
    d = max(1, int(decay * RATE))
    h = int(hold * RATE)
    r = max(1, int(release * RATE))
    out = []
    level = 0.0
    for i in range(n):
        if i < a:
            level = i / a
        elif i < a + d:
            level = 1.0 - (1.0 - sustain) * (i - a) / d
        elif i < h:
            level = sustain
        if i >= h:
            t = (i - max(h, a)) / r
            out.append(max(0.0, level * (1.0 - t)) if t < 1 else 0.0)
        else:
            out.append(level)
    return out


def partials(freq, amps, env, vibrato=0.0, vib_rate=5.5, glide=None):
    """Sum of harmonics (amps[k] for harmonic k+1) under an envelope list; optional vibrato and pitch glide.

    `glide` is a function of time returning a frequency factor (for bends and drops).
    """
    n = len(env)
    out = [0.0] * n
    ph = 0.0
    nyquist = RATE / 2
    amps = list(amps)
    for i in range(n):
        t = i / RATE
        f = freq
        if glide:
            f *= glide(t)
        if vibrato:
            f *= 1.0 + vibrato * math.sin(TAU * vib_rate * t) * min(1.0, t / 0.15)
        ph += TAU * f / RATE
        e = env[i]
        if e <= 0.0:
            continue
        s = 0.0
        for k, a in enumerate(amps):
            if f * (k + 1) >= nyquist:
                break
            s += a * math.sin(ph * (k + 1))
        out[i] = s * e
    return out


def lowpass(samples, cutoff, circular=False):
    """One-pole low-pass. Circular runs settle the filter over one pass first so a loop stays seamless."""
    k = 1.0 - math.exp(-TAU * cutoff / RATE)
    y = 0.0
    if circular:
        for v in samples:
            y += k * (v - y)
    out = []
    for v in samples:
        y += k * (v - y)
        out.append(y)
    return out


def noise(rng, n):
    return [rng.uniform(-1.0, 1.0) for _ in range(n)]


# Instruments: each returns the samples of one note (tail included).

SQUARE_SOFT = [1.0, 0.0, 0.28, 0.0, 0.12, 0.0, 0.05]
SAW_BRASS = [1.0, 0.55, 0.38, 0.26, 0.18, 0.12, 0.08, 0.05]
MELLOW = [1.0, 0.35, 0.12, 0.05]
BELL = [1.0, 0.0, 0.0, 0.25, 0.0, 0.0, 0.0, 0.08]
PULSE = [1.0, 0.85, 0.6, 0.35, 0.15, 0.05, 0.05, 0.08]


def lead(freq, seconds, amps=SQUARE_SOFT, vibrato=0.004):
    env = envelope(int((seconds + 0.12) * RATE), 0.008, 0.12, 0.55, 0.1, seconds)
    return partials(freq, amps, env, vibrato=vibrato)


def pluck(freq, seconds, amps=BELL):
    n = int((seconds + 0.3) * RATE)
    env = [math.exp(-i / (0.18 * RATE)) * min(1.0, i / 40.0) for i in range(n)]
    tail = envelope(n, 0.001, 0.001, 1.0, 0.25, seconds)
    return partials(freq, amps, [a * b for a, b in zip(env, tail)])


def bass(freq, seconds):
    env = envelope(int((seconds + 0.06) * RATE), 0.005, 0.2, 0.6, 0.05, seconds * 0.9)
    return partials(freq, [1.0, 0.45, 0.15, 0.05], env)


def pad(freq, seconds):
    env = envelope(int((seconds + 0.5) * RATE), 0.25, 0.3, 0.8, 0.45, seconds)
    return partials(freq, [1.0, 0.2, 0.06], env, vibrato=0.002, vib_rate=4.0)


def kick(rng):
    n = int(0.28 * RATE)
    env = [math.exp(-i / (0.07 * RATE)) for i in range(n)]
    body = partials(52.0, [1.0], env, glide=lambda t: 1.0 + 2.2 * math.exp(-t / 0.025))
    click = lowpass(noise(rng, 200), 3000)
    for i, v in enumerate(click):
        body[i] += v * 0.3 * (1 - i / 200)
    return body


def snare(rng):
    n = int(0.2 * RATE)
    raw = noise(rng, n)
    hp = [raw[i] - raw[i - 1] * 0.6 if i else raw[0] for i in range(n)]
    tone_env = [math.exp(-i / (0.03 * RATE)) for i in range(n)]
    tone = partials(190.0, [1.0, 0.3], tone_env)
    return [hp[i] * 0.55 * math.exp(-i / (0.05 * RATE)) + tone[i] * 0.45 for i in range(n)]


def hihat(rng, length=0.05):
    n = int(length * RATE)
    raw = noise(rng, n + 1)
    return [(raw[i + 1] - raw[i]) * 0.5 * math.exp(-i / (length * 0.3 * RATE)) for i in range(n)]


# ---- one-shot effects ----------------------------------------------------------------------------------------------

def fade_edges(track, fade_in=0.002, fade_out=0.02):
    n = track.n
    fi, fo = int(fade_in * RATE), int(fade_out * RATE)
    for i in range(fi):
        track.data[i] *= i / fi
    for i in range(fo):
        track.data[n - 1 - i] *= i / fo


def make_coin():
    t = Track(0.32)
    chime = [1.0, 0.0, 0.3, 0.0, 0.1]
    for at, name, length, decay in ((0.0, "B5", 0.09, 0.05), (0.075, "E6", 0.245, 0.09)):
        n = int(length * RATE)
        env = [min(1.0, i / 30.0) * math.exp(-i / (decay * RATE)) for i in range(n)]
        t.add(at, partials(note_freq(name), chime, env), 0.8)
        t.add(at, partials(note_freq(name) * 2.0, [1.0], [e * e for e in env]), 0.15)
    fade_edges(t)
    return t, 0.7


def make_late():
    """The coin's counterpart for an order that ran out: the same chime, falling, duller."""
    t = Track(0.42)
    chime = [1.0, 0.0, 0.25, 0.0, 0.05]
    for at, name, length, decay in ((0.0, "E5", 0.12, 0.06), (0.11, "A4", 0.3, 0.1)):
        n = int(length * RATE)
        env = [min(1.0, i / 40.0) * math.exp(-i / (decay * RATE)) for i in range(n)]
        t.add(at, partials(note_freq(name), chime, env, glide=lambda x: 1.0 - 0.03 * x), 0.8)
    fade_edges(t)
    return t, 0.6


def make_win():
    t = Track(1.5)
    for i, name in enumerate(("C5", "E5", "G5")):
        t.add(i * 0.13, lead(note_freq(name), 0.12, SAW_BRASS, 0.0), 0.55)
    held = 1.5 - 0.39 - 0.45
    for name, gain in (("C6", 0.5), ("G5", 0.3), ("E5", 0.3), ("C5", 0.3)):
        env = envelope(int((held + 0.45) * RATE), 0.02, 0.25, 0.7, 0.45, held)
        t.add(0.39, partials(note_freq(name), SAW_BRASS, env, vibrato=0.006), gain)
    env = envelope(int(1.1 * RATE), 0.01, 0.3, 0.6, 0.4, 0.7)
    t.add(0.39, partials(note_freq("C3"), MELLOW, env), 0.5)
    for i, name in enumerate(("C7", "G6", "E7")):
        t.add(0.45 + i * 0.09, pluck(note_freq(name), 0.05), 0.12)
    fade_edges(t, fade_out=0.05)
    return t, 0.75


def make_lose():
    t = Track(1.2)
    steps = (("G4", 0.0, 0.26), ("F#4", 0.28, 0.26), ("F4", 0.56, 0.26))
    for name, at, length in steps:
        env = envelope(int((length + 0.06) * RATE), 0.015, 0.1, 0.75, 0.06, length)
        t.add(at, partials(note_freq(name), MELLOW + [0.04], env, glide=lambda x: 1.0 - 0.02 * x), 0.6)
    length = 0.5
    env = envelope(int((length + 0.1) * RATE), 0.015, 0.15, 0.8, 0.1, length)
    t.add(0.84, partials(note_freq("E4"), MELLOW + [0.04], env, vibrato=0.012, vib_rate=6.0,
                         glide=lambda x: 1.0 - 0.1 * min(1.0, x / 0.5) ** 2), 0.6)
    fade_edges(t, fade_out=0.04)
    return t, 0.7


def make_place():
    t = Track(0.25)
    rng = random.Random(77)
    n = int(0.25 * RATE)
    env = [min(1.0, i / 60.0) * math.exp(-i / (0.045 * RATE)) for i in range(n)]
    t.add(0, partials(70.0, [1.0, 0.3, 0.1], env, glide=lambda x: 1.0 + 1.4 * math.exp(-x / 0.02)), 0.9)
    burst = lowpass(noise(rng, int(0.04 * RATE)), 900)
    t.add(0, [v * math.exp(-i / (0.008 * RATE)) for i, v in enumerate(burst)], 1.2)
    tock_env = [math.exp(-i / (0.012 * RATE)) for i in range(int(0.06 * RATE))]
    t.add(0.002, partials(420.0, [1.0, 0.2], tock_env), 0.12)
    fade_edges(t, fade_out=0.03)
    return t, 0.7


# ---- loops ---------------------------------------------------------------------------------------------------------

def make_moto():
    # Every frequency is a whole number of hertz, so the one-second clip holds whole cycles of each.
    t = Track(samples=RATE, loop=True)
    rng = random.Random(9)
    f0 = 46.0
    amps = [1.0 / (h ** 0.85) for h in range(1, 22)]
    phases = [rng.uniform(0, TAU) for _ in amps]
    data = t.data
    for i in range(t.n):
        x = i / RATE
        s = 0.0
        for h, (a, p) in enumerate(zip(amps, phases), start=1):
            s += a * math.sin(TAU * f0 * h * x + p)
        throb = 0.78 + 0.22 * math.sin(TAU * 23.0 * x) + 0.06 * math.sin(TAU * 7.0 * x + 1.3)
        data[i] = s * throb
    rumble = lowpass(noise(rng, t.n), 300, circular=True)
    rumble = lowpass(rumble, 300, circular=True)
    for i, v in enumerate(rumble):
        # Gentle saturation rounds the sum of harmonics into a fuller, less buzzy tone.
        data[i] = math.tanh(data[i] * 0.5) * 2.0 + v * 6.0
    t.data = lowpass(data, 1400, circular=True)
    return t, 0.5


def play_song(seconds_per_beat, bars, melody, lead_voice, lead_gain, bass_line, bass_gain, chords, chord_voice,
              chord_gain, drums, seed):
    beats = bars * 4
    beat_samples = int(round(seconds_per_beat * RATE))
    total = beats * beat_samples
    rng = random.Random(seed)

    def at(beat):
        return int(round(beat * beat_samples))

    lead_track = Track(samples=total, loop=True)
    for beat, length, name in melody:
        lead_track.add(0, lead_voice(note_freq(name), length * seconds_per_beat * 0.92), lead_gain, at_sample=at(beat))
    lead_track.echo(seconds_per_beat * 0.75, 0.3, 3)

    song = Track(samples=total, loop=True)
    song.mix(lead_track)
    for beat, length, name in bass_line:
        song.add(0, bass(note_freq(name), length * seconds_per_beat * 0.85), bass_gain, at_sample=at(beat))
    for beat, length, names in chords:
        for name in names:
            song.add(0, chord_voice(note_freq(name), length * seconds_per_beat), chord_gain, at_sample=at(beat))
    kick_hit, snare_hit = kick(rng), snare(rng)
    for beat, kind, gain in drums:
        if kind == "k":
            song.add(0, kick_hit, gain, at_sample=at(beat))
        elif kind == "s":
            song.add(0, snare_hit, gain, at_sample=at(beat))
        else:
            song.add(0, hihat(rng, 0.09 if kind == "o" else 0.04), gain, at_sample=at(beat))
    return song


def bar_notes(bars):
    """[(bar notes as (beat, length, name))...] -> flat list with absolute beats."""
    out = []
    for b, notes in enumerate(bars):
        out += [(b * 4 + beat, length, name) for beat, length, name in notes]
    return out


def make_music1():
    # 120 beats per minute, C major, eight bars: C Am F G C Am F G.
    melody = bar_notes([
        [(0, 1, "E5"), (1, 1, "G5"), (2, 1.5, "C6"), (3.5, 0.5, "G5")],
        [(0, 1, "A5"), (1, 0.5, "G5"), (1.5, 0.5, "E5"), (2, 1, "C5"), (3, 1, "E5")],
        [(0, 1, "F5"), (1, 1, "A5"), (2, 1, "C6"), (3, 0.5, "A5"), (3.5, 0.5, "G5")],
        [(0, 1.5, "G5"), (1.5, 0.5, "D5"), (2, 1, "G5"), (3, 1, "B4")],
        [(0, 1, "C6"), (1, 0.5, "B5"), (1.5, 0.5, "G5"), (2, 1, "E5"), (3, 1, "G5")],
        [(0, 0.5, "A5"), (0.5, 0.5, "C6"), (1, 1, "A5"), (2, 1.5, "E5"), (3.5, 0.5, "D5")],
        [(0, 1, "C5"), (1, 1, "F5"), (2, 1, "A5"), (3, 1, "G5")],
        [(0, 1, "D5"), (1, 1, "G5"), (2, 0.5, "B5"), (2.5, 0.5, "A5"), (3, 1, "G5")],
    ])
    roots = [("C3", "G2"), ("A2", "E2"), ("F2", "C3"), ("G2", "D3")] * 2
    bass_line = []
    for b, (root, fifth) in enumerate(roots):
        bass_line += [(b * 4 + 0, 1, root), (b * 4 + 1.5, 0.5, root), (b * 4 + 2, 1, root), (b * 4 + 3, 1, fifth)]
    shapes = [("C4", "E4", "G4"), ("A3", "C4", "E4"), ("F3", "A3", "C4"), ("G3", "B3", "D4")] * 2
    chords = [(b * 4, 4, shape) for b, shape in enumerate(shapes)]
    drums = []
    for b in range(8):
        base = b * 4
        drums += [(base, "k", 0.7), (base + 2, "k", 0.6), (base + 1, "s", 0.4), (base + 3, "s", 0.4)]
        drums += [(base + i * 0.5, "h", 0.22 if i % 2 else 0.14) for i in range(8)]
    drums.append((7 * 4 + 3.5, "s", 0.3))
    song = play_song(0.5, 8, melody, lambda f, s: lead(f, s, [1.0, 0.5, 0.2, 0.1, 0.04], 0.004), 0.36,
                     bass_line, 0.4, chords, pad, 0.09, drums, seed=101)
    return song, 0.6


def make_music2():
    # 140 beats per minute, A minor, eight bars: Am F C G Am F C E, with a bell arpeggio over the chords.
    melody = bar_notes([
        [(0, 1, "E5"), (1, 0.5, "A5"), (1.5, 0.5, "G5"), (2, 1, "E5"), (3, 0.5, "D5"), (3.5, 0.5, "C5")],
        [(0, 1, "C5"), (1, 1, "F5"), (2, 1.5, "A5"), (3.5, 0.5, "G5")],
        [(0, 1, "G5"), (1, 0.5, "E5"), (1.5, 0.5, "G5"), (2, 1, "C6"), (3, 0.5, "B5"), (3.5, 0.5, "G5")],
        [(0, 1.5, "D5"), (1.5, 0.5, "B4"), (2, 1, "D5"), (3, 1, "G5")],
        [(0, 0.5, "A5"), (0.5, 0.5, "G5"), (1, 0.5, "E5"), (1.5, 0.5, "A5"), (2, 1, "C6"), (3, 0.5, "B5"),
         (3.5, 0.5, "A5")],
        [(0, 1, "A5"), (1, 1, "F5"), (2, 1, "C5"), (3, 1, "F5")],
        [(0, 0.5, "E5"), (0.5, 0.5, "G5"), (1, 1, "C6"), (2, 1, "G5"), (3, 1, "E5")],
        [(0, 1, "G#5"), (1, 1, "E5"), (2, 1, "B4"), (3, 0.5, "G#4"), (3.5, 0.5, "B4")],
    ])
    roots = ["A2", "F2", "C3", "G2", "A2", "F2", "C3", "E2"]
    bass_line = []
    for b, root in enumerate(roots):
        octave = root[:-1] + str(int(root[-1]) + 1)
        bass_line += [(b * 4 + i * 0.5, 0.5, root if i % 2 == 0 else octave) for i in range(8)]
    arps = [("A4", "C5", "E5"), ("F4", "A4", "C5"), ("C5", "E5", "G5"), ("G4", "B4", "D5"),
            ("A4", "C5", "E5"), ("F4", "A4", "C5"), ("C5", "E5", "G5"), ("G#4", "B4", "E5")]
    chords = []
    for b, shape in enumerate(arps):
        order = [shape[0], shape[1], shape[2], shape[1]]
        chords += [(b * 4 + i * 0.5 + 0.25, 0.25, (order[i % 4],)) for i in range(8)]
    drums = []
    for b in range(8):
        base = b * 4
        drums += [(base, "k", 0.7), (base + 1.5, "k", 0.45), (base + 2, "k", 0.6), (base + 1, "s", 0.42),
                  (base + 3, "s", 0.42)]
        drums += [(base + i * 0.5, "h", 0.2 if i % 2 == 0 else 0.12) for i in range(8)]
        drums.append((base + 3.5, "o", 0.14))
    song = play_song(60.0 / 140.0, 8, melody, lambda f, s: lead(f, s, PULSE, 0.005), 0.28,
                     bass_line, 0.34, chords, lambda f, s: pluck(f, s), 0.15, drums, seed=202)
    return song, 0.6


SOUNDS = {
    "coin": make_coin,
    "late": make_late,
    "win": make_win,
    "lose": make_lose,
    "place": make_place,
    "moto": make_moto,
    "music1": make_music1,
    "music2": make_music2,
}


def to_pcm16(track, peak):
    """Scales the track so its loudest sample sits at `peak` of full scale: loud enough, never clipped."""
    loudest = max(abs(v) for v in track.data) or 1.0
    k = peak / loudest
    return b"".join(struct.pack("<h", max(-32767, min(32767, int(round(v * k * 32767))))) for v in track.data)


def write_wav(path, pcm):
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(pcm)


def main(argv=None):
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    parser = argparse.ArgumentParser(description="Synthesises the game's sound clips as WAV files.")
    parser.add_argument("--out", default=os.path.join(root, "assets", "sounds"), help="output folder")
    parser.add_argument("names", nargs="*", help=f"clips to make (default: all of {', '.join(SOUNDS)})")
    args = parser.parse_args(argv)
    unknown = [n for n in args.names if n not in SOUNDS]
    if unknown:
        parser.error(f"unknown clip(s): {', '.join(unknown)}")
    os.makedirs(args.out, exist_ok=True)
    for name in args.names or SOUNDS:
        track, peak = SOUNDS[name]()
        path = os.path.join(args.out, name + ".wav")
        write_wav(path, to_pcm16(track, peak))
        print(f"{path}: {track.n / RATE:.2f} s")


if __name__ == "__main__":
    main()
