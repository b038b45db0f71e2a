#!/usr/bin/env python3
"""The `sendora` command end to end against the sample listings site, each
test in a SENDORA_HOME of its own, with Python's standard library only.

    command_test.py --sendora BIN --address HOST:PORT --state DIR [TestCase ...]

The site runs at ADDRESS (the build's listings host) with its state folder
DIR; the CTest fixture starts and stops it. The answers of the meters are
checked at chosen moments: the site takes its listing day from the moment
(its state folder's "now" file) and the command runs under a clock stopped
at it (Debian's libfaketime), so that each answer is known in advance. The
other tests compare files with what the site says a download writes
(/expected/guide), clear of the day's turns.

    command_test.py ... --at 'YYYY-MM-DD HH:MM:SS' [--fold 1] [TestCase ...]

runs every test at that moment of Danish time, as though the clock had
stopped there: the site's listing day and each run of the command's clock,
so that a day's turn, the year's turn or a clock change can be tried at
any hour.

Sections: running the command; the site; the clock; the tests.
"""

import argparse
import datetime
import glob
import html
import json
import os
import pty
import re
import shlex
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.request
import xml.etree.ElementTree
import zoneinfo

SENDORA = None
ADDRESS = None
STATE = None
RUN_AT = None  # the Moment the whole run is pinned at (--at), or None for the clock

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "listings-site"))
import listings_site  # noqa: E402  (Denmark's clock, as the site and the command read it)

FIXTURES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "fixtures")
DTD = "/usr/share/xmltv/xmltv.dtd"

# ------------------------------------------------------------ running the command


def clean_environment(home):
    env = {k: v for k, v in os.environ.items()
           if k.lower() not in ("http_proxy", "https_proxy", "no_proxy", "all_proxy")}
    env.update({"SENDORA_HOME": home, "LANG": "C.UTF-8", "LC_ALL": "C.UTF-8"})
    return env


class Result:
    def __init__(self, completed):
        self.status = completed.returncode
        self.out = completed.stdout.decode("utf-8")
        self.err = completed.stderr.decode("utf-8")
        self.lines = self.out.split("\n")[:-1] if self.out.endswith("\n") else self.out.split("\n")


def sendora(home, *arguments, stdin=None, at=None, env=None, user=None):
    """The command in `home` (SENDORA_HOME, or with `env` the variables
    given instead), as `user` (a uid, through setpriv) when one is given,
    under a clock stopped at the moment `at` when given."""
    environment = clean_environment(home)
    if env is not None:
        del environment["SENDORA_HOME"]
        environment.update(env)
    command = [SENDORA, *arguments]
    at = at or RUN_AT
    if at is not None:
        environment = at.own_clock(environment)
        command = at.command(command)
    prefix = [] if user is None else ["setpriv", "--reuid=%d" % user, "--regid=%d" % user, "--clear-groups"]
    completed = subprocess.run([*prefix, *command], env=environment, capture_output=True,
                               input=stdin.encode("utf-8") if stdin is not None else None, timeout=300)
    return Result(completed)


def sendora_with_peak(home, *arguments):
    """Runs the command as `sendora` does, and gives its result with its
    peak resident memory in KiB, measured for this one process."""
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        command, env = on_run_clock([SENDORA, *arguments], clean_environment(home))
        process = subprocess.Popen(command, env=env, stdin=subprocess.DEVNULL,
                                   stdout=out, stderr=err)
        _, status, usage = os.wait4(process.pid, 0)
        process.returncode = os.waitstatus_to_exitcode(status)
        out.seek(0)
        err.seek(0)
        completed = subprocess.CompletedProcess(process.args, process.returncode, out.read(), err.read())
    return Result(completed), usage.ru_maxrss


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


