#!/usr/bin/env python3
"""The desktop-widget plug-in in the stand-in host under Wine, against the
sample listings site: every measure's string and number equal to what the
library's meters ("Program Oversigt", "ToolTip", "Ikon") answer for the same
cache files at the same minute; the site's faults; a skin refresh and a
close while a download hangs; an unknown channel; the Refresh and Open
commands.

    rainmeter_test.py --standin DIR --library DIR --wine RUNNER --skin FILE --work DIR

DIR of --standin holds Rainmeter.exe, Rainmeter.dll and Plugins\\Sendora.dll
(of either bit width); --library holds the 32-bit sendora-host.exe and
Sendora.dll; FILE is the sample skin, relative to the source tree; the
--work DIR gets a folder for each test; RUNNER is scripts/wine-run or
scripts/wine64-run. The site's state folder, with its request log, comes
from SENDORA_SITE_STATE; the programs were built for the site's address.

Sections: running Windows programs; skins and their measures; the library's
answers; the tests.
"""
import argparse
import html
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
from pathlib import Path

ARGS = None
HERE = Path(__file__).resolve().parent

# ------------------------------------------------------ running Windows programs


def wine_path(path):
    return "Z:" + str(Path(path).resolve()).replace("/", "\\")


def run_windows(program, args, stdin=None, timeout=120, locale=None):
    """The program's exit, output and errors. The output goes through files,
    not pipes: the first program with a window makes Wine start its desktop
    process, which inherits the program's handles and outlives it, and a
    pipe would stay open until that process ends."""
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        env = dict(os.environ, SENDORA_WINE_LOCALE=locale, LOCPATH=str(unix_locales(locale))) if locale else None
        result = subprocess.run([ARGS.wine, str(program)] + args, input=stdin, stdout=out, stderr=err,
                                timeout=timeout, env=env)
        out.seek(0)
        err.seek(0)
        result.stdout, result.stderr = out.read(), err.read()
    return result


def unix_locales(name):
    """The folder (LOCPATH) of the Unix locale `name` ("pl_PL.UTF-8"), made
    from the system's locale sources once: Wine takes its ANSI code page from
    the locale, and reads the command line in its character set."""
    folder = Path(ARGS.work) / "locales"
    if not (folder / name).exists():
        folder.mkdir(parents=True, exist_ok=True)
        language, charset = name.split(".")
        subprocess.run(["localedef", "-i", language, "-f", charset, str(folder / name)], check=True,
                       capture_output=True)
    return folder


SETTINGS_KEY = r"HKCU\Software\Serious Samurize\Sendora"


def set_registry(name, data, key=SETTINGS_KEY):
    # Wine's reg.exe has once ended with a failure and no word in a full
    # run; the value is set again once before the test is failed.
    for _ in range(2):
        result = run_windows("reg", ["add", key, "/v", name, "/t", "REG_SZ", "/d", data, "/f"])
        if result.returncode == 0:
            return
    raise AssertionError("reg add %s\\%s ended with %d: %r %r" % (key, name, result.returncode, result.stdout,
                                                                  result.stderr))


def delete_registry_key():
    run_windows("reg", ["delete", r"HKCU\Software\Serious Samurize", "/f"])


def stay_clear_of_turns():
    """Waits while the clock is within two minutes before, or one minute
    after, midnight or 05:00, where the site's listing day and the meters'
    day turn; a turn of an ordinary minute is left to
    assertMeasuresAreTheMeters, which tries again."""
    while True:
        now = time.localtime()
        second_of_day = now.tm_hour * 3600 + now.tm_min * 60 + now.tm_sec
        if not any(turn - 120 <= second_of_day < turn + 60 for turn in (0, 24 * 3600, 5 * 3600)):
            return
        time.sleep(5)


class site_requests:
    """The request lines the sample site logs from now on."""

    def __init__(self):
        self.log = Path(os.environ["SENDORA_SITE_STATE"]) / "requests.log"
        self.start = self.log.stat().st_size if self.log.exists() else 0

    def since(self):
        with self.log.open("rb") as log:
            log.seek(self.start)
            return log.read().decode("cp1252").splitlines()


def unescape(text):
    return re.sub(r"\\(.)", lambda m: {"r": "\r", "n": "\n", "t": "\t"}.get(m.group(1), m.group(1)), text)


