"""The sample listings site: the listing day and its shows, the page shape
that Sendora's scrapers rely on, the fault pages, and a served site with its
request log, fault modes and authentication."""

import base64
import datetime
import os
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.error
import urllib.request

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPT = os.path.join(HERE, "..", "..", "tools", "listings-site", "listings_site.py")
sys.path.insert(0, os.path.dirname(SCRIPT))
sys.dont_write_bytecode = True  # no __pycache__ beside the tool
import listings_site as site  # noqa: E402

DAYS = [datetime.date(2024, 10, 18), datetime.date(2024, 12, 31), datetime.date(2025, 3, 30)]
CHANNELS = ["1", "3", "23", "152", "999"]
SHOW = re.compile(r'<div><b>(\d\d:\d\d)</b><a href="#" onclick="vis\(\d+\)">([^<]*)</a>'
                  r'<span id="b\d+">([^<]*)</span></div>\n')


def minutes(hhmm, day_start=site.DAY_START):
    value = int(hhmm[:2]) * 60 + int(hhmm[3:])
    return value + 24 * 60 if value < day_start else value


class ListingDay(unittest.TestCase):
    def test_the_day_changes_after_five_in_the_morning(self):
        # As Sendora turns its day offset: later than 05:00:00.
        rows = [
            (datetime.datetime(2024, 10, 18, 4, 59, 59), 0, datetime.date(2024, 10, 17)),
            (datetime.datetime(2024, 10, 18, 5, 0, 0), 0, datetime.date(2024, 10, 17)),
            (datetime.datetime(2024, 10, 18, 5, 0, 0, 999000), 1, datetime.date(2024, 10, 18)),
            (datetime.datetime(2024, 10, 18, 5, 0, 1), 0, datetime.date(2024, 10, 18)),
            (datetime.datetime(2024, 10, 18, 23, 59), 1, datetime.date(2024, 10, 19)),
            (datetime.datetime(2024, 10, 19, 0, 30), 1, datetime.date(2024, 10, 19)),
        ]
        for now, offset, expected in rows:
            with self.subTest(now=now, offset=offset):
                self.assertEqual(site.listing_day(offset, now), expected)

    def test_shows_run_without_gaps_from_five_to_the_last_at_four_twenty_five(self):
        for channel in CHANNELS:
            for day in DAYS:
                with self.subTest(channel=channel, day=day):
                    shows = site.make_shows(channel, day)
                    starts = [minutes(s.start) for s in shows]
                    self.assertEqual(shows[0].start, "05:00")
                    self.assertEqual(shows[-1].start, "04:25")
                    self.assertEqual(starts, sorted(set(starts)))  # increasing, so no start twice
                    self.assertTrue(all(b - a >= 15 for a, b in zip(starts, starts[1:])))
                    categories = {s.category for s in shows}
                    self.assertTrue(set(site.ALWAYS_SHOWN) <= categories)
                    self.assertFalse(set(site.NEVER_SHOWN) & categories)
                    self.assertEqual([vars(s) for s in shows], [vars(s) for s in site.make_shows(channel, day)])

    def test_channels_and_days_differ(self):
        titles = {(c, d): [s.title for s in site.make_shows(c, d)] for c in CHANNELS for d in DAYS}
        self.assertEqual(len({tuple(t) for t in titles.values()}), len(titles))


