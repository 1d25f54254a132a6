"""Reads the text back from a screenshot of a terminal with tesseract.

A screen is first reduced to its ink: the pixels of one text colour (yellow on the plates, green
in the chart's read-out) or, for the terminal's own text, everything that differs from the
terminal's background. The ink is cut into lines by its row profile, and each line is read by
tesseract as one line of text, in a few scalings at once (small bitmap fonts read best in one,
smooth fonts in another); every reading is kept. A text counts as shown when one reading of a
line has exactly its characters; spaces are not counted, since OCR cannot count them.
"""

import os
import subprocess
import tempfile
from dataclasses import dataclass, field

import numpy as np
from PIL import Image, ImageFilter


@dataclass
class Line:
    top: int  # pixel rows and columns in the screenshot, bottom and right exclusive
    bottom: int
    left: int
    right: int
    readings: list = field(default_factory=list)

    @property
    def text(self):
        return self.readings[0] if self.readings else ""

    def says(self, expected):
        return any(normal(r) == normal(expected) for r in self.readings)


def normal(text):
    """A text as compared: every character but the spaces, which OCR cannot count."""
    return "".join(text.split())


# Every character of the program's texts: tesseract picks among these only.
ALPHABET = ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"
            " .,()/[]!'-:%")


def load(picture):
    if isinstance(picture, Image.Image):
        return np.asarray(picture.convert("RGB")).astype(np.int32)
    with Image.open(picture) as im:
        return np.asarray(im.convert("RGB")).astype(np.int32)


def background(rgb):
    """The most common colour of the picture."""
    flat = (rgb[:, :, 0] << 16) | (rgb[:, :, 1] << 8) | rgb[:, :, 2]
    values, counts = np.unique(flat, return_counts=True)
    v = int(values[np.argmax(counts)])
    return np.array([(v >> 16) & 255, (v >> 8) & 255, v & 255])


def ink_strength(rgb, ink):
    """How much each pixel belongs to text of the kind `ink`, from 0 to 1."""
    r, g, b = rgb[:, :, 0], rgb[:, :, 1], rgb[:, :, 2]
    if ink == "yellow":
        s = (np.minimum(r, g) - b) / 200.0
    elif ink == "green":
        s = (g - np.maximum(r, b)) / 120.0
    elif ink == "text":
        s = np.abs(rgb - background(rgb)).sum(axis=2) / 400.0
    else:
        raise ValueError(ink)
    return np.clip(s, 0.0, 1.0)


def runs(flags):
    out = []
    start = None
    for i, on in enumerate(flags):
        if on and start is None:
            start = i
        elif not on and start is not None:
            out.append([start, i])
            start = None
    if start is not None:
        out.append([start, len(flags)])
    return out


