#!/usr/bin/env python3
"""The `sendora` command end to end against the sample listings site, each
test in a SENDORA_HOME of its own, with Python's standard library only.

    command_test.py --sendora BIN --address HOST:PORT --state DIR [TestCase ...]

The site runs at ADDRESS (the build's listings host) with its state folder
DIR; the CTest fixture starts and stops it. What the command should answer
is worked out here from what the site says a download writes
(/expected/guide) and the local time, by the meters' rules of the show on
now and the rest of the day.

Sections: running the command; the site; the meters' rules; the tests.
"""

import argparse
import datetime
import html
import json
import os
import pty
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.request

SENDORA = None
ADDRESS = None
STATE = None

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


def sendora(home, *arguments, stdin=None):
    completed = subprocess.run([SENDORA, *arguments], env=clean_environment(home), capture_output=True,
                               input=stdin.encode("utf-8") if stdin is not None else None, timeout=300)
    return Result(completed)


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


# ------------------------------------------------------------ the meters' rules


def danish_now():
    """The time in Denmark, which the command and the site read whatever the
    machine's zone."""
    return listings_site.danish_time(datetime.datetime.now(datetime.timezone.utc).replace(tzinfo=None))


def clock():
    return danish_now().strftime("%H:%M")


def stay_clear_of_day_turns():
    """Waits while the clock is within two minutes before, or one minute
    after, midnight or 05:00, where the site's listing day turns: the
    tests take seconds and must not see the day change under them."""
    while True:
        now = danish_now()
        second = now.hour * 3600 + now.minute * 60 + now.second
        if not any(turn - 120 <= second < turn + 60 for turn in (0, 24 * 3600, 5 * 3600)):
            return
        time.sleep(5)


class Guide:
    """A cache file's show lines as the meters read them (the site's texts
    never hold "==", so each line is one record)."""

    def __init__(self, data):
        text = data.decode("cp1252")
        self.shows = [line[2:].split("##")[:5] for line in text.split("\r\n") if line.startswith("==")]

    def values(self):
        # The site's days end at 05:00, LastDayEnd included.
        return self.shows[0][0], "05:00", self.shows[-1][1]

    def on_now(self, start, end, now, same_day):
        return (same_day and start <= now <= end) or (end < start and (now >= start or now < end))

    def same_day_matching(self, now):
        first_start, last_day_end, last_end = self.values()
        return not (now < first_start and now > last_day_end and not last_end < last_day_end)

    def show_at(self, now, n=0):
        """The show "Program Oversigt" finds `n` places after the one on now."""
        same_day = self.same_day_matching(now)
        found = None
        previous_end = ""
        for i, (start, end, *_rest) in enumerate(self.shows):
            if self.on_now(start, end, now, same_day):
                found = self.shows[i + n] if i + n < len(self.shows) else None
            elif n >= 1 and previous_end < now < start:
                found = self.shows[i + n - 1] if i + n - 1 < len(self.shows) else None
            previous_end = end
        return found

    def rest_at(self, now):
        """The lines "ToolTip" lists."""
        lines = []
        begun = False
        previous_end = ""
        for start, end, title, _description, category in self.shows:
            begun = begun or self.on_now(start, end, now, True) or previous_end < now < start
            if begun:
                lines.append((start + " " + title + " (" + category + ")").replace("(N/A)", ""))
            previous_end = end
        return lines

    @staticmethod
    def percent_gone(show, now):
        def minutes(hhmm):
            return int(hhmm[:2]) * 60 + int(hhmm[3:5])
        a, b, n = minutes(show[0]), minutes(show[1]), minutes(now)
        if show[0] > show[1]:
            b += 24 * 60
        if show[0] > now:
            n += 24 * 60
        total, gone = b - a, n - a
        if total == 0:
            return 0
        percent = round(100 * gone / total)  # Python rounds halves to even, as the meters do
        return percent if 0 <= percent <= 100 else 0


def default_answer(show):
    """The default template "%start %program %kategori" for a show; "N/A"
    as its category removes "%kategori", the blank before it stays."""
    category = "" if show[4] == "N/A" else "(" + show[4] + ")"
    return show[0] + " " + show[2] + " " + category


def readable(text):
    """A site text as the command shows it by default: its references decoded
    once (the site writes only well-formed ones, which Python decodes alike)."""
    return html.unescape(text)


