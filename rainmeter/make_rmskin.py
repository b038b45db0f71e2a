#!/usr/bin/env python3
"""Makes the skin package of the desktop-widget host (.rmskin): a zip of
RMSKIN.ini, Skins\\Sendora\\... (the skin as the build makes it, with its
logos) and the plug-in as Plugins\\32bit\\Sendora.dll
and Plugins\\64bit\\Sendora.dll, followed by the format's footer: the zip's
length as an unsigned 64-bit little-endian number, a flags byte (0: none)
and the key "RMSKIN" with its zero byte.

    make_rmskin.py --skin rainmeter/skin/Sendora --plugin32 DLL --plugin64 DLL
                   --version 0.5.0 --licence LICENSE --output FILE

The zip is the same bytes for the same inputs: entries in name order, each
with one fixed time, so that SHA256SUMS means something across builds.
Python 3's standard library only.
"""
import argparse
import struct
import zipfile
from pathlib import Path

FIXED_TIME = (2024, 10, 20, 0, 0, 0)
FOOTER_KEY = b"RMSKIN\0"


def rmskin_ini(version):
    # LoadType and Load: the host loads the sample skin once it is installed.
    # VariableFiles: the user's variables, which an upgrade keeps. Windows 7
    # (6.1), as the host's version 4 needs.
    return (
        "[rmskin]\r\n"
        "Name=Sendora\r\n"
        "Author=The Sendora developers\r\n"
        f"Version={version}\r\n"
        "MinimumRainmeter=4.0.0\r\n"
        "MinimumWindows=6.1\r\n"
        "LoadType=Skin\r\n"
        "Load=Sendora\\Sendora.ini\r\n"
        "VariableFiles=Sendora\\@Resources\\Variables.inc\r\n"
    ).encode("ascii")


def entries(args):
    yield "RMSKIN.ini", rmskin_ini(args.version)
    skin = Path(args.skin)
    for path in sorted(p for p in skin.rglob("*") if p.is_file()):
        data = path.read_bytes()
        if path.suffix.lower() in (".ini", ".txt", ".inc"):
            # Notepad on older Windows wants CR LF; the host reads either.
            data = data.replace(b"\r\n", b"\n").replace(b"\n", b"\r\n")
        yield "Skins/" + skin.name + "/" + path.relative_to(skin).as_posix(), data
    licence = Path(args.licence).read_bytes().replace(b"\r\n", b"\n").replace(b"\n", b"\r\n")
    yield "Skins/" + skin.name + "/@Resources/LICENSE.txt", licence
    yield "Plugins/32bit/Sendora.dll", Path(args.plugin32).read_bytes()
    yield "Plugins/64bit/Sendora.dll", Path(args.plugin64).read_bytes()


def main():
    parser = argparse.ArgumentParser()
    for option in ("--skin", "--plugin32", "--plugin64", "--version", "--licence", "--output"):
        parser.add_argument(option, required=True)
    args = parser.parse_args()
    output = Path(args.output)
    with zipfile.ZipFile(output, "w", compression=zipfile.ZIP_DEFLATED, compresslevel=9) as package:
        for name, data in sorted(entries(args)):
            info = zipfile.ZipInfo(name, FIXED_TIME)
            info.compress_type = zipfile.ZIP_DEFLATED
            info.external_attr = 0o644 << 16
            package.writestr(info, data)
    length = output.stat().st_size
    with output.open("ab") as package:
        package.write(struct.pack("<QB", length, 0) + FOOTER_KEY)


if __name__ == "__main__":
    main()
