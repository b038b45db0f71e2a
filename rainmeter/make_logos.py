#!/usr/bin/env python3
"""Makes a logo for every channel of the sample skin, from the channel's
name: a plain badge of our own, a colour taken from the name with the name
on it, round (Round\\NAME.png) and square (Square\\NAME.png), 64 by 64
pixels, as the plug-in's logos folder holds them.

    make_logos.py --variables Variables.inc --output TvIkoner [--convert PROGRAM]

The channels are the Channel1, Channel2, ... variables of the file.
ImageMagick's convert draws them, without the time stamps it would write,
so that the same names give the same bytes.
"""
import argparse
import hashlib
import re
import subprocess
from pathlib import Path

SIZE = 64


def channels(variables):
    text = Path(variables).read_text(encoding="utf-8-sig")
    return [m.group(1).strip() for m in re.finditer(r"^Channel\d+=(.+)$", text, re.MULTILINE)]


def colour(name):
    """A dark colour of the name's own, white text readable on it."""
    digest = hashlib.sha256(name.encode("utf-8")).digest()
    return "#%02x%02x%02x" % tuple(40 + b % 120 for b in digest[:3])


def draw(convert, name, shape, path):
    figure = (f"circle {SIZE // 2},{SIZE // 2} {SIZE // 2},1" if shape == "Round"
              else f"roundrectangle 1,1 {SIZE - 2},{SIZE - 2} 8,8")
    points = 22 if len(name) <= 3 else 16 if len(name) <= 5 else 11
    path.parent.mkdir(parents=True, exist_ok=True)
    subprocess.run([convert, "-size", f"{SIZE}x{SIZE}", "xc:none", "-fill", colour(name), "-draw", figure,
                    "-fill", "white", "-font", "DejaVu-Sans-Bold", "-pointsize", str(points), "-gravity", "center",
                    "-annotate", "0", name, "-strip", "-define", "png:exclude-chunks=date,time", str(path)],
                   check=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--variables", required=True)
    parser.add_argument("--output", required=True)
    parser.add_argument("--convert", default="convert")
    args = parser.parse_args()
    for name in channels(args.variables):
        for shape in ("Round", "Square"):
            draw(args.convert, name, shape, Path(args.output) / shape / f"{name}.png")


if __name__ == "__main__":
    main()