class AtEitherMinute:
    """The minutes before and after a run: its answer was computed at one."""

    def __init__(self, run):
        self.before = clock()
        self.result = run()
        self.after = clock()

    def expect(self, test, expected_at, actual):
        candidates = [expected_at(self.before), expected_at(self.after)]
        test.assertIn(actual, candidates, "at %s or %s" % (self.before, self.after))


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


class Answers(CommandTest):
    def setUp(self):
        super().setUp()
        self.assertEqual(self.run_sendora("fetch", "DR1").status, 0)
        self.guide = Guide(expected_guide(3))

    def test_now_answers_the_show_on_now(self):
        run = AtEitherMinute(lambda: self.run_sendora("now", "DR1"))
        self.assertEqual(run.result.status, 0, run.result.err)
        self.assertEqual(len(run.result.lines), 1)
        run.expect(self, lambda now: readable(default_answer(self.guide.show_at(now))), run.result.lines[0])

    def test_texts_are_decoded_once_and_raw_gives_the_meters_bytes(self):
        for raw in (False, True):
            run = AtEitherMinute(lambda: self.run_sendora("rest", "DR1", *(["--raw"] if raw else [])))
            self.assertEqual(run.result.status, 0, run.result.err)
            run.expect(self, lambda now: [line if raw else readable(line) for line in self.guide.rest_at(now)],
                       run.result.lines)
        # Byte for byte: --raw is the site's text as UTF-8, the default its decoding.
        site = "Quizzen &quot;Hvem ved mest?&quot; Hjem &amp; have &amp;amp; Vejret &#248;st Storeb&aelig;lt &foo;"
        for arguments, expected in ((("--raw",), site),
                                    ((), 'Quizzen "Hvem ved mest?" Hjem & have &amp; Vejret øst Storebælt &foo;')):
            result = self.run_sendora("now", "DR1", "--format", site, *arguments)
            self.assertEqual((result.status, result.out.encode()), (0, (expected + "\n").encode()), arguments)

    def test_now_with_a_template_a_later_show_and_the_link(self):
        run = AtEitherMinute(lambda: self.run_sendora("now", "dr1", "--next", "2", "--format",
                                                      "%start-%slut %program|%station", "--link"))
        self.assertEqual(run.result.status, 0, run.result.err)

        def expected(now):
            # Near the end of the listing day no show is two places on.
            show = self.guide.show_at(now, 2)
            answer = ("Ingen Næste Udsendelse" if show is None
                      else show[0] + "-" + show[1] + " " + readable(show[2]) + "|dr1")
            return [answer, "http://%s/tv/?Periode=2&Dato=0&KanalID=3" % ADDRESS]
        run.expect(self, expected, run.result.lines)

    def test_rest_lists_the_rest_of_the_day(self):
        run = AtEitherMinute(lambda: self.run_sendora("rest", "DR1"))
        self.assertEqual(run.result.status, 0, run.result.err)
        run.expect(self, lambda now: [readable(line) for line in self.guide.rest_at(now)], run.result.lines)

    def test_icon_gives_the_logo_paths(self):
        for form, folder in (("rund", "Round"), ("FIRKANT", "Square")):
            result = self.run_sendora("icon", "dr1", "--form", form)
            self.assertEqual(result.status, 0, result.err)
            self.assertEqual(result.out, os.path.join(self.home, "Skins", "TvIkoner", folder, "DR1.png") + "\n")

    def test_waybar_gives_one_json_object_of_the_same_answers(self):
        run = AtEitherMinute(lambda: self.run_sendora("waybar", "DR1"))
        self.assertEqual(run.result.status, 0, run.result.err)
        self.assertEqual(len(run.result.lines), 1)
        module = json.loads(run.result.out)
        self.assertEqual(set(module), {"text", "tooltip", "percentage", "class"})
        self.assertIsInstance(module["percentage"], int)
        self.assertEqual(module["class"], "on")

        def expected(now, decode=readable):
            show = self.guide.show_at(now)
            return {"text": decode(default_answer(show)), "tooltip": decode("\n".join(self.guide.rest_at(now))),
                    "percentage": Guide.percent_gone(show, now), "class": "on"}
        run.expect(self, expected, module)
        run = AtEitherMinute(lambda: self.run_sendora("waybar", "DR1", "--raw"))
        run.expect(self, lambda now: expected(now, lambda text: text), json.loads(run.result.out))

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
                        "completion"):
            result = self.run_sendora(command, "--help")
            self.assertEqual(result.status, 0, command)
            self.assertTrue(result.out.startswith("Usage: sendora " + command), command)


