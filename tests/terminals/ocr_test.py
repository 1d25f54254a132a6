#!/usr/bin/python3
"""The rig's reader against pictures of known text: what it passes must be exactly what is
shown, one dot or one figure off is a failure, and a screen with a line more or less fails."""

import os
import sys
import unittest

from PIL import Image, ImageDraw, ImageFont

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import ocr  # noqa: E402

FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"


def screen(lines, fg=(255, 255, 85), bg=(0, 0, 0), size=15):
    """A terminal-like picture: the lines in a monospace font, one per row of cells."""
    font = ImageFont.truetype(FONT, size)
    row = size + 4
    im = Image.new("RGB", (12 * max(len(l) for l in lines) + 20, row * len(lines) + 20), bg)
    draw = ImageDraw.Draw(im)
    for i, line in enumerate(lines):
        draw.text((10, 10 + i * row), line, fill=fg, font=font)
    return im


class ReadsExactly(unittest.TestCase):
    def test_cases(self):
        shown = ["EV over 1 .................. Player Profit",
                 " 1st card your hand (1,2,...,11) ENTER", "Your Hand 10 6", "EV stand 0.46"]
        cases = [
            ("the text shown", shown, True),
            ("one dot fewer", [shown[0].replace("..", ".", 1)] + shown[1:], False),
            ("another figure", shown[:2] + ["Your Hand 10 8", shown[3]], False),
            ("another value", shown[:3] + ["EV stand 0.48"], False),
            ("a line missing", shown[:3], False),
            ("junk after the figures", shown[:2] + ["Your Hand 10 628c", shown[3]], False),
        ]
        picture = screen(shown)
        for name, expected, ok in cases:
            with self.subTest(name):
                problems, _ = ocr.check_lines(picture, "yellow", expected)
                self.assertEqual(not problems, ok, problems)

    def test_terminal_text_on_white_with_a_block_cursor(self):
        lines = [" Dealers upcard (1,2,...,11) ENTER", "10"]
        im = screen(lines, fg=(0, 0, 0), bg=(255, 255, 255))
        ImageDraw.Draw(im).rectangle((40, 33, 48, 50), fill=(0, 0, 0))  # the cursor after "10"
        problems, _ = ocr.check_lines(im, "text", lines)
        self.assertEqual(problems, [])


if __name__ == "__main__":
    unittest.main()
