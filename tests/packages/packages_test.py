#!/usr/bin/env python3
"""The packages that scripts/package made, checked as a user gets them.

    python3 tests/packages/packages_test.py [DIST]

DIST (default dist/) holds sendora_<version>_amd64.deb and
sendora-<version>-win32.zip. The programs in them run against the sample
listings site at $SENDORA_LISTINGS_HOST (the address the package build was
made for); $SENDORA_SITE_STATE, when set, is the site's state folder with
its request log. The Windows programs run under Wine through scripts/wine-run
in the prefix of $WINEPREFIX, and the library is loaded by the stand-in host
build/win32/bin/sendora-host.exe.

The last line printed is "packages: P passed, F failed".
"""

import datetime
import gzip
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest
import zipfile
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
DIST = ROOT / "dist"
VERSION = re.search(r"project\(Sendora VERSION ([0-9.]+)", (ROOT / "CMakeLists.txt").read_text()).group(1)
HOST = os.environ.get("SENDORA_LISTINGS_HOST", "127.0.0.1:47080")
SITE_STATE = os.environ.get("SENDORA_SITE_STATE")
WINE_RUN = ROOT / "scripts" / "wine-run"
STAND_IN_HOST = ROOT / "build" / "win32" / "bin" / "sendora-host.exe"

COMMANDS = ["now", "rest", "icon", "waybar", "fetch", "channels", "config", "xmltv", "guide", "find", "remind", "completion"]
# The channel of the checks and its listing id on the site.
CHANNEL, CHANNEL_ID = "DR1", "3"
SHOW_FORMAT = "%start-%slut %program"
SHOW_LINE = re.compile(r"([0-2][0-9]:[0-5][0-9])-([0-2][0-9]:[0-5][0-9]) \S.*")


def placeholders():
    """The template's placeholders, as the renderer's tables name them: C++
    string literals, "\\xE5" for å and adjacent pieces joined."""
    source = (ROOT / "meters" / "render.cpp").read_text(encoding="utf-8")
    names = set()
    for literal in re.findall(r'\{((?:"[^"]*"\s*)+),', source):
        text = "".join(re.findall(r'"([^"]*)"', literal))
        text = re.sub(r"\\x([0-9A-Fa-f]{2})", lambda m: bytes([int(m[1], 16)]).decode("cp1252"), text)
        if re.fullmatch(r"%[a-zå]+", text):
            names.add(text)
    return sorted(names)


def parameter_lists():
    """The getparam texts of the three meter functions."""
    source = (ROOT / "shell" / "host_entries.cpp").read_text(encoding="utf-8")
    return re.findall(r'return "(Kanal[^"]*)";', source)


def run(args, **kwargs):
    kwargs.setdefault("timeout", 180)
    return subprocess.run(args, capture_output=True, **kwargs)


def minutes(clock):
    hours, mins = clock.split(":")
    return int(hours) * 60 + int(mins)


def is_on_at(start, end, moment):
    """The show from start to end (HH:MM, across midnight when end < start) is on at moment."""
    s, e, now = minutes(start), minutes(end), moment.hour * 60 + moment.minute
    return s <= now <= e if s <= e else now >= s or now <= e


def now_local():
    return datetime.datetime.now()


def now_in_denmark():
    """The Linux command's clock: Denmark's time whatever the machine's zone
    (UTC+2 from 01:00 UTC on the last Sunday of March to 01:00 UTC on the
    last Sunday of October, else UTC+1)."""
    utc = datetime.datetime.now(datetime.timezone.utc).replace(tzinfo=None)

    def last_sunday(month):
        day = datetime.datetime(utc.year, month + 1, 1) - datetime.timedelta(days=1)
        return day - datetime.timedelta(days=(day.weekday() + 1) % 7)
    summer = last_sunday(3) + datetime.timedelta(hours=1) <= utc < last_sunday(10) + datetime.timedelta(hours=1)
    return utc + datetime.timedelta(hours=2 if summer else 1)


