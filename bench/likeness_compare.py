#!/usr/bin/python3
"""Compares a video frame by frame with a recording of the slide show of the same deck.

Both are read as 320x180 grey frames at 25 per second. The recording is lined up with the video as a
whole first (the offset with the best mean likeness around where the show started), then each frame of
the video is scored against the recording within a window of +-0.5 s around its place (the show starts
its effects a little late and runs late under load), by SSIM over 7x7 pixels.

A moment is settled where the video shows the same picture for 0.5 s on both sides of it. Prints one
line per slide (settled and overall scores) and writes the worst moments as side-by-side pictures,
the video on the left, the show on the right.

usage: likeness_compare.py <video> <recording> <schedule file> <show start in the recording, s> <out folder>
                           [<presses>]
The schedule file holds the helper's "[DEBUG] Slide N plays from ..." lines. The presses file, where given,
holds one line per key pressed during the recording: the second of the video it stands for, and how many
seconds later than that it was pressed (the recorder waits for the show's effects to end before a key);
from each press on, the recording is looked for that much later.
"""
import os
import re
import subprocess
import sys

import numpy as np

W, H, FPS = 320, 180, 25
WINDOW = FPS // 2  # +-0.5 s
SETTLE = FPS // 2


def frames(path):
    raw = subprocess.run(
        ["ffmpeg", "-v", "error", "-i", path, "-vf", f"fps={FPS},scale={W}:{H}:flags=area,format=gray",
         "-f", "rawvideo", "-"], check=True, stdout=subprocess.PIPE).stdout
    return np.frombuffer(raw, dtype=np.uint8).reshape(-1, H, W).astype(np.float64)


def box(a, k=7):
    """The mean over k x k neighbourhoods (valid part only), by running sums."""
    c = np.cumsum(np.cumsum(a, axis=-2), axis=-1)
    c = np.pad(c, [(0, 0)] * (a.ndim - 2) + [(1, 0), (1, 0)])
    s = c[..., k:, k:] - c[..., :-k, k:] - c[..., k:, :-k] + c[..., :-k, :-k]
    return s / (k * k)


class Stats:
    def __init__(self, f):
        self.f = f
        self.mu = box(f)
        self.var = box(f * f) - self.mu ** 2


C1, C2 = (0.01 * 255) ** 2, (0.03 * 255) ** 2


def pair_ssims(a, iis, b, js):
    """SSIM of frame iis[n] of a against frame js[n] of b, for every n."""
    iis, js = np.asarray(iis), np.asarray(js)
    cov = box(a.f[iis] * b.f[js]) - a.mu[iis] * b.mu[js]
    num = (2 * a.mu[iis] * b.mu[js] + C1) * (2 * cov + C2)
    den = (a.mu[iis] ** 2 + b.mu[js] ** 2 + C1) * (a.var[iis] + b.var[js] + C2)
    return np.mean(num / den, axis=(1, 2))


def ssims(a, i, b, js):
    """SSIM of frame i of a against each frame js of b, at once."""
    js = np.asarray(js)
    cov = box(a.f[i] * b.f[js]) - a.mu[i] * b.mu[js]
    num = (2 * a.mu[i] * b.mu[js] + C1) * (2 * cov + C2)
    den = (a.mu[i] ** 2 + b.mu[js] ** 2 + C1) * (a.var[i] + b.var[js] + C2)
    return np.mean(num / den, axis=(1, 2))


def schedule(path):
    slides = []
    pattern = re.compile(r"Slide (\d+) plays from ([\d.]+) s to ([\d.]+) s")
    for line in open(path, encoding="utf-8", errors="replace"):
        m = pattern.search(line)
        if m:
            slides.append((int(m.group(1)), float(m.group(2)), float(m.group(3))))
    return slides


def press_delays(path, n):
    """For each frame of the video, how many frames later the recording shows it because of late presses."""
    late = np.zeros(n, dtype=int)
    if path:
        for line in open(path, encoding="utf-8"):
            parts = line.split()
            if len(parts) == 2:
                late[max(0, int(round(float(parts[0]) * FPS))):] = int(round(float(parts[1]) * FPS))
    return late


