#!/usr/bin/python3
"""Prints the moments where a video shows something for a single frame: a frame that differs strongly
from both of its neighbours while they match each other (a shape that appears or vanishes for one
frame, a flash of a finished state). One line per glitch, "<seconds> <difference>"; nothing for a clean
video. Frames are compared as 160x90 grey pictures, by their mean absolute difference (0..255).

usage: frame_glitches.py <video>
"""
import subprocess
import sys

W, H = 160, 90
STRONG = 3.0  # a change that a viewer sees at once on a picture of this size
QUIET = 0.6   # neighbours this close show the same picture


def main():
    video = sys.argv[1]
    rate = subprocess.run(["ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                           "stream=avg_frame_rate", "-of", "csv=p=0", video],
                          check=True, stdout=subprocess.PIPE, text=True).stdout.strip()
    num, _, den = rate.partition("/")
    fps = float(num) / float(den or 1)
    raw = subprocess.run(["ffmpeg", "-v", "error", "-i", video, "-vf", f"scale={W}:{H}:flags=area,format=gray",
                          "-f", "rawvideo", "-"], check=True, stdout=subprocess.PIPE).stdout
    size = W * H
    frames = [raw[i:i + size] for i in range(0, len(raw) - size + 1, size)]

    def diff(a, b):
        return sum(abs(x - y) for x, y in zip(a, b)) / size

    steps = [diff(frames[i], frames[i + 1]) for i in range(len(frames) - 1)]
    for i in range(1, len(frames) - 1):
        before, after = steps[i - 1], steps[i]
        if min(before, after) < STRONG:
            continue
        around = diff(frames[i - 1], frames[i + 1])
        if around < QUIET or around * 4 < min(before, after):
            print(f"{i / fps:.3f} {min(before, after):.1f}")


if __name__ == "__main__":
    main()