class ShowOnNowChecks:
    """Checks of one `now` answer shared by the Linux and Windows commands."""

    def assertShowOnNow(self, line, before, after):
        match = SHOW_LINE.fullmatch(line)
        self.assertIsNotNone(match, f"not a show line: {line!r}")
        start, end = match.groups()
        self.assertTrue(is_on_at(start, end, before) or is_on_at(start, end, after),
                        f"{start}-{end} is not on at {before:%H:%M} or {after:%H:%M}")

    def assertSiteAsked(self, channel_id):
        if not SITE_STATE:
            return
        log = Path(SITE_STATE, "requests.log").read_text(encoding="utf-8", errors="replace")
        self.assertRegex(log, rf"GET /tv/listning\.php\?Periode=1&Dato=[01]&KanalID={channel_id}\b")


class DebianPackage(unittest.TestCase, ShowOnNowChecks):
    @classmethod
    def setUpClass(cls):
        cls.deb = DIST / f"sendora_{VERSION}_amd64.deb"
        if not cls.deb.is_file():
            raise unittest.SkipTest(f"no {cls.deb}")
        cls.root = Path(tempfile.mkdtemp(prefix="sendora-deb-"))
        subprocess.run(["dpkg-deb", "-x", str(cls.deb), str(cls.root)], check=True)
        cls.command = cls.root / "usr" / "bin" / "sendora"
        cls.man_source = gzip.decompress((cls.root / "usr/share/man/man1/sendora.1.gz").read_bytes()).decode()

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.root, ignore_errors=True)

    def sendora(self, *args, home):
        env = dict(os.environ, SENDORA_HOME=str(home), LANG="C.UTF-8", LC_ALL="C.UTF-8")
        for name in ("http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY"):
            env.pop(name, None)
        return run([str(self.command), *args], env=env)

    def test_control_fields_name_the_package_and_the_libraries_it_needs(self):
        fields = {}
        for name in ("Package", "Version", "Architecture", "Section", "Priority", "Maintainer", "Depends",
                     "Description"):
            fields[name] = run(["dpkg-deb", "-f", str(self.deb), name]).stdout.decode().strip()
        self.assertEqual(fields["Package"], "sendora")
        self.assertEqual(fields["Version"], VERSION)
        self.assertEqual(fields["Architecture"], "amd64")
        self.assertEqual(fields["Section"], "utils")
        self.assertEqual(fields["Priority"], "optional")
        self.assertRegex(fields["Maintainer"], r"^[^<>]+ <[^@<>]+@[^@<>]+>$")
        # Found by dpkg-shlibdeps from what the program links, with versions;
        # libcurl4, which the command opens at its first download, named by
        # the package itself.
        for library in ("libc6", "libcurl4", "libstdc++6"):
            self.assertRegex(fields["Depends"], rf"(^|, ){re.escape(library)} \(>= [0-9]")
        summary, _, extended = fields["Description"].partition("\n")
        self.assertIn("TV", summary)
        self.assertNotIn(summary, extended, "the summary is repeated in the long description")
        self.assertGreater(len(extended.split()), 20)

    def test_lists_the_command_manual_copyright_and_changelog_with_debian_modes(self):
        listing = run(["dpkg-deb", "-c", str(self.deb)]).stdout.decode()
        entries = {}
        for line in listing.splitlines():
            mode, owner, _size, _date, _time, path = line.split(None, 5)
            entries[path] = (mode, owner)
        files = {
            "./usr/bin/sendora": "-rwxr-xr-x",
            "./usr/share/man/man1/sendora.1.gz": "-rw-r--r--",
            "./usr/share/doc/sendora/copyright": "-rw-r--r--",
            "./usr/share/doc/sendora/changelog.gz": "-rw-r--r--",
            "./usr/share/bash-completion/completions/sendora": "-rw-r--r--",
            "./usr/share/zsh/vendor-completions/_sendora": "-rw-r--r--",
        }
        folders = {"./usr/", "./usr/bin/", "./usr/share/", "./usr/share/man/", "./usr/share/man/man1/",
                   "./usr/share/doc/", "./usr/share/doc/sendora/", "./usr/share/bash-completion/",
                   "./usr/share/bash-completion/completions/", "./usr/share/zsh/",
                   "./usr/share/zsh/vendor-completions/"}
        self.assertEqual(set(entries), set(files) | folders)
        for path, mode in files.items():
            self.assertEqual(entries[path], (mode, "root/root"), path)
        for path in folders:
            self.assertEqual(entries[path], ("drwxr-xr-x", "root/root"), path)

    def test_compressed_files_are_gzip_9_without_name_or_time(self):
        for path in ("usr/share/man/man1/sendora.1.gz", "usr/share/doc/sendora/changelog.gz"):
            with self.subTest(path):
                header = (self.root / path).read_bytes()[:10]
                self.assertEqual(header[:3], b"\x1f\x8b\x08")
                self.assertEqual(header[3] & 0x08, 0, "carries the file name")
                self.assertEqual(struct.unpack("<I", header[4:8])[0], 0, "carries a time stamp")
                self.assertEqual(header[8], 2, "not compressed with -9")

    def test_manual_page_is_the_project_s_and_formats_without_warnings(self):
        self.assertEqual(self.man_source, (ROOT / "docs" / "sendora.1").read_text())
        page = run(["man", "--warnings", "-E", "UTF-8", "-l", str(self.root / "usr/share/man/man1/sendora.1.gz")],
                   env=dict(os.environ, MANWIDTH="80", LANG="C.UTF-8", LC_ALL="C.UTF-8"))
        self.assertEqual(page.returncode, 0)
        self.assertEqual(page.stderr.decode(), "")
        self.assertIn("SENDORA(1)", page.stdout.decode())

    def test_manual_page_covers_commands_placeholders_files_and_clients(self):
        source = self.man_source.replace("\\-", "-").replace("\\e", "\\")
        for command in COMMANDS:
            self.assertRegex(source, rf"(?m)^\.B {command}\b", command)
        wanted = placeholders() + [
            "--help", "--version", "settings.ini", "SENDORA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME",
            "XDG_DATA_HOME", "Sendora.log", "TvIkoner/", "Round/", "Square/", "Category/", "Skins/TvIkoner/",
            "${texeci 60 sendora now DR1}", '"return-type": "json"', ".SH EXIT STATUS",
        ]
        for text in wanted:
            self.assertIn(text, source)
        self.assertEqual(len(placeholders()), 16)

    def test_manual_page_documents_every_option_the_command_s_help_names(self):
        source = self.man_source.replace("\\-", "-")
        home = Path(tempfile.mkdtemp(prefix="sendora-home-"))
        try:
            for command in COMMANDS:
                with self.subTest(command):
                    result = self.sendora(command, "--help", home=home)
                    self.assertEqual(result.returncode, 0, result.stderr.decode())
                    help_text = result.stdout.decode()
                    self.assertIn(command, help_text)
                    for option in set(re.findall(r"--[a-z][a-z-]*", help_text)):
                        self.assertIn(option, source, f"{command} --help names {option}")
        finally:
            shutil.rmtree(home, ignore_errors=True)

    def test_changelog_is_a_debian_changelog_of_every_version(self):
        text = gzip.decompress((self.root / "usr/share/doc/sendora/changelog.gz").read_bytes()).decode()
        plain = Path(tempfile.mkdtemp()) / "changelog"
        plain.write_text(text)
        parsed = run(["dpkg-parsechangelog", "-l", str(plain), "--all", "-S", "Version"])
        shutil.rmtree(plain.parent)
        self.assertEqual(parsed.returncode, 0, parsed.stderr.decode())
        versions = parsed.stdout.decode().split()
        expected = re.findall(r"(?m)^## ([0-9.]+) \(", (ROOT / "CHANGELOG.md").read_text())
        self.assertEqual(versions, expected)
        self.assertEqual(versions[0], VERSION)
        changes = [line for line in text.splitlines() if line.startswith("  ")]
        self.assertGreater(len(changes), len(versions))
        for line in changes:
            self.assertLessEqual(len(line), 80, line)

    def test_copyright_is_the_licence(self):
        self.assertEqual((self.root / "usr/share/doc/sendora/copyright").read_bytes(),
                         (ROOT / "LICENSE").read_bytes())

    def test_lintian_reports_no_error_or_warning(self):
        result = run(["lintian", "--info", str(self.deb)], timeout=600)
        output = result.stdout.decode()
        print(f"\nlintian:\n{output}", end="", file=sys.stderr)
        problems = [line for line in output.splitlines() if re.match(r"[EW]: ", line)]
        self.assertEqual(problems, [])
        self.assertEqual(result.returncode, 0, output)

    def test_installed_command_prints_its_version(self):
        with tempfile.TemporaryDirectory() as home:
            result = self.sendora("--version", home=home)
        self.assertEqual((result.returncode, result.stdout.decode()), (0, f"sendora {VERSION}\n"))

    def test_installed_command_answers_the_show_on_now_from_the_site(self):
        with tempfile.TemporaryDirectory() as home:
            before = now_in_denmark()
            result = self.sendora("now", CHANNEL, "--format", SHOW_FORMAT, home=home)
            after = now_in_denmark()
            self.assertEqual(result.returncode, 0, result.stderr.decode())
            output = result.stdout.decode("utf-8")  # fails on bytes that are not UTF-8
            self.assertTrue(output.endswith("\n"))
            self.assertShowOnNow(output.rstrip("\n"), before, after)
            self.assertTrue(Path(home, "Sendora", f"{CHANNEL}.txt").is_file(), "no cache file in SENDORA_HOME")
        self.assertSiteAsked(CHANNEL_ID)

    def test_installed_command_exit_statuses(self):
        rows = [
            ("unknown channel", ["now", "NOSUCHCHANNEL"], 1),
            ("unknown command", ["nosuchcommand"], 2),
            ("unknown option", ["now", CHANNEL, "--nosuchoption"], 2),
            ("icon without form", ["icon", CHANNEL, "--form"], 2),
        ]
        with tempfile.TemporaryDirectory() as home:
            for name, args, status in rows:
                with self.subTest(name):
                    result = self.sendora(*args, home=home)
                    self.assertEqual(result.returncode, status, result.stderr.decode())
                    if status == 2:
                        self.assertEqual(result.stdout, b"")
                        self.assertNotEqual(result.stderr, b"")
                    else:
                        self.assertIn(b"Error GetProgramID", result.stdout + result.stderr)