class StandInRun:
    """One run of Rainmeter.exe: its updates, each measure's number, time
    and string, and the other lines it printed."""

    def __init__(self, output):
        self.lines = output.decode("utf-8").splitlines()
        self.start = next((line.split("\t")[1] for line in self.lines if line.startswith("start\t")), None)
        self.updates = []  # [{name: (number, milliseconds, text)}]
        self.others = {}  # the other skins' updates, by config
        self.other_stamps = {}  # and their times, HH:MM:SS.mmm
        self.maxima = {}  # the last maximum of each measure
        self.minutes = set()  # HH:MM of every update
        current = None
        for line in self.lines:
            fields = line.split("\t")
            if fields[0] == "update":
                current = self.others.setdefault(fields[3], []) if len(fields) > 3 else self.updates
                current.append({})
                if current is self.updates:
                    self.minutes.add(fields[2][:5])
                else:
                    self.other_stamps.setdefault(fields[3], []).append(fields[2])
            elif fields[0] == "measure" and current:
                current[-1][fields[1]] = (float(fields[2]), float(fields[3]), unescape(fields[4]))
                self.maxima[fields[1]] = float(fields[5])

    def kind(self, word):
        return [line.split("\t")[1:] for line in self.lines if line.split("\t")[0] == word]

    def last(self):
        return self.updates[-1]


class Desk:
    """A user's desk: the stand-in host installed in a folder of its own, its
    settings file in another (the plug-in keeps its files beside it)."""

    def __init__(self, work, settings_folder="Rainmeter"):
        self.program = work / "Rainmeter"
        shutil.copytree(ARGS.standin, self.program)
        self.settings = work / "AppData" / settings_folder
        self.settings.mkdir(parents=True)
        self.data = self.settings / "Sendora"

    def run(self, skin, *options, timeout=180, locale=None):
        result = run_windows(self.program / "Rainmeter.exe",
                             [wine_path(skin), "--settings", wine_path(self.settings / "Rainmeter.ini")] +
                             list(options), timeout=timeout, locale=locale)
        assert result.returncode == 0, result.stdout.decode(errors="replace") + result.stderr.decode(errors="replace")
        return StandInRun(result.stdout)


# ------------------------------------------------------- skins and their measures


def parse_skin(text):
    """The sections of a skin in order, with [Variables] replaced."""
    sections, current = [], None
    for line in text.splitlines():
        line = line.strip()
        if not line or line.startswith(";"):
            continue
        if line.startswith("[") and line.endswith("]"):
            current = (line[1:-1], {})
            sections.append(current)
        elif "=" in line and current:
            key, value = line.split("=", 1)
            current[1][key.strip().lower()] = value.strip()
    variables = next((opts for name, opts in sections if name.lower() == "variables"), {})
    for _, options in sections:
        for key, value in options.items():
            options[key] = re.sub(r"#(\w+)#", lambda m: variables.get(m.group(1).lower(), m.group(0)), value)
    return sections


def plugin_measures(text):
    return [(name, options) for name, options in parse_skin(text) if options.get("measure", "").lower() == "plugin"]


def write_skin(folder, name, measures, update=1000):
    """A skin of plug-in measures: (section, {option: value}) pairs."""
    lines = ["[Rainmeter]", f"Update={update}", ""]
    for section, options in measures:
        lines += [f"[{section}]", "Measure=Plugin", "Plugin=Sendora"] + [f"{k}={v}" for k, v in options.items()] + [""]
    path = folder / "Skins" / name / f"{name}.ini"
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_text("\n".join(lines), encoding="utf-8")
    return path


# ------------------------------------------------------------ the library's answers


class Library:
    """The library's meters in a host folder of their own, holding copies of
    the plug-in's cache files, so that both answer from the same files."""

    def __init__(self, work, cache_folder):
        self.folder = work / "Samurize"
        self.folder.mkdir()
        for name in ("sendora-host.exe", "Sendora.dll"):
            shutil.copy(Path(ARGS.library) / name, self.folder / name)
        if Path(cache_folder).is_dir():
            shutil.copytree(cache_folder, self.folder / "Sendora", ignore=shutil.ignore_patterns("TvIkoner", "*.log"))
        self.calls = []

    def ask(self, calls):
        """Each call's answer, text decoded from Windows-1252."""
        lines = "".join("\t".join(call) + "\n" for call in calls) + "quit\n"
        result = run_windows(self.folder / "sendora-host.exe", ["--serve"], stdin=lines.encode("cp1252"))
        assert result.stdout, ("the library's host printed nothing", result.returncode, result.stderr[-2000:])
        replies = result.stdout.decode("cp1252").splitlines()
        assert len(replies) >= len(calls), (result.returncode, result.stdout, result.stderr[-2000:])
        answers = []
        for reply in replies[:len(calls)]:
            assert reply[:2] in ("= ", "# "), reply
            answers.append(unescape(reply[2:]))
        return answers