def bands(mask):
    """Lines of ink, as (top, bottom) pixel rows.

    Rows without ink part the lines; a run too thin for a line (the dot of an i cut off by a
    blank row) joins its neighbour, and a run as tall as two lines (a descender touching the
    next line) is parted at its thinnest row."""
    found = runs(mask.any(axis=1))
    if not found:
        return []
    typical = sorted(b - t for t, b in found)[len(found) // 2]
    merged = []
    for run in found:
        if merged:
            last = merged[-1]
            thin = min(run[1] - run[0], last[1] - last[0]) < typical * 0.5
            if thin and run[0] - last[1] <= 2 and run[1] - last[0] <= typical * 1.4:
                last[1] = run[1]
                continue
        merged.append(run)
    parted = []
    profile = mask.sum(axis=1)
    for t, b in merged:
        n = round((b - t) / typical)
        while n >= 2 and b - t > typical * 1.6:
            guess = t + (b - t) // n
            lo, hi = max(t + 3, guess - 3), min(b - 3, guess + 4)
            cut = lo + int(np.argmin(profile[lo:hi])) if hi > lo else guess
            parted.append((t, cut))
            t, n = cut, n - 1
        parted.append((t, b))
    return [(t, b) for t, b in parted if b - t >= max(3, typical * 0.5)]


def without_blocks(mask, w=4, h=8):
    """The ink with solid blocks taken out: a block cursor, never part of a letter."""
    H, W = mask.shape
    if H < h or W < w:
        return mask
    s = np.zeros((H + 1, W + 1), dtype=np.int32)
    s[1:, 1:] = mask.astype(np.int32).cumsum(0).cumsum(1)
    full = (s[h:, w:] - s[:-h, w:] - s[h:, :-w] + s[:-h, :-w]) == w * h
    solid = np.zeros_like(mask)
    for dy in range(h):
        for dx in range(w):
            solid[dy:dy + full.shape[0], dx:dx + full.shape[1]] |= full
    return mask & ~solid


def read_lines(picture, ink, region=None):
    """The text lines of `ink` in the picture (optionally only in `region` = (x0, y0, x1, y1))."""
    rgb = load(picture)
    ox = oy = 0
    if region:
        x0, y0, x1, y1 = region
        rgb = rgb[y0:y1, x0:x1]
        ox, oy = x0, y0
    strength = ink_strength(rgb, ink)
    mask = strength > 0.5
    if ink == "text":
        mask = without_blocks(mask)
    lines, pieces = [], []
    for t, b in bands(mask):
        band = mask[t:b]
        cols = np.nonzero(band.any(axis=0))[0]
        if len(cols) == 0:
            continue
        left, right = int(cols[0]), int(cols[-1]) + 1
        s = np.where(band, strength[t:b], 0.0)[:, left:right]
        lines.append(Line(t + oy, b + oy, left + ox, right + ox))
        pieces.append(variants(s))
    if not lines:
        return []
    readings = tesseract_lines([p for vs in pieces for p in vs])
    per = len(pieces[0])
    for i, line in enumerate(lines):
        line.readings = [r for r in readings[i * per:(i + 1) * per]]
    return lines


def variants(strength):
    """One line of ink as a few pictures for tesseract, black on white, scaled up a few ways."""
    h = strength.shape[0]
    base = Image.fromarray((255 - 255 * strength).astype(np.uint8), "L")
    out = []
    # Scale factors for a line of 13 pixels (xterm's own font); other heights in proportion.
    for k13, blur in ((4, 0.7), (5, 0.5), (3, 0.5), (4, 0.4), (4, None)):
        k = max(1, round(k13 * 13 / max(h, 1)))
        if blur is not None:
            p = base.resize((base.width * k, h * k), Image.NEAREST)
            p = p.filter(ImageFilter.GaussianBlur(k * blur))
        else:
            p = base.resize((base.width * k, h * k), Image.BICUBIC)
        pad = 20
        page = Image.new("L", (p.width + 2 * pad, p.height + 2 * pad), 255)
        page.paste(p, (pad, pad))
        out.append(page)
    return out


def tesseract_lines(images):
    """Each picture read as one line of text, in one run of tesseract."""
    with tempfile.TemporaryDirectory() as d:
        names = []
        for i, im in enumerate(images):
            names.append(os.path.join(d, f"{i:04d}.png"))
            im.save(names[-1])
        listing = os.path.join(d, "pages.txt")
        with open(listing, "w") as f:
            f.write("\n".join(names) + "\n")
        env = dict(os.environ, OMP_THREAD_LIMIT="1")
        out = subprocess.run(
            ["tesseract", listing, "-", "--psm", "7", "-c", "preserve_interword_spaces=1",
             "-c", "tessedit_char_whitelist=" + ALPHABET],
            capture_output=True, text=True, env=env, check=True).stdout
    pages = out.split("\f")
    texts = [" ".join(p.split("\n")).strip() for p in pages[:len(images)]]
    return texts + [""] * (len(images) - len(texts))


if __name__ == "__main__":
    import sys
    for l in read_lines(sys.argv[1], sys.argv[2] if len(sys.argv) > 2 else "text"):
        print(f"{l.top:4d}-{l.bottom:<4d} {l.left:4d}-{l.right:<4d} {l.readings}")
