#!/usr/bin/env python3
"""`sendora remind` and the calendar export end to end, against the sample
listings site, with the real programs that take what they give: a
notification daemon (dunst under Xvfb) on a private session bus, Python's
icalendar parser and the khal calendar, and systemd's unit checker.

    remind_test.py --sendora BIN --address HOST:PORT --state DIR [TestCase ...]

The site, the clock pinned by faketime and each test's SENDORA_HOME are
those of command_test.py, whose helpers this file uses.

Sections: the desktop session; the calendar; the tests.
"""

import argparse
import datetime
import html
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

import icalendar

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import command_test as ct  # noqa: E402  (the site, the clock and the command)
from command_test import Moment  # noqa: E402

COPENHAGEN = ct.DANISH_TIME

# ------------------------------------------------------------ the desktop session

BUS_CONFIG = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir={folder}</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
"""

# dunst runs this for every notification it shows: one JSON line of what it
# received, as dunst hands it to a script.
LOGGER = """#!/usr/bin/env python3
import json, os, sys
with open({log!r}, "a", encoding="utf-8") as f:
    f.write(json.dumps({{"summary": sys.argv[2], "body": sys.argv[3], "icon": os.environ.get("DUNST_ICON_PATH", ""),
                         "app": sys.argv[1]}}) + "\\n")
"""

DUNSTRC = """[global]
    markup = full
[told]
    summary = "*"
    script = {script}