def readable(text):
    """A text of the site's as a person reads it: its character references
    decoded once (the site writes only ones that end in ";")."""
    return html.unescape(text)


def split_link(answer):
    at = answer.rfind("%l")
    return (answer, "") if at < 0 else (answer[:at], answer[at + 2:])


def leading_number(text):
    match = re.match(r"\s*(-?\d+(\.\d+)?)", text)
    return float(match.group(1)) if match else 0.0


def expected_answers(library, measures):
    """What each measure should show, from the library's meters: {name:
    (number, text)}; an Icon measure's text is the logo's path below the
    logos folder ("Round\\TV2.png"), as the folders differ."""
    calls, plan, instance = [], [], 0

    def call(*fields):
        nonlocal instance
        instance += 1
        calls.append([fields[0], str(instance)] + list(fields[1:]))
        return len(calls) - 1

    for name, options in measures:
        channel = options.get("channel", "TV2")
        kind = options.get("type", "Now").lower()
        nummer = options.get("next", "0")
        template = options.get("template", "")
        if kind == "now":
            plan.append((name, kind, call("Program Oversigt", channel, nummer, template),
                         call("Program Oversigt", channel, "0", "%procentgået")))
        elif kind == "link":
            plan.append((name, kind, call("Program Oversigt", channel, nummer, template), None))
        elif kind == "rest":
            plan.append((name, kind, call("ToolTip", channel), None))
        elif kind == "icon":
            form = {"round": "RUND", "square": "FIRKANT"}.get(options.get("iconshape", "Round").lower(), "")
            plan.append((name, kind, call("Ikon", channel, form), None))
    answers = library.ask(calls)
    expected = {}
    for name, kind, first, second in plan:
        text, link = split_link(answers[first])
        raw = dict(measures)[name].get("raw") == "1"
        if kind == "now":
            expected[name] = (leading_number(split_link(answers[second])[0]), text if raw else readable(text))
        elif kind == "link":
            expected[name] = (0.0, link)
        elif kind == "rest":
            expected[name] = (0.0, answers[first] if raw else readable(answers[first]))
        else:
            expected[name] = (0.0, text.split("TvIkoner\\", 1)[-1] if link else text)
    return expected


# ---------------------------------------------------------------------- the tests