def main():
    video, recording, schedule_path, show_start, out = sys.argv[1:6]
    os.makedirs(out, exist_ok=True)
    ours, show = Stats(frames(video)), Stats(frames(recording))
    n, m = len(ours.f), len(show.f)
    late = press_delays(sys.argv[6] if len(sys.argv) > 6 else None, n)
    guess = int(round(float(show_start) * FPS))
    # The whole-video offset: sampled every half second, searched 4 s around the guess, each sample
    # looked for later by the presses' delays.
    samples = range(0, n, FPS // 2)
    best, offset = -2.0, guess
    for k in range(max(0, guess - 4 * FPS), guess + 4 * FPS + 1):
        usable = [i for i in samples if 0 <= i + k + late[i] < m]
        if len(usable) < len(samples) * 0.8:
            continue
        score = float(np.mean(pair_ssims(ours, usable, show, [i + k + late[i] for i in usable])))
        if score > best:
            best, offset = score, k
    # a moment the recording does not reach is left out
    # The show drifts (its automatic advances wait for its late effects): each slide is lined up again,
    # from 1 s earlier to 4 s later than the slide before it.
    # Within a slide the recording is looked for later by the presses' delays, counted from the slide's start.
    slides = schedule(schedule_path) or [(0, 0.0, n / FPS)]
    local = offset + late
    previous = offset
    for number, start, end in slides:
        first = min(n - 1, int(start * FPS))
        span = list(range(first, min(n, int(end * FPS)), 2))
        best, chosen = -2.0, previous
        for k in range(previous - FPS, previous + 4 * FPS + 1):
            usable = [i for i in span if 0 <= i + k + late[i] - late[first] < m]
            if not usable or len(usable) < len(span) * 0.8:
                continue
            score = float(np.mean(pair_ssims(ours, usable, show,
                                             [i + k + late[i] - late[first] for i in usable])))
            if score > best + 1e-4:
                best, chosen = score, k
        local[first:] = chosen + late[first:] - late[first]
        previous = int(local[min(n, int(end * FPS)) - 1])
    scores, matched = np.full(n, np.nan), np.zeros(n, dtype=int)
    for i in range(n):
        candidates = [j for j in range(i + local[i] - WINDOW, i + local[i] + WINDOW + 1) if 0 <= j < m]
        if not candidates:
            continue
        values = ssims(ours, i, show, candidates)
        scores[i] = float(values.max())
        matched[i] = candidates[int(np.argmax(values))]
    change = np.array([np.mean(np.abs(ours.f[i] - ours.f[i - 1])) if i else 0 for i in range(n)])
    settled = np.array([i >= SETTLE and i + SETTLE < n and change[i - SETTLE + 1:i + SETTLE + 1].max() < 0.5
                        for i in range(n)])
    print(f"offset {offset / FPS:.2f} s (guess {guess / FPS:.2f} s), frames {n} ours, {m} recorded; the show"
          f" ran late by up to {(local.max() - offset) / FPS:.2f} s more"
          f" ({late.max() / FPS:.2f} s of it waiting for its effects before a key)")
    print("slide  settled-min  settled-mean  all-min  all-mean")
    for number, start, end in slides:
        span = range(int(start * FPS), min(n, int(end * FPS)))
        if not span:
            continue
        s = [scores[i] for i in span if settled[i] and not np.isnan(scores[i])]
        a = [scores[i] for i in span if not np.isnan(scores[i])] or [float("nan")]
        print(f"{number:5d}  {min(s) if s else float('nan'):11.3f}  {np.mean(s) if s else float('nan'):12.3f}"
              f"  {min(a):7.3f}  {np.mean(a):8.3f}")
    known = ~np.isnan(scores)
    s_all = scores[settled & known] if (settled & known).any() else scores[known]
    print(f"whole  {s_all.min():11.3f}  {s_all.mean():12.3f}  {scores[known].min():7.3f}  {scores[known].mean():8.3f}")
    worst, taken = [], []
    for i in np.argsort(np.where(known, scores, 2.0)):
        if not known[i]:
            break
        if all(abs(i - t) > FPS for t in taken):
            taken.append(i)
            worst.append(i)
        if len(worst) == 5:
            break
    for rank, i in enumerate(worst, 1):
        picture = os.path.join(out, f"worst-{rank}-{i / FPS:.2f}s.png")
        subprocess.run(
            ["ffmpeg", "-v", "error", "-y", "-ss", f"{i / FPS:.3f}", "-i", video, "-ss",
             f"{matched[i] / FPS:.3f}", "-i", recording, "-filter_complex",
             "[0:v]scale=640:360[a];[1:v]scale=640:360[b];[a][b]hstack", "-frames:v", "1", picture],
            check=False)
        print(f"worst {rank}: {i / FPS:.2f} s, score {scores[i]:.3f}{' (settled)' if settled[i] else ''}: {picture}")
    np.savetxt(os.path.join(out, "scores.txt"), np.column_stack([np.arange(n) / FPS, scores, settled]),
               fmt="%.3f")


if __name__ == "__main__":
    main()