def fixed_version(pe_bytes):
    """(file version, product version) from the VS_FIXEDFILEINFO of a PE file, or None."""
    at = pe_bytes.find(struct.pack("<I", 0xFEEF04BD))
    if at < 0:
        return None
    _sig, _struc, file_ms, file_ls, product_ms, product_ls = struct.unpack_from("<6I", pe_bytes, at)
    unpack = lambda ms, ls: (ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF)
    return unpack(file_ms, file_ls), unpack(product_ms, product_ls)


class WindowsZip(unittest.TestCase, ShowOnNowChecks):
    PREFIX = f"sendora-{VERSION}-win32/"

    @classmethod
    def setUpClass(cls):
        cls.zip = DIST / f"sendora-{VERSION}-win32.zip"
        if not cls.zip.is_file():
            raise unittest.SkipTest(f"no {cls.zip}")
        with zipfile.ZipFile(cls.zip) as archive:
            cls.names = archive.namelist()
            cls.files = {name: archive.read(name) for name in cls.names if not name.endswith("/")}
        cls.guide = cls.files.get(cls.PREFIX + "README-Sendora.txt", b"")

    def host_folder(self, *names):
        """A fresh folder with the named files of the zip in it, as a user unpacks them."""
        folder = Path(tempfile.mkdtemp(prefix="sendora-zip-"))
        self.addCleanup(shutil.rmtree, folder, True)
        for name in names:
            (folder / name).write_bytes(self.files[self.PREFIX + name])
        return folder

    def wine(self, folder, *args, stdin=b""):
        return run([str(WINE_RUN), *args], cwd=folder, input=stdin)

    def test_holds_the_library_the_command_the_guide_and_the_licence(self):
        self.assertEqual(sorted(self.names), sorted(
            self.PREFIX + name
            for name in ("Sendora.dll", "sendora.exe", "README-Sendora.txt", "LICENSE.txt", "LICENSE-runtime.txt")))
        for name in self.names:
            self.assertTrue(name.isascii(), name)  # survives every unzip tool

    def test_guide_is_the_committed_text_with_cr_lf_line_ends(self):
        self.assertEqual(self.guide, (ROOT / "docs" / "user-guide.txt").read_bytes())
        self.assertTrue(self.guide.startswith(b"\xef\xbb\xbf"), "no UTF-8 byte-order mark for Notepad")
        self.guide.decode("utf-8")
        self.assertGreater(self.guide.count(b"\r\n"), 100)
        self.assertEqual(self.guide.count(b"\n"), self.guide.count(b"\r\n"), "a line end without CR")
        self.assertEqual(self.guide.count(b"\r"), self.guide.count(b"\r\n"), "a CR without LF")
        licence = self.files[self.PREFIX + "LICENSE.txt"]
        self.assertEqual(licence, (ROOT / "LICENSE").read_bytes().replace(b"\n", b"\r\n"))

    def test_runtime_licences_name_what_both_programs_link_in(self):
        notices = self.files[self.PREFIX + "LICENSE-runtime.txt"]
        self.assertTrue(notices.startswith(b"\xef\xbb\xbf"), "no UTF-8 byte-order mark for Notepad")
        self.assertEqual(notices.count(b"\n"), notices.count(b"\r\n"), "a line end without CR")
        text = notices.decode("utf-8-sig").replace("\r\n", "\n")
        self.assertTrue(text.startswith((ROOT / "docs" / "runtime-licences-intro.txt").read_text("utf-8-sig")))
        # The toolchain's copyright file, whole: winpthreads' entry and the
        # runtime's own licence are in it.
        self.assertIn("Files: mingw-w64-libraries/winpthreads/*\nCopyright: 2011-2016 mingw-w64 project\n"
                      "License: expat", text)
        self.assertIn("License: ZPL-2.1", text)
        for program in ("Sendora.dll", "sendora.exe"):
            self.assertIn(b"winpthreads", self.files[self.PREFIX + program], program)  # linked in, as it says

    def test_guide_covers_meters_parameters_placeholders_forms_and_files_in_both_languages(self):
        text = self.guide.decode("utf-8-sig").replace("\r\n", "\n")
        danish, english = text.split("\nENGLISH\n")
        self.assertEqual(len(parameter_lists()), 3)
        for half_name, half in (("Danish", danish), ("English", english)):
            wanted = parameter_lists() + [
                "Program Oversigt", "Ikon", "ToolTip", "RUND", "FIRKANT",
                "HKEY_CURRENT_USER\\Software\\Serious Samurize\\Sendora\\", "Sendora\\", "Sendora.log",
                "Skins\\TvIkoner\\Round\\", "Skins\\TvIkoner\\Square\\", "sendora.exe", "Sendora.dll",
            ]
            for item in wanted:
                with self.subTest(half_name, item=item):
                    self.assertIn(item, half)
            for name in placeholders():
                with self.subTest(half_name, placeholder=name):
                    self.assertRegex(half, rf"(?m)^  {re.escape(name)} +\S")

    def test_library_and_command_carry_the_project_version(self):
        numbers = tuple(int(n) for n in VERSION.split(".")) + (0,)
        for program in ("Sendora.dll", "sendora.exe"):
            self.assertEqual(fixed_version(self.files[self.PREFIX + program]), (numbers, numbers), program)

    def test_library_exports_and_imports_what_the_host_and_windows_xp_expect(self):
        folder = self.host_folder("Sendora.dll")
        result = run(["cmake", f"-DDLL={folder / 'Sendora.dll'}", "-P",
                      str(ROOT / "tests" / "windows" / "check_export_table.cmake")])
        self.assertEqual(result.returncode, 0, (result.stdout + result.stderr).decode())

    def test_library_loads_under_wine_and_answers_the_host(self):
        folder = self.host_folder("Sendora.dll")
        shutil.copy(STAND_IN_HOST, folder)
        calls = ["init", "getparam\tProgram Oversigt", "getinfo\t2",
                 f"Program Oversigt\t1\t{CHANNEL}\t0\t{SHOW_FORMAT}", "quit"]
        before = now_local()
        result = self.wine(folder, "sendora-host.exe", "--serve", stdin="\n".join(calls).encode() + b"\n")
        after = now_local()
        replies = result.stdout.decode("cp1252").splitlines()
        self.assertEqual(result.returncode, 0, result.stderr.decode(errors="replace"))
        self.assertEqual(replies[:3], ["= Program Oversigt|Ikon|ToolTip", "= Kanal|Nummer|Visning|", f"= {VERSION}"])
        show, _, link = replies[3][2:].partition("%l")
        self.assertShowOnNow(show, before, after)
        self.assertEqual(link, f"http://{HOST}/tv/?Periode=2&Dato=0&KanalID={CHANNEL_ID}")
        self.assertTrue((folder / "Sendora" / f"{CHANNEL}.txt").is_file())
        self.assertSiteAsked(CHANNEL_ID)

    def test_command_beside_the_library_runs_under_wine(self):
        folder = self.host_folder("Sendora.dll", "sendora.exe")
        version = self.wine(folder, "sendora.exe", "--version")
        self.assertEqual((version.returncode, version.stdout.decode()), (0, f"sendora {VERSION}\n"))
        before = now_local()
        result = self.wine(folder, "sendora.exe", "now", CHANNEL, "--format", SHOW_FORMAT)
        after = now_local()
        self.assertEqual(result.returncode, 0, result.stderr.decode(errors="replace"))
        self.assertShowOnNow(result.stdout.decode("utf-8").rstrip("\r\n"), before, after)
        # The cache folder beside the host, shared with the library.
        self.assertTrue((folder / "Sendora" / f"{CHANNEL}.txt").is_file())
        unknown = self.wine(folder, "sendora.exe", "now", "NOSUCHCHANNEL")
        self.assertEqual(unknown.returncode, 1)


if __name__ == "__main__":
    if len(sys.argv) > 1:
        DIST = Path(sys.argv.pop(1)).resolve()
    suite = unittest.defaultTestLoader.loadTestsFromModule(sys.modules[__name__])
    result = unittest.TextTestRunner(verbosity=2).run(suite)
    # A test counts once however many of its rows failed; a class skipped for
    # a missing package counts as failed, as the package was not made.
    failed = {getattr(test, "test_case", test).id() for test, _ in result.failures + result.errors}
    failed |= {test.id() for test in result.unexpectedSuccesses}
    skipped = len(result.skipped)
    print(f"packages: {result.testsRun - len(failed)} passed, {len(failed) + skipped} failed")
    sys.exit(1 if failed or skipped else 0)