class RainmeterPlugin(unittest.TestCase):
    def setUp(self):
        delete_registry_key()
        self.work = Path(tempfile.mkdtemp(prefix="rainmeter-", dir=ARGS.work))
        self.desk = Desk(self.work)

    def tearDown(self):
        shutil.rmtree(self.work, ignore_errors=True)

    def assertMeasuresAreTheMeters(self, run, skin, measures):
        """Compares the run's last answers with the library's at the same
        minute: when the minute turned during the run or the library's
        answers, the plug-in answers again from the same files in a run of
        one update, at most four times."""
        library = Library(self.work, self.desk.data)
        for _ in range(5):
            before = time.strftime("%H:%M")
            expected = expected_answers(library, measures)
            if run.minutes == {before} == {time.strftime("%H:%M")}:
                break
            run = self.desk.run(skin, "--updates", "1")
        else:
            self.fail("the minute turned during every try")
        logos = wine_path(self.desk.data / "TvIkoner") + "\\"
        for name, options in measures:
            with self.subTest(measure=name):
                number, _, text = run.last()[name]
                if options.get("type", "Now").lower() == "icon" and text.startswith(logos):
                    text = text[len(logos):]
                self.assertEqual((number, text), expected[name])
        return expected

    def assertEveryUpdateWithinTwoSeconds(self, run):
        for n, update in enumerate(run.updates, 1):
            for name, (_, milliseconds, _) in update.items():
                self.assertLessEqual(milliseconds, 2000, f"update {n} of {name}")

    def test_sample_skin_shows_what_the_meters_answer(self):
        # The skin as the build ships it: its variables in @Resources, which
        # it includes, and a logo of each channel.
        shipped = (HERE.parent.parent / ARGS.skin).parent
        skin = self.work / "Skins" / "Sendora" / "Sendora.ini"
        shutil.copytree(shipped, skin.parent)
        skin_text = ((shipped / "@Resources" / "Variables.inc").read_text(encoding="utf-8") + "\n" +
                     skin.read_text(encoding="utf-8"))
        measures = plugin_measures(skin_text)
        self.assertEqual({options["type"] for _, options in measures}, {"Now", "Rest", "Icon", "Link"})
        stay_clear_of_turns()
        requests = site_requests()
        run = self.desk.run(skin, "--updates", "4")
        self.assertEqual(len(run.updates), 4)
        self.assertEqual(set(run.last()), {name for name, _ in measures})
        # Three channels, each downloaded once into the settings' folder:
        # the five measures of a channel share its download.
        self.assertEqual(sorted(p.name for p in self.desk.data.glob("*.txt")), ["DR1.txt", "TV2.txt", "TV3.txt"])
        listing = sorted(re.search(r"KanalID=(\d+)", line).group(1) for line in requests.since()
                         if line.startswith("GET /tv/listning.php"))
        self.assertEqual(listing, ["1", "3", "6"])
        self.assertMeasuresAreTheMeters(run, skin, measures)
        self.assertEveryUpdateWithinTwoSeconds(run)
        # A show is on now on every channel of the site: the bar moves.
        self.assertTrue(all(0 <= run.last()[f"Channel{n}Now"][0] <= 100 for n in (1, 2, 3)))
        self.assertTrue(all(run.last()[f"Channel{n}Link"][2].startswith("http://") for n in (1, 2, 3)))
        # Every logo is there: no image meter has a file to complain of.
        for n in (1, 2, 3):
            self.assertTrue(Path("/" + run.last()[f"Channel{n}Icon"][2][3:].replace("\\", "/")).is_file())
        self.assertEqual(run.kind("log"), [])

    def test_next_as_a_formula_is_the_number_it_gives(self):
        # "(1)" is a formula of one number: the show after the one on now,
        # as the meters' Nummer "1" answers it.
        measures = [("Formula", {"Channel": "DR1", "Next": "(1)", "Template": "%start %program"}),
                    ("Plain", {"Channel": "DR1", "Next": "1", "Template": "%start %program"}),
                    ("OnNow", {"Channel": "DR1", "Template": "%start %program"})]
        skin = write_skin(self.work, "Formula", measures)
        stay_clear_of_turns()
        run = self.desk.run(skin, "--updates", "2")
        self.assertEqual(run.last()["Formula"][2], run.last()["Plain"][2])
        self.assertNotEqual(run.last()["Formula"][2], run.last()["OnNow"][2])
        as_the_meters = [(name, {k.lower(): v for k, v in options.items()}) for name, options in measures]
        as_the_meters[0][1]["next"] = "1"
        expected = self.assertMeasuresAreTheMeters(run, skin, as_the_meters)
        # While the listing day's last show is on (up to its turn at 05:00)
        # no show comes after it, and the meters say so: the formula then
        # answers their text, compared above. At any other moment it is a show.
        if expected["Plain"][1] != "Ingen Næste Udsendelse":
            self.assertRegex(expected["Formula"][1], r"^\d\d:\d\d \S")

    def test_a_logo_the_skin_has_is_copied_into_the_logos_folder_once(self):
        measures = [("RoundIcon", {"Channel": "TV2", "Type": "Icon"}),
                    ("SquareIcon", {"Channel": "DR1", "Type": "Icon", "IconShape": "Square"}),
                    ("KeptIcon", {"Channel": "TV3", "Type": "Icon"})]
        skin = write_skin(self.work, "Logos", measures)
        logos = skin.parent / "@Resources" / "TvIkoner"
        (logos / "Round").mkdir(parents=True)
        (logos / "Round" / "TV2.png").write_bytes(b"the skin's TV2")
        (logos / "Round" / "TV3.png").write_bytes(b"the skin's TV3")
        kept = self.desk.data / "TvIkoner" / "Round" / "TV3.png"
        kept.parent.mkdir(parents=True)
        kept.write_bytes(b"the user's TV3")
        run = self.desk.run(skin, "--updates", "1")
        self.assertEqual(run.last()["RoundIcon"][2], wine_path(self.desk.data / "TvIkoner" / "Round" / "TV2.png"))
        self.assertEqual((self.desk.data / "TvIkoner" / "Round" / "TV2.png").read_bytes(), b"the skin's TV2")
        # The skin has no square DR1: none is made; the user's own stays.
        self.assertFalse((self.desk.data / "TvIkoner" / "Square").exists())
        self.assertEqual(kept.read_bytes(), b"the user's TV3")

    def test_unknown_channel_answers_the_error_text_on_every_type(self):
        measures = [(f"Unknown{kind}", {"Channel": "KANAL9", "Type": kind}) for kind in ("Now", "Rest", "Icon", "Link")]
        skin = write_skin(self.work, "Unknown", measures)
        stay_clear_of_turns()
        run = self.desk.run(skin, "--updates", "1")
        self.assertEqual(run.last()["UnknownNow"][0], 0.0)
        self.assertEqual(run.last()["UnknownNow"][2], "Error GetProgramID")
        self.assertEqual(run.last()["UnknownLink"][2], "")
        self.assertMeasuresAreTheMeters(run, skin, [(n, {k.lower(): v for k, v in o.items()}) for n, o in measures])

    def test_a_slow_site_gets_the_no_show_text_until_the_show_comes(self):
        # 901: two seconds before the headers, the body over four more.
        set_registry("LANGSOM", "901", SETTINGS_KEY + r"\ProgramID")
        measures = [("SlowNow", {"Channel": "LANGSOM", "Template": "%start %program"}),
                    ("HealthyNow", {"Channel": "DR1", "Template": "%start %program"})]
        skin = write_skin(self.work, "Slow", measures)
        stay_clear_of_turns()
        run = self.desk.run(skin, "--updates", "10")
        self.assertEveryUpdateWithinTwoSeconds(run)
        # No update waits for the site: at the first, neither page has come.
        first = run.updates[0]
        self.assertEqual(first["SlowNow"][2], "Ingen Nuværende Udsendelse")
        self.assertEqual(first["HealthyNow"][2], "Ingen Nuværende Udsendelse")
        # Once a page has come, the next update shows the show: the healthy
        # channel's long before the slow one's.
        shown = [next(n for n, update in enumerate(run.updates) if re.match(r"\d\d:\d\d \S", update[name][2]))
                 for name in ("HealthyNow", "SlowNow")]
        self.assertLess(shown[0], shown[1])
        self.assertRegex(run.last()["SlowNow"][2], r"^\d\d:\d\d \S")
        self.assertMeasuresAreTheMeters(run, skin, [(n, {k.lower(): v for k, v in o.items()}) for n, o in measures])

    def test_every_fault_of_the_site_holds_no_update_and_answers_as_the_meters(self):
        # Channel names mapped to the site's fault ids, all in one skin: the
        # pages that fail at once and those that hang.
        faults = {"IKKEFUNDET": "904", "SERVERFEJL": "905", "TOM": "906", "AFBRUDT": "907", "STANDSER": "908",
                  "INGENUDS": "920", "TAVS": "950"}
        for name, fault_id in faults.items():
            set_registry(name, fault_id, SETTINGS_KEY + r"\ProgramID")
        measures = [("HealthyNow", {"Channel": "DR1", "Template": "%start %program"})]
        for name in faults:
            measures += [(f"{name}Now", {"Channel": name}), (f"{name}Rest", {"Channel": name, "Type": "Rest"})]
        skin = write_skin(self.work, "Faults", measures)
        stay_clear_of_turns()
        run = self.desk.run(skin, "--updates", "3")
        self.assertEveryUpdateWithinTwoSeconds(run)
        self.assertRegex(run.last()["HealthyNow"][2], r"^\d\d:\d\d \S")
        # The hanging pages have brought nothing: the stand-in answer. What
        # the others brought is whatever the meters make of it.
        for name in ("STANDSER", "TAVS"):
            with self.subTest(channel=name):
                self.assertEqual(run.last()[f"{name}Now"][2], "Ingen Nuværende Udsendelse")
        self.assertMeasuresAreTheMeters(run, skin, [(n, {k.lower(): v for k, v in o.items()}) for n, o in measures])

    def test_refresh_and_close_while_a_download_hangs(self):
        # 950: the site accepts and never answers.
        set_registry("HAENGER", "950", SETTINGS_KEY + r"\ProgramID")
        measures = [("HangingNow", {"Channel": "HAENGER"}), ("HangingRest", {"Channel": "HAENGER", "Type": "Rest"}),
                    ("HealthyNow", {"Channel": "TV2"})]
        skin = write_skin(self.work, "Hanging", measures)
        started = time.monotonic()
        run = self.desk.run(skin, "--updates", "6", "--refresh-at", "3", "--close-at", "5", timeout=60)
        self.assertLess(time.monotonic() - started, 30, "the host was held")
        self.assertEveryUpdateWithinTwoSeconds(run)
        self.assertEqual(run.kind("refresh"), [["3"]])
        # The refreshed skin has its measures again, and the hung channel
        # its stand-in answer; closed, it has none and no plug-in is loaded.
        self.assertEqual(set(run.updates[3]), {"HangingNow", "HangingRest", "HealthyNow"})
        self.assertEqual(run.updates[3]["HangingNow"][2], "Ingen Nuværende Udsendelse")
        self.assertRegex(run.updates[3]["HealthyNow"][2], r"^\d\d:\d\d \S")
        self.assertEqual(run.updates[5], {})
        self.assertLess(float(run.kind("closed")[0][0]), 2000)
        # The plug-in's worker, which held it while aborting the hanging
        # download, has ended and let it go.
        self.assertEqual(len(run.kind("unloaded at the end")), 1)
        self.assertEqual(run.kind("loaded at the end"), [])
        self.assertIn("end", run.lines)

    def test_refresh_command_answers_anew_and_open_runs_the_channel_page(self):
        # With log level 2 every look-up of a channel's listing id is logged:
        # a measure told to Refresh looks its channel up again.
        set_registry("Log", "2")
        measures = [("Now", {"Channel": "DR1"}), ("Link", {"Channel": "DR1", "Type": "Link"})]
        skin = write_skin(self.work, "Commands", measures)
        run = self.desk.run(skin, "--updates", "4", "--bang-at", "3", "Now", "Refresh", "--bang-at", "3", "Link",
                            "Open", "--bang-at", "3", "Link", "Spring")
        log = (self.desk.data / "Sendora.log").read_text(encoding="cp1252")
        # At the first update: the Now measure's two meter entries (its text
        # and its percent) and the Link measure's one; after the Refresh the
        # Now measure's two again.
        self.assertEqual(log.count("Program ID for DR1 gemt i hukommelsen."), 5)
        self.assertIn("Sendora.dll loadet af Rainmeter", log)
        link = run.last()["Link"][2]
        self.assertTrue(link.startswith("http://"))
        self.assertIn(f'["{link}"]', [unescape(fields[0]) for fields in run.kind("execute")])
        warnings = run.kind("log")
        self.assertEqual(len(warnings), 1)
        self.assertEqual(warnings[0][:2], ["Warning", "Link"])
        self.assertIn("Spring", warnings[0][2])

    def test_a_waiting_download_delays_no_update_of_another_skin(self):
        # 950: accepts and never answers; 901: the page over six seconds.
        set_registry("TAVS", "950", SETTINGS_KEY + r"\ProgramID")
        set_registry("LANGSOM", "901", SETTINGS_KEY + r"\ProgramID")
        waiting = write_skin(self.work, "Waiting", [
            ("SilentNow", {"Channel": "TAVS"}), ("SilentRest", {"Channel": "TAVS", "Type": "Rest"}),
            ("SlowNow", {"Channel": "LANGSOM", "Template": "%start %program"})])
        beside = write_skin(self.work, "Beside", [("BesideNow", {"Channel": "DR1", "Template": "%start %program"})],
                            update=500)
        stay_clear_of_turns()
        run = self.desk.run(waiting, "--updates", "12", "--skin", wine_path(beside))
        # The shows arrive while the silent page never does.
        self.assertRegex(run.last()["SlowNow"][2], r"^\d\d:\d\d \S")
        self.assertEqual(run.last()["SilentNow"][2], "Ingen Nuværende Udsendelse")
        self.assertRegex(run.others["Beside"][-1]["BesideNow"][2], r"^\d\d:\d\d \S")
        # Both skins run on the host's one thread, in series: had a measure
        # of the waiting skin waited for its page, the skin beside would
        # have missed its updates meanwhile. Each of them comes within three
        # of its intervals of the one before (the first, of the start).
        def seconds(stamp):
            hours, minutes, rest = stamp.split(":")
            return int(hours) * 3600 + int(minutes) * 60 + float(rest)
        stamps = [run.start] + run.other_stamps["Beside"]
        self.assertGreaterEqual(len(stamps), 20)
        for before, after in zip(stamps, stamps[1:]):
            self.assertLess((seconds(after) - seconds(before)) % 86400, 1.5, f"{before} to {after}")

    def test_texts_are_decoded_unless_raw(self):
        measures = [("Rest", {"Channel": "DR1", "Type": "Rest"}), ("RawRest", {"Channel": "DR1", "Type": "Rest", "Raw": "1"}),
                    ("Now", {"Channel": "TV2"}), ("RawNow", {"Channel": "TV2", "Raw": "1"})]
        skin = write_skin(self.work, "Texts", measures)
        stay_clear_of_turns()
        run = self.desk.run(skin, "--updates", "3")
        for name in ("Rest", "Now"):
            with self.subTest(measure=name):
                decoded, raw = run.last()[name][2], run.last()["Raw" + name][2]
                self.assertNotIn("Ingen", raw)
                self.assertEqual(decoded, readable(raw))
                self.assertNotRegex(decoded, r"&(amp|quot|aelig|#\d+);")
        self.assertMeasuresAreTheMeters(run, skin, [(n, {k.lower(): v for k, v in o.items()}) for n, o in measures])

    def test_any_system_code_page(self):
        # 940: a page in UTF-8 with letters of many scripts, which the
        # request object gives in the system's code page.
        set_registry("UNIKODE", "940", SETTINGS_KEY + r"\ProgramID")
        skin = write_skin(self.work, "CodePages", [("Rest", {"Channel": "UNIKODE", "Type": "Rest"})])
        # The test's own locale (1252); Polish (1250); Hindi, which has no
        # ANSI code page, so Wine's is UTF-8 (65001).
        for locale, codec in ((None, "cp1252"), ("pl_PL.UTF-8", "cp1250"), ("hi_IN.UTF-8", "utf-8")):
            with self.subTest(code_page=codec):
                # A user's folder with letters that not every code page has.
                desk = Desk(self.work / codec, "Rainmeter Łódź Ærø")
                stay_clear_of_turns()
                run = desk.run(skin, "--updates", "3", locale=locale)
                # The files lie beside the settings, whatever the code page.
                self.assertTrue((desk.data / "UNIKODE.txt").is_file(), list(self.work.glob(f"{codec}/**/*.txt")))
                # Each show of the rest of the day is a title of the file,
                # read in the code page the library wrote it in.
                text = (desk.data / "UNIKODE.txt").read_bytes().decode(codec, errors="replace")
                titles = {readable(line.split("##")[2]).strip() for line in text.split("\r\n") if line.startswith("==")}
                shown = [line[6:].strip() for line in run.last()["Rest"][2].split("\r\n") if line]
                self.assertTrue(shown)
                for title in shown:
                    self.assertIn(title, titles)

    def test_a_missing_logo_is_an_empty_path_logged_once(self):
        measures = [("Icon", {"Channel": "DR1", "Type": "Icon"}), ("Now", {"Channel": "DR1"})]
        skin = write_skin(self.work, "NoLogos", measures)
        skin_file = skin.read_text(encoding="utf-8") + "\n[Logo]\nMeter=Image\nMeasureName=Icon\nW=32\nH=32\n"
        skin.write_text(skin_file, encoding="utf-8")
        run = self.desk.run(skin, "--updates", "4")
        self.assertEqual([update["Icon"][2] for update in run.updates], [""] * 4)
        logged = run.kind("log")
        self.assertEqual(len(logged), 1, logged)
        self.assertEqual(logged[0][:2], ["Error", "Icon"])
        self.assertIn("Sendora.dll: no logo for Channel=DR1", logged[0][2])

    def test_the_variables_in_an_included_file_in_utf16(self):
        # Rainmeter reads a skin's files in UTF-16 LE with its mark, as well
        # as in ASCII: the user's channel and template, with a Danish letter.
        skin = write_skin(self.work, "Included", [("Now", {"Channel": "#Kanal#", "Template": "#Form#"})])
        skin.write_text("[Variables]\n@Include=#@#Variables.inc\n\n" + skin.read_text(encoding="utf-8"),
                        encoding="utf-8")
        resources = skin.parent / "@Resources"
        resources.mkdir()
        (resources / "Variables.inc").write_bytes(
            "\ufeff[Variables]\r\nKanal=DR1\r\nForm=På DR1: %program\r\n".encode("utf-16-le"))
        stay_clear_of_turns()
        run = self.desk.run(skin, "--updates", "3")
        self.assertRegex(run.last()["Now"][2], r"^På DR1: \S")

    def test_mistakes_are_logged_once_and_the_texts_stay(self):
        measures = [("Mistyped", {"Channel": "DR1", "Type": "Nu", "DynamicVariables": "1"}),
                    ("Unknown", {"Channel": "KANAL9", "DynamicVariables": "1"}),
                    ("Right", {"Channel": "DR1", "Type": "Now"})]
        skin = write_skin(self.work, "Mistakes", measures)
        stay_clear_of_turns()
        run = self.desk.run(skin, "--updates", "3")
        logged = run.kind("log")
        self.assertEqual([entry[:2] for entry in logged], [["Error", "Mistyped"], ["Error", "Unknown"]])
        self.assertTrue(all(entry[2].startswith("Sendora.dll: ") for entry in logged))
        self.assertIn("Type=Nu", logged[0][2])
        self.assertIn("Channel=KANAL9", logged[1][2])
        # A mistyped type shows what Now shows; an unknown channel the error text.
        self.assertEqual(run.last()["Mistyped"][2], run.last()["Right"][2])
        self.assertEqual(run.last()["Unknown"][2], "Error GetProgramID")

    def test_refresh_fetches_anew_once_a_minute_and_the_actions_run(self):
        set_registry("IKKEFUNDET", "904", SETTINGS_KEY + r"\ProgramID")
        measures = [("Arrives", {"Channel": "DR1", "FinishAction": "[!Log Arrived]", "OnErrorAction": "[!Log DR1Failed]"}),
                    ("Fails", {"Channel": "IKKEFUNDET", "FinishAction": "[!Log FailsFinished]",
                               "OnErrorAction": "[!Log Failed]"})]
        skin = write_skin(self.work, "Actions", measures)
        stay_clear_of_turns()
        requests = site_requests()
        run = self.desk.run(skin, "--updates", "8", "--bang-at", "4", "Arrives", "Refresh",
                            "--bang-at", "6", "Arrives", "Refresh")
        executed = [unescape(fields[0]) for fields in run.kind("execute")]
        # DR1's page came at the start and again after the first Refresh;
        # the second, within the minute, fetched nothing.
        dr1 = [line for line in requests.since() if re.search(r"Dato=0&KanalID=3&", line)]
        self.assertEqual(len(dr1), 2, dr1)
        self.assertGreaterEqual(executed.count("[!Log Arrived]"), 2)
        self.assertNotIn("[!Log DR1Failed]", executed)
        # The error page is a failed download, and the text stays the no-show one.
        self.assertGreaterEqual(executed.count("[!Log Failed]"), 1)
        self.assertNotIn("[!Log FailsFinished]", executed)
        self.assertEqual(run.last()["Fails"][2], "Ingen Nuværende Udsendelse")

    def test_the_skins_maximum_is_kept(self):
        measures = [("Own", {"Channel": "DR1", "MaxValue": "50", "DynamicVariables": "1"}),
                    ("Default", {"Channel": "DR1", "DynamicVariables": "1"})]
        skin = write_skin(self.work, "Maximum", measures)
        run = self.desk.run(skin, "--updates", "2")
        self.assertEqual(run.maxima, {"Own": 50.0, "Default": 100.0})


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--standin", required=True)
    parser.add_argument("--library", required=True)
    parser.add_argument("--wine", required=True)
    parser.add_argument("--skin", required=True)
    parser.add_argument("--work", required=True)
    ARGS, rest = parser.parse_known_args()
    os.makedirs(ARGS.work, exist_ok=True)
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
