#!/usr/bin/env python3
"""The grid page of `sendora grid` in a real browser: headless Chromium
driven through its WebDriver (Debian's chromium, chromium-driver and
python3-selenium), with axe-core run in the page.

    grid_test.py --sendora BIN --address HOST:PORT --state DIR --axe AXE.JS [TestCase ...]

The pages are written from the sample listings site (at ADDRESS, its state
folder DIR, started by the CTest fixture) at pinned moments, as the
command's own tests pin them (tests/cli/command_test.py); the browser's
clock is pinned by a script that the browser runs before each page's own,
so the page itself carries nothing for tests. What a box should be is
worked out here from the site's listing, not read back from the page.

Sections: the listing as the site has it; the tests.
"""

import argparse
import datetime
import html
import os
import re
import shutil
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "cli"))
import command_test  # noqa: E402  (the command, the site and the pinned clock)
from command_test import DANISH_TIME, Moment, expected_guide, sendora, show_lines  # noqa: E402

from headless import colour_scheme, pin_clock, start_browser  # noqa: E402
from selenium import webdriver  # noqa: E402
from selenium.webdriver.common.by import By  # noqa: E402
from selenium.webdriver.common.keys import Keys  # noqa: E402

AXE = None
FIXTURES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "fixtures")

# ------------------------------------------------------- the listing as the site has it


def clock(minutes):
    """UTC minutes as Denmark's clock reads them."""
    return datetime.datetime.fromtimestamp(minutes * 60, DANISH_TIME).strftime("%H:%M")


def epoch_minutes(date, hhmm, fold=0):
    hour, minute = map(int, hhmm.split(":"))
    local = datetime.datetime(date.year, date.month, date.day, hour % 24, minute, fold=fold, tzinfo=DANISH_TIME)
    return int(local.timestamp()) // 60


def site_shows(listing_id, day, day_offset=0):
    """(start, stop, title) of each show of the listing day that begins on
    `day` (the site's `day_offset` days after its current one), in UTC
    minutes, the title as a person reads it."""
    shows, date, previous = [], day, None
    for start, end, title, *_rest in show_lines(expected_guide(listing_id, day_offset)):
        if previous is not None and start < previous:
            date = day + datetime.timedelta(days=1)
        previous = start
        end_date = date + datetime.timedelta(days=1) if end < start else date
        shows.append((epoch_minutes(date, start), epoch_minutes(end_date, end), html.unescape(title).strip()))
    return shows


CHANNELS = (("DR1", 3), ("DR2", 4), ("TV2", 1), ("TV3", 6))


def window_start(listing, moment):
    """Where the page begins at `moment` (UTC minutes): the start of the
    earliest show on then on any channel of `listing`, but not before the
    half hour an hour ahead of it."""
    earliest = (moment - 60) // 30 * 30
    return max(earliest, min(start for shows in listing.values() for start, stop, _ in shows
                             if start <= moment < stop))


class GridPageTest(unittest.TestCase):
    """A page written at a pinned moment, opened in a browser whose clock
    is pinned `later` minutes after it."""

    MOMENT = "2026-12-31 20:40:00"
    ARGUMENTS = ()
    WINDOW = (1280, 900)

    @classmethod
    def setUpClass(cls):
        cls.home = tempfile.mkdtemp(prefix="sendora-home-")
        cls.page = os.path.join(cls.home, "grid.html")
        with Moment(cls.MOMENT) as at:
            cls.at = at
            result = sendora(cls.home, "grid", *[key for key, _ in CHANNELS], *cls.ARGUMENTS, "--output", cls.page,
                             at=at)
            if result.status != 0:
                raise AssertionError("sendora grid: %d %s" % (result.status, result.err))
            cls.written = result
            day = datetime.date.fromisoformat(cls.MOMENT[:10])
            cls.listing = {key: site_shows(listing_id, day) for key, listing_id in CHANNELS}
        cls.driver, cls.profile = start_browser(*cls.WINDOW)

    @classmethod
    def tearDownClass(cls):
        cls.driver.quit()
        shutil.rmtree(cls.profile, True)
        shutil.rmtree(cls.home, True)

    def open(self, later_minutes=0):
        pin_clock(self.driver, (self.at.epoch + later_minutes * 60) * 1000)
        self.driver.get("file://" + self.page)

    def js(self, script, *arguments):
        return self.driver.execute_script(script, *arguments)

    def per_minute(self):
        return float(self.js("return getComputedStyle(document.getElementById('canvas'))"
                             ".getPropertyValue('--per-minute')").strip().removesuffix("px"))

    def window_start(self, moment):
        return window_start(self.listing, moment)

    def rows(self):
        return self.driver.find_elements(By.CSS_SELECTOR, "#grid [role=row]")

    def cells(self, row):
        return row.find_elements(By.CSS_SELECTOR, "[role=gridcell]")

    def title_of(self, cell):
        return cell.find_element(By.CSS_SELECTOR, ".title").get_attribute("textContent")

    def focused(self):
        return self.driver.switch_to.active_element