class PageShape(unittest.TestCase):
    def test_listing_pages_carry_the_markers_the_scrapers_use(self):
        for channel in CHANNELS:
            for day in DAYS:
                with self.subTest(channel=channel, day=day):
                    page = site.page_for("normal", channel, day, None)
                    page.encode("cp1252")  # all of it is Windows-1252
                    head_end = page.index("<div>")
                    self.assertGreater(head_end, 500)
                    nbsp = page.index("&nbsp;&nbsp;")
                    self.assertLess(nbsp, page.index("</table>"))
                    self.assertLess(page.index("</table>"), head_end)
                    weekday = page[nbsp + 12:page.index(" d.", nbsp)]
                    self.assertEqual(weekday, site.WEEKDAYS[day.weekday()])
                    shows = SHOW.findall(page[head_end:])
                    self.assertEqual([s[0] for s in shows], [s.start for s in site.make_shows(channel, day)])
                    self.assertEqual(page.count("<div>"), len(shows))
                    for _, title, description in shows:
                        for marker in ("id=", "onclick=", "<", ">"):
                            self.assertNotIn(marker, title + description)
                        self.assertNotIn("#", re.sub(r"&#\d+;", "", title + description))

    def test_a_category_page_lists_only_that_categorys_shows(self):
        day = DAYS[0]
        for category in site.CATEGORY_NUMBERS + site.NEVER_SHOWN:
            with self.subTest(category=category):
                page = site.page_for("normal", "1", day, category)
                listed = [s[0] for s in SHOW.findall(page)]
                wanted = [s.start for s in site.make_shows("1", day) if s.category == category]
                self.assertEqual(listed, wanted)
                self.assertEqual(site.NO_SHOWS in page, not wanted)

    def test_each_malformed_page_lacks_its_marker(self):
        day = DAYS[0]
        rows = [("no-nbsp", "&nbsp;&nbsp;"), ("no-table", "</table>"), ("no-div", "<div>")]
        for mode, marker in rows:
            with self.subTest(mode=mode):
                self.assertNotIn(marker, site.page_for(mode, "911", day, None))
        no_date = site.page_for("no-date", "912", day, None)
        self.assertNotIn(" d. ", no_date[no_date.index("&nbsp;&nbsp;"):no_date.index("</table>")])
        loop = site.page_for("loop", "917", day, None).split("<div>")[1:]
        self.assertNotIn("id=", loop[-2])
        self.assertEqual(sum("id=" not in show for show in loop), 1)

    def test_the_markerless_page_is_over_twenty_mebibytes_without_a_marker_or_a_tag(self):
        page = site.page_for("markerless", "931", DAYS[0], None)
        self.assertGreater(len(page), 20 * 1024 * 1024)
        for marker in ("<", ">", "&nbsp;&nbsp;", "d."):
            self.assertNotIn(marker, page)

    def test_the_controls_page_holds_line_breaks_and_escapes_in_fields_and_day_text(self):
        day = DAYS[0]
        page = site.page_for("controls", "941", day, None)
        self.assertIn(">Tre\rOVERWRITE<", page)
        self.assertIn(">Linje\nskift<", page)
        self.assertIn("\x1b[31m", page)
        self.assertIn("&nbsp;&nbsp;Fredag\r\n[12:00:00 01/01] echo sendora d. 18.", page)
        guide = site.expected_guide("controls", "941", day, set()).decode("cp1252")
        lines = guide.split("\r\n")
        self.assertEqual(len(lines), len(site.make_shows("941", day)) + 2)
        self.assertIn("##Tre OVERWRITE##", guide)
        self.assertIn("##Tab og slet  Falsk linje##", guide)
        self.assertIn('Day = "Fredag  [12:00:00 01/01] echo sendora"', lines[-2])
        self.assertFalse(any(ord(c) < 0x20 or c == "\x7f" for line in lines for c in line))

    def test_the_foreign_page_needs_utf8_and_reads_with_question_marks(self):
        status, _, text, charset = site.response_for("unicode", "940", DAYS[0], None)
        self.assertEqual((status, charset), (200, "utf-8"))
        with self.assertRaises(UnicodeEncodeError):
            text.encode("cp1252")
        self.assertIn(b"Gr?dina", site.expected_text(text))
        self.assertIn("Ærø".encode("cp1252"), site.expected_text(text))

    def test_the_expected_guide_matches_the_show_list(self):
        day = DAYS[0]
        shows = site.make_shows("1", day)
        lines = site.expected_guide("normal", "1", day, {28}).decode("cp1252").split("\r\n")
        self.assertEqual(lines[-1], "")
        self.assertEqual(lines[-2], f'[Channel Info: Day = "{site.WEEKDAYS[day.weekday()]}" LastDayEnd = "05:00"]')
        self.assertEqual(len(lines), len(shows) + 2)
        for show, after, line in zip(shows, shows[1:] + [None], lines):
            fields = line[2:-3].split("##")
            self.assertEqual(fields[:2], [show.start, after.start if after else "05:00"])
            self.assertEqual(fields[3], show.description or "N/A")
            self.assertEqual(fields[4], "Serie" if show.category == 28 else "N/A")
            self.assertEqual(fields[5], "KanalID=1")


