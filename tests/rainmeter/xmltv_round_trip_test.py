#!/usr/bin/env python3
"""The round trip of a week through XMLTV in the desktop-widget plug-in
under Wine: the sample skin (and a skin of further templates beside it) on
one desk from the sample site's pages; the week that `sendora xmltv --days
7` writes from the same site; then the same skins on a second desk whose
ListingsSource names that guide. Every measure's number and string must be
the same, and no request may reach the site the second time.

    xmltv_round_trip_test.py --standin DIR --wine RUNNER --skin FILE --work DIR --sendora COMMAND
                             --address HOST:PORT --bits N

--standin, --wine, --skin and --work are rainmeter_test.py's; COMMAND is
the Linux `sendora`, which writes the guide from the site at HOST:PORT (its
ListingsHost setting); N is the width of the plug-in and of its Wine.

The guide carries Denmark's offsets, as the site's times are Denmark's, so
the Wine programs run in Denmark's zone (TZ: Wine takes its zone from its
Unix environment) and the site's clock is held at the same moment. Where
Debian's libfaketime exists for the Wine loader's width (64-bit here), the
desks and the command run with the clock stopped at pinned moments: the
year's turn and both clock-change nights. Wine's 32-bit loader cannot
preload the 64-bit library, so the 32-bit plug-in runs at the real moment,
clear of the day turns, and a minute that turns during it makes both desks
answer again.
"""
import argparse
import datetime
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
from pathlib import Path
from zoneinfo import ZoneInfo

import rainmeter_test as rainmeter
from rainmeter_test import Desk, delete_registry_key, set_registry, wine_path

ARGS = None
HERE = Path(__file__).resolve().parent
DENMARK = ZoneInfo("Europe/Copenhagen")

# ----------------------------------------------------------------- the clock


def faketime_library():
    """Debian's libfaketime for the Wine loader's width, or None."""
    folder = {64: "x86_64-linux-gnu", 32: "i386-linux-gnu"}[ARGS.bits]
    path = Path("/usr/lib") / folder / "faketime" / "libfaketime.so.1"
    return path if path.is_file() else None


class Moment:
    """A moment of Danish time: the site's clock is held there while it
    lasts (its pages depend on the date alone). `pinned` moments also stop
    the clock of the desks and of the command there (`fold` 1 for the second
    pass of the hour repeated when summer time ends); the real moment lets
    it run."""

    def __init__(self, local=None, fold=0):
        self.pinned = local is not None
        if local is None:
            local = datetime.datetime.now(DENMARK).strftime("%Y-%m-%d %H:%M:%S")
        self.local = local
        when = datetime.datetime.strptime(local, "%Y-%m-%d %H:%M:%S").replace(fold=fold, tzinfo=DENMARK)
        self.epoch = int(when.timestamp())
        self.state = Path(os.environ["SENDORA_SITE_STATE"])

    def environment(self, env):
        env = {k: v for k, v in env.items() if not k.startswith("FAKETIME") and k != "LD_PRELOAD"}
        env["TZ"] = "Europe/Copenhagen"
        if self.pinned:
            # The steady clock runs on, for the downloads' bounds and the timers.
            env.update({"LD_PRELOAD": str(faketime_library()), "FAKETIME": str(self.epoch),
                        "FAKETIME_FMT": "%s", "FAKETIME_DONT_FAKE_MONOTONIC": "1"})
        return env

    def __enter__(self):
        (self.state / "now.new").write_text(self.local + "\n", encoding="utf-8")
        os.replace(self.state / "now.new", self.state / "now")
        return self

    def __exit__(self, *_):
        (self.state / "now").unlink(missing_ok=True)


def minute_now():
    return datetime.datetime.now(DENMARK).strftime("%H:%M")


def stay_clear_of_danish_turns():
    """Waits while Denmark's clock is within two minutes before, or one
    minute after, midnight or 05:00, where the listing day and the meters'
    day turn."""
    while True:
        now = datetime.datetime.now(DENMARK)
        second = now.hour * 3600 + now.minute * 60 + now.second
        if not any(turn - 120 <= second < turn + 60 for turn in (0, 24 * 3600, 5 * 3600)):
            return
        time.sleep(5)


# ------------------------------------------------------------------- the desks

# Further templates beside the sample skin's: every field and figure, and a
# show further on.
FIGURES = [(f"{channel}{name}", dict(options, Channel=channel))
           for channel in ("TV2", "DR1", "TV3")
           for name, options in (("Fields", {"Template": "%start-%slut %program: %beskrivelse [%kategori] %station"}),
                                 ("Figures", {"Template": "%mingået/%minialt/%mintilbage %procentgået/%procenttilbage"}),
                                 ("Later", {"Next": "3", "Template": "%start-%slut %program (%beskrivelse)"}))]


class RoundTripDesk:
    """A desk with the sample skin and the figures skin beside it."""

    def __init__(self, work):
        self.desk = Desk(work)
        shipped = (HERE.parent.parent / ARGS.skin).parent
        self.skin = work / "Skins" / "Sendora" / "Sendora.ini"
        shutil.copytree(shipped, self.skin.parent)
        self.figures = rainmeter.write_skin(work, "Figures", FIGURES)

    def answers(self, moment, updates):
        """{measure: (number, text)} of the last update of both skins, the
        logos' paths below the desk's logos folder."""
        saved = dict(os.environ)
        os.environ.clear()
        os.environ.update(moment.environment(saved))
        try:
            run = self.desk.run(self.skin, "--updates", str(updates), "--skin", wine_path(self.figures))
        finally:
            os.environ.clear()
            os.environ.update(saved)
        logos = wine_path(self.desk.data / "TvIkoner") + "\\"
        answers = {}
        for update in (run.last(), run.others["Figures"][-1]):
            for name, (number, _, text) in update.items():
                answers[name] = (number, text[len(logos):] if text.startswith(logos) else text)
        return answers, run