class SiteDown(CommandTest):
    def test_a_site_that_is_down_gives_the_failed_fetch_file_and_exit_1(self):
        set_site_mode("down")
        try:
            result = self.run_sendora("now", "DR1")
            self.assertEqual(result.status, 1)
            self.assertEqual(result.lines, ["Ingen Nuværende Udsendelse"])
            self.assertIn("sendora: DR1: the listings site could not be reached", result.err)
            self.assertEqual(without_source_line(read_bytes(self.cache_file("DR1.txt"))),
                             b'==##00:35##N/A####N/A##KanalID=3###\r\n'
                             b'[Channel Info: Day = "" LastDayEnd = "00:35"]\r\n')
            result = self.run_sendora("fetch", "TV2")
            self.assertEqual(result.status, 1)
            self.assertEqual(result.lines, ["TV2: no listing: " + self.cache_file("TV2.txt")])
            self.assertIn("sendora: TV2: the listings site could not be reached", result.err)
            result = self.run_sendora("waybar", "DR2")
            self.assertEqual((result.status, json.loads(result.out)["class"]), (0, "error"))
        finally:
            set_site_mode("normal")
        # Back up: the next run fetches the day again, as the meters do after a
        # failed fetch: the file names no day, so the next one is due (before
        # five in the morning that is the site's day offset 1).
        result = self.run_sendora("now", "DR1")
        self.assertEqual(result.status, 0, result.err)
        day = 0 if danish_now().hour >= 5 else 1
        shows = without_source_line(read_bytes(self.cache_file("DR1.txt"))).split(b"\r\n")[:-2]
        self.assertEqual(shows, expected_guide(3, day).split(b"\r\n")[:-2])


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

    def expected_rows(self, now):
        rows = []
        for key, listing_id in self.CHANNELS:
            guide = Guide(expected_guide(listing_id))
            show, after = guide.show_at(now), guide.show_at(now, 1)
            rows.append((key, show[0], show[1], readable(show[2]), Guide.percent_gone(show, now),
                         None if after is None else after[0] + " " + readable(after[2])))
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
            env = dict(clean_environment(self.home), COLUMNS=str(width))
            run = AtEitherMinute(lambda: Result(subprocess.run([SENDORA, "guide"], env=env, capture_output=True,
                                                               timeout=300)))
            self.assertEqual((run.result.status, run.result.err), (0, ""))
            self.assertNotIn("\x1b", run.result.out)
            try:
                self.check_rows(run.result.lines, self.expected_rows(run.before), width)
            except AssertionError:
                self.check_rows(run.result.lines, self.expected_rows(run.after), width)

    def test_colour_on_a_terminal_and_never_with_no_color(self):
        self.assertEqual(self.run_sendora("fetch", "DR1", "DR2", "TV2").status, 0)
        for no_color, coloured in ((None, True), ("1", False)):
            env = dict(clean_environment(self.home), COLUMNS="100")
            if no_color:
                env["NO_COLOR"] = no_color
            main, secondary = pty.openpty()
            completed = subprocess.run([SENDORA, "guide", "DR1", "DR2", "TV2"], env=env, stdout=secondary,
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


class Find(CommandTest):
    """`sendora find`: the coming shows that hold a text, over several days."""

    WEEKDAYS = ("Mandag", "Tirsdag", "Onsdag", "Torsdag", "Fredag", "Lørdag", "Søndag")

    def shows_of(self, listing_id, day_offset):
        """(date, start, end, title, description) of a listing day, as people read them."""
        day = listings_site.listing_day(day_offset, danish_now())
        shows, date = [], day
        for i, (start, end, title, description, _) in enumerate(Guide(expected_guide(listing_id, day_offset)).shows):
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
            date = datetime.date(tomorrow.year + (1 if int(month) < tomorrow.month else 0), int(month), int(day))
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
                % (path, " ".join("'%s'" % w for w in words), len(words) - 1))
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
        env = dict(clean_environment(self.home), TZ=zone)
        command = [SENDORA, *arguments] if clock is None else ["faketime", clock, SENDORA, *arguments]
        if clock is not None:
            # faketime preloads its library; a sanitizer build's runtime then
            # stands second, which it allows when told.
            env["ASAN_OPTIONS"] = ":".join(filter(None, (env.get("ASAN_OPTIONS"), "verify_asan_link_order=0")))
        return Result(subprocess.run(command, env=env, capture_output=True, timeout=300))

    def test_the_same_answers_in_every_zone(self):
        self.assertEqual(self.run_sendora("fetch", "DR1").status, 0)
        guide = Guide(expected_guide(3))
        for zone in ZONES:
            with self.subTest(zone):
                run = AtEitherMinute(lambda: [self.run_in_zone(zone, *arguments)
                                              for arguments in (("now", "DR1"), ("rest", "DR1"))])
                now, rest = run.result
                self.assertEqual((now.status, rest.status), (0, 0), now.err + rest.err)
                run.expect(self, lambda t: ([readable(default_answer(guide.show_at(t)))],
                                            [readable(line) for line in guide.rest_at(t)]), (now.lines, rest.lines))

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

    def test_the_users_rows_are_channels(self):
        write_bytes(self.settings_file(), HAND_EDITED)
        result = self.run_sendora("channels")
        self.assertEqual(result.lines, ["TV2CHARLIE\t152", "dr1\t3", "MINKANAL\t1"])
        run = AtEitherMinute(lambda: self.run_sendora("now", "minkanal"))
        self.assertEqual(run.result.status, 0, run.result.err)
        guide = Guide(expected_guide(1))

        def expected(now):  # the file's own DefaultString
            show = guide.show_at(now)
            return show[0] + ": " + readable(show[2]) + "=" + show[1]
        run.expect(self, expected, run.result.lines[0])

    def test_the_password_is_read_from_standard_input_and_never_shown(self):
        result = self.run_sendora("config", "ProxyPassword", "-", stdin="hemmelig kode\n")
        self.assertEqual((result.status, result.out, result.err), (0, "", ""))
        self.assertEqual(os.stat(self.settings_file()).st_mode & 0o777, 0o600)
        self.assertIn(b"ProxyPassword=hemmelig kode\n", read_bytes(self.settings_file()))
        self.assertEqual(self.run_sendora("config", "proxypassword").out, "set\n")
        shown = self.run_sendora("config")
        self.assertIn("ProxyPassword is set", shown.lines)
        self.assertNotIn("hemmelig", shown.out + shown.err)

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