class SiteProcess(unittest.TestCase):
    """The site as a process on a free loopback port."""

    def setUp(self):
        self.state = tempfile.mkdtemp(prefix="listings-site-")
        self.process = subprocess.Popen([sys.executable, SCRIPT, "--address", "127.0.0.1:0", "--state", self.state])
        self.address = self.wait_for_ready(True)

    def tearDown(self):
        self.process.terminate()
        try:
            self.assertEqual(self.process.wait(10), 0)
        finally:
            if self.process.poll() is None:
                self.process.kill()
                self.process.wait()
            shutil.rmtree(self.state, ignore_errors=True)

    def wait_for_ready(self, wanted):
        ready = os.path.join(self.state, "ready")
        for _ in range(200):
            if os.path.exists(ready) == wanted:
                if not wanted:
                    return None
                with open(ready, encoding="utf-8") as f:
                    return f.read().strip()
            time.sleep(0.05)
        self.fail(f"ready did not become {wanted}")

    def get(self, target, user=None, password=None):
        request = urllib.request.Request(f"http://{self.address}{target}")
        if user is not None:
            token = base64.b64encode(f"{user}:{password}".encode("utf-8")).decode("ascii")
            request.add_header("Authorization", "Basic " + token)
        try:
            with urllib.request.urlopen(request, timeout=10) as response:
                return response.status, response.headers["Content-Type"], response.read()
        except urllib.error.HTTPError as error:
            return error.code, error.headers["Content-Type"], error.read()

    def log(self):
        with open(os.path.join(self.state, "requests.log"), encoding="utf-8") as f:
            return f.read().splitlines()

    def raw_get(self, target):
        """The head and body of a GET, read from the socket until the site
        closes it, whatever the headers announce."""
        host, port = self.address.rsplit(":", 1)
        with socket.create_connection((host, int(port)), timeout=30) as sock:
            sock.sendall(f"GET {target} HTTP/1.1\r\nHost: x\r\n\r\n".encode("ascii"))
            response = b""
            while chunk := sock.recv(65536):
                response += chunk
        head, _, body = response.partition(b"\r\n\r\n")
        return head.decode("latin-1"), body


