"""MIDI clock and MIDI time code as the test MIDI driver's ports sent them,
decoded by mido: a play run from 2.5 s at 120 bpm sends the song position
(20 sixteenths), continue, clocks at 48 a second and stop; the time code
of the quarter frames follows the transport's play position within one
frame over 10 s."""
import os

import mido

import talun_interop as ti

FPS = 25
FRAME = 1.0 / FPS


def read(out, name):
    messages = []
    parser = mido.Parser()
    with open(os.path.join(out, name)) as f:
        for line in f:
            parts = line.split()
            if not parts:
                continue
            t = int(parts[0]) / 1e6
            parser.feed([int(x, 16) for x in parts[1:]])
            for m in parser:
                messages.append((t, m))
    return messages


def main():
    out = ti.scratch_dir("midisync")
    ti.run_windows("DISABLED_MidiSyncInterop.*", out)

    clock = read(out, "clock.txt")
    ti.check(len(clock) > 100, "clock log has %d messages" % len(clock))
    first = clock[0][1]
    ti.check(first.type == "songpos" and first.pos == 20, "first message %s, not songpos 20" % first)
    ti.check(clock[1][1].type == "continue", "second message %s, not continue" % clock[1][1])
    ti.check(clock[-1][1].type == "stop", "last message %s, not stop" % clock[-1][1])
    ticks = [t for t, m in clock if m.type == "clock"]
    ti.check(all(m.type in ("songpos", "continue", "clock", "stop") for _, m in clock), "other messages in the clock log")
    ti.check(ticks and ticks[0] >= clock[1][0], "a clock before continue")
    rate = (len(ticks) - 1) / (ticks[-1] - ticks[0])
    ti.check(abs(rate - 48.0) / 48.0 < 0.02, "clocks at %.2f a second, not 48 within 2%%" % rate)

    positions = []
    with open(os.path.join(out, "positions.txt")) as f:
        for line in f:
            a, b = line.split()
            positions.append((int(a) / 1e6, int(b) / 1e7))
    ti.check(len(positions) > 50, "only %d position samples" % len(positions))

    def position_at(t):
        for (t0, p0), (t1, p1) in zip(positions, positions[1:]):
            if t0 <= t <= t1:
                return p0 + (p1 - p0) * (t - t0) / (t1 - t0) if t1 > t0 else p0
        return None

    mtc = read(out, "mtc.txt")
    values = {}
    expected = 0
    errors = []
    for t, m in mtc:
        if m.type != "quarter_frame":
            continue
        if m.frame_type == 0:
            values = {}
            expected = 0
        if m.frame_type != expected:
            ti.check(False, "quarter frame type %d where %d was due" % (m.frame_type, expected))
            expected = (m.frame_type + 1) % 8
            continue
        values[m.frame_type] = m.frame_value
        expected = (expected + 1) % 8
        if m.frame_type == 7 and len(values) == 8:
            frames = values[0] | (values[1] << 4)
            seconds = values[2] | (values[3] << 4)
            minutes = values[4] | (values[5] << 4)
            hours = values[6] | ((values[7] & 1) << 4)
            ti.check((values[7] >> 1) & 3 == 1, "rate bits %d, not 25 fps" % ((values[7] >> 1) & 3))
            # The eight quarter frames take two frames to send: when the last
            # one arrives the time is the sequence's time code plus two frames.
            code = hours * 3600 + minutes * 60 + seconds + (frames + 2) * FRAME
            p = position_at(t)
            if p is not None:
                errors.append(abs(code - p))
    ti.check(len(errors) > 100, "only %d time codes compared with the position" % len(errors))
    if errors:
        errors.sort()
        within = sum(1 for e in errors if e <= FRAME) / len(errors)
        # A loaded machine may hold back a single message; the time code
        # itself must follow the position.
        ti.check(within >= 0.99, "only %.1f%% of the time codes within a frame of the play position" % (100 * within))
        ti.check(errors[-1] <= 3 * FRAME, "a time code %.3f s from the play position" % errors[-1])
    ti.finish()


if __name__ == "__main__":
    main()
