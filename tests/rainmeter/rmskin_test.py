#!/usr/bin/env python3
"""The skin package of the desktop-widget host as scripts/package makes it:
its footer, its layout, RMSKIN.ini, the skin as committed, the plug-in of
each bit width (machine, exports), SHA256SUMS; then the packaged plug-ins
run in the stand-in host under 32- and 64-bit Wine with the packaged skin.

    rmskin_test.py DIST STANDIN32 STANDIN64

STANDIN32 and STANDIN64 are the stand-in hosts' folders (build/win32 and
build/win64 rainmeter-standin); the 64-bit run uses scripts/wine64-run.
Prints "rmskin: N passed, M failed" last.
"""
import hashlib
import io
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import zipfile
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent.parent
passed = failed = 0


def check(name, condition, detail=""):
    global passed, failed
    if condition:
        passed += 1
        print(f"ok   {name}")
    else:
        failed += 1
        print(f"FAIL {name} {detail}")


def pe_machine(data):
    offset = struct.unpack_from("<I", data, 0x3C)[0]
    return data[offset:offset + 4] == b"PE\0\0" and struct.unpack_from("<H", data, offset + 4)[0]


def exports(dll_bytes, arch):
    with tempfile.NamedTemporaryFile(suffix=".dll") as f:
        f.write(dll_bytes)
        f.flush()
        dump = subprocess.run([f"{arch}-w64-mingw32-objdump", "-p", f.name], capture_output=True, text=True).stdout
    table = dump.split("[Ordinal/Name Pointer] Table", 1)[-1].split("\n\n", 1)[0]
    return sorted(re.findall(r"\[ *\d+\] (\S+)", table))