"""


class DesktopSession:
    """An X display (Xvfb), a session bus of its own from a fresh
    configuration (no service files: nothing is started by activation), and,
    with `daemon`, dunst serving org.freedesktop.Notifications on it."""

    def __init__(self, daemon=True):
        self.folder = tempfile.mkdtemp(prefix="sendora-session-")
        self.log = os.path.join(self.folder, "told.jsonl")
        self.processes = []
        try:
            self._start(daemon)
        except BaseException:
            self.stop()
            raise

    def _start(self, daemon):
        read, write = os.pipe()
        self.processes.append(subprocess.Popen(["Xvfb", "-displayfd", str(write), "-nolisten", "tcp"],
                                               pass_fds=(write,), stdout=subprocess.DEVNULL,
                                               stderr=subprocess.DEVNULL))
        os.close(write)
        with os.fdopen(read) as f:
            self.display = ":" + f.readline().strip()
        config = os.path.join(self.folder, "bus.conf")
        with open(config, "w", encoding="utf-8") as f:
            f.write(BUS_CONFIG.format(folder=self.folder))
        bus = subprocess.Popen(["dbus-daemon", "--config-file=" + config, "--nofork", "--print-address=1"],
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.processes.append(bus)
        self.address = bus.stdout.readline().strip()
        if not daemon:
            return
        script = os.path.join(self.folder, "told.py")
        with open(script, "w", encoding="utf-8") as f:
            f.write(LOGGER.format(log=self.log))
        os.chmod(script, 0o700)
        dunstrc = os.path.join(self.folder, "dunstrc")
        with open(dunstrc, "w", encoding="utf-8") as f:
            f.write(DUNSTRC.format(script=script))
        self.processes.append(subprocess.Popen(["dunst", "-config", dunstrc], env=self.environment(os.environ),
                                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        for _ in range(200):
            owner = subprocess.run(["dbus-send", "--bus=" + self.address, "--print-reply", "--dest=org.freedesktop.DBus",
                                    "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner",
                                    "string:org.freedesktop.Notifications"], capture_output=True, text=True)
            if "boolean true" in owner.stdout:
                return
            time.sleep(0.05)
        raise AssertionError("dunst did not take the notification service")

    def environment(self, env):
        return dict(env, DISPLAY=self.display, DBUS_SESSION_BUS_ADDRESS=self.address)

    def told(self, at_least=0):
        """The notifications dunst showed, once `at_least` of them have come
        (its script runs after it has shown them), and a moment more so that
        one too many would be seen."""
        deadline = time.monotonic() + 15
        while True:
            lines = []
            if os.path.exists(self.log):
                with open(self.log, encoding="utf-8") as f:
                    lines = [json.loads(line) for line in f]
            if len(lines) >= at_least or time.monotonic() > deadline:
                break
            time.sleep(0.05)
        time.sleep(0.5)
        if os.path.exists(self.log):
            with open(self.log, encoding="utf-8") as f:
                return [json.loads(line) for line in f]
        return []

    def stop(self):
        for process in reversed(self.processes):
            process.terminate()
            try:
                process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
            if process.stdout:
                process.stdout.close()
        shutil.rmtree(self.folder, True)


def run(home, *arguments, at=None, session=None, env=None):
    """The command with SENDORA_HOME `home`, under the clock stopped at `at`,
    on `session`'s bus, or with no session bus at all (none named in the
    environment and none in the runtime folder)."""
    environment = {k: v for k, v in ct.clean_environment(home).items()
                   if k not in ("DBUS_SESSION_BUS_ADDRESS", "DISPLAY", "WAYLAND_DISPLAY")}
    environment["XDG_RUNTIME_DIR"] = os.path.join(home, "no-runtime")
    if session is not None:
        environment = session.environment(environment)
    environment.update(env or {})
    command = [ct.SENDORA, *arguments]
    if at is not None:
        environment = at.own_clock(environment)
        command = at.command(command)
    return ct.Result(subprocess.run(command, env=environment, capture_output=True, timeout=300))


# ------------------------------------------------------------ the calendar


def moment_of(local):
    return datetime.datetime.strptime(local, "%Y-%m-%d %H:%M:%S")


def as_shown(naive):
    """A Danish wall-clock time as a calendar shows it: through UTC and back,
    so that a time the spring night skips reads as the hour after it."""
    return naive.replace(tzinfo=COPENHAGEN).astimezone(datetime.timezone.utc).astimezone(COPENHAGEN).replace(
        tzinfo=None)


def site_shows(listing_id, days, now):
    """Each show of the channel's first `days` listing days at the moment
    `now` (naive Danish time) that has not ended: (start, end, title,
    description), start and end naive Danish times, texts as people read them."""
    shows = []
    for offset in range(days):
        day = ct.listings_site.listing_day(offset, now)
        date, previous = day, None
        for start, end, title, description, *_rest in ct.show_lines(ct.expected_guide(listing_id, offset)):
            if previous is not None and start < previous:
                date = day + datetime.timedelta(days=1)
            previous = start
            begin = datetime.datetime.combine(date, datetime.time(int(start[:2]), int(start[3:])))
            hours, minutes = int(end[:2]), int(end[3:])
            finish = datetime.datetime.combine(date, datetime.time(hours % 24, minutes))
            if finish <= begin or hours == 24:
                finish += datetime.timedelta(days=1)
            if finish > now:
                shows.append((begin, finish, html.unescape(title),
                              "" if description == "N/A" else html.unescape(description)))
    return shows


def matching(shows, text):
    return [s for s in shows if text.lower() in s[2].lower() or text.lower() in s[3].lower()]


def events_of(data):
    calendar = icalendar.Calendar.from_ical(data)
    return list(calendar.walk("VEVENT"))


def local_start(event):
    return event.decoded("DTSTART").astimezone(COPENHAGEN).replace(tzinfo=None)


def khal_starts(ics_path, first_day, days):
    """khal, in a configuration and data folder of its own, imports the
    file; the (start, title) of each event its list shows from `first_day`."""
    folder = tempfile.mkdtemp(prefix="sendora-khal-")
    try:
        os.makedirs(os.path.join(folder, "calendar"))
        config = os.path.join(folder, "config")
        with open(config, "w", encoding="utf-8") as f:
            f.write("[calendars]\n[[tv]]\npath = %s\ntype = calendar\n\n"
                    "[locale]\ntimeformat = %%H:%%M\ndateformat = %%Y-%%m-%%d\nlongdateformat = %%Y-%%m-%%d\n"
                    "datetimeformat = %%Y-%%m-%%d %%H:%%M\nlongdatetimeformat = %%Y-%%m-%%d %%H:%%M\n"
                    "local_timezone = Europe/Copenhagen\ndefault_timezone = Europe/Copenhagen\n"
                    % os.path.join(folder, "calendar"))
        env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(folder, "xdg-config"),
                   XDG_DATA_HOME=os.path.join(folder, "xdg-data"), TZ="UTC")
        imported = subprocess.run(["khal", "-c", config, "import", "--batch", "-a", "tv", ics_path], env=env,
                                  capture_output=True, text=True, timeout=120)
        assert imported.returncode == 0, imported.stderr
        listed = subprocess.run(["khal", "-c", config, "list", "--day-format", "", "--format",
                                 "{start}\t{title}", first_day.isoformat(), "%dd" % days], env=env,
                                capture_output=True, text=True, timeout=120)
        assert listed.returncode == 0, listed.stderr
        starts = set()
        for line in listed.stdout.splitlines():
            if line.strip():
                start, title = line.split("\t", 1)
                starts.add((datetime.datetime.strptime(start, "%Y-%m-%d %H:%M"), title))
        return starts
    finally:
        shutil.rmtree(folder, True)


# -------------------------------------------------------------------- the tests


class Notifications(ct.CommandTest):
    """`remind check` every minute tells each show due, once, on the desktop."""

    def test_each_check_tells_exactly_the_shows_due_once_with_their_texts(self):
        session = DesktopSession()
        self.addCleanup(session.stop)
        # A title of the evening on DR1; every show that holds it is a match.
        moment = "2026-12-31 17:00:00"
        with Moment(moment):
            shows = site_shows(3, 2, moment_of(moment))
        evening = [s for s in shows if moment_of(moment) + datetime.timedelta(hours=1) < s[0]
                   < moment_of(moment) + datetime.timedelta(hours=8)]
        # One whose description holds a reference ("&amp;"), to be told decoded.
        title = ([s for s in evening if "&" in s[3]] or [s for s in evening if s[3]])[0][2]
        matches = matching(shows, title)
        first = min(s[0] for s in matches if s in evening)
        logo = run(self.home, "icon", "DR1").out.strip()
        ct.write_bytes(logo, b"\x89PNG\r\n\x1a\n")
        self.assertEqual(run(self.home, "remind", "add", title.upper(), "DR1", "--before", "10").status, 0)

        told_so_far = []
        # Before it is due, due, a minute on, at its start, past its minutes.
        for minutes in (-11, -10, -9, 0, 11):
            at_time = first + datetime.timedelta(minutes=minutes)
            with self.subTest(at=at_time), Moment(at_time.strftime("%Y-%m-%d %H:%M:%S")) as at:
                result = run(self.home, "remind", "check", at=at, session=session)
                self.assertEqual((result.status, result.out, result.err), (0, "", ""))
                due = [s for s in matches if s[0] - datetime.timedelta(minutes=10) <= at_time
                       <= s[0] + datetime.timedelta(minutes=10) and s not in told_so_far]
                told_so_far += due
                # dunst reads markup in a body (its capability "body-markup"),
                # so the decoded description comes with its "&", "<" and ">"
                # escaped for it, and is shown as the text itself.
                expected = [{"app": "Sendora", "summary": "%s DR1: %s" % (s[0].strftime("%H:%M"), s[2]),
                             "body": html.escape(s[3], quote=False), "icon": logo} for s in told_so_far]
                self.assertEqual(session.told(len(expected)), expected)
        self.assertTrue(told_so_far, "nothing was due")

    def test_with_no_bus_no_service_or_print_it_is_one_line_and_exit_0(self):
        moment = "2026-12-31 17:00:00"
        with Moment(moment) as at:
            shows = site_shows(3, 1, moment_of(moment))
            show = next(s for s in shows if s[0] > moment_of(moment) + datetime.timedelta(minutes=30) and s[3])
            self.assertEqual(run(self.home, "remind", "add", show[2], "DR1", "--before", "1440").status, 0)
            expected = ["%s DR1: %s – %s" % (s[0].strftime("%H:%M"), s[2], s[3]) if s[3] else
                        "%s DR1: %s" % (s[0].strftime("%H:%M"), s[2])
                        for s in matching(shows, show[2])]
            # No session bus: the lines, once.
            result = run(self.home, "remind", "check", at=at)
            self.assertEqual((result.status, result.lines, result.err), (0, expected, ""))
            self.assertEqual(run(self.home, "remind", "check", at=at).out, "")
            # A bus without a notification service.
            os.remove(os.path.join(self.home, "Sendora", "Fortalt.txt"))
            bare = DesktopSession(daemon=False)
            self.addCleanup(bare.stop)
            result = run(self.home, "remind", "check", at=at, session=bare)
            self.assertEqual((result.status, result.lines, result.err), (0, expected, ""))
            # --print beside a daemon that would show them.
            os.remove(os.path.join(self.home, "Sendora", "Fortalt.txt"))
            session = DesktopSession()
            self.addCleanup(session.stop)
            result = run(self.home, "remind", "check", "--print", at=at, session=session)
            self.assertEqual((result.status, result.lines, result.err), (0, expected, ""))
            self.assertEqual(session.told(), [])


class Calendar(ct.CommandTest):
    """The shows as iCalendar: parsed by icalendar, imported by khal."""

    def test_both_clock_change_nights_at_their_local_times_in_khal(self):
        for moment in ("2026-10-24 21:00:00", "2027-03-27 21:00:00"):
            with self.subTest(moment=moment), Moment(moment) as at:
                # A home of its own: the other night's files are months away.
                self.home = tempfile.mkdtemp(prefix="sendora-home-")
                self.addCleanup(shutil.rmtree, self.home, True)
                now = moment_of(moment)
                expected = matching(site_shows(3, 2, now), "e")
                result = run(self.home, "find", "e", "DR1", "--days", "2", "--format", "ics", at=at)
                self.assertEqual((result.status, result.err), (0, ""))
                events = events_of(result.out.encode("utf-8"))
                self.assertEqual([(local_start(e), str(e["SUMMARY"]), str(e["LOCATION"])) for e in events],
                                 [(as_shown(s[0]), s[2], "DR1") for s in expected])
                # In UTC the starts follow one another through the night
                # the clock goes back as well, and each ends after it starts.
                starts = [e.decoded("DTSTART") for e in events]
                self.assertEqual(starts, sorted(set(starts)))
                for event, show in zip(events, expected):
                    self.assertGreater(event.decoded("DTEND"), event.decoded("DTSTART"))
                    self.assertEqual(event.decoded("DTEND").astimezone(COPENHAGEN).strftime("%H:%M"),
                                     as_shown(show[1]).strftime("%H:%M"))
                    self.assertEqual(str(event.get("DESCRIPTION", "")), show[3])
                self.assertEqual(len({str(e["UID"]) for e in events}), len(events))
                path = os.path.join(self.home, "find.ics")
                ct.write_bytes(path, result.out.encode("utf-8"))
                first_day = ct.listings_site.listing_day(0, now)
                self.assertEqual(khal_starts(path, first_day, 4),
                                 {(as_shown(s[0]), s[2]) for s in expected})

    def test_a_hostile_title_stays_in_its_value_and_long_descriptions_fold(self):
        ct.write_bytes(os.path.join(self.home, "settings.ini"), b"[Sendora\\programid]\nKALENDER=942\n")
        os.chmod(os.path.join(self.home, "settings.ini"), 0o600)
        moment = "2026-12-31 22:30:00"
        with Moment(moment) as at:
            expected = matching(site_shows(942, 2, moment_of(moment)), "ærø")
            result = run(self.home, "find", "ærø", "KALENDER", "--days", "2", "--format", "ics", at=at)
        self.assertEqual((result.status, result.err), (0, ""))
        data = result.out.encode("utf-8")
        self.assertTrue(data.endswith(b"\r\n"))
        lines = data[:-2].split(b"\r\n")
        for line in lines:
            self.assertLessEqual(len(line), 75, line)
            self.assertNotIn(b"\n", line)
            self.assertNotIn(b"\r", line)
            line.decode("utf-8")  # each line whole UTF-8: no character cut at a fold
        self.assertGreater(sum(line.startswith(b" ") for line in lines), len(expected), "nothing was folded")
        self.assertEqual(lines.count(b"BEGIN:VEVENT"), len(expected))
        self.assertFalse([line for line in lines if line.startswith((b"SUMMARY:Falsk", b"END:VEVENT "))])
        events = events_of(data)
        hostile = [s for s in expected if s[2].startswith("Nytår")]
        self.assertEqual(len(hostile), 1, "the first show of the second day")
        # As the command shows a site's text: a CR as "?", a line feed kept (here escaped).
        self.assertEqual([(str(e["SUMMARY"]), str(e["DESCRIPTION"])) for e in events],
                         [(s[2].replace("\r", "?"), s[3]) for s in expected])
        self.assertEqual(str(events[expected.index(hostile[0])]["SUMMARY"]),
                         "Nytår?\nEND:VEVENT\nBEGIN:VEVENT\nSUMMARY:Falsk; a, b \\ c")

    def test_remind_export_gives_alarms_and_the_same_uids_every_run(self):
        moment = "2026-12-31 12:00:00"
        with Moment(moment) as at:
            shows = site_shows(3, 3, moment_of(moment))
            title = shows[len(shows) // 2][2]
            self.assertEqual(run(self.home, "remind", "add", title, "DR1", "--before", "15").status, 0)
            self.assertEqual(run(self.home, "remind", "add", title.lower(), "DR1").status, 0)
            first = run(self.home, "remind", "export", "--days", "3", at=at)
            again = run(self.home, "remind", "export", "--days", "3", at=at)
        self.assertEqual((first.status, first.err), (0, ""))
        events = events_of(first.out.encode("utf-8"))
        self.assertEqual([local_start(e) for e in events], [as_shown(s[0]) for s in matching(shows, title)])
        for event in events:
            alarms = list(event.walk("VALARM"))
            self.assertEqual(len(alarms), 1)
            self.assertEqual(str(alarms[0]["ACTION"]), "DISPLAY")
            self.assertEqual(str(alarms[0]["DESCRIPTION"]), str(event["SUMMARY"]))
            # Both searches find it: the earlier of their alarms.
            self.assertEqual(alarms[0].decoded("TRIGGER"), datetime.timedelta(minutes=-15))
            self.assertIn("DTSTAMP", event)
        self.assertEqual([str(e["UID"]) for e in events_of(again.out.encode("utf-8"))],
                         [str(e["UID"]) for e in events])


class Timer(ct.CommandTest):
    """`remind install` writes units that systemd accepts; `uninstall` removes them."""

    def test_the_units_pass_systemds_checks_from_an_awkward_path(self):
        # A program in a folder whose name holds a blank, "%" and "$".
        folder = os.path.join(self.home, "my 100% $tools")
        os.makedirs(folder)
        program = os.path.join(folder, "sendora")
        shutil.copy2(ct.SENDORA, program)
        config = os.path.join(self.home, "config")
        env = dict(ct.clean_environment(self.home), XDG_CONFIG_HOME=config)
        install = ct.Result(subprocess.run([program, "remind", "install"], env=env, capture_output=True))
        self.assertEqual((install.status, install.err), (0, ""))
        self.assertIn("systemctl --user enable --now sendora-remind.timer", install.out)
        units = os.path.join(config, "systemd", "user")
        paths = [os.path.join(units, name) for name in ("sendora-remind.timer", "sendora-remind.service")]
        verified = subprocess.run(["systemd-analyze", "verify", *paths], capture_output=True, text=True)
        self.assertEqual((verified.returncode, verified.stderr), (0, ""))
        with open(paths[1], encoding="utf-8") as f:
            service = f.read()
        self.assertIn('ExecStart="%s" remind check\n' % program.replace("%", "%%"), service)
        self.assertIn('Environment="SENDORA_HOME=%s"\n' % self.home.replace("%", "%%"), service)
        with open(paths[0], encoding="utf-8") as f:
            timer = f.read()
        self.assertIn("Persistent=true\n", timer)
        self.assertIn("OnCalendar=minutely\n", timer)
        # systemd reads the calendar expression as every minute.
        calendar = subprocess.run(["systemd-analyze", "calendar", "--iterations=2", "minutely"],
                                  capture_output=True, text=True)
        self.assertRegex(calendar.stdout, r"Normalized form: \*-\*-\* \*:\*:00")
        uninstall = ct.Result(subprocess.run([program, "remind", "uninstall"], env=env, capture_output=True))
        self.assertEqual((uninstall.status, uninstall.err), (0, ""))
        self.assertEqual([os.path.exists(p) for p in paths], [False, False])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--sendora", required=True)
    parser.add_argument("--address", required=True)
    parser.add_argument("--state", required=True)
    args, rest = parser.parse_known_args()
    ct.SENDORA, ct.ADDRESS, ct.STATE = os.path.abspath(args.sendora), args.address, args.state
    unittest.main(argv=[sys.argv[0], "-v", *rest])


if __name__ == "__main__":
    main()