class Conky(CommandTest):
    def test_conky_shows_the_show_on_now(self):
        self.assertEqual(self.run_sendora("fetch", "DR1").status, 0)
        guide = Guide(expected_guide(3))
        config = os.path.join(self.home, "conky.conf")
        with open(config, "w", encoding="utf-8") as f:
            f.write("conky.config = {\n"
                    "    out_to_console = true, out_to_stderr = false,\n"
                    "    background = false, update_interval = 1, total_run_times = 4,\n"
                    "}\n"
                    "conky.text = [[\n"
                    "Nu: ${texeci 60 %s now DR1}\n"
                    "${execi 60 %s rest DR1 | head -n 3}\n"
                    "]]\n" % (SENDORA, SENDORA))
        before = clock()
        completed = subprocess.run(["conky", "-c", config], env=clean_environment(self.home), capture_output=True,
                                   timeout=120)
        after = clock()
        output = completed.stdout.decode("utf-8")
        self.assertEqual(completed.returncode, 0, completed.stderr.decode("utf-8", "replace"))
        lines = output.splitlines()
        now_lines = {"Nu: " + readable(default_answer(guide.show_at(t))).rstrip() for t in (before, after)}
        # Conky trims the trailing blank the template leaves.
        self.assertTrue(any(line.rstrip() in now_lines for line in lines), (now_lines, output))
        rest = [[readable(line) for line in guide.rest_at(t)[:3]] for t in (before, after)]
        self.assertTrue(any(all(entry.rstrip() in (l.rstrip() for l in lines) for entry in r) for r in rest),
                        (rest, output))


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
            shows = sum(len(Guide(expected_guide(listing_id, day)).shows) for day in range(3))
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


def main():
    global SENDORA, ADDRESS, STATE
    parser = argparse.ArgumentParser()
    parser.add_argument("--sendora", required=True)
    parser.add_argument("--address", required=True)
    parser.add_argument("--state", required=True)
    args, rest = parser.parse_known_args()
    SENDORA, ADDRESS, STATE = os.path.abspath(args.sendora), args.address, args.state
    unittest.main(argv=[sys.argv[0], "-v", *rest])


if __name__ == "__main__":
    main()