def main():
    dist, standin32, standin64 = (Path(a) for a in sys.argv[1:4])
    version = re.search(r"project\(Sendora VERSION ([0-9.]+)", (ROOT / "CMakeLists.txt").read_text()).group(1)
    package = dist / f"sendora-{version}.rmskin"
    data = package.read_bytes()

    # The footer: the zip's length, a flags byte, the key.
    length, flags = struct.unpack_from("<QB", data, len(data) - 16)
    check("footer key", data[-7:] == b"RMSKIN\0", repr(data[-7:]))
    check("footer length is the zip's", length == len(data) - 16, f"{length} of {len(data)}")
    check("footer flags", flags == 0, str(flags))

    archive = zipfile.ZipFile(io.BytesIO(data[:length]))
    check("zip intact", archive.testzip() is None)
    names = sorted(archive.namelist())
    logos = [f"Skins/Sendora/@Resources/TvIkoner/{shape}/{channel}.png"
             for shape in ("Round", "Square") for channel in ("TV2", "DR1", "TV3")]
    expected_names = sorted(["RMSKIN.ini", "Skins/Sendora/Sendora.ini", "Skins/Sendora/@Resources/LICENSE.txt",
                             "Skins/Sendora/@Resources/Variables.inc", "Plugins/32bit/Sendora.dll",
                             "Plugins/64bit/Sendora.dll"] + logos)
    check("layout", names == expected_names, str(names))

    ini = archive.read("RMSKIN.ini").decode("ascii")
    fields = dict(line.split("=", 1) for line in ini.split("\r\n")[1:] if "=" in line)
    check("RMSKIN.ini section", ini.startswith("[rmskin]\r\n"), ini[:20])
    check("RMSKIN.ini fields", fields.get("Name") == "Sendora" and fields.get("Version") == version and
          fields.get("LoadType") == "Skin" and fields.get("Load") == "Sendora\\Sendora.ini", str(fields))
    # The user's variables survive an upgrade; the host's version 4 runs on Windows 7.
    check("RMSKIN.ini keeps the user's variables", fields.get("VariableFiles") == "Sendora\\@Resources\\Variables.inc",
          str(fields))
    check("RMSKIN.ini asks for Windows 7", fields.get("MinimumWindows") == "6.1", str(fields))
    for logo in logos:
        check(f"{logo} is a picture", archive.read(logo).startswith(b"\x89PNG\r\n\x1a\n"))
    committed = (ROOT / "rainmeter/skin/Sendora/Sendora.ini").read_bytes().replace(b"\n", b"\r\n")
    check("skin as committed, with CR LF", archive.read("Skins/Sendora/Sendora.ini") == committed)
    variables = (ROOT / "rainmeter/skin/Sendora/@Resources/Variables.inc").read_bytes().replace(b"\n", b"\r\n")
    check("variables as committed, with CR LF", archive.read("Skins/Sendora/@Resources/Variables.inc") == variables)
    check("the skin includes its variables", "@Include=#@#Variables.inc" in
          archive.read("Skins/Sendora/Sendora.ini").decode().split("[Rainmeter]")[0])
    check("the channels are the variables'", re.findall(r"Channel\d=(\S+)", variables.decode()) == ["TV2", "DR1", "TV3"])

    plugins = {bits: archive.read(f"Plugins/{bits}bit/Sendora.dll") for bits in (32, 64)}
    check("32-bit plug-in is i386", pe_machine(plugins[32]) == 0x14C, hex(pe_machine(plugins[32]) or 0))
    check("64-bit plug-in is x86-64", pe_machine(plugins[64]) == 0x8664, hex(pe_machine(plugins[64]) or 0))
    wanted = sorted((ROOT / "tests/rainmeter/expected_exports.txt").read_text().split())
    for bits, arch in ((32, "i686"), (64, "x86_64")):
        check(f"{bits}-bit plug-in exports", exports(plugins[bits], arch) == wanted, str(exports(plugins[bits], arch)))

    # The version block: what the file is, and the project's version.
    for bits in (32, 64):
        check(f"{bits}-bit plug-in's version block",
              "Sendora TV schedule for Rainmeter".encode("utf-16-le") in plugins[bits] and
              f"{version}".encode("utf-16-le") in plugins[bits])

    sums = (dist / "SHA256SUMS").read_text()
    check("SHA256SUMS lists it", f"{hashlib.sha256(data).hexdigest()}  {package.name}" in sums.splitlines())

    # The packaged plug-ins with the packaged skin, as a user installs them.
    for bits, standin, runner in ((32, standin32, "wine-run"), (64, standin64, "wine64-run")):
        with tempfile.TemporaryDirectory(dir=ROOT / "build") as work:
            work = Path(work)
            host = work / "Rainmeter"
            shutil.copytree(standin, host)
            (host / "Plugins" / "Sendora.dll").write_bytes(plugins[bits])
            for name in names:
                if name.startswith("Skins/"):
                    (work / name).parent.mkdir(parents=True, exist_ok=True)
                    (work / name).write_bytes(archive.read(name))
            skin = work / "Skins" / "Sendora" / "Sendora.ini"
            wine = lambda p: "Z:" + str(p).replace("/", "\\")
            # Output through a file: Wine's desktop process, started for the
            # host's window, inherits the handles and would hold a pipe open.
            with tempfile.TemporaryFile() as out:
                result = subprocess.run([str(ROOT / "scripts" / runner), str(host / "Rainmeter.exe"), wine(skin),
                                         "--settings", wine(work / "AppData" / "Rainmeter.ini"), "--updates", "4"],
                                        stdout=out, stderr=subprocess.DEVNULL, timeout=120)
                out.seek(0)
                lines = out.read().decode("utf-8", "replace").splitlines()
            # The pages come beside the updates: the last shows them.
            shows = [l.split("\t") for l in lines if l.startswith("measure\tChannel") and "Now\t" in l][-3:]
            check(f"{bits}-bit packaged plug-in shows three channels",
                  result.returncode == 0 and len(shows) == 3 and
                  all(re.match(r"\d\d:\d\d-\d\d:\d\d \S", s[4]) for s in shows), "\n".join(lines[-20:]))
            check(f"{bits}-bit packaged plug-in finds its logos", not any(l.startswith("log\t") for l in lines),
                  "\n".join(l for l in lines if l.startswith("log\t")))

    print(f"rmskin: {passed} passed, {failed} failed")
    return 0 if failed == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