class Layout(GridPageTest):
    def test_each_box_stands_at_its_start_and_is_as_wide_as_its_minutes(self):
        self.open()
        now = self.at.epoch // 60
        start = self.window_start(now)
        stop = start + 6 * 60
        per_minute = self.per_minute()
        self.assertEqual(self.js("return document.getElementById('canvas').dataset.start"), str(start * 60000))
        rows = self.rows()
        self.assertEqual([r.find_element(By.CSS_SELECTOR, "[role=rowheader]").text for r in rows],
                         [key for key, _ in CHANNELS])
        for row, (key, _) in zip(rows, CHANNELS):
            with self.subTest(channel=key):
                origin = row.rect["x"] + row.find_element(By.CSS_SELECTOR, "[role=rowheader]").rect["width"]
                expected = [(max(s, start), min(e, stop), title) for s, e, title in self.listing[key]
                            if s < stop and e > start]
                cells = self.cells(row)
                self.assertEqual([self.title_of(c) for c in cells], [t for _, _, t in expected])
                for cell, (s, e, title) in zip(cells, expected):
                    rect = cell.rect
                    self.assertAlmostEqual(rect["x"] - origin, (s - start) * per_minute, delta=1, msg=title)
                    self.assertAlmostEqual(rect["width"], (e - s) * per_minute, delta=1, msg=title)
                    original = next((a, b) for a, b, t in self.listing[key] if t == title and a <= s and e <= b)
                    self.assertEqual(cell.accessible_name, "%s, %s–%s %s" % (key, clock(original[0]),
                                                                          clock(original[1]), title))

    def test_the_line_and_the_show_on_now_follow_the_browsers_clock(self):
        written = self.at.epoch // 60
        start = self.window_start(written)
        for later in (0, 17, 71):
            with self.subTest(minutes_after_writing=later):
                self.open(later)
                now = written + later
                line = self.driver.find_element(By.ID, "now-line")
                row = self.rows()[0]
                origin = row.rect["x"] + row.find_element(By.CSS_SELECTOR, "[role=rowheader]").rect["width"]
                self.assertTrue(line.is_displayed())
                self.assertAlmostEqual(line.rect["x"] - origin, (now - start) * self.per_minute(), delta=1)
                for row, (key, _) in zip(self.rows(), CHANNELS):
                    on = [title for s, e, title in self.listing[key] if s <= now < e]
                    marked = row.find_elements(By.CSS_SELECTOR, ".show.on")
                    self.assertEqual([self.title_of(c) for c in marked], on, key)
                    self.assertEqual([c.get_attribute("aria-current") for c in marked], ["time"] * len(on))
                    past = [title for s, e, title in self.listing[key] if e <= now and e > start]
                    self.assertEqual([self.title_of(c) for c in row.find_elements(By.CSS_SELECTOR, ".show.past")],
                                     past, key)
        # Past the window's end the line is gone.
        self.open(7 * 60)
        self.assertFalse(self.driver.find_element(By.ID, "now-line").is_displayed())

    def test_on_paper_the_window_takes_the_pages_width_without_the_buttons(self):
        self.driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {"media": "print"})
        try:
            self.open()
            self.assertFalse(self.driver.find_element(By.TAG_NAME, "nav").is_displayed())
            width = self.js("return document.documentElement.clientWidth")
            row = self.rows()[0]
            origin = row.rect["x"] + row.find_element(By.CSS_SELECTOR, "[role=rowheader]").rect["width"]
            per_minute = (width - origin) / (6 * 60)
            for cell in self.cells(row):
                start = max(int(cell.get_attribute("data-start")) // 60000, self.window_start(self.at.epoch // 60))
                self.assertAlmostEqual(cell.rect["x"] - origin, (start - self.window_start(self.at.epoch // 60))
                                       * per_minute, delta=1)
            last = self.cells(row)[-1]
            self.assertAlmostEqual(last.rect["x"] + last.rect["width"], width, delta=1)
        finally:
            self.driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {"media": ""})

    def test_axe_finds_no_wcag_a_or_aa_violation_in_either_colour_scheme(self):
        with open(AXE, encoding="utf-8") as f:
            axe = f.read()
        for scheme in ("light", "dark"):
            with self.subTest(scheme=scheme):
                colour_scheme(self.driver, scheme)
                self.open(5)
                self.assertEqual(self.js("return matchMedia('(prefers-color-scheme: %s)').matches" % scheme), True)
                self.js(axe)
                # The box on now with its description shown, as a keyboard user sees it.
                self.js("document.querySelector('.show.on').focus()")
                results = self.driver.execute_async_script("""
                    const done = arguments[arguments.length - 1];
                    axe.run(document, {runOnly: {type: 'tag', values: ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa']}})
                       .then(r => done({violations: r.violations.map(v => ({id: v.id, nodes: v.nodes.slice(0, 3)
                           .map(n => n.html + ' ' + n.failureSummary)})), passes: r.passes.length}),
                             e => done({error: String(e)}));""")
                self.assertNotIn("error", results, results)
                self.assertGreater(results["passes"], 10)
                self.assertEqual(results["violations"], [])
        colour_scheme(self.driver, "light")


class Keyboard(GridPageTest):
    def anchor_of(self, key, title):
        start = self.window_start(self.at.epoch // 60)
        return max(next(s for s, _, t in self.listing[key] if t == title), start)

    def show_at(self, key, moment):
        start = self.window_start(self.at.epoch // 60)
        shows = [(max(s, start), e, t) for s, e, t in self.listing[key] if e > start]
        return next(t for s, e, t in shows if s <= moment < e)

    def press(self, *keys):
        self.focused().send_keys(*keys)
        return self.focused()

    def test_one_tab_stop_and_arrows_that_keep_the_time_across_channels(self):
        self.open()
        stops = self.driver.find_elements(By.CSS_SELECTOR, "#grid [tabindex='0']")
        self.assertEqual(len(stops), 1)
        # Tab from the buttons lands on the grid's one stop: the first channel's show on now.
        self.driver.find_element(By.CSS_SELECTOR, "button[data-moment=now]").send_keys(Keys.TAB)
        if self.focused().get_attribute("role") != "gridcell":
            self.focused().send_keys(Keys.TAB)
        cell = self.focused()
        self.assertEqual(cell.get_attribute("role"), "gridcell")
        now = self.at.epoch // 60
        self.assertEqual(self.title_of(cell), self.show_at("DR1", now))
        # Right to the next show: its start is the time that down then keeps.
        cell = self.press(Keys.ARROW_RIGHT)
        title = self.title_of(cell)
        moment = self.anchor_of("DR1", title)
        keys = [key for key, _ in CHANNELS]
        for index in range(1, len(keys)):
            cell = self.press(Keys.ARROW_DOWN)
            self.assertEqual(self.title_of(cell), self.show_at(keys[index], moment), keys[index])
        cell = self.press(Keys.ARROW_DOWN)  # the last row stays
        self.assertEqual(self.title_of(cell), self.show_at(keys[-1], moment))
        for index in range(len(keys) - 2, -1, -1):
            cell = self.press(Keys.ARROW_UP)
            self.assertEqual(self.title_of(cell), self.show_at(keys[index], moment), keys[index])
        self.assertEqual(self.title_of(cell), title)
        # Still one tab stop, and it is the box with the focus.
        stops = self.driver.find_elements(By.CSS_SELECTOR, "#grid [tabindex='0']")
        self.assertEqual(len(stops), 1)
        self.assertEqual(stops[0], self.focused())
        # The focused box's category and description stand under it.
        described = next(c for c in self.driver.find_elements(By.CSS_SELECTOR, "[role=gridcell][title]")
                         if c.rect["x"] > self.rows()[0].rect["x"] + 200)
        self.js("arguments[0].focus()", described)
        about = self.driver.find_element(By.ID, "about")
        self.assertTrue(about.is_displayed())
        self.assertEqual(about.text, described.get_attribute("title"))
        self.assertAlmostEqual(about.rect["x"], described.rect["x"], delta=1)
        self.assertAlmostEqual(about.rect["y"], described.rect["y"] + described.rect["height"], delta=2)
        self.js("arguments[0].blur()", described)
        self.assertFalse(about.is_displayed())

    def test_home_end_and_a_page_of_channels(self):
        self.open()
        self.js("document.querySelector('#grid [tabindex=\"0\"]').focus()")
        first_row = self.cells(self.rows()[0])
        self.assertEqual(self.press(Keys.END), first_row[-1])
        self.assertEqual(self.press(Keys.HOME), first_row[0])
        last_row = self.cells(self.rows()[-1])
        # Every channel fits the window: a page down is the last one, at the same time.
        cell = self.press(Keys.PAGE_DOWN)
        self.assertEqual(self.title_of(cell), self.show_at(CHANNELS[-1][0], self.anchor_of("DR1",
                                                                                    self.title_of(first_row[0]))))
        self.assertIn(cell, last_row)
        self.assertEqual(self.press(Keys.PAGE_UP), first_row[0])
        self.assertEqual(self.press(Keys.CONTROL, Keys.END), last_row[-1])
        self.assertEqual(self.press(Keys.CONTROL, Keys.HOME), first_row[0])


class Buttons(GridPageTest):
    """A phone's width: the time scrolls beside the channel column."""

    MOMENT = "2026-12-31 18:10:00"
    ARGUMENTS = ("--hours", "8")
    WINDOW = (420, 800)

    def visible_at(self, moment):
        """Where `moment` stands from the left edge of the time beside the channel column."""
        scroller = self.driver.find_element(By.ID, "scroller")
        header = self.rows()[0].find_element(By.CSS_SELECTOR, "[role=rowheader]")
        start = int(self.js("return document.getElementById('canvas').dataset.start")) // 60000
        left = self.rows()[0].rect["x"] + header.rect["width"] + (moment - start) * self.per_minute()
        return left - (scroller.rect["x"] + header.rect["width"]), scroller.rect["width"] - header.rect["width"]

    def test_nu_and_the_evening_scroll_there_and_the_channels_stay(self):
        self.open(25)
        now = self.at.epoch // 60 + 25
        self.js("document.getElementById('scroller').scrollLeft = 1e6")
        self.assertLess(self.visible_at(now)[0], 0)
        header = self.rows()[0].find_element(By.CSS_SELECTOR, "[role=rowheader]")
        left_before = header.rect["x"]
        self.driver.find_element(By.CSS_SELECTOR, "button[data-moment=now]").click()
        offset, width = self.visible_at(now)
        self.assertTrue(0 <= offset <= width / 2, (offset, width))
        self.assertAlmostEqual(self.driver.find_element(By.ID, "now-line").rect["x"] - self.visible_at(now)[0],
                               self.driver.find_element(By.ID, "scroller").rect["x"] + header.rect["width"],
                               delta=1)
        evening = epoch_minutes(datetime.date(2026, 12, 31), "20:00")
        self.driver.find_element(By.XPATH, "//button[text()='I aften 20:00']").click()
        offset, width = self.visible_at(evening)
        self.assertTrue(0 <= offset <= width / 2, (offset, width))
        # The channel column stays where it was while the time scrolled.
        self.assertEqual(header.rect["x"], left_before)
        self.assertGreater(self.js("return document.getElementById('scroller').scrollLeft"), 0)


class Command(unittest.TestCase):
    """The command's side of the page, read as text: a later listing day,
    `fetch --grid` late on New Year's Eve, the file it writes by default,
    and its errors."""

    MOMENT = "2026-12-31 23:30:00"

    def setUp(self):
        self.home = tempfile.mkdtemp(prefix="sendora-home-")
        self.addCleanup(shutil.rmtree, self.home, True)

    def boxes(self, page):
        with open(page, encoding="utf-8") as f:
            text = f.read()
        start = int(re.search(r'<div id="canvas"[^>]* data-start="(\d+)"', text).group(1)) // 60000
        return start, [html.unescape(label) for label in re.findall(r'role="gridcell"[^>]* aria-label="([^"]*)"', text)]

    def labels(self, key, shows, start, stop):
        return ["%s, %s–%s %s" % (key, clock(s), clock(e), title) for s, e, title in shows if s < stop and e > start]

    def test_a_later_listing_day_from_its_first_show_into_the_next_year(self):
        with Moment(self.MOMENT) as at:
            result = sendora(self.home, "grid", "DR1", "--day", "1", "--hours", "24", at=at)
            self.assertEqual((result.status, result.err), (0, ""))
            path = os.path.join(self.home, "Sendora", "grid.html")
            self.assertEqual(result.out, path + "\n")
            shows = site_shows(3, datetime.date(2027, 1, 1), 1)
        start, labels = self.boxes(path)
        self.assertEqual(start, shows[0][0])
        self.assertEqual(labels, self.labels("DR1", shows, start, start + 24 * 60))
        with open(path, encoding="utf-8") as f:
            self.assertIn("<title>Tv-guide Fredag 01.01</title>", f.read())

    def test_fetch_writes_the_page_of_the_channels_it_fetched_across_midnight(self):
        page = os.path.join(self.home, "www", "tv.html")
        os.makedirs(os.path.dirname(page))
        with Moment(self.MOMENT) as at:
            result = sendora(self.home, "fetch", "DR1", "TV2", "--grid", page, at=at)
            self.assertEqual((result.status, result.err), (0, ""))
            self.assertEqual([line.split(":")[0] for line in result.lines[:2]], ["DR1", "TV2"])
            self.assertEqual(result.lines[2:], [page])  # then the page's path
            listing = {key: site_shows(listing_id, datetime.date(2026, 12, 31)) for key, listing_id in
                       (("DR1", 3), ("TV2", 1))}
        start, labels = self.boxes(page)
        self.assertEqual(start, window_start(listing, at.epoch // 60))
        last = max(e for shows in listing.values() for _, e, _ in shows)
        stop = min(start + 6 * 60, last)
        self.assertEqual(labels, self.labels("DR1", listing["DR1"], start, stop) +
                         self.labels("TV2", listing["TV2"], start, stop))
        self.assertTrue(any(label.split(", ")[1].startswith("00:") for label in labels), labels)

    def test_usage_errors_exit_2_and_a_file_not_written_1(self):
        for arguments in (("grid", "--hours", "0"), ("grid", "--hours", "25"), ("grid", "--hours", "1x"),
                          ("grid", "--hours", "024"), ("grid", "--day", "7"),
                          ("grid", "--at", "24:00"), ("grid", "--output"), ("fetch", "--grid")):
            with self.subTest(arguments=arguments):
                self.assertEqual(sendora(self.home, *arguments).status, 2)
        nowhere = os.path.join(self.home, "nowhere", "grid.html")
        with Moment(self.MOMENT) as at:
            result = sendora(self.home, "grid", "DR1", "--output", nowhere, at=at)
        self.assertEqual((result.status, result.out), (1, ""))
        self.assertEqual(result.err, "sendora: cannot write %s: No such file or directory\n" % nowhere)


class Hostile(unittest.TestCase):
    """A listing day whose texts are made to run, link or restyle: nothing
    runs and every text shows as typed."""

    MOMENT = "2026-12-31 20:40:00"

    def test_nothing_in_the_texts_runs_and_they_show_as_typed(self):
        home = tempfile.mkdtemp(prefix="sendora-home-")
        self.addCleanup(shutil.rmtree, home, True)
        with open(os.path.join(FIXTURES, "grid_hostile_day.txt"), "rb") as f:
            day = f.read().split(b"\n", 1)[1]  # below its note
        os.makedirs(os.path.join(home, "Sendora"))
        with open(os.path.join(home, "Sendora", "DR1.txt"), "wb") as f:
            f.write(day.replace(b"ADDRESS", command_test.ADDRESS.encode()))
        typed = [html.unescape(fields[2]).strip() for fields in show_lines(day)]
        page = os.path.join(home, "grid.html")
        with Moment(self.MOMENT) as at:
            result = sendora(home, "grid", "DR1", "--at", "19:00", "--hours", "12", "--output", page, at=at)
            self.assertEqual((result.status, result.err), (0, ""))
        driver, profile = start_browser()
        self.addCleanup(shutil.rmtree, profile, True)
        self.addCleanup(driver.quit)
        pin_clock(driver, at.epoch * 1000)
        driver.get("file://" + page)
        cells = driver.find_elements(By.CSS_SELECTOR, "[role=gridcell]")
        # Hovered and focused, each box shows its description: nothing in it
        # runs either, and it shows as typed.
        descriptions = [" ".join(html.unescape(f).strip() for f in (fields[4], fields[3]) if f != "N/A")
                        for fields in show_lines(day)]
        shown = []
        for cell in cells:
            driver.execute_script("arguments[0].focus()", cell)
            webdriver.ActionChains(driver).move_to_element(cell).perform()
            about = driver.find_element(By.ID, "about")
            shown.append(about.get_attribute("textContent").replace(": ", " ", 1) if about.is_displayed() else "")
        self.assertEqual(shown, descriptions)
        self.assertEqual([c.find_element(By.CSS_SELECTOR, ".title").get_attribute("textContent") for c in cells],
                         typed)
        self.assertIsNone(driver.execute_script("return window.hostile === undefined ? null : window.hostile"))
        counts = driver.execute_script("""return [document.scripts.length, document.styleSheets.length,
            document.querySelectorAll('a, img, iframe, object, embed, svg, form').length,
            document.querySelectorAll('meta[http-equiv]').length, document.body.offsetHeight > 0]""")
        self.assertEqual(counts, [1, 1, 0, 1, True])
        # The page's own script ran under its policy: the line stands at now.
        self.assertTrue(driver.find_element(By.ID, "now-line").is_displayed())
        self.assertEqual(len(driver.find_elements(By.CSS_SELECTOR, ".show.on")), 1)
        refused = [entry["message"] for entry in driver.get_log("browser") if "Content Security Policy" in entry["message"]]
        self.assertEqual(refused, [])


def main():
    global AXE
    parser = argparse.ArgumentParser()
    parser.add_argument("--sendora", required=True)
    parser.add_argument("--address", required=True)
    parser.add_argument("--state", required=True)
    parser.add_argument("--axe", required=True)
    options, rest = parser.parse_known_args()
    command_test.SENDORA = os.path.abspath(options.sendora)
    command_test.ADDRESS = options.address
    command_test.STATE = options.state
    AXE = options.axe
    unittest.main(argv=[sys.argv[0], "-v", *rest])


if __name__ == "__main__":
    main()