def write_bytes(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def without_source_line(data):
    return data[data.index(b"\r\n") + 2:]


# -------------------------------------------------------------------- the site


def expected_guide(listing_id, day_offset=0, categories=()):
    query = "KanalID=%s&Dato=%d" % (listing_id, day_offset) + "".join("&Kategori=%d" % c for c in categories)
    with urllib.request.urlopen("http://%s/expected/guide?%s" % (ADDRESS, query), timeout=30) as response:
        return response.read()


def requests_log():
    try:
        with open(os.path.join(STATE, "requests.log"), encoding="utf-8") as f:
            return f.read().splitlines()
    except FileNotFoundError:
        return []


def listing_requests(lines):
    return [line for line in lines if "/tv/listning.php?" in line]


def set_site_mode(mode):
    path = os.path.join(STATE, "mode")
    with open(path + ".new", "w", encoding="utf-8") as f:
        f.write(mode + "\n")
    os.replace(path + ".new", path)
    ready = os.path.join(STATE, "ready")
    for _ in range(200):
        if os.path.exists(ready) == (mode != "down"):
            return
        time.sleep(0.05)
    raise AssertionError("the site did not turn %s" % mode)


# -------------------------------------------------------------------- the clock

DANISH_TIME = zoneinfo.ZoneInfo("Europe/Copenhagen")


def faketime_library():
    """Debian's libfaketime. It is preloaded with FAKETIME set rather than
    through the `faketime` wrapper, whose named semaphores of a run, named
    by its process ID, make a later run with the same ID fail."""
    found = sorted(glob.glob("/usr/lib/*/faketime/libfaketime.so.1"))
    if not found:
        raise AssertionError("libfaketime is not installed (Debian's faketime)")
    return found[0]


def faked_clock(command, faketime):
    """`command` run with the clock that libfaketime's FAKETIME gives: an
    epoch second stops it there, "@" and an epoch second starts it there."""
    return ["env", "LD_PRELOAD=" + faketime_library(), "FAKETIME=" + faketime, *command]


class Moment:
    """A moment of Danish time (`fold` 1 for the second pass of the hour
    repeated when summer time ends): the site's listing day comes from it,
    and the command runs under libfaketime with the clock stopped at it, in
    the zone of Copenhagen. The steady clock runs on, for the transfers'
    time-outs."""

    def __init__(self, local, fold=0):
        self.local = local
        when = datetime.datetime.strptime(local, "%Y-%m-%d %H:%M:%S").replace(fold=fold, tzinfo=DANISH_TIME)
        self.epoch = int(when.timestamp())

    def own_clock(self, env):
        """`env` for a run at this moment: a clock of its own, also when the
        tests themselves run under one."""
        env = {k: v for k, v in env.items() if not k.startswith("FAKETIME") and k != "LD_PRELOAD"}
        env.update({"TZ": "Europe/Copenhagen", "FAKETIME_FMT": "%s", "FAKETIME_DONT_FAKE_MONOTONIC": "1"})
        # In the sanitizer build the clock's library is loaded before ASan's.
        env["ASAN_OPTIONS"] = ":".join(filter(None, [env.get("ASAN_OPTIONS"), "verify_asan_link_order=0"]))
        return env

    def command(self, command):
        return faked_clock(command, str(self.epoch))

    def set_site_clock(self):
        path = os.path.join(STATE, "now")
        with open(path + ".new", "w", encoding="utf-8") as f:
            f.write(self.local + "\n")
        os.replace(path + ".new", path)

    def __enter__(self):
        self.set_site_clock()
        return self

    def __exit__(self, *_):
        # The site goes back to the run's moment, or to its clock.
        if RUN_AT is not None:
            RUN_AT.set_site_clock()
        else:
            os.remove(os.path.join(STATE, "now"))


def on_run_clock(command, env):
    """`command` and `env` at the moment the run is pinned at, if it is."""
    if RUN_AT is None:
        return command, env
    return RUN_AT.command(command), RUN_AT.own_clock(env)


def danish_now():
    """The time in Denmark, which the command and the site read whatever the
    machine's zone."""
    if RUN_AT is not None:
        return datetime.datetime.strptime(RUN_AT.local, "%Y-%m-%d %H:%M:%S")
    return listings_site.danish_time(datetime.datetime.now(datetime.timezone.utc).replace(tzinfo=None))


def next_day_offset():
    """The day offset (Dato) the meters ask for when the cached day is over:
    the listing day on now, which before 05:00 in Denmark is the one after
    the site's current (yesterday's) day."""
    now = danish_now()
    return 0 if (now.hour, now.minute, now.second) > (5, 0, 0) else 1


def stay_clear_of_day_turns():
    """Waits while the clock is within two minutes before, or one minute
    after, midnight or 05:00, where the site's listing day turns: the
    tests on the real clock take seconds and must not see the day change
    under them. A run pinned at a moment has a clock that stands still."""
    while RUN_AT is None:
        now = danish_now()
        second = now.hour * 3600 + now.minute * 60 + now.second
        if not any(turn - 120 <= second < turn + 60 for turn in (0, 24 * 3600, 5 * 3600)):
            return
        time.sleep(5)


def show_lines(data):
    """A cache file's show lines, each as its fields."""
    return [line[2:].split("##") for line in data.decode("cp1252").split("\r\n") if line.startswith("==")]


def readable(text):
    """A site text as the command shows it by default: its references decoded
    once (the site writes only well-formed ones, which Python decodes alike)."""
    return html.unescape(text)


# -------------------------------------------------------------------- the tests


class CommandTest(unittest.TestCase):
    def setUp(self):
        stay_clear_of_day_turns()
        self.home = tempfile.mkdtemp(prefix="sendora-home-")
        self.addCleanup(shutil.rmtree, self.home, True)

    def run_sendora(self, *arguments, stdin=None):
        return sendora(self.home, *arguments, stdin=stdin)

    def cache_file(self, name):
        return os.path.join(self.home, "Sendora", name)


class Fetch(CommandTest):
    def test_fetch_writes_each_cache_file_as_the_site_says(self):
        before = len(requests_log())
        result = self.run_sendora("fetch", "DR1", "tv2", "TV2ØST", "dr1")
        self.assertEqual(result.status, 0, result.err)
        self.assertEqual(result.err, "")
        self.assertEqual(len(result.lines), 3, result.lines)
        for line, key, name in zip(result.lines, ("DR1", "TV2", "TV2ØST"), ("DR1.txt", "TV2.txt", "TV2ØST.txt")):
            self.assertRegex(line, r"^%s: \w+dag, \d+ shows, 0 categories, \d+\.\d s: %s$"
                             % (key, re.escape(self.cache_file(name))))
        # The cache file names are the channel keys in Windows-1252, as the library writes them.
        for name, listing_id in ((b"DR1.txt", 3), (b"TV2.txt", 1), (b"TV2\xd8ST.txt", 23)):
            data = read_bytes(os.path.join(self.home.encode(), b"Sendora", name))
            self.assertRegex(data.split(b"\r\n")[0],
                             rb"^\[Data fra http://" + re.escape(ADDRESS.encode()) + rb"/tv/ for ")
            self.assertEqual(without_source_line(data), expected_guide(listing_id))
        requests = listing_requests(requests_log()[before:])
        self.assertEqual(sorted(re.search(r"Dato=0&KanalID=\d+", r).group(0) for r in requests),
                         ["Dato=0&KanalID=1", "Dato=0&KanalID=23", "Dato=0&KanalID=3"])

    def test_fetch_tags_the_categories_set_in_config(self):
        for name, value in (("AdvancedDownload", "1"), ("Film", "1"), ("Børn", "1"), ("Serier", "1")):
            self.assertEqual(self.run_sendora("config", name, value).status, 0)
        result = self.run_sendora("fetch", "DR2")
        self.assertEqual(result.status, 0, result.err)
        self.assertEqual(without_source_line(read_bytes(self.cache_file("DR2.txt"))),
                         expected_guide(4, 0, (1, 13, 28)))

    def test_a_file_that_cannot_be_written_is_named_with_why_and_exits_1(self):
        # A folder where a file goes: no write replaces it, not even root's.
        os.makedirs(self.cache_file("DR1.txt"))
        result = self.run_sendora("fetch", "DR1", "TV2")
        self.assertEqual(result.status, 1)
        # One line for the file that was written, none for the other.
        self.assertEqual(len(result.lines), 1, result.lines)
        self.assertRegex(result.lines[0], r"^TV2: \w+, \d+ shows, 0 categories, \d+\.\d s: %s$"
                         % re.escape(self.cache_file("TV2.txt")))
        self.assertEqual(result.err, "sendora: cannot write %s: Is a directory\n" % self.cache_file("DR1.txt"))
        # The same for a later day of the guide, and for its document.
        day_file = os.path.join(self.home, "Sendora", "Dage", "TV2.1.txt")
        os.makedirs(day_file)
        document = os.path.join(self.home, "nowhere", "tv.xml")
        result = self.run_sendora("xmltv", "TV2", "--days", "2", "--output", document)
        self.assertEqual(result.status, 1)
        self.assertEqual(result.err, "sendora: cannot write %s: Is a directory\n"
                                     "sendora: cannot write %s: No such file or directory\n" % (day_file, document))


# The meters' answers for DR1 at chosen moments: the show on now, the show
# two places on with a template and the link, the number of lines of the
# rest of the day with its first and last, the waybar percentage, and the
# listing day downloaded (Dato). Until 05:00:00 the site's current listing
# day is the one before; at 05:00 the day's last show (04:25 to 05:00) is on
# now, from the new day once the download after 05:00:00 has brought it.
# After midnight, and before the first show of the morning, the rest of the
# day begins with that first show. On the nights of the clock changes the
# times are read as the clock shows them.
PINNED = [
    # moment, fold, now, two on, rest: lines, first, last, percentage
    ("2026-12-23 04:59:59", 0, "04:25 Kærlighed på pinde ", "Ingen Næste Udsendelse",
     24, "05:00 Rejsen til Ærø & Fanø ", "04:25 Kærlighed på pinde ", 97),
    ("2026-12-23 05:00:00", 0, "04:25 Kærlighed på pinde ", "Ingen Næste Udsendelse",
     24, "05:00 Rejsen til Ærø & Fanø ", "04:25 Kærlighed på pinde ", 100),
    ("2026-12-23 05:00:01", 0, "04:25 Café Hacké ", "Ingen Næste Udsendelse",
     30, "05:00 Nyhederne ", "04:25 Café Hacké ", 100),
    ("2026-12-23 14:00:00", 0, "13:50 Dokumentar: Øresund ", "16:05-16:25 Hjem & have|dr1",
     17, "13:50 Dokumentar: Øresund ", "04:25 Café Hacké ", 17),
    ("2026-12-23 23:59:30", 0, "23:15 Politisk kvarter ", "00:25-02:25 Rejsen til Ærø & Fanø|dr1",
     7, "23:15 Politisk kvarter ", "04:25 Café Hacké ", 80),
    ("2026-12-24 00:00:30", 0, "23:15 Politisk kvarter ", "00:25-02:25 Rejsen til Ærø & Fanø|dr1",
     30, "05:00 Nyhederne ", "04:25 Café Hacké ", 82),
    ("2026-12-23 03:00:00", 0, "02:25 Dokumentar: Øresund ", "04:25-05:00 Kærlighed på pinde|dr1",
     24, "05:00 Rejsen til Ærø & Fanø ", "04:25 Kærlighed på pinde ", 39),
    # Summer time ends: 02:30 comes twice, and answers the same both times.
    ("2026-10-25 02:30:00", 0, "02:10 Dokumentar: Øresund ", "03:45-04:25 Vejret øst for Storebælt|dr1",
     31, "05:00 Søndagsfilm: Ørnens øje ", "04:25 Politisk kvarter ", 33),
    ("2026-10-25 02:30:00", 1, "02:10 Dokumentar: Øresund ", "03:45-04:25 Vejret øst for Storebælt|dr1",
     31, "05:00 Søndagsfilm: Ørnens øje ", "04:25 Politisk kvarter ", 33),
    # Summer time begins: 01:59:59 is followed by 03:00:00, and the show
    # from 02:20 counts the hour skipped.
    ("2027-03-28 01:59:30", 0, "01:35 Go' morgen Danmark ", "03:50-04:25 Politisk kvarter|dr1",
     30, "05:00 Dokumentar: Øresund ", "04:25 Politisk kvarter ", 53),
    ("2027-03-28 03:00:30", 0, "02:20 Økonomiske nyheder ", "04:25-05:00 Politisk kvarter|dr1",
     30, "05:00 Dokumentar: Øresund ", "04:25 Politisk kvarter ", 44),
]


class PinnedClock(unittest.TestCase):
    """The command at chosen moments, each in a SENDORA_HOME of its own
    without a cache file: the first run downloads the listing day."""

    def test_the_answers_at_the_days_turns_and_the_clock_changes(self):
        link = "http://%s/tv/?Periode=2&Dato=0&KanalID=3" % ADDRESS
        for local, fold, now, two_on, lines, first, last, percentage in PINNED:
            with self.subTest(moment=local, fold=fold):
                home = tempfile.mkdtemp(prefix="sendora-home-")
                self.addCleanup(shutil.rmtree, home, True)
                with Moment(local, fold) as at:
                    before = len(requests_log())
                    result = sendora(home, "now", "DR1", at=at)
                    self.assertEqual((result.status, result.err), (0, ""))
                    self.assertEqual(result.out, now + "\n")
                    # The day a download at this moment asks for, and nothing more.
                    self.assertEqual([re.search(r"Dato=\d+", r).group(0) for r in
                                      listing_requests(requests_log()[before:])], ["Dato=0"])
                    result = sendora(home, "now", "dr1", "--next", "2", "--format",
                                     "%start-%slut %program|%station", "--link", at=at)
                    self.assertEqual((result.status, result.lines), (0, [two_on, link]))
                    rest = sendora(home, "rest", "DR1", at=at)
                    self.assertEqual((rest.status, len(rest.lines), rest.lines[0], rest.lines[-1]),
                                     (0, lines, first, last))
                    waybar = sendora(home, "waybar", "DR1", at=at)
                    self.assertEqual(waybar.status, 0)
                    self.assertEqual(json.loads(waybar.out), {"text": now, "tooltip": "\n".join(rest.lines),
                                                              "percentage": percentage, "class": "on"})

    def test_the_users_rows_are_channels(self):
        home = tempfile.mkdtemp(prefix="sendora-home-")
        self.addCleanup(shutil.rmtree, home, True)
        write_bytes(os.path.join(home, "settings.ini"), HAND_EDITED)
        result = sendora(home, "channels")
        self.assertEqual(result.lines, ["TV2CHARLIE\t152", "dr1\t3", "MINKANAL\t1"])
        with Moment("2026-12-23 14:00:00") as at:
            # The file's own DefaultString, on the listing of TV 2.
            result = sendora(home, "now", "minkanal", at=at)
        self.assertEqual((result.status, result.lines), (0, ["13:45: Søndagsfilm: Ørnens øje=15:45"]))

    def test_conky_shows_the_show_on_now(self):
        home = tempfile.mkdtemp(prefix="sendora-home-")
        self.addCleanup(shutil.rmtree, home, True)
        config = os.path.join(home, "conky.conf")
        moment = Moment("2026-12-23 23:59:30")
        command = " ".join(moment.command([SENDORA]))
        with open(config, "w", encoding="utf-8") as f:
            f.write("conky.config = {\n"
                    "    out_to_console = true, out_to_stderr = false,\n"
                    "    background = false, update_interval = 1, total_run_times = 4,\n"
                    "}\n"
                    "conky.text = [[\n"
                    "Nu: ${texeci 60 %s now DR1}\n"
                    "${execi 60 %s rest DR1 | head -n 3}\n"
                    "]]\n" % (command, command))
        env = moment.own_clock(clean_environment(home))
        with moment:
            completed = subprocess.run(["conky", "-c", config], env=env, capture_output=True, timeout=120)
        output = completed.stdout.decode("utf-8")
        self.assertEqual(completed.returncode, 0, completed.stderr.decode("utf-8", "replace"))
        lines = [line.rstrip() for line in output.splitlines()]
        # Conky trims the trailing blank the template leaves.
        self.assertIn("Nu: 23:15 Politisk kvarter", lines, output)
        for line in ("23:15 Politisk kvarter", "00:10 Politisk kvarter", "00:25 Rejsen til Ærø & Fanø"):
            self.assertIn(line, lines, output)


class Answers(CommandTest):
    def test_texts_are_decoded_once_and_raw_gives_the_meters_bytes(self):
        # At one moment the default answers are the raw ones decoded once.
        with Moment("2026-12-23 14:00:00") as at:
            for command in (("now", "DR1"), ("rest", "DR1"), ("now", "TV2", "--next", "3")):
                with self.subTest(command=command):
                    raw = sendora(self.home, *command, "--raw", at=at)
                    shown = sendora(self.home, *command, at=at)
                    self.assertEqual((raw.status, shown.status), (0, 0), raw.err + shown.err)
                    self.assertEqual(shown.lines, [readable(line) for line in raw.lines])
            raw = json.loads(sendora(self.home, "waybar", "DR1", "--raw", at=at).out)
            shown = json.loads(sendora(self.home, "waybar", "DR1", at=at).out)
            self.assertEqual(shown, dict(raw, text=readable(raw["text"]), tooltip=readable(raw["tooltip"])))
        # Byte for byte: --raw is the site's text as UTF-8, the default its decoding.
        site = "Quizzen &quot;Hvem ved mest?&quot; Hjem &amp; have &amp;amp; Vejret &#248;st Storeb&aelig;lt &foo;"
        for arguments, expected in ((("--raw",), site),
                                    ((), 'Quizzen "Hvem ved mest?" Hjem & have &amp; Vejret øst Storebælt &foo;')):
            result = self.run_sendora("now", "DR1", "--format", site, *arguments)
            self.assertEqual((result.status, result.out.encode()), (0, (expected + "\n").encode()), arguments)

    def test_an_answer_from_its_cache_file_opens_no_http_client(self):
        # The dynamic loader names every object it maps (LD_DEBUG=files):
        # libcurl only for a run that downloads, also when the download fails.
        env = {"SENDORA_HOME": self.home, "LD_DEBUG": "files"}
        downloaded = sendora(self.home, "now", "DR1", env=env)
        self.assertEqual(downloaded.status, 0, downloaded.err)
        self.assertIn("libcurl.so.4", downloaded.err)
        before = len(requests_log())
        for arguments in (("now", "DR1"), ("rest", "DR1"), ("waybar", "DR1"), ("icon", "DR1"), ("channels",)):
            result = sendora(self.home, *arguments, env=env)
            self.assertEqual(result.status, 0, (arguments, result.err))
            self.assertNotIn("libcurl", result.err, arguments)
            if arguments == ("now", "DR1"):
                self.assertEqual(result.out, downloaded.out)
        self.assertEqual(requests_log()[before:], [])
        set_site_mode("down")
        try:
            failed = sendora(self.home, "now", "TV2", env=env)
            self.assertEqual(failed.status, 1)
            self.assertIn("libcurl.so.4", failed.err)
            self.assertIn("sendora: TV2: the listings site could not be reached", failed.err)
            cached = sendora(self.home, "now", "DR1", env=env)
            self.assertEqual((cached.status, cached.out), (0, downloaded.out))
            self.assertNotIn("libcurl", cached.err)
        finally:
            set_site_mode("normal")

    def test_icon_gives_the_logo_paths(self):
        for form, folder in (("rund", "Round"), ("FIRKANT", "Square")):
            result = self.run_sendora("icon", "dr1", "--form", form)
            self.assertEqual(result.status, 0, result.err)
            self.assertEqual(result.out, os.path.join(self.home, "Skins", "TvIkoner", folder, "DR1.png") + "\n")

    def test_an_unknown_channel_answers_the_error_text_and_exits_1(self):
        for arguments in (("now", "UKENDT"), ("rest", "ukendt"), ("icon", "UKENDT"), ("fetch", "UKENDT")):
            result = self.run_sendora(*arguments)
            self.assertEqual(result.status, 1, arguments)
            self.assertEqual(result.out, "" if arguments[0] == "fetch" else "Error GetProgramID\n", arguments)
            self.assertIn('no channel "UKENDT"', result.err, arguments)
        result = self.run_sendora("waybar", "ukendt")
        self.assertEqual(result.status, 0)  # waybar hides a module whose command fails
        self.assertEqual(json.loads(result.out),
                         {"text": "Error GetProgramID", "tooltip": "", "percentage": 0, "class": "error"})

    def test_bad_arguments_exit_2_with_a_message_and_nothing_else(self):
        before = len(requests_log())
        for arguments in ((), ("later",), ("now", "--next", "x"), ("now", "DR1", "DR2"), ("icon",),
                          ("icon", "DR1", "--form", "oval"), ("xmltv", "--days", "8"), ("rest", "--link"),
                          ("config", "NoSuchSetting"), ("config", "ProxyPassword", "i klartekst")):
            result = self.run_sendora(*arguments)
            self.assertEqual(result.status, 2, arguments)
            self.assertEqual(result.out, "", arguments)
            self.assertTrue(result.err.startswith("sendora: "), (arguments, result.err))
        self.assertEqual(requests_log()[before:], [])
        self.assertNotIn("i klartekst", read_bytes(os.path.join(self.home, "settings.ini")).decode())

    def test_help_and_version(self):
        result = self.run_sendora("--version")
        self.assertEqual((result.status, result.out), (0, "sendora 0.5.0\n"))
        for command in ("now", "rest", "icon", "waybar", "fetch", "channels", "config", "xmltv", "guide", "find",
                        "remind", "completion"):
            result = self.run_sendora(command, "--help")
            self.assertEqual(result.status, 0, command)
            self.assertTrue(result.out.startswith("Usage: sendora " + command), command)


class SiteDown(CommandTest):
    def test_a_site_that_is_down_gives_the_failed_fetch_file_and_exit_1(self):
        # Back up, the next run fetches the day again, as the meters do after
        # a failed fetch: the file names no day, so the next one is due, which
        # before five in the morning is the site's day offset 1. That run
        # judges the new day by the failed file's values.
        # At 05:00:00 the day offset asked for stands, from 05:00:01 it is 0:
        # both give the day that begins at 05:00.
        rows = (("2026-12-23 14:00:00", 0, "13:50 Dokumentar: Øresund "),
                ("2026-12-23 03:00:00", 1, "03:00 Politisk kvarter "),
                ("2026-12-23 05:00:00", 1, "04:25 Café Hacké "),
                ("2026-12-23 05:00:01", 0, "04:25 Café Hacké "))
        for local, dato, answer in rows:
            with self.subTest(moment=local), Moment(local) as at:
                home = tempfile.mkdtemp(prefix="sendora-home-")
                self.addCleanup(shutil.rmtree, home, True)
                cache_file = os.path.join(home, "Sendora", "DR1.txt")
                set_site_mode("down")
                try:
                    result = sendora(home, "now", "DR1", at=at)
                    self.assertEqual(result.status, 1)
                    self.assertEqual(result.lines, ["Ingen Nuværende Udsendelse"])
                    self.assertIn("sendora: DR1: the listings site could not be reached", result.err)
                    self.assertEqual(without_source_line(read_bytes(cache_file)),
                                     b'==##00:35##N/A####N/A##KanalID=3###\r\n'
                                     b'[Channel Info: Day = "" LastDayEnd = "00:35"]\r\n')
                    result = sendora(home, "fetch", "TV2", at=at)
                    self.assertEqual(result.status, 1)
                    self.assertEqual(result.lines, ["TV2: no listing: " + os.path.join(home, "Sendora", "TV2.txt")])
                    self.assertIn("sendora: TV2: the listings site could not be reached", result.err)
                    result = sendora(home, "waybar", "DR2", at=at)
                    self.assertEqual((result.status, json.loads(result.out)["class"]), (0, "error"))
                finally:
                    set_site_mode("normal")
                before = len(requests_log())
                result = sendora(home, "now", "DR1", at=at)
                self.assertEqual((result.status, result.err, result.out), (0, "", answer + "\n"))
                self.assertEqual([re.search(r"Dato=\d+", r).group(0) for r in
                                  listing_requests(requests_log()[before:])], ["Dato=%d" % dato])
                shows = without_source_line(read_bytes(cache_file)).split(b"\r\n")[:-2]
                self.assertEqual(shows, expected_guide(3, dato).split(b"\r\n")[:-2])


class HostileSite(CommandTest):
    """A site that answers in the listings site's place with pages made to
    harm: each is refused or cleaned, and costs bounded memory."""

    def test_a_page_over_the_size_bound_is_a_failed_download_in_bounded_memory(self):
        for mode in ("markerless", "huge"):
            with self.subTest(mode=mode):
                shutil.rmtree(os.path.join(self.home, "Sendora"), ignore_errors=True)
                set_site_mode(mode)
                try:
                    result, peak = sendora_with_peak(self.home, "fetch", "DR1")
                    self.assertEqual(result.status, 1)
                    self.assertIn("sendora: DR1: the page was larger than 8 MiB (http://%s/tv/listning.php?"
                                  % ADDRESS, result.err)
                    self.assertLess(len(read_bytes(self.cache_file("DR1.txt"))), 1024)
                    self.assertLess(peak, 100 * 1024, "peak memory in KiB")
                    os.remove(self.cache_file("DR1.txt"))
                    result, peak = sendora_with_peak(self.home, "now", "DR1")
                    self.assertEqual((result.status, result.lines), (1, ["Ingen Nuværende Udsendelse"]))
                    self.assertIn("sendora: DR1: the page was larger than 8 MiB (http://", result.err)
                    self.assertLess(peak, 100 * 1024, "peak memory in KiB")
                finally:
                    set_site_mode("normal")

    def test_line_breaks_and_escapes_in_fields_and_the_day_text_forge_no_line(self):
        write_bytes(os.path.join(self.home, "settings.ini"),
                    b"[sendora]\nLog=1\n[Sendora\\programid]\nKONTROL=941\n")
        os.chmod(os.path.join(self.home, "settings.ini"), 0o600)
        result = self.run_sendora("fetch", "KONTROL")
        self.assertEqual(result.status, 0, result.err)
        rest = self.run_sendora("rest", "KONTROL")
        waybar = self.run_sendora("waybar", "KONTROL")
        # The day text is no weekday: the lookup takes the day for over and
        # fetches the next one.
        data = read_bytes(self.cache_file("KONTROL.txt"))
        self.assertEqual(without_source_line(data), expected_guide(941, next_day_offset()))
        # One record a show, as a reader splits them at CR.
        self.assertEqual(data.count(b"\r"), data.count(b"\r\n"))
        self.assertEqual(data.count(b"\r\n"), len(expected_guide(941, next_day_offset()).split(b"\r\n")))
        self.assertFalse(re.search(rb"[\x00-\x09\x0b\x0c\x0e-\x1f\x7f]", data))
        # Each log entry one line, the day text's line break a blank. (The
        # day text is no weekday, so the lookup takes the day for over and
        # fetches it again, as it would any page whose day it cannot read.)
        with open(os.path.join(self.home, "Sendora.log"), "rb") as f:
            entries = f.read().split(b"\r\n")
        self.assertEqual(entries[-1], b"")
        self.assertGreaterEqual(len(entries), 2)
        for entry in entries[:-1]:
            self.assertRegex(entry, rb"^\[\d\d:\d\d:\d\d \d\d/\d\d\] KONTROL.txt for [^ ]+  \[12:00:00 01/01\] "
                                    rb"echo sendora (oprettet|har ikke flere udsendelser \([^ ]+\))$")
        for output in (rest.out, waybar.out, json.loads(waybar.out)["text"], json.loads(waybar.out)["tooltip"]):
            self.assertFalse(re.search("[\x00-\x09\x0b-\x1f\x7f]", output), output)
        self.assertNotIn("OVERWRITE\n", rest.out)

    def test_a_cache_file_over_its_bound_is_unreadable_and_fetched_anew(self):
        data = b"==18:00##19:00##" + b"x" * (16 * 1024 * 1024) + b"##N/A##N/A##KanalID=3###\r\n"
        write_bytes(self.cache_file("DR1.txt"), data)
        result, peak = sendora_with_peak(self.home, "now", "DR1")
        self.assertEqual(result.status, 0, result.err)
        self.assertLess(peak, 100 * 1024, "peak memory in KiB")
        # Unreadable, the file is taken for a day that is over: the meters'
        # next try downloaded the next listing day, which before 05:00 in
        # Denmark is the calendar's today.
        self.assertEqual(without_source_line(read_bytes(self.cache_file("DR1.txt"))).split(b"\r\n")[:-2],
                         expected_guide(3, next_day_offset()).split(b"\r\n")[:-2])


    def test_a_file_of_another_day_with_an_end_past_24_is_downloaded_anew(self):
        # Its last show starts at 99:00 and ends at 99:35, a time no clock
        # reaches; its day, two weekdays after today's, is over all the same.
        weekdays = ("Mandag", "Tirsdag", "Onsdag", "Torsdag", "Fredag", "Lørdag", "Søndag")
        other_day = weekdays[(danish_now().weekday() + 2) % 7].encode("cp1252")
        guide = expected_guide(3)
        day = guide.index(b'Day = "') + 7
        poisoned = guide[:day] + other_day + guide[guide.index(b'"', day):]
        last = poisoned.rindex(b"\r\n==") + 4
        poisoned = poisoned[:last] + b"99:00##99:35" + poisoned[last + 12:]
        write_bytes(self.cache_file("DR1.txt"), b"[Data fra en tidligere dag]\r\n" + poisoned)
        before = len(requests_log())
        result = self.run_sendora("now", "DR1")
        self.assertEqual((result.status, result.err), (0, ""))
        self.assertEqual(len(listing_requests(requests_log()[before:])), 1)
        self.assertNotIn(b"99:00", read_bytes(self.cache_file("DR1.txt")))
        # A second run answers from the new file and asks for nothing.
        before = len(requests_log())
        self.assertEqual(self.run_sendora("now", "DR1").out, result.out)
        self.assertEqual(listing_requests(requests_log()[before:]), [])


class SharedFolders(CommandTest):
    """A cache or settings folder in a shared place: another user's links
    are not followed, and a folder others can write is not used."""

    def test_a_planted_log_link_is_left_untouched(self):
        self.assertEqual(self.run_sendora("config", "Log", "1").status, 0)
        victim = os.path.join(tempfile.mkdtemp(prefix="sendora-victim-"), "bashrc")
        self.addCleanup(shutil.rmtree, os.path.dirname(victim), True)
        write_bytes(victim, b"export PATH\n")
        os.symlink(victim, os.path.join(self.home, "Sendora.log"))
        result = self.run_sendora("fetch", "DR1")
        self.assertEqual(result.status, 0, result.err)
        self.assertEqual(read_bytes(victim), b"export PATH\n")
        self.assertTrue(os.path.islink(os.path.join(self.home, "Sendora.log")))
        self.assertEqual(without_source_line(read_bytes(self.cache_file("DR1.txt"))), expected_guide(3))

    def test_a_folder_that_others_can_write_is_refused_before_anything_is_done(self):
        shared = tempfile.mkdtemp(prefix="sendora-shared-")
        self.addCleanup(shutil.rmtree, shared, True)
        os.makedirs(os.path.join(shared, "cache", "sendora"))
        os.makedirs(os.path.join(shared, "config", "sendora"))
        rows = [
            ("SENDORA_HOME", {"SENDORA_HOME": self.home}, self.home),
            ("the XDG cache folder", {"XDG_CACHE_HOME": os.path.join(shared, "cache"), "HOME": shared},
             os.path.join(shared, "cache", "sendora")),
            ("the XDG config folder", {"XDG_CONFIG_HOME": os.path.join(shared, "config"), "HOME": shared},
             os.path.join(shared, "config", "sendora")),
        ]
        for name, env, folder in rows:
            with self.subTest(name):
                os.chmod(folder, 0o777)
                before = len(requests_log())
                result = sendora(self.home, "now", "DR1", env=env)
                os.chmod(folder, 0o700)
                self.assertEqual((result.status, result.out), (1, ""))
                self.assertEqual(result.err, "sendora: The folder %s/ is not used: others can write it (mode 0777); "
                                 "use a folder of your own that only you can write (chmod go-w), or set "
                                 "SENDORA_HOME.\n" % folder)
                self.assertEqual(requests_log()[before:], [])
                self.assertEqual(os.listdir(folder), [])
                # The same folder, the user's alone, is used.
                self.assertEqual(sendora(self.home, "now", "DR1", env=env).status, 0)

    def test_a_folder_of_another_user_is_refused(self):
        if os.geteuid() != 0:
            self.skipTest("only root can run the command as another user")
        home = tempfile.mkdtemp(prefix="sendora-theirs-")
        self.addCleanup(shutil.rmtree, home, True)
        os.chmod(home, 0o755)
        before = len(requests_log())
        result = sendora(home, "now", "DR1", user=65534)
        self.assertEqual(result.status, 1)
        self.assertIn("The folder %s/ is not used: it belongs to another user (uid 0)" % home, result.err)
        self.assertEqual(requests_log()[before:], [])

    def test_a_settings_file_that_others_can_write_is_refused_and_no_credentials_are_sent(self):
        path = os.path.join(self.home, "settings.ini")
        contents = b"ProxyUsername=seer\nProxyPassword=hemmelig kode\n[Sendora]\nProxyCredentials=0\n"
        # The user's own file: the credentials go to the site, as set.
        write_bytes(path, contents)
        os.chmod(path, 0o600)
        before = len(requests_log())
        result = self.run_sendora("now", "DR1")
        self.assertEqual((result.status, result.err), (0, ""))
        requests = listing_requests(requests_log()[before:])
        self.assertEqual(len(requests), 1)
        self.assertTrue(requests[0].endswith(" user=seer"), requests[0])
        # Group-writable: nothing of it is used (the program-ID table it
        # holds neither), nothing is written, and no request carries them.
        shutil.rmtree(os.path.join(self.home, "Sendora"))
        write_bytes(path, contents)
        os.chmod(path, 0o664)
        before = len(requests_log())
        result = self.run_sendora("now", "DR1")
        self.assertEqual(read_bytes(path), contents)
        self.assertEqual([r for r in requests_log()[before:] if "user=" in r], [])
        self.assertEqual(result.status, 1)
        self.assertIn("sendora: The settings file %s is not used: others can write it (mode 0664), and whoever can "
                      "change it decides where the proxy password goes; settings are neither read nor saved until "
                      "it is yours and only you can write it (chmod go-w %s).\n" % (path, path), result.err)
        self.assertEqual(result.err.count("The settings file"), 1)

    def test_output_through_the_users_own_link_updates_the_file_behind_it(self):
        self.assertEqual(self.run_sendora("fetch", "DR1").status, 0)
        www = os.path.join(self.home, "www")
        os.makedirs(www)
        write_bytes(os.path.join(www, "tv.xml"), b"old")
        link = os.path.join(self.home, "tv.xml")
        os.symlink("www/tv.xml", link)
        result = self.run_sendora("xmltv", "DR1", "--output", link)
        self.assertEqual((result.status, result.err), (0, ""))
        self.assertTrue(os.path.islink(link))
        self.assertEqual(os.readlink(link), "www/tv.xml")
        self.assertTrue(read_bytes(os.path.join(www, "tv.xml")).startswith(b'<?xml version="1.0"'))
        self.assertEqual(sorted(os.listdir(www)), ["tv.xml"])

    def test_output_through_a_chain_of_links_is_refused_at_another_users(self):
        # The user's own link points into a shared sticky folder, where
        # another user made tv.xml a link to a file of a third party.
        if os.geteuid() != 0:
            self.skipTest("only root can make a link of another user")
        self.assertEqual(self.run_sendora("fetch", "DR1").status, 0)
        shared = tempfile.mkdtemp(prefix="sendora-shared-")
        self.addCleanup(shutil.rmtree, shared, True)
        os.chmod(shared, 0o1777)
        victim = os.path.join(tempfile.mkdtemp(prefix="sendora-victim-"), "passwd")
        self.addCleanup(shutil.rmtree, os.path.dirname(victim), True)
        write_bytes(victim, b"root:x:0:0\n")
        planted = os.path.join(shared, "tv.xml")
        os.symlink(victim, planted)
        os.lchown(planted, 65534, 65534)
        out = os.path.join(self.home, "out")
        os.makedirs(out)
        link = os.path.join(out, "tv.xml")
        os.symlink(planted, link)
        result = self.run_sendora("xmltv", "DR1", "--output", link)
        self.assertEqual((result.status, result.out), (1, ""))
        self.assertEqual(result.err, "sendora: cannot write %s: %s is a link of another user, which is not "
                                     "followed; nothing was written\n" % (link, planted))
        self.assertEqual(read_bytes(victim), b"root:x:0:0\n")
        self.assertEqual((os.readlink(link), os.readlink(planted)), (planted, victim))
        self.assertEqual(sorted(os.listdir(shared)), ["tv.xml"])
        # Through two links of the user's own the file behind them is replaced.
        www = os.path.join(self.home, "www")
        os.makedirs(www)
        write_bytes(os.path.join(www, "tv.xml"), b"old")
        os.symlink("../www/tv.xml", os.path.join(out, "own.xml"))
        os.symlink(os.path.join(out, "own.xml"), os.path.join(self.home, "tv.xml"))
        result = self.run_sendora("xmltv", "DR1", "--output", os.path.join(self.home, "tv.xml"))
        self.assertEqual((result.status, result.err), (0, ""))
        self.assertTrue(read_bytes(os.path.join(www, "tv.xml")).startswith(b'<?xml version="1.0"'))
        self.assertTrue(os.path.islink(os.path.join(self.home, "tv.xml")))

    def test_a_failed_write_says_why(self):
        self.assertEqual(self.run_sendora("fetch", "DR1").status, 0)
        missing = os.path.join(self.home, "missing", "tv.xml")
        result = self.run_sendora("xmltv", "DR1", "--output", missing)
        self.assertEqual(result.status, 1)
        self.assertEqual(result.err, "sendora: cannot write %s: No such file or directory\n" % missing)


class Failures(CommandTest):
    """Each of the site's faults against the sentence the command prints."""

    ROWS = (
        # name, fault id (None: the whole site down), the sentence
        ("down", None, "the listings site could not be reached (refused or unreachable)"),
        ("404", 904, "the listings site answered 404 Not Found"),
        ("500", 905, "the listings site answered 500 Internal Server Error"),
        ("empty", 906, "the listings site answered with an empty page"),
        ("cut", 907, "the listings site's answer was cut off before the page was whole"),
        ("silent", 950, "the listings site did not answer in time"),
        ("no markers", 918, "the page holds no listing: the site's layout may have changed"),
    )

    def test_each_fault_is_told_with_the_channel_and_the_address(self):
        self.assertEqual(self.run_sendora("channels").status, 0)  # writes the program-ID table
        with open(os.path.join(self.home, "settings.ini"), "a", encoding="utf-8") as f:
            f.writelines("FEJL%d=%d\n" % (fault, fault) for _, fault, _ in self.ROWS if fault)
        for name, fault, sentence in self.ROWS:
            with self.subTest(name):
                channel = "FEJL%d" % fault if fault else "DR1"
                listing_id = fault or 3
                if fault is None:
                    set_site_mode("down")
                try:
                    fetched = self.run_sendora("fetch", channel)
                    os.remove(self.cache_file(channel + ".txt"))  # so that the meters download it too
                    shown = self.run_sendora("now", channel)
                finally:
                    if fault is None:
                        set_site_mode("normal")
                for result in (fetched, shown):
                    self.assertEqual(result.status, 1, result.err)
                    self.assertRegex(result.err, r"^sendora: %s: %s \(http://%s/tv/listning\.php\?Periode=1&Dato=\d"
                                     r"&KanalID=%d&\d+\)\n$" % (channel, re.escape(sentence), re.escape(ADDRESS),
                                                                  listing_id))
                self.assertEqual(fetched.lines, ["%s: no listing: %s" % (channel, self.cache_file(channel + ".txt"))])
                # The meters answer as ever, from the file the failed download
                # wrote (what they cut out of a page without markers is theirs).
                if fault != 918:
                    self.assertEqual(shown.lines, ["Ingen Nuværende Udsendelse"])

    def test_a_listing_day_without_shows_is_no_failure(self):
        self.assertEqual(self.run_sendora("channels").status, 0)
        with open(os.path.join(self.home, "settings.ini"), "a", encoding="utf-8") as f:
            f.write("INGEN=920\n")
        result = self.run_sendora("fetch", "INGEN")
        self.assertEqual((result.status, result.err), (0, ""))
        self.assertRegex(result.out, r"^INGEN: \w+dag, 0 shows, 0 categories")


class GuideRows(CommandTest):
    """`sendora guide`: a row a channel, fitted to the width, coloured on a terminal only."""

    CHANNELS = (("DR1", 3), ("DR2", 4), ("TV2", 1))

    def expected_rows(self, at):
        """The rows as the command's own meters answer at the moment: the
        show on now with its percent gone, and the next one."""
        rows = []
        for key, _listing_id in self.CHANNELS:
            now = sendora(self.home, "now", key, "--format", "%start|%slut|%program|%procentgået", at=at)
            after = sendora(self.home, "now", key, "--next", "1", "--format", "%start %program", at=at)
            self.assertEqual((now.status, after.status), (0, 0), now.err + after.err)
            start, end, title, percent = now.lines[0].split("|")
            rows.append((key, start, end, title, int(percent), after.lines[0]))
        return rows

    def check_rows(self, lines, rows, width):
        self.assertEqual(len(lines), 3, lines)
        for line, (key, start, end, title, percent, after) in zip(lines, rows):
            self.assertLessEqual(len(line), width, line)  # the site's texts are one column a character
            self.assertTrue(line.startswith("%s  %s–%s  " % (key, start, end)), (line, rows))
            cells = percent // 5
            self.assertIn("  [%s%s] %3d%%" % ("#" * cells, "-" * (20 - cells), percent), line)
            shown = line[len(key) + 15:line.index("  [")].rstrip()
            self.assertTrue(title == shown or (shown.endswith("…") and title.startswith(shown[:-1])), (shown, title))
            if after is not None:
                tail = line[line.index("%", line.index("  [")) + 1:].strip()
                self.assertTrue(after == tail or (tail.endswith("…") and after.startswith(tail[:-1])), (tail, after))

    def test_three_channels_at_a_fixed_width_without_colour(self):
        self.assertEqual(self.run_sendora("config", "Channels", "DR1,DR2,TV2").status, 0)
        for width in (80, 120):
            with self.subTest(width=width), Moment("2026-12-23 21:10:00") as at:
                environment = at.own_clock(dict(clean_environment(self.home), COLUMNS=str(width)))
                result = Result(subprocess.run(at.command([SENDORA, "guide"]), env=environment, capture_output=True,
                                               timeout=300))
                self.assertEqual((result.status, result.err), (0, ""))
                self.assertNotIn("\x1b", result.out)
                self.check_rows(result.lines, self.expected_rows(at), width)

    def test_colour_on_a_terminal_and_never_with_no_color(self):
        self.assertEqual(self.run_sendora("fetch", "DR1", "DR2", "TV2").status, 0)
        for no_color, coloured in ((None, True), ("1", False)):
            env = dict(clean_environment(self.home), COLUMNS="100")
            if no_color:
                env["NO_COLOR"] = no_color
            main, secondary = pty.openpty()
            command, env = on_run_clock([SENDORA, "guide", "DR1", "DR2", "TV2"], env)
            completed = subprocess.run(command, env=env, stdout=secondary,
                                       stderr=subprocess.PIPE, timeout=300)
            os.close(secondary)
            out = b""
            while True:
                try:
                    chunk = os.read(main, 65536)
                except OSError:
                    break
                if not chunk:
                    break
                out += chunk
            os.close(main)
            self.assertEqual(completed.returncode, 0, completed.stderr)
            text = out.decode("utf-8")
            self.assertEqual(("\x1b[1mDR1\x1b[0m" in text, "\x1b[" in text), (coloured, coloured), repr(text))
            plain = re.sub(r"\x1b\[[0-9;]*m", "", text).replace("\r\n", "\n")
            self.assertEqual([line.split("  ")[0] for line in plain.splitlines()], ["DR1", "DR2", "TV2"])


def nearest_date(day, month, near):
    """The date of `day`.`month` nearest to the date `near`: a row shows no
    year, and the days it lists can lie on either side of the year's turn."""
    dates = []
    for year in (near.year - 1, near.year, near.year + 1):
        try:
            dates.append(datetime.date(year, month, day))
        except ValueError:  # 29 February of a common year
            pass
    return min(dates, key=lambda date: abs(date - near))


class Find(CommandTest):
    """`sendora find`: the coming shows that hold a text, over several days."""

    WEEKDAYS = ("Mandag", "Tirsdag", "Onsdag", "Torsdag", "Fredag", "Lørdag", "Søndag")

    def shows_of(self, listing_id, day_offset):
        """(date, start, end, title, description) of a listing day, as people read them."""
        day = listings_site.listing_day(day_offset, danish_now())
        shows, date = [], day
        for i, (start, end, title, description, *_rest) in enumerate(show_lines(expected_guide(listing_id, day_offset))):
            if i > 0 and start < shows[-1][1]:
                date = day + datetime.timedelta(days=1)
            shows.append((date, start, end, readable(title), "" if description == "N/A" else readable(description)))
        return shows

    def test_a_title_on_two_channels_over_three_days(self):
        channels = (("DR1", 3), ("DR2", 4))
        later = {key: self.shows_of(listing_id, 1) + self.shows_of(listing_id, 2) for key, listing_id in channels}
        # A title both channels show on the two later days.
        common = sorted({s[3] for s in later["DR1"]} & {s[3] for s in later["DR2"]})
        self.assertTrue(common, "no title on both channels")
        title = common[0]
        result = self.run_sendora("find", title.upper(), "DR1", "DR2", "--days", "3")
        self.assertEqual((result.status, result.err), (0, ""))
        tomorrow = listings_site.listing_day(1, danish_now())
        # The later days' shows that hold the title, by start, DR1 before DR2 at the same minute.
        expected = sorted((date, start, key)
                          for key, shows in later.items()
                          for date, start, _end, found_title, description in shows
                          if title.lower() in found_title.lower() or title.lower() in description.lower())
        got = []
        for line in result.lines:
            match = re.match(r"^(\w+) +(\d\d)\.(\d\d)  (\d\d:\d\d)–\d\d:\d\d  (\w+) +(.*)$", line)
            self.assertIsNotNone(match, line)
            weekday, day, month, start, key, rest = match.groups()
            date = nearest_date(int(day), int(month), tomorrow)
            self.assertEqual(weekday, self.WEEKDAYS[date.weekday()], line)
            self.assertIn(title.lower(), rest.lower(), line)
            got.append((date, start, key))
        self.assertEqual(got, sorted(got))
        # Today's shows still to come first, then exactly the later days' ones.
        self.assertEqual([g for g in got if (g[0], g[1]) >= (tomorrow, "05:00")], expected)
        self.assertEqual({g[2] for g in got}, {"DR1", "DR2"})

    def test_nothing_found_exits_1_and_a_usage_error_2(self):
        self.assertEqual(self.run_sendora("find", "ingen sådan udsendelse", "DR1", "--days", "1").status, 1)
        self.assertEqual(self.run_sendora("find").status, 2)
        self.assertEqual(self.run_sendora("find", "x", "--days", "9").status, 2)


class Completion(CommandTest):
    """The completion scripts, loaded by the real shells."""

    def completions(self, words):
        """What bash's completion function offers for the last of `words`,
        with the sendora under test first on PATH."""
        script = self.run_sendora("completion", "bash")
        self.assertEqual(script.status, 0)
        path = os.path.join(self.home, "completion.bash")
        with open(path, "w", encoding="utf-8") as f:
            f.write(script.out)
        line = ("source %s; COMP_WORDS=(%s); COMP_CWORD=%d; _sendora; printf '%%s\\n' \"${COMPREPLY[@]}\""
                % (path, " ".join(shlex.quote(w) for w in words), len(words) - 1))
        env = dict(clean_environment(self.home), PATH=os.path.dirname(SENDORA) + os.pathsep + os.environ["PATH"])
        completed = subprocess.run(["bash", "--norc", "--noprofile", "-c", line], env=env, capture_output=True,
                                   timeout=60)
        self.assertEqual(completed.returncode, 0, completed.stderr)
        return [w for w in completed.stdout.decode("utf-8").split("\n") if w]

    def test_bash_registers_and_completes_commands_options_and_channels(self):
        script = self.run_sendora("completion", "bash").out
        completed = subprocess.run(["bash", "--norc", "--noprofile", "-c", script + "\ncomplete -p sendora"],
                                   capture_output=True, timeout=60)
        self.assertEqual((completed.returncode, completed.stdout), (0, b"complete -F _sendora sendora\n"))
        self.assertEqual(self.completions(["sendora", "gu"]), ["guide"])
        self.assertEqual(self.completions(["sendora", "now", "--"]), ["--next", "--format", "--link", "--raw", "--help"])
        self.assertEqual(self.completions(["sendora", "icon", "--form", ""]), ["rund", "firkant"])
        self.assertEqual(self.completions(["sendora", "guide", "DR1", "TV2Z"]), ["TV2ZULU"])
        self.assertEqual(self.completions(["sendora", "completion", "z"]), ["zsh"])
        # A row of the user's own, with a blank in its name, is one word.
        self.assertEqual(self.run_sendora("channels").status, 0)
        with open(os.path.join(self.home, "settings.ini"), "a", encoding="utf-8") as f:
            f.write("MIN KANAL=5\n")
        self.assertEqual(self.completions(["sendora", "now", "MIN"]), ["MIN KANAL"])

    def test_channel_names_are_offered_as_they_are_and_never_run(self):
        # Rows of the settings file's program-ID table are anyone's text:
        # neither shell may expand them when it lists them.
        marks = [os.path.join(self.home, "ran-%d" % i) for i in (1, 2, 3)]
        keys = ["x$(touch %s)" % marks[0], "`touch %s`" % marks[1], "y${IFS}$(touch${IFS}%s)" % marks[2],
                "TV*", "a'b\"c d"]
        self.assertEqual(self.run_sendora("channels").status, 0)
        with open(os.path.join(self.home, "settings.ini"), "a", encoding="utf-8") as f:
            f.write("".join("%s=5\n" % key for key in keys))
        listed = [line.split("\t")[0] for line in self.run_sendora("channels").lines]
        for key in keys:
            self.assertIn(key, listed)

        offered = self.completions(["sendora", "now", ""])
        self.assertEqual([k for k in offered if k in keys], [k for k in listed if k in keys])
        self.assertEqual(self.completions(["sendora", "guide", "x$"]), [keys[0]])
        self.assertEqual(self.completions(["sendora", "now", "TV*"]), ["TV*"])
        self.assertEqual(self.completions(["sendora", "now", "a'b"]), [keys[4]])

        script = os.path.join(self.home, "_sendora")
        with open(script, "w", encoding="utf-8") as f:
            f.write(self.run_sendora("completion", "zsh").out)
        # The script's own lists, with zsh's completion builtins standing in:
        # compadd prints the words it is given, one a line.
        line = ("_arguments() { return 1 }; compadd() { [[ $1 == -a ]] && print -rl -- \"${(@P)2}\" }; "
                "source %s; _sendora_channels" % script)
        env = dict(clean_environment(self.home), PATH=os.path.dirname(SENDORA) + os.pathsep + os.environ["PATH"])
        completed = subprocess.run(["zsh", "-f", "-c", line], env=env, capture_output=True, timeout=60)
        self.assertEqual((completed.returncode, completed.stderr), (0, b""))
        self.assertEqual(completed.stdout.decode("utf-8").split("\n")[:-1], listed)
        for mark in marks:
            self.assertFalse(os.path.exists(mark), mark)

    def test_zsh_reads_its_script_without_a_fault(self):
        path = os.path.join(self.home, "_sendora")
        result = self.run_sendora("completion", "zsh")
        self.assertEqual(result.status, 0)
        with open(path, "w", encoding="utf-8") as f:
            f.write(result.out)
        self.assertTrue(result.out.startswith("#compdef sendora\n"))
        checked = subprocess.run(["zsh", "-n", path], capture_output=True, timeout=60)
        self.assertEqual((checked.returncode, checked.stderr), (0, b""))
        self.assertEqual(self.run_sendora("completion", "fish").status, 2)


ZONES = ("UTC", "Europe/Copenhagen", "America/New_York")


class Zones(CommandTest):
    """The command reads Denmark's time whatever the machine's zone."""

    def run_in_zone(self, zone, *arguments, clock=None):
        """The command with the machine's zone `zone`, on a clock that starts
        at the moment `clock` ("YYYY-MM-DD HH:MM:SS UTC") when one is given."""
        env = dict(clean_environment(self.home), TZ=zone)
        if clock is None:
            command, env = on_run_clock([SENDORA, *arguments], env)
            env["TZ"] = zone
        else:
            start = datetime.datetime.strptime(clock, "%Y-%m-%d %H:%M:%S UTC").replace(tzinfo=datetime.timezone.utc)
            command = faked_clock([SENDORA, *arguments], "@%d" % start.timestamp())
            env = {k: v for k, v in env.items() if not k.startswith("FAKETIME") and k != "LD_PRELOAD"}
            env.update({"FAKETIME_FMT": "%s", "FAKETIME_DONT_FAKE_MONOTONIC": "1"})
        # libfaketime is preloaded; a sanitizer build's runtime then stands
        # second, which it allows when told.
        env["ASAN_OPTIONS"] = ":".join(filter(None, (env.get("ASAN_OPTIONS"), "verify_asan_link_order=0")))
        return Result(subprocess.run(command, env=env, capture_output=True, timeout=300))

    def test_the_same_answers_in_every_zone(self):
        # At one moment, whatever the machine's zone, the answers are those
        # of a machine in Denmark (which the pinned table checks literally).
        for moment in ("2026-12-23 14:00:00", "2026-12-24 00:30:00", "2026-10-25 02:30:00", "2027-03-28 03:00:30"):
            with Moment(moment) as at:
                answers = {}
                for zone in ZONES:
                    environment = dict(at.own_clock(clean_environment(self.home)), TZ=zone)
                    answers[zone] = [Result(subprocess.run(at.command([SENDORA, *arguments]), env=environment,
                                                           capture_output=True, timeout=300))
                                     for arguments in (("now", "DR1"), ("rest", "DR1"))]
                    with self.subTest(moment=moment, zone=zone):
                        self.assertEqual([r.status for r in answers[zone]], [0, 0],
                                         "".join(r.err for r in answers[zone]))
                denmark = [r.lines for r in answers["Europe/Copenhagen"]]
                for zone in ZONES:
                    with self.subTest(moment=moment, zone=zone):
                        self.assertEqual([r.lines for r in answers[zone]], denmark)

    def test_the_clock_across_both_clock_change_nights(self):
        # The log's time stamps are the command's clock: the UTC moments
        # before and after each change, read in Denmark's time.
        self.assertEqual(self.run_sendora("config", "Log", "1").status, 0)
        # The faked clock runs on from its start: the seconds are not checked.
        moments = (("2026-03-29 00:59:00 UTC", "01:59", "29/03"), ("2026-03-29 01:00:30 UTC", "03:00", "29/03"),
                   ("2026-10-25 00:59:00 UTC", "02:59", "25/10"), ("2026-10-25 01:00:30 UTC", "02:00", "25/10"))
        for zone in ZONES:
            for moment, clock_text, date in moments:
                with self.subTest(zone=zone, moment=moment):
                    log = os.path.join(self.home, "Sendora.log")
                    if os.path.exists(log):
                        os.remove(log)
                    result = self.run_in_zone(zone, "fetch", "DR1", clock=moment)
                    self.assertEqual(result.status, 0, result.err)
                    with open(log, encoding="cp1252") as f:
                        entries = f.read().splitlines()
                    self.assertEqual(len(entries), 1, entries)
                    self.assertRegex(entries[0], r"^\[%s:\d\d %s\] DR1\.txt for " % (clock_text, date))


HAND_EDITED = (
    "; Sendora, edited by hand\n"
    "ProxyUsername = søren\n"
    "\n"
    "[sendora]\n"
    "LOG=0\n"
    "Unknown Name = kept as it is\n"
    "DefaultString=%start: %program=%slut\n"
    "# the categories\n"
    "Børn=1\n"
    "\n"
    "[Sendora\\programid]\n"
    "TV2CHARLIE=152\n"
    "dr1 = 3\n"
    "MINKANAL=1\n"
).encode("utf-8")


class Settings(CommandTest):
    def settings_file(self):
        return os.path.join(self.home, "settings.ini")

    def test_a_hand_edited_file_reads_back_as_written_after_a_config_write(self):
        write_bytes(self.settings_file(), HAND_EDITED)
        result = self.run_sendora("config", "nonextshow", "Slut = færdig")
        self.assertEqual((result.status, result.err), (0, ""))
        result = self.run_sendora("config", "log", "1")
        self.assertEqual((result.status, result.err), (0, ""))
        # The new value after the last of its section, the changed one in its own line.
        expected = HAND_EDITED.replace("Børn=1\n".encode(), "Børn=1\nNoNextShow=Slut = færdig\n".encode())
        expected = expected.replace(b"LOG=0", b"LOG=1")
        self.assertEqual(read_bytes(self.settings_file()), expected)
        for name, value in (("NoNextShow", "Slut = færdig"), ("Log", "1"), ("defaultstring", "%start: %program=%slut"),
                            ("BØRN", "1"), ("ProxyUsername", "søren"), ("Sport", "")):
            result = self.run_sendora("config", name)
            self.assertEqual((result.status, result.out), (0, value + "\n"), name)
        listing = self.run_sendora("config").lines
        self.assertIn("NoCurrentShow=Ingen Nuværende Udsendelse", listing)
        self.assertIn("Børn=1", listing)
        self.assertIn("ProxyPassword is not set", listing)
        self.assertEqual(read_bytes(self.settings_file()), expected)  # listing and reading write nothing

    def test_the_password_is_read_from_standard_input_and_never_shown(self):
        result = self.run_sendora("config", "ProxyPassword", "-", stdin="hemmelig kode\n")
        self.assertEqual((result.status, result.out, result.err), (0, "", ""))
        self.assertEqual(os.stat(self.settings_file()).st_mode & 0o777, 0o600)
        self.assertIn(b"ProxyPassword=hemmelig kode\n", read_bytes(self.settings_file()))
        self.assertEqual(self.run_sendora("config", "proxypassword").out, "set\n")
        shown = self.run_sendora("config")
        self.assertIn("ProxyPassword is set", shown.lines)
        self.assertNotIn("hemmelig", shown.out + shown.err)

    def test_a_password_the_settings_cannot_keep_is_refused(self):
        # ł is not in Windows-1252: stored, the password would read "pa?s€".
        result = self.run_sendora("config", "ProxyPassword", "-", stdin="pałs€\n")
        self.assertEqual((result.status, result.out), (1, ""))
        self.assertEqual(result.err, "sendora: the password holds a character that the settings cannot keep (only "
                                     "those of Windows-1252: Danish and Western European letters); nothing was "
                                     "changed\n")
        self.assertEqual(self.run_sendora("config", "ProxyPassword").out, "not set\n")
        result = self.run_sendora("config", "ProxyPassword", "-", stdin="pæs€\n")
        self.assertEqual((result.status, result.err), (0, ""))
        self.assertIn("ProxyPassword=pæs€\n".encode(), read_bytes(self.settings_file()))

    def test_first_runs_side_by_side_each_find_the_whole_table(self):
        # As conky starts its commands: several at once in a home without a
        # settings file, each writing the defaults and the program-ID table
        # while the others read them.
        runs = (("now", "DR1"), ("rest", "DR1"), ("now", "TV5"), ("rest", "ZDF"), ("icon", "TV2ØST"))
        for round in range(15):
            home = tempfile.mkdtemp(prefix="sendora-first-")
            self.addCleanup(shutil.rmtree, home, True)
            command, env = on_run_clock([SENDORA], clean_environment(home))
            processes = [subprocess.Popen([*command, *arguments], env=env, stdout=subprocess.PIPE,
                                          stderr=subprocess.PIPE) for arguments in runs]
            for arguments, process in zip(runs, processes):
                out, err = process.communicate(timeout=120)
                with self.subTest(round=round, arguments=arguments):
                    self.assertEqual((process.returncode, err.decode()), (0, ""))
                    self.assertNotIn(b"Error GetProgramID", out)
            self.assertEqual(len(sendora(home, "channels").lines), 67)

    def test_a_value_the_settings_would_change_is_refused_and_the_old_one_kept(self):
        self.assertEqual(self.run_sendora("config", "ProxyPassword", "-", stdin="gammel\n").status, 0)
        self.assertEqual(self.run_sendora("config", "DefaultString", "%start %program").status, 0)
        kept = read_bytes(self.settings_file())
        lacks = ("a character that the settings cannot keep (only those of Windows-1252: Danish and Western "
                 "European letters); nothing was changed\n")
        rows = (
            ("a NUL in a piped password", ("config", "ProxyPassword", "-"), "new\0secret-rest\n",
             "sendora: the password holds a NUL character, where the settings would end it; nothing was changed\n"),
            ("letters Windows-1252 lacks", ("config", "DefaultString", "日本"), None,
             "sendora: DefaultString would hold " + lacks),
            ("bytes that are not UTF-8", ("config", "NoNextShow", b"B\xf8rn"), None,
             "sendora: NoNextShow would hold " + lacks),
        )
        for name, arguments, stdin, message in rows:
            with self.subTest(name):
                result = self.run_sendora(*arguments, stdin=stdin)
                self.assertEqual((result.status, result.out, result.err), (1, "", message))
                self.assertEqual(read_bytes(self.settings_file()), kept)
        self.assertEqual(self.run_sendora("config", "DefaultString").out, "%start %program\n")

    def test_an_unparseable_file_gives_one_message_and_is_never_written(self):
        contents = b"[Sendora]\nLog=0\njunk line\n"
        write_bytes(self.settings_file(), contents)
        # Without its program-ID table (which cannot be written) no channel is known.
        for arguments, status, other in ((("config", "Log", "2"), 1, "Log could not be saved"),
                                         (("now", "DR1"), 1, 'no channel "DR1"'),
                                         (("channels",), 0, None)):
            result = self.run_sendora(*arguments)
            self.assertEqual(result.status, status, arguments)
            self.assertEqual(result.err.count("cannot be used: line 3"), 1, (arguments, result.err))
            self.assertEqual(result.err.count("\n"), 1 if other is None else 2, (arguments, result.err))
            if other:
                self.assertIn(other, result.err)
            self.assertEqual(read_bytes(self.settings_file()), contents)

    def test_an_unreadable_file_gives_one_message_and_is_never_written(self):
        os.makedirs(self.settings_file())  # a folder where the file should be: no one reads it
        result = self.run_sendora("config", "Log", "2")
        self.assertEqual(result.status, 1)
        self.assertEqual(result.err.count("cannot be read"), 1, result.err)
        self.assertTrue(os.path.isdir(self.settings_file()))
        self.assertEqual(os.listdir(self.settings_file()), [])


def validate(test, path):
    """tv_validate_file and xmllint with the format's DTD, offline."""
    env = dict(os.environ, XMLTV_SUPPLEMENT="/usr/share/xmltv")
    env.pop("http_proxy", None)
    checked = subprocess.run(["tv_validate_file", path], env=env, capture_output=True, timeout=120)
    test.assertEqual((checked.returncode, checked.stdout.decode() + checked.stderr.decode()),
                     (0, "Validated ok.\n"), path)
    dtd = subprocess.run(["xmllint", "--noout", "--nonet", "--dtdvalid", DTD, path], capture_output=True)
    test.assertEqual(dtd.returncode, 0, dtd.stderr.decode())


class Xmltv(CommandTest):
    CHANNELS = (("DR1", 3), ("TV2", 1), ("DR2", 4))

    def test_three_days_of_three_channels_are_valid_and_a_second_run_downloads_nothing(self):
        self.assertEqual(self.run_sendora("fetch", "DR1", "TV2", "DR2").status, 0)
        meters_files = {n: read_bytes(self.cache_file(n)) for n in ("DR1.txt", "TV2.txt", "DR2.txt")}
        before = len(requests_log())
        document = os.path.join(self.home, "tv.xml")
        result = self.run_sendora("xmltv", "DR1", "TV2", "DR2", "--days", "3", "--output", document)
        self.assertEqual((result.status, result.out, result.err), (0, "", ""))
        validate(self, document)
        sort = subprocess.run(["tv_sort", "--output", os.path.join(self.home, "sorted.xml"), document],
                              capture_output=True, timeout=120)
        self.assertEqual((sort.returncode, sort.stderr.decode()), (0, ""))

        # Every show of the three days of each channel, as the site lists them.
        xml = read_bytes(document).decode("utf-8")
        for key, listing_id in self.CHANNELS:
            shows = sum(len(show_lines(expected_guide(listing_id, day))) for day in range(3))
            self.assertEqual(xml.count('channel="%s.dk"' % key.lower()), shows, key)
        self.assertEqual({n: read_bytes(self.cache_file(n)) for n in meters_files}, meters_files)
        requests = listing_requests(requests_log()[before:])
        self.assertEqual(sorted(re.search(r"Dato=\d&KanalID=\d+", r).group(0) for r in requests),
                         sorted("Dato=%d&KanalID=%d" % (d, i) for _, i in self.CHANNELS for d in (1, 2)))
        for key, _ in self.CHANNELS:
            for offset in (1, 2):
                day_file = os.path.join(self.home, "Sendora", "Dage", "%s.%d.txt" % (key, offset))
                self.assertTrue(os.path.exists(day_file), day_file)

        # Within the day nothing it has is downloaded again; to standard output
        # the document is the same.
        before = len(requests_log())
        again = self.run_sendora("xmltv", "DR1", "TV2", "DR2", "--days", "3")
        self.assertEqual((again.status, again.err), (0, ""))
        self.assertEqual(again.out, xml)
        self.assertEqual(listing_requests(requests_log()[before:]), [])
        self.assertEqual({n: read_bytes(self.cache_file(n)) for n in meters_files}, meters_files)

    def test_the_channels_of_the_cache_files_by_default(self):
        self.assertEqual(self.run_sendora("fetch", "TV2ØST", "DR1").status, 0)
        result = self.run_sendora("xmltv")
        self.assertEqual((result.status, result.err), (0, ""))
        ids = re.findall(r'<channel id="([^"]+)">', result.out)
        self.assertEqual(ids, ["dr1.dk", "tv2oest.dk"])
        self.assertIn('<display-name lang="da">TV2ØST</display-name>', result.out)

    def test_a_carriage_return_in_a_title_reads_back_as_one(self):
        # A reader turns a literal CR of the document into a line feed.
        self.assertEqual(self.run_sendora("fetch", "DR1").status, 0)
        data = read_bytes(self.cache_file("DR1.txt"))
        first = data.index(b"\r\n==") + 2
        title = data.index(b"##", data.index(b"##", first) + 2) + 2
        write_bytes(self.cache_file("DR1.txt"), data[:title] + b"Nyheder&#13;Vejret " + data[title:])
        result = self.run_sendora("xmltv", "DR1", "--no-download")
        self.assertEqual((result.status, result.err), (0, ""))
        self.assertNotIn("\r", result.out)
        titles = [e.text for e in xml.etree.ElementTree.fromstring(result.out.encode()).iter("title")]
        self.assertTrue(titles[0].startswith("Nyheder\rVejret "), titles[0])

    def test_no_files_and_no_downloads_give_a_valid_empty_document(self):
        before = len(requests_log())
        document = os.path.join(self.home, "empty.xml")
        result = self.run_sendora("xmltv", "--no-download", "--days", "7", "--output", document)
        self.assertEqual((result.status, result.err), (0, ""))
        self.assertEqual(requests_log()[before:], [])
        dtd = subprocess.run(["xmllint", "--noout", "--nonet", "--dtdvalid", DTD, document], capture_output=True)
        self.assertEqual(dtd.returncode, 0, dtd.stderr.decode())
        # The validator's only complaint is that there are no programmes.
        env = dict(os.environ, XMLTV_SUPPLEMENT="/usr/share/xmltv")
        checked = subprocess.run(["tv_validate_file", document], env=env, capture_output=True)
        self.assertEqual(checked.stdout.decode() + checked.stderr.decode(),
                         "No programme entries found.\n1 error found.\n")


class SlowSite(CommandTest):
    """A site that answers late, or never finishes a page: each channel and
    day is asked once in a run, the channels together, and the run ends at
    its bound with what it has."""

    # The test build bounds a run at 40 s (SENDORA_RUN_SECONDS).
    RUN_SECONDS = 40

    def add_channels(self, rows):
        self.assertEqual(self.run_sendora("channels").status, 0)  # writes the program-ID table
        with open(os.path.join(self.home, "settings.ini"), "a", encoding="utf-8") as f:
            f.writelines("%s=%d\n" % row for row in rows)

    def requests_since(self, before):
        """The listing requests since `before` lines of the log, as (Dato, KanalID)."""
        return sorted(tuple(int(n) for n in re.search(r"Dato=(\d+)&KanalID=(\d+)&", line).groups())
                      for line in listing_requests(requests_log()[before:]))

    def timings_since(self, before):
        try:
            with open(os.path.join(STATE, "timings.log"), encoding="utf-8") as f:
                lines = f.read().splitlines()[before:]
        except FileNotFoundError:
            lines = []
        return [(float(arrived), float(answered), target) for arrived, answered, _, target in
                (line.split(" ", 3) for line in lines) if "/tv/listning.php?" in target]

    def timing_lines(self):
        try:
            with open(os.path.join(STATE, "timings.log"), encoding="utf-8") as f:
                return len(f.read().splitlines())
        except FileNotFoundError:
            return 0

    def assert_together(self, timings, day, ids):
        """The day's requests of the channel ids were all under way at once:
        each came before any of them had been answered."""
        of_day = [(arrived, answered) for arrived, answered, target in timings
                  if "&Dato=%d&" % day in target and re.search(r"KanalID=(\d+)&", target).group(1) in ids]
        self.assertGreaterEqual(len(of_day), 2, timings)
        self.assertLess(max(arrived for arrived, _ in of_day), min(answered for _, answered in of_day), of_day)

    def test_a_late_failure_is_asked_once_for_each_channel_and_day_all_together(self):
        # 970 answers an empty page after 3 s, 971 an error page after 3 s:
        # the meters find no current listing day in either file, which made
        # them fetch each channel again, one after another.
        self.add_channels((("SENT1", 970), ("SENT2", 971)))
        before, timed = len(requests_log()), self.timing_lines()
        guide = self.run_sendora("guide", "SENT1", "DR1", "SENT2")
        self.assertEqual(guide.status, 1, guide.err)
        self.assertEqual(self.requests_since(before), [(0, 3), (0, 970), (0, 971)])
        self.assert_together(self.timings_since(timed), 0, ("970", "971"))
        self.assertEqual([line.split("  ")[0] for line in guide.lines], ["SENT1", "DR1", "SENT2"])
        self.assertRegex(guide.lines[1], r"^DR1 +\d\d:\d\d–\d\d:\d\d  ")
        self.assertIn("sendora: SENT1: the listings site answered with an empty page (", guide.err)
        self.assertIn("sendora: SENT2: the listings site answered 500 Internal Server Error (", guide.err)
        self.assertNotIn("left out", guide.err)

        for name in ("SENT1.txt", "SENT2.txt"):
            os.remove(self.cache_file(name))
        before, timed = len(requests_log()), self.timing_lines()
        xmltv = self.run_sendora("xmltv", "SENT1", "SENT2", "--days", "2")
        self.assertEqual(xmltv.status, 1, xmltv.err)
        self.assertEqual(self.requests_since(before), [(0, 970), (0, 971), (1, 970), (1, 971)])
        timings = self.timings_since(timed)
        self.assert_together(timings, 0, ("970", "971"))
        self.assert_together(timings, 1, ("970", "971"))
        self.assertTrue(xmltv.out.startswith("<?xml"), xmltv.out[:200])

    def test_a_page_that_never_ends_is_left_out_at_the_runs_bound(self):
        # 952 sends the page a byte every 0.5 s: no time-out ends it before
        # the transfer's 120 s deadline, which the run's bound comes before.
        self.add_channels((("UENDELIG", 952),))
        before = len(requests_log())
        result = self.run_sendora("guide", "DR1", "UENDELIG")
        self.assertEqual(result.status, 1, result.err)
        self.assertEqual(result.err, "sendora: the listings site had not sent every page after %d s; "
                                     "left out: UENDELIG\n" % self.RUN_SECONDS)
        self.assertEqual(self.requests_since(before), [(0, 3), (0, 952)])
        self.assertRegex(result.lines[0], r"^DR1 +\d\d:\d\d–\d\d:\d\d  ")
        self.assertRegex(result.lines[1], r"^UENDELIG +Ingen Nuværende Udsendelse +\[-{20}\]$")
        # Nothing was written for it: the next run asks again.
        self.assertFalse(os.path.exists(self.cache_file("UENDELIG.txt")))


class XmltvSource(unittest.TestCase):
    """The round trip: a week of the site written by `sendora xmltv`, then
    read back as the listings source (ListingsSource) in a home of its own,
    gives the answers that the site's pages give, at pinned moments; the
    clock-change nights included."""

    CHANNELS = ("DR1", "TV2", "DR2")

    def answers(self, home, at):
        """What the command answers at `at`, each command's output and status."""
        commands = [("now", "DR1"), ("now", "dr1", "--next", "2", "--format", "%start-%slut %program|%station",
                                     "--link"),
                    ("rest", "DR1"), ("rest", "TV2"), ("now", "DR2", "--raw"), ("waybar", "TV2"),
                    ("guide", *self.CHANNELS, "--next", "2"), ("find", "nyhederne", *self.CHANNELS, "--days", "3")]
        got = []
        for command in commands:
            result = sendora(home, *command, at=at)
            got.append((command, result.status, result.out, result.err))
        return got

    def test_a_week_written_and_read_back_answers_as_the_site(self):
        # On the night summer time begins the site's pages list clock times
        # of the hour that does not come (02:20); the document gives each its
        # instant, which the clock reads an hour on (03:20); a show so moved
        # past the next one's start is no longer the site's. That night DR1's
        # rest of the day, which has one such show, is compared with the
        # site's so moved.
        moments = [("2026-12-23 05:00:00", 0), ("2026-12-23 14:00:00", 0), ("2026-12-24 00:00:30", 0),
                   ("2026-12-31 23:59:30", 0), ("2027-01-01 00:00:30", 0), ("2026-10-25 02:30:00", 0),
                   ("2026-10-25 02:30:00", 1), ("2027-03-28 01:59:30", 0), ("2027-03-28 03:00:30", 0)]
        for local, fold in moments:
            spring = local.startswith("2027-03-28")
            with self.subTest(moment=local, fold=fold):
                site_home = tempfile.mkdtemp(prefix="sendora-home-")
                guide_home = tempfile.mkdtemp(prefix="sendora-home-")
                self.addCleanup(shutil.rmtree, site_home, True)
                self.addCleanup(shutil.rmtree, guide_home, True)
                document = os.path.join(site_home, "guide.xml")
                with Moment(local, fold) as at:
                    written = sendora(site_home, "xmltv", *self.CHANNELS, "--days", "7", "--output", document,
                                      at=at)
                    self.assertEqual((written.status, written.err), (0, ""))
                    expected = self.answers(site_home, at)
                    self.assertEqual(sendora(guide_home, "config", "ListingsSource", document).status, 0)
                    before = len(requests_log())
                    got = self.answers(guide_home, at)
                    self.assertEqual(listing_requests(requests_log()[before:]), [])
                self.assertEqual(len(got), len(expected))
                for want, have in zip(expected, got):
                    if not spring:
                        self.assertEqual(have, want)
                    elif want[0] == ("rest", "DR1"):
                        moved = re.sub(r"(?m)^02:", "03:", want[2])
                        self.assertEqual(have, (want[0], want[1], moved, want[3]))
                        self.assertNotEqual(moved, want[2])  # the night has such a show

    def test_zone_local_reads_the_guide_in_the_machines_zone(self):
        """On a machine in UTC the guide's times read as Denmark's, an hour
        ahead in winter; with Zone=local as the machine's own."""
        site_home = tempfile.mkdtemp(prefix="sendora-home-")
        self.addCleanup(shutil.rmtree, site_home, True)
        document = os.path.join(site_home, "guide.xml")

        def in_utc(home, at, *arguments):
            environment = at.own_clock(clean_environment(home))
            environment["TZ"] = "UTC"
            return Result(subprocess.run(at.command([SENDORA, *arguments]), env=environment, capture_output=True,
                                         timeout=300))

        with Moment("2026-12-23 14:00:00") as at:
            self.assertEqual(sendora(site_home, "xmltv", "DR1", "--days", "2", "--output", document, at=at).status, 0)
            danish = sendora(site_home, "rest", "DR1", at=at)
            for zone, shift in (("", 0), ("local", -1)):
                with self.subTest(zone=zone):
                    home = tempfile.mkdtemp(prefix="sendora-home-")
                    self.addCleanup(shutil.rmtree, home, True)
                    sendora(home, "config", "ListingsSource", document)
                    sendora(home, "config", "Zone", zone)
                    rest = in_utc(home, at, "rest", "DR1")
                    self.assertEqual((rest.status, rest.err), (0, ""))
                    starts = [line[:5] for line in rest.lines]
                    # The same shows, each start moved by the zone's hour; in
                    # UTC the listing day ends an hour later, with the first
                    # show of Denmark's next one.
                    moved = ["%02d:%s" % ((int(line[:2]) + shift) % 24, line[3:5]) for line in danish.lines]
                    self.assertIn(starts[0], moved)
                    offset = moved.index(starts[0])
                    self.assertEqual(starts[:len(moved) - offset], moved[offset:])
                    self.assertEqual(len(starts) - (len(moved) - offset), -shift)


def guide_requests(lines):
    return [line for line in lines if "/xmltv/" in line]


def spring_forward_night():
    """True on the listing day whose night skips 02:00 to 03:00, where the
    site's guide writes a page's 02:xx as 03:00, the moment of the change."""
    now = danish_now()
    day = now.date() - datetime.timedelta(days=1 if now.hour < 5 else 0)
    night = day + datetime.timedelta(days=1)
    return night.month == 3 and night == listings_site.last_sunday(night.year, 3)


def without_category(rest):
    """`rest`'s lines without the category after each title (or the blank
    that stands for none)."""
    return re.sub(r" (\([^()\n]*\))?$", "", rest, flags=re.M)


def as_the_guide_reads(text):
    return re.sub(r"\b02:[0-5]\d\b", "03:00", text) if spring_forward_night() else text


class XmltvAddress(CommandTest):
    """The site's own XMLTV guide at its address as the listings source:
    one fetch for every channel, kept in the cache folder, and the answers
    that the site's pages give."""

    CHANNELS = ("DR1", "TV2", "DR2")

    def answers(self, home, at):
        commands = [("now", "DR1", "--next", "3", "--format", "%start-%slut %program|"),
                    ("now", "TV2", "--next", "2", "--format", "%start %program|%station"),
                    ("rest", "DR2"),
                    ("guide", *self.CHANNELS, "--next", "1"),
                    ("find", "nyhederne", *self.CHANNELS, "--days", "3")]
        return [(command, sendora(home, *command, at=at)) for command in commands]

    def guide_home(self, address):
        home = tempfile.mkdtemp(prefix="sendora-home-")
        self.addCleanup(shutil.rmtree, home, True)
        self.assertEqual(sendora(home, "config", "ListingsSource", address).status, 0)
        return home

    def test_the_sites_guide_answers_as_its_pages_from_one_fetch(self):
        # `guide` tells how much of the show on now has run: the pages' and
        # the guides' answers are all taken at one moment, the run's or, on
        # the clock, the moment the test starts, for the site and the command.
        with RUN_AT or Moment(danish_now().strftime("%Y-%m-%d %H:%M:%S")) as at:
            self.compare_the_sites_guides_with_its_pages(at)

    def compare_the_sites_guides_with_its_pages(self, at):
        expected = self.answers(self.home, at)
        for name in ("guide.xml.gz", "guide.xml"):
            with self.subTest(name):
                address = "http://%s/xmltv/%s" % (ADDRESS, name)
                home = self.guide_home(address)
                before = len(requests_log())
                got = self.answers(home, at)
                requests = requests_log()[before:]
                self.assertEqual(listing_requests(requests), [])
                self.assertEqual(len(guide_requests(requests)), 1, requests)
                for (command, want), (_, have) in zip(expected, got):
                    with self.subTest(command=command):
                        self.assertEqual((have.status, have.err), (0, ""))
                        want_out, have_out = as_the_guide_reads(want.out), have.out
                        if command[0] == "guide" and spring_forward_night():
                            # Two shows of the hour that never comes both start
                            # at 03:00 in the guide, where one is cut away, and
                            # a show so moved has run for less of its time: the
                            # row of the show on now is not the page's then.
                            continue
                        if command[0] == "rest":
                            # The guide gives every show its category, which
                            # the pages give only with the category downloads.
                            want_out, have_out = without_category(want_out), without_category(have_out)
                            self.assertIn(" (", have.out)
                        self.assertEqual(have_out, want_out)
                cache = os.path.join(home, "Sendora")
                kept = read_bytes(os.path.join(cache, "xmltv-guide"))
                self.assertEqual(kept[:2] == b"\x1f\x8b", name.endswith(".gz"))  # as it came
                note = read_bytes(os.path.join(cache, "xmltv-guide.note")).decode("ascii")
                self.assertTrue(note.startswith("address=%s\nfetched=" % address), note)
                self.assertEqual([n for n in os.listdir(cache) if n.endswith(".part")], [])
                head = read_bytes(os.path.join(cache, "DR1.txt")).split(b"\r\n")[0]
                self.assertTrue(head.startswith(b"[Data fra " + address.encode() + b" for DR1 "), head)

    def test_a_kept_guide_serves_the_next_downloads_and_a_new_address_is_fetched(self):
        address = "http://%s/xmltv/guide.xml.gz" % ADDRESS
        home = self.guide_home(address)
        self.assertEqual(sendora(home, "fetch", "DR1").status, 0)
        before = len(requests_log())
        for channel in ("DR1", "TV2"):
            os.remove(os.path.join(home, "Sendora", channel + ".txt"))
        fetched = sendora(home, "fetch", "DR1", "TV2")
        self.assertEqual((fetched.status, fetched.err), (0, ""))
        self.assertEqual(sendora(home, "now", "TV2").status, 0)
        self.assertEqual(requests_log()[before:], [])
        # Another address is no copy of the kept one.
        self.assertEqual(sendora(home, "config", "ListingsSource", address.replace(".gz", "")).status, 0)
        self.assertEqual(sendora(home, "fetch", "DR1").status, 0)
        self.assertEqual(len(guide_requests(requests_log()[before:])), 1)
        channels = sendora(home, "channels")
        self.assertEqual((channels.status, channels.err), (0, ""))
        self.assertIn("dr1.dk\tDR1\tDR1", channels.lines)


class GuideFaults(CommandTest):
    """Each of the site's guide faults gives the failed-download file, the
    sentence the command prints, and nothing else in the cache folder."""

    ROWS = (
        # fault, the guide's name, the sentence
        ("truncated", "guide.xml.gz", "the XMLTV guide gave no listing: the gzip is truncated"),
        ("truncated", "guide.xml", "the XMLTV guide gave no listing: not well-formed XML"),
        ("notxml", "guide.xml", "the XMLTV guide gave no listing: not well-formed XML"),
        ("oversized", "guide.xml.gz", "the XMLTV guide could not be fetched: the guide was larger than 2048 MiB"),
        ("bomb", "guide.xml.gz", "the XMLTV guide gave no listing: the gzip expands past 2048 MiB"),
        ("entities", "guide.xml", "the XMLTV guide gave no listing: the document declares entities"),
        ("servererror", "guide.xml.gz",
         "the XMLTV guide could not be fetched: its server answered 500 Internal Server Error"),
        ("silent", "guide.xml.gz", "the XMLTV guide could not be fetched: its server did not answer in time"),
    )

    def test_each_fault_is_told_and_leaves_the_failed_file(self):
        for fault, name, sentence in self.ROWS:
            with self.subTest(fault=fault, guide=name):
                home = tempfile.mkdtemp(prefix="sendora-home-")
                self.addCleanup(shutil.rmtree, home, True)
                address = "http://%s/xmltv/%s/%s" % (ADDRESS, fault, name)
                self.assertEqual(sendora(home, "config", "ListingsSource", address).status, 0)
                before = len(requests_log())
                fetched = sendora(home, "fetch", "DR1")
                self.assertEqual(fetched.status, 1, fetched.err)
                self.assertTrue(fetched.err.startswith("sendora: DR1: " + sentence), fetched.err)
                self.assertTrue(fetched.err.endswith(" (%s)\n" % address), fetched.err)
                self.assertEqual(fetched.err.count("\n"), 1, fetched.err)  # one line
                data = read_bytes(os.path.join(home, "Sendora", "DR1.txt"))
                self.assertIn(b"==##00:35##N/A####N/A##KanalID=3###", data)
                self.assertEqual(sorted(os.listdir(os.path.join(home, "Sendora"))), ["DR1.txt"])
                self.assertEqual(sorted(os.listdir(home)), ["Sendora", "settings.ini"])
                requests = requests_log()[before:]
                self.assertEqual(len(guide_requests(requests)), 1, requests)  # no entity fetched, no retry

    def test_a_slow_guide_comes_whole(self):
        home = tempfile.mkdtemp(prefix="sendora-home-")
        self.addCleanup(shutil.rmtree, home, True)
        self.assertEqual(sendora(home, "config", "ListingsSource",
                                 "http://%s/xmltv/slow/guide.xml.gz" % ADDRESS).status, 0)
        fetched = sendora(home, "fetch", "DR1")
        self.assertEqual((fetched.status, fetched.err), (0, ""))
        self.assertIn(b"\r\n==", read_bytes(os.path.join(home, "Sendora", "DR1.txt")))


def main():
    global SENDORA, ADDRESS, STATE, RUN_AT
    parser = argparse.ArgumentParser()
    parser.add_argument("--sendora", required=True)
    parser.add_argument("--address", required=True)
    parser.add_argument("--state", required=True)
    parser.add_argument("--at", metavar="'YYYY-MM-DD HH:MM:SS'")
    parser.add_argument("--fold", type=int, choices=(0, 1), default=0)
    args, rest = parser.parse_known_args()
    SENDORA, ADDRESS, STATE = os.path.abspath(args.sendora), args.address, args.state
    if args.at is None:
        unittest.main(argv=[sys.argv[0], "-v", *rest])
    RUN_AT = Moment(args.at, args.fold)
    RUN_AT.set_site_clock()
    try:
        passed = unittest.main(argv=[sys.argv[0], "-v", *rest], exit=False).result.wasSuccessful()
    finally:
        os.remove(os.path.join(STATE, "now"))
    sys.exit(0 if passed else 1)


if __name__ == "__main__":
    main()