# ---------------------------------------------------------------------- the tests

# On the night summer time begins the site's pages list clock times of the
# hour that does not come ("02:20"); the guide gives each its instant, which
# the clock reads an hour on ("03:20"). That night a measure's show and its
# times are the site's so moved; its figures are not compared, as the meters
# count clock minutes, the hour that does not come included, and neither
# are the lists past the gap (the rest of the day, a show further on),
# where a show so moved onto the next one's start is no longer the site's.
SPRING_NIGHT = ("2027-03-28 00:00:00", "2027-03-28 05:00:00")
NOT_COMPARED_THAT_NIGHT = ("Rest", "Later", "Figures")


def read_an_hour_on(text):
    return re.sub(r"\b02:(\d\d)\b", r"03:\1", text)


class XmltvRoundTrip(unittest.TestCase):
    def setUp(self):
        delete_registry_key()
        self.work = Path(tempfile.mkdtemp(prefix="roundtrip-", dir=ARGS.work))

    def tearDown(self):
        # The prefix is the next tests' too: none of them is to read the guide.
        delete_registry_key()
        shutil.rmtree(self.work, ignore_errors=True)

    def write_guide(self, moment, path):
        """`sendora xmltv` of the sample skin's channels, a week, at the moment."""
        home = self.work / "command"
        home.mkdir()
        env = {"PATH": os.environ["PATH"], "HOME": str(home), "SENDORA_HOME": str(home), "LANG": "C.UTF-8"}
        env = moment.environment(env)
        del env["TZ"]  # the command reads Denmark's time whatever the machine's zone
        configured = subprocess.run([ARGS.sendora, "config", "ListingsHost", ARGS.address], env=env,
                                    capture_output=True, timeout=30)
        self.assertEqual((configured.returncode, configured.stderr), (0, b""))
        written = subprocess.run([ARGS.sendora, "xmltv", "TV2", "DR1", "TV3", "--days", "7", "--output", str(path)],
                                 env=env, capture_output=True, timeout=120)
        self.assertEqual((written.returncode, written.stderr), (0, b""))
        self.assertIn(b"<programme ", path.read_bytes())

    def round_trip(self, moment):
        """Both desks' answers at the moment; no request of the second's may
        reach the site."""
        site_desk = RoundTripDesk(self.work / "site")
        guide_desk = RoundTripDesk(self.work / "guide")
        guide = self.work / "guide.xml"
        requests = []
        for _ in range(4):
            minute = minute_now()
            delete_registry_key()
            # Three updates: the first asks for the pages, the next show them.
            expected, site_run = site_desk.answers(moment, 3)
            if not guide.exists():
                self.write_guide(moment, guide)
            set_registry("ListingsSource", wine_path(guide))
            watched = rainmeter.site_requests()
            got, guide_run = guide_desk.answers(moment, 3)
            requests += watched.since()
            if moment.pinned or minute_now() == minute:
                break
        else:
            self.fail("the minute turned during every try")
        self.assertEqual(requests, [])
        self.assertEqual(guide_run.kind("log"), site_run.kind("log"))
        return expected, got

    def assertSameAnswers(self, moment, expected, got):
        self.assertEqual(set(got), set(expected))
        spring = SPRING_NIGHT[0] <= moment.local < SPRING_NIGHT[1]
        for name, want in expected.items():
            with self.subTest(moment=moment.local, measure=name):
                if not spring:
                    self.assertEqual(got[name], want)
                elif not name.endswith(NOT_COMPARED_THAT_NIGHT):
                    self.assertEqual(got[name][1], read_an_hour_on(want[1]))
        # A show is on now on every channel, and its bar stands between 0 and 100.
        for n in (1, 2, 3):
            self.assertRegex(expected[f"Channel{n}Now"][1], r"^\d\d:\d\d")
            self.assertTrue(0 <= got[f"Channel{n}Now"][0] <= 100)

    def test_at_the_real_moment(self):
        stay_clear_of_danish_turns()
        with Moment() as moment:
            expected, got = self.round_trip(moment)
        self.assertSameAnswers(moment, expected, got)

    def test_at_pinned_moments(self):
        if faketime_library() is None:
            self.skipTest(f"no {ARGS.bits}-bit libfaketime for Wine's loader: the clock cannot be pinned")
        moments = [("2026-12-31 23:59:30", 0), ("2027-01-01 00:00:30", 0), ("2027-01-01 04:59:30", 0),
                   ("2026-10-25 02:30:00", 0), ("2026-10-25 02:30:00", 1), ("2027-03-28 01:59:30", 0),
                   ("2027-03-28 12:00:00", 0)]
        for local, fold in moments:
            with self.subTest(moment=local, fold=fold):
                shutil.rmtree(self.work, ignore_errors=True)
                self.work.mkdir()
                with Moment(local, fold) as moment:
                    expected, got = self.round_trip(moment)
                self.assertSameAnswers(moment, expected, got)


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--standin", required=True)
    parser.add_argument("--wine", required=True)
    parser.add_argument("--skin", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--sendora", required=True)
    parser.add_argument("--address", required=True, help="host:port of the sample listings site")
    parser.add_argument("--bits", type=int, choices=(32, 64), required=True)
    ARGS, rest = parser.parse_known_args()
    os.makedirs(ARGS.work, exist_ok=True)
    # The shared helpers read their own arguments.
    rainmeter.ARGS = argparse.Namespace(standin=ARGS.standin, wine=ARGS.wine, work=ARGS.work, skin=ARGS.skin,
                                        library=None)
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