class ServedSite(SiteProcess):
    def test_the_now_file_fixes_the_listing_day(self):
        def guide():
            return self.get("/expected/guide?KanalID=1&Dato=0")[2]
        for fixed, day in (("2024-10-18 04:59:59", datetime.date(2024, 10, 17)),
                           ("2024-10-18 05:00:01", datetime.date(2024, 10, 18))):
            with self.subTest(fixed=fixed):
                with open(os.path.join(self.state, "now"), "w", encoding="utf-8") as f:
                    f.write(fixed + "\n")
                self.assertEqual(guide(), site.expected_guide("normal", "1", day, set()))
                status, _, page = self.get("/tv/listning.php?Periode=1&Dato=1&KanalID=1&1")
                self.assertEqual(status, 200)
                self.assertIn(site.date_text(day + datetime.timedelta(days=1)).encode("cp1252"), page)

    def test_pages_are_windows_1252_and_every_request_is_logged(self):
        status, kind, body = self.get("/tv/listning.php?Periode=1&Dato=0&KanalID=1&Kategori=28&4711")
        self.assertEqual((status, kind), (200, "text/html; charset=windows-1252"))
        self.assertEqual(body, self.get("/expected/page?KanalID=1&Dato=0&Kategori=28")[2])
        self.assertEqual(self.get("/tv/listning.php?KanalID=940&1")[1], "text/html; charset=utf-8")
        self.assertEqual(self.get("/tv/listning.php?KanalID=904&1")[0], 404)
        self.assertEqual(self.get("/tv/listning.php?KanalID=905&1")[0], 500)
        self.assertEqual(self.get("/nowhere")[0], 404)
        self.assertEqual(self.log()[:2], ["GET /tv/listning.php?Periode=1&Dato=0&KanalID=1&Kategori=28&4711",
                                          "GET /expected/page?KanalID=1&Dato=0&Kategori=28"])

    def test_login_is_logged_by_user_name_only(self):
        self.assertEqual(self.get("/tv/listning.php?KanalID=960&1")[0], 401)
        self.assertEqual(self.get("/tv/listning.php?KanalID=960&2", "seer", "forkert")[0], 401)
        self.assertEqual(self.get("/tv/listning.php?KanalID=960&3", site.AUTH_USER, site.AUTH_PASSWORD)[0], 200)
        self.assertEqual(self.log(), ["GET /tv/listning.php?KanalID=960&1",
                                      "GET /tv/listning.php?KanalID=960&2 user=seer",
                                      "GET /tv/listning.php?KanalID=960&3 user=seer"])

    def test_run_modes_apply_to_every_request_and_down_refuses_connections(self):
        mode = os.path.join(self.state, "mode")
        with open(mode, "w", encoding="utf-8") as f:
            f.write("notfound\n")
        self.assertEqual(self.get("/tv/listning.php?KanalID=1&1")[0], 404)
        with open(mode, "w", encoding="utf-8") as f:
            f.write("down\n")
        self.wait_for_ready(False)
        host, port = self.address.rsplit(":", 1)
        with self.assertRaises(ConnectionRefusedError):
            socket.create_connection((host, int(port)), timeout=5)
        os.remove(mode)
        self.assertEqual(self.wait_for_ready(True), self.address)  # back on the same port
        self.assertEqual(self.get("/tv/listning.php?KanalID=1&1")[0], 200)

    def test_an_address_in_use_stops_another_site_with_one_line_naming_it(self):
        # As when the tests start their site while another (the demo's) holds the address.
        taken = (f"the sample listings site cannot listen on {self.address}: the address is already in use "
                 "(stop what listens there, or configure the build for another address: "
                 "-DSENDORA_LISTINGS_HOST=127.0.0.1:PORT)")
        control = os.path.join(HERE, "..", "cli", "site_control.py")
        starts = [
            ("the site itself", [SCRIPT, "--address", self.address, "--state"]),
            ("the command tests' fixture", [control, "start", "--address", self.address, "--state"]),
        ]
        for name, command in starts:
            with self.subTest(name), tempfile.TemporaryDirectory(prefix="listings-site-") as other:
                second = subprocess.run([sys.executable] + command + [other], capture_output=True, text=True,
                                        timeout=30)
                self.assertEqual(second.returncode, 1)
                self.assertEqual(second.stdout, "")
                self.assertEqual(second.stderr.splitlines(), [taken])
                self.assertFalse(os.path.exists(os.path.join(other, "ready")))
                self.assertFalse(os.path.exists(os.path.join(other, "site.pid")))
        # The site that holds the address serves on.
        self.assertEqual(self.get("/tv/listning.php?KanalID=1&1")[0], 200)

    def test_paced_pages_come_after_the_pace_and_timings_show_when(self):
        started = time.monotonic()
        status, _, body = self.get("/tv/listning.php?KanalID=903&Kategori=28&1")
        self.assertGreaterEqual(time.monotonic() - started, site.PACED_SECONDS)
        self.assertEqual((status, body), (200, self.get("/expected/page?KanalID=903&Dato=0&Kategori=28")[2]))
        # A request's line is written once its answer has been sent, so the
        # quick request after it can come first, or the client can read it
        # all before the line is there.
        paced = "GET /tv/listning.php?KanalID=903&Kategori=28&1"
        for _ in range(100):
            try:
                with open(os.path.join(self.state, "timings.log"), encoding="utf-8") as f:
                    lines = [line.split(" ", 2) for line in f.read().splitlines()]
            except FileNotFoundError:
                lines = []
            timed = [(arrived, answered) for arrived, answered, request in lines if request == paced]
            if timed:
                break
            time.sleep(0.05)
        self.assertEqual(len(timed), 1, lines)
        arrived, answered = timed[0]
        # The log keeps milliseconds, each rounded: the pace shows within one.
        self.assertGreaterEqual(float(answered) - float(arrived), site.PACED_SECONDS - 0.001)

    def test_the_endless_body_brings_a_byte_every_few_seconds_and_never_ends(self):
        whole = self.get("/expected/page?KanalID=951&Dato=0")[2]
        host, port = self.address.rsplit(":", 1)
        with socket.create_connection((host, int(port)), timeout=10) as sock:
            sock.sendall(b"GET /tv/listning.php?KanalID=951&1 HTTP/1.1\r\nHost: x\r\n\r\n")
            response = b""
            while b"\r\n\r\n" not in response:
                response += sock.recv(65536)
            head, body = response.split(b"\r\n\r\n", 1)
            self.assertIn(f"Content-Length: {len(whole)}".encode(), head)
            started = time.monotonic()
            while len(body) < 2:
                body += sock.recv(65536)
            self.assertGreaterEqual(time.monotonic() - started, site.ENDLESS_PAUSE - 0.5)
            self.assertEqual(body, whole[:2])
        self.assertGreater(len(whole) * site.ENDLESS_PAUSE, site.ENDLESS_SECONDS)

    def test_cut_and_empty_bodies(self):
        whole = self.get("/expected/page?KanalID=907&Dato=0")[2]
        host, port = self.address.rsplit(":", 1)
        with socket.create_connection((host, int(port)), timeout=10) as sock:
            sock.sendall(b"GET /tv/listning.php?KanalID=907&1 HTTP/1.1\r\nHost: x\r\n\r\n")
            response = b""
            while chunk := sock.recv(65536):
                response += chunk
        head, body = response.split(b"\r\n\r\n", 1)
        self.assertIn(f"Content-Length: {len(whole)}".encode(), head)
        self.assertEqual(body, whole[: len(whole) // 2])
        status, _, body = self.get("/tv/listning.php?KanalID=906&1")
        self.assertEqual((status, body), (200, b""))


if __name__ == "__main__":
    unittest.main()
