#!/usr/bin/env python3
"""The sample listings site: a loopback HTTP server in the shape of the
TV-listings site that Sendora scrapes, with fault modes for tests.

    listings_site.py --address 127.0.0.1:PORT --state DIR [--now "YYYY-MM-DD HH:MM:SS"]
    listings_site.py --print-page ID DATE [--category N]
    listings_site.py --print-guide ID DATE [--category N ...]

Sections: the data of a listing day; page building; fault modes; the
request handler; the listening loop; the command line. README.md beside
this file describes the pages, the fault modes and the reserved channel ids.
"""

import argparse
import base64
import datetime
import errno
import os
import random
import select
import signal
import socket
import sys
import threading
import time
import urllib.parse

# ---------------------------------------------------------------- listing day

# The site's programme categories: name, number in the request, label that
# Sendora writes into its cache file.
CATEGORIES = [
    ("Alment", 5, "Alment"), ("Børn", 1, "Børn"), ("Debat", 55, "Debat"),
    ("Dokumentar", 38, "Dokumentar"), ("Erhverv", 50, "Erhverv"), ("Erotik", 61, "Erotik"),
    ("Film", 13, "Film"), ("Forbruger", 59, "Forbruger"), ("IT", 40, "IT"),
    ("Kultur", 2, "Kultur"), ("Lotteri", 51, "Lotteri"), ("Madlavning", 46, "Madlavning"),
    ("Musik", 63, "Musik"), ("Nyheder", 26, "Nyheder"), ("Politik", 48, "Politik"),
    ("Quiz", 53, "Quiz"), ("Serier", 28, "Serie"), ("Sport", 31, "Sport"),
    ("Underholdning", 3, "Underholdning"), ("Undervisning", 57, "Undervisning"),
    ("Ungdom", 42, "Ungdom"), ("Økonomi", 44, "Økonomi"),
]
# Every listing day has shows of "Serier" (whose label differs from its
# name) and "Børn", and none of "Erotik" and "Lotteri", whose category
# pages therefore always hold the no-shows text.
ALWAYS_SHOWN = [28, 1]
NEVER_SHOWN = [61, 51]
CATEGORY_NUMBERS = [number for _, number, _ in CATEGORIES if number not in NEVER_SHOWN]

WEEKDAYS = ["Mandag", "Tirsdag", "Onsdag", "Torsdag", "Fredag", "Lørdag", "Søndag"]
MONTHS = ["januar", "februar", "marts", "april", "maj", "juni", "juli", "august",
          "september", "oktober", "november", "december"]

CHANNEL_NAMES = {"1": "TV 2", "2": "TV 2 Zulu", "3": "DR1", "4": "DR2", "5": "3+", "6": "TV3",
                 "7": "Kanal 5", "13": "Eurosport", "23": "TV 2 Øst", "152": "TV 2 Charlie"}

# Titles and descriptions hold entities verbatim, as the real pages do,
# named and numeric; none holds "<", ">", "id=" or "onclick=", which would
# break the page shape, nor a "#" outside a numeric reference, which could
# run into the cache file's "##" between fields.
TITLES = [
    "Nyhederne", "Go' morgen Danmark", "Børneklubben", "Rejsen til Ærø &amp; Fanø",
    "Søndagsfilm: Ørnens øje", "Hjem &amp; have", "Året der gik", "Mad med Åse",
    "Quizzen &quot;Hvem ved mest?&quot;", "Sporten", "Vejret &#248;st for Storeb&aelig;lt", "Kærlighed på pinde",
    "Dokumentar: Øresund", "Café Hacké", "Musikprogrammet", "Politisk kvarter",
    "Fodbold: Superligaen", "Skolestart", "Økonomiske nyheder", "Natfilm: Flugten",
]
DESCRIPTIONS = [
    "Dagens vigtigste nyheder.", "Vært: Søren Østergård.", "Gæster i studiet &amp; musik.",
    "Dansk dramaserie fra 2003.", "Ny sæson.", "Direkte fra Århus.",
    "Om livet på landet &ndash; før og nu.", "Genudsendelse.", "", "",
]

# A listing day starts at 05:00 and its last show at 04:25 the next morning,
# so that Sendora's computed end of the last show (start + 35 minutes) is
# 05:00 and some show is always on now.
DAY_START = 5 * 60
LAST_START = 24 * 60 + 4 * 60 + 25
DURATIONS = [15, 20, 25, 30, 30, 35, 40, 45, 50, 55, 60, 60, 75, 90, 120]


class Show:
    def __init__(self, number, start, title, description, category):
        self.number = number          # runs from 1 in page order
        self.start = start            # "HH:MM"
        self.title = title            # text as the page holds it
        self.description = description
        self.category = category      # the site's category number


# Whose clock decides the listing day: "local", the machine's (as the
# library under Wine reads it), or "danish", Denmark's whatever the machine's
# zone (as the command reads it, and as the real site has it).
ZONE = "local"


def last_sunday(year, month):
    day = datetime.date(year, month + 1, 1) - datetime.timedelta(days=1)
    return day - datetime.timedelta(days=(day.weekday() + 1) % 7)


def danish_time(utc):
    """Denmark's time at a UTC moment (naive datetimes): UTC+2 from 01:00 UTC
    on the last Sunday of March to 01:00 UTC on the last Sunday of October,
    else UTC+1."""
    summer_from = datetime.datetime.combine(last_sunday(utc.year, 3), datetime.time(1))
    summer_to = datetime.datetime.combine(last_sunday(utc.year, 10), datetime.time(1))
    return utc + datetime.timedelta(hours=2 if summer_from <= utc < summer_to else 1)


def site_now():
    if ZONE == "danish":
        return danish_time(datetime.datetime.now(datetime.timezone.utc).replace(tzinfo=None))
    return datetime.datetime.now()


def listing_day(day_offset, now=None):
    """The date of the listing day for a Dato value: today once the site's
    clock (ZONE) is later than 05:00:00 (as Sendora turns its day offset),
    else yesterday, plus the offset."""
    now = now or site_now()
    turned = (now.hour, now.minute, now.second) > (5, 0, 0)
    base = now.date() if turned else now.date() - datetime.timedelta(days=1)
    return base + datetime.timedelta(days=day_offset)


def fixed_time(text):
    """A local date and time "YYYY-MM-DD HH:MM:SS", or None for the clock."""
    text = text.strip()
    return datetime.datetime.strptime(text, "%Y-%m-%d %H:%M:%S") if text else None


def make_shows(channel_id, day):
    """The shows of one channel on one listing day, always the same for the
    same channel id text and date."""
    rng = random.Random(f"{channel_id}/{day.isoformat()}")
    starts = [DAY_START]
    while starts[-1] < LAST_START:
        left = LAST_START - starts[-1]
        step = rng.choice(DURATIONS)
        if step >= left or left - step < 15:
            step = left
        starts.append(starts[-1] + step)
    shows = [Show(i + 1, f"{(m // 60) % 24:02d}:{m % 60:02d}", rng.choice(TITLES),
                  rng.choice(DESCRIPTIONS), rng.choice(CATEGORY_NUMBERS))
             for i, m in enumerate(starts)]
    for show, category in zip(rng.sample(shows, len(ALWAYS_SHOWN)), ALWAYS_SHOWN):
        show.category = category
    return shows


def date_text(day):
    return f"{WEEKDAYS[day.weekday()]} d. {day.day}. {MONTHS[day.month - 1]} {day.year}"


# -------------------------------------------------------------- page building

NO_SHOWS = "Der blev ikke fundet nogen udsendelser."

# More than 500 bytes before the first show: Sendora takes a next-show
# position below 500 as "no next show". No "&nbsp;&nbsp;", "</table>" or
# "<div>" may stand in it.
PAGE_HEAD = """<!DOCTYPE HTML PUBLIC "-//W3C//DTD HTML 4.01 Transitional//EN">
<html>
<head>
<meta http-equiv="Content-Type" content="text/html; charset=windows-1252">
<title>TV-oversigt: {channel}</title>
<style type="text/css">
body {{ font-family: Verdana, Arial, sans-serif; font-size: 11px; background: #ffffff; }}
table.top {{ width: 100%; border-collapse: collapse; }}
td.kanal {{ font-weight: bold; color: #003366; padding: 4px; }}
div {{ padding: 2px 0; border-bottom: 1px solid #dddddd; }}
b {{ display: inline-block; width: 40px; }}
span {{ display: block; color: #555555; margin-left: 40px; }}
</style>
<script type="text/javascript">
function vis(n) {{ var e = document.getElementById('b' + n); e.style.display = (e.style.display == 'none') ? 'block' : 'none'; }}
</script>
{filler}</head>
<body>
"""
PAGE_FOOT = """<p class="fod">Alle tider er dansk tid. Ret til &aelig;ndringer forbeholdes.</p>
</body>
</html>
"""


class Shape:
    """What a page leaves out or changes, to build the malformed pages."""

    def __init__(self, nbsp=True, date=True, table=True, div=True,
                 no_title_at=None, no_description_at=None, filler=""):
        self.nbsp, self.date, self.table, self.div = nbsp, date, table, div
        self.no_title_at = no_title_at              # show index without its title element
        self.no_description_at = no_description_at  # show index without its description element
        self.filler = filler


def show_html(show, shape, index):
    opening, closing = ("<div>", "</div>") if shape.div else ('<p class="udsendelse">', "</p>")
    title = "" if index == shape.no_title_at else \
        f'<a href="#" onclick="vis({show.number})">{show.title}</a>'
    description = "" if index == shape.no_description_at else \
        f'<span id="b{show.number}">{show.description}</span>'
    return f"{opening}<b>{show.start}</b>{title}{description}{closing}\n"


def page_html(channel_id, day, shows, shape=None):
    """A listing page (or a category page, when `shows` is the category's
    part of the day): head, the channel and date line, then one show per
    "<div>", or the no-shows text."""
    shape = shape or Shape()
    channel = CHANNEL_NAMES.get(channel_id, f"Kanal {channel_id}")
    gap = "&nbsp;&nbsp;" if shape.nbsp else " - "
    when = date_text(day) if shape.date else f"{WEEKDAYS[day.weekday()]} {day.isoformat()}"
    parts = [PAGE_HEAD.format(channel=channel, filler=shape.filler),
             f'<table class="top"><tr><td class="kanal">{channel}{gap}{when}</td></tr>',
             "</table>\n" if shape.table else "\n"]
    if shows:
        parts += [show_html(show, shape, i) for i, show in enumerate(shows)]
    else:
        parts.append(f"<p>{NO_SHOWS}</p>\n")
    parts.append(PAGE_FOOT)
    return "".join(parts)


def category_part(shows, category):
    return [s for s in shows if s.category == category]


def error_html(status, reason, message):
    # One line, as a small web server writes it.
    return (f"<html><head><title>{status} {reason}</title></head><body>"
            f"<h1>{reason}</h1><p>{message}</p></body></html>")


# ------------------------------------------------------------------ fault modes

# Reserved channel ids: a test picks a fault for one request by mapping a
# channel name to one of these ids in Sendora's program-ID table. The same
# words in the state folder's "mode" file apply the fault to every request.
FAULT_IDS = {
    "901": "slow", "902": "trickle", "903": "paced", "904": "notfound", "905": "servererror",
    "906": "empty", "907": "cut", "908": "stall",
    "911": "no-nbsp", "912": "no-date", "913": "no-table", "914": "no-div",
    "915": "no-title", "916": "no-description", "917": "loop", "918": "no-markers",
    "920": "noshows", "930": "huge", "931": "markerless", "940": "unicode", "941": "controls",
    "942": "calendar",
    "950": "silent", "951": "endless", "960": "auth",
    "970": "emptylate", "971": "errorlate",
}

AUTH_USER = "seer"
AUTH_PASSWORD = "hemmelig kode"

# Characters outside Windows-1252: letters that a best-fit conversion would
# turn into look-alikes (Ł, ă), Greek, Cyrillic, Japanese.
FOREIGN_TITLES = ["Łódź &amp; Kraków", "Ελλάδα", "Привет, Москва", "日本の旅", "Grădina"]

SILENT_SECONDS = 120
# An overloaded site: the empty or error page comes only after a while.
LATE_SECONDS = 3
PACED_SECONDS = 0.4
HUGE_FILLER_BYTES = 24 * 1024 * 1024
MARKERLESS_BYTES = 20 * 1024 * 1024
# The endless body: a byte this often, for longer than any client's deadline
# (the site itself stops after ENDLESS_SECONDS, so that no test server runs
# on by itself).
ENDLESS_PAUSE = 5.0
ENDLESS_SECONDS = 600

# Control characters in fields and in the day text: a page that would add
# lines of its own to the cache file and the log, or send a terminal its
# escape sequences.
CONTROL_TITLES = {0: "Tre\rOVERWRITE", 1: "Linje\nskift", 2: "Farve\x1b[31mr\u00f8d\x1b[0m"}
CONTROL_DESCRIPTION = "Tab\tog\x7fslet\r\nFalsk linje"
CONTROL_DAY_TAIL = "\r\n[12:00:00 01/01] echo sendora"

# Texts a calendar file must keep in their own values: a title whose
# character references decode to line breaks and to iCalendar's own
# separators, and descriptions of Danish words far longer than a calendar
# line, their letters of two bytes in UTF-8 falling at every offset.
CALENDAR_TITLE = "Nyt&aring;r&#13;&#10;END:VEVENT&#10;BEGIN:VEVENT&#10;SUMMARY:Falsk; a, b \\ c"
CALENDAR_WORDS = "Æbleskiver, gløgg og årets sidste æventyr på Ærø og Fanø; "


def malformed_shape(mode, count):
    return {
        "no-nbsp": Shape(nbsp=False),
        "no-date": Shape(date=False),
        "no-table": Shape(table=False),
        "no-div": Shape(div=False),
        "no-title": Shape(no_title_at=count // 2),
        "no-description": Shape(no_description_at=count // 2),
        # The description of the show before the last one is then taken
        # from the last show, and a scan without a bound wraps to the top.
        "loop": Shape(no_description_at=count - 2),
    }.get(mode)


def shows_for(mode, channel_id, day):
    shows = make_shows(channel_id, day)
    if mode == "controls":
        for index, title in CONTROL_TITLES.items():
            shows[index].title = title
        shows[3].description = CONTROL_DESCRIPTION
    if mode == "calendar":
        for show in shows:
            show.description = (CALENDAR_WORDS * 12)[:150 + 17 * show.number].strip()
        shows[0].title = CALENDAR_TITLE
    if mode == "unicode":
        for show in shows[::3]:
            show.title = FOREIGN_TITLES[show.number % len(FOREIGN_TITLES)]
        shows[1].description = "Также по-русски: ærlig talt."
    return shows


def redesigned_page(channel_id, day, shows):
    """A site that has changed its layout: the same day, with none of the
    markers (no "&nbsp;&nbsp;", no "</table>", no show in "<div><b>")."""
    channel = CHANNEL_NAMES.get(channel_id, f"Kanal {channel_id}")
    items = "".join(f'<li class="udsendelse"><span class="tid">{s.start}</span> {s.title}</li>\n' for s in shows)
    return (PAGE_HEAD.format(channel=channel, filler="") + f'<h1 class="kanal">{channel} - {date_text(day)}</h1>\n'
            + f"<ul>\n{items}</ul>\n" + PAGE_FOOT)


def page_for(mode, channel_id, day, category):
    """The page text (a Python str) a request gets in `mode`."""
    shows = shows_for(mode, channel_id, day)
    if mode == "no-markers":
        return redesigned_page(channel_id, day, shows)
    shape = malformed_shape(mode, len(shows)) or Shape()
    if mode == "huge":
        line = "<!-- fyld: " + "Lorem ipsum dolor sit amet, consectetur adipiscing elit. " * 16 + " -->\n"
        shape.filler = line * (HUGE_FILLER_BYTES // len(line))
    if mode == "noshows":
        shows = []
    if mode == "markerless":
        # No marker at all, and no "<" that would end a field.
        line = "Lorem ipsum dolor sit amet, consectetur adipiscing elit.\n"
        return line * (MARKERLESS_BYTES // len(line) + 1)
    if category is not None:
        shows = category_part(shows, category)
    page = page_html(channel_id, day, shows, shape)
    if mode == "controls":
        weekday = WEEKDAYS[day.weekday()]
        page = page.replace("&nbsp;&nbsp;" + weekday, "&nbsp;&nbsp;" + weekday + CONTROL_DAY_TAIL, 1)
    return page


def response_for(mode, channel_id, day, category):
    """Status, reason, text and charset of the answer to a listing request
    in `mode`, whatever the pace at which it is sent."""
    if mode == "notfound":
        return 404, "Not Found", error_html(404, "Not Found", "Siden findes ikke."), "windows-1252"
    if mode == "servererror":
        return 500, "Internal Server Error", error_html(500, "Internal Server Error", "Der opstod en fejl."), \
            "windows-1252"
    if mode in ("empty", "emptylate"):
        return 200, "OK", "", "windows-1252"
    if mode == "errorlate":
        return 500, "Internal Server Error", error_html(500, "Internal Server Error", "Serveren er overbelastet."), \
            "windows-1252"
    # Lower-case "charset=utf-8" exactly: the one spelling the request
    # object decodes as UTF-8.
    charset = "utf-8" if mode == "unicode" else "windows-1252"
    return 200, "OK", page_for(mode, channel_id, day, category), charset


def expected_text(text):
    """What Sendora should see of a text: Windows-1252 bytes, characters the
    code page lacks as "?"."""
    return text.encode("cp1252", errors="replace")


def blanked(text):
    """A field as Sendora writes it: every control character a blank."""
    return "".join(" " if ord(c) < 0x20 or c == "\x7f" else c for c in text)


def expected_guide(mode, channel_id, day, categories):
    """The cache file Sendora writes from a well-formed page, without its
    source line: one show line per show and the channel info line, each
    followed by CR LF. `categories` are the enabled category numbers."""
    shows = shows_for(mode, channel_id, day)
    labels = {number: label for _, number, label in CATEGORIES}
    link = "KanalID=" + channel_id.replace(" ", "")
    lines = []
    for i, show in enumerate(shows):
        end = shows[i + 1].start if i + 1 < len(shows) else "05:00"
        category = labels[show.category] if show.category in categories else "N/A"
        fields = [show.start, end, show.title or "N/A", show.description or "N/A", category, link]
        lines.append("==" + "##".join(blanked(field) for field in fields) + "###")
    weekday = WEEKDAYS[day.weekday()]
    if mode == "controls":
        weekday = blanked(weekday + CONTROL_DAY_TAIL)
    lines.append(f'[Channel Info: Day = "{weekday}" LastDayEnd = "05:00"]')
    return expected_text("".join(line + "\r\n" for line in lines))


# -------------------------------------------------------------------- requests

class Site:
    def __init__(self, state, now=None):
        self.state = state
        self.fixed_now = now
        self.log_lock = threading.Lock()

    def now(self):
        """The site's local time: the state folder's "now" file when it
        holds a date and time, else the one given at start, else the clock."""
        try:
            with open(os.path.join(self.state, "now"), encoding="utf-8") as f:
                fixed = fixed_time(f.read())
        except (OSError, ValueError):
            fixed = None
        return fixed or self.fixed_now or site_now()

    def mode(self):
        try:
            with open(os.path.join(self.state, "mode"), encoding="utf-8") as f:
                return f.read().strip() or "normal"
        except OSError:
            return "normal"

    def log_request(self, method, target, user):
        line = f"{method} {target}" + (f" user={user}" if user is not None else "") + "\n"
        with self.log_lock, open(os.path.join(self.state, "requests.log"), "a", encoding="utf-8") as f:
            f.write(line)
            f.flush()

    def log_timing(self, arrived, answered, method, target):
        """When a request came and when its answer had been sent, in seconds
        of the site's own steady clock, so tests can see requests overlap."""
        line = f"{arrived:.3f} {answered:.3f} {method} {target}\n"
        with self.log_lock, open(os.path.join(self.state, "timings.log"), "a", encoding="utf-8") as f:
            f.write(line)
            f.flush()


def basic_credentials(headers):
    """(user, password) of a Basic Authorization header, or None."""
    value = headers.get("authorization", "")
    scheme, _, encoded = value.partition(" ")
    if scheme.lower() != "basic":
        return None
    try:
        user, _, password = base64.b64decode(encoded.strip()).decode("utf-8").partition(":")
    except (ValueError, UnicodeDecodeError):
        return None
    return user, password


def parse_query(query):
    """The query's named values; the nameless last part is the cache-busting
    number, which the site ignores. Repeated names keep every value."""
    values = {}
    for part in query.split("&"):
        name, equals, value = part.partition("=")
        if equals:
            values.setdefault(name, []).append(urllib.parse.unquote(value))
    return values


def leading_number(text, default=0):
    digits = ""
    for c in text.strip():
        if not c.isdigit():
            break
        digits += c
    return int(digits) if digits else default


class Connection:
    """One accepted connection: reads one request and answers it."""

    def __init__(self, site, sock):
        self.site, self.sock = site, sock

    def run(self):
        try:
            self.sock.settimeout(60)
            reader = self.sock.makefile("rb")
            request_line = reader.readline(65537).decode("latin-1").rstrip("\r\n")
            headers = {}
            while True:
                line = reader.readline(65537).decode("latin-1").rstrip("\r\n")
                if not line:
                    break
                name, _, value = line.partition(":")
                headers[name.strip().lower()] = value.strip()
            parts = request_line.split(" ")
            if len(parts) < 2:
                return
            method, target = parts[0], parts[1]
            arrived = time.monotonic()
            credentials = basic_credentials(headers)
            self.site.log_request(method, target, credentials[0] if credentials else None)
            self.answer(method, target, credentials)
            self.site.log_timing(arrived, time.monotonic(), method, target)
        except OSError:
            pass
        finally:
            try:
                self.sock.close()
            except OSError:
                pass

    def send_head(self, status, reason, length, charset="windows-1252", content_type="text/html",
                  extra_headers=()):
        head = [f"HTTP/1.1 {status} {reason}",
                f"Content-Type: {content_type}; charset={charset}",
                f"Content-Length: {length}",
                "Connection: close"] + list(extra_headers)
        self.sock.sendall(("\r\n".join(head) + "\r\n\r\n").encode("latin-1"))

    def respond(self, status, reason, body, **head):
        self.send_head(status, reason, len(body), **head)
        self.sock.sendall(body)

    def answer(self, method, target, credentials):
        path, _, query = target.partition("?")
        values = parse_query(query)
        if method != "GET":
            self.respond(405, "Method Not Allowed", b"")
            return
        if path == "/tv/listning.php":
            self.listing(values, credentials)
        elif path in ("/expected/page", "/expected/guide"):
            self.expected(path, values)
        else:
            body = error_html(404, "Not Found", "Siden findes ikke.").encode("cp1252")
            self.respond(404, "Not Found", body)

    def listing(self, values, credentials):
        channel_id = values.get("KanalID", [""])[0]
        day = listing_day(leading_number(values.get("Dato", ["0"])[0]), self.site.now())
        category = leading_number(values["Kategori"][0]) if "Kategori" in values else None
        mode = self.site.mode()
        if mode in ("normal", "down"):  # "down" is the listening loop's
            mode = FAULT_IDS.get(channel_id, "normal")

        if mode == "silent":
            # Accepts and never answers.
            self.hold_open()
            return
        if mode == "auth" and credentials != (AUTH_USER, AUTH_PASSWORD):
            body = error_html(401, "Unauthorized", "Adgang nægtet.").encode("cp1252")
            self.respond(401, "Unauthorized", body,
                         extra_headers=['WWW-Authenticate: Basic realm="TV-oversigt"'])
            return

        status, reason, text, charset = response_for(mode, channel_id, day, category)
        body = text.encode(charset)
        if mode == "cut":
            # The headers promise the whole page; half of it comes.
            self.send_head(status, reason, len(body))
            self.sock.sendall(body[: len(body) // 2])
            self.sock.shutdown(socket.SHUT_RDWR)
            return
        if mode == "stall":
            # Half of the page, then silence on an open connection.
            self.send_head(status, reason, len(body), charset=charset)
            self.sock.sendall(body[: len(body) // 2])
            self.hold_open()
            return
        if mode == "slow":
            self.trickle(body, charset, wait_first=2.0, pieces=8, pause=0.5)
            return
        if mode == "paced":
            time.sleep(PACED_SECONDS)
        if mode in ("emptylate", "errorlate"):
            time.sleep(LATE_SECONDS)
        if mode == "trickle":
            # Longer in all than any 30 s bound, never 30 s without data.
            self.trickle(body, charset, wait_first=1.0, pieces=20, pause=2.0)
            return
        if mode == "endless":
            # The headers promise the whole page; its bytes come one at a
            # time, 5 s apart: never a stall, never an end.
            self.send_head(status, reason, len(body), charset=charset)
            deadline = time.monotonic() + ENDLESS_SECONDS
            for byte in body:
                if time.monotonic() >= deadline:
                    break
                self.sock.sendall(bytes([byte]))
                time.sleep(ENDLESS_PAUSE)
            return
        self.respond(status, reason, body, charset=charset)

    def hold_open(self):
        """Keeps the connection open without sending, for a bounded time."""
        deadline = time.monotonic() + SILENT_SECONDS
        while time.monotonic() < deadline:
            time.sleep(0.5)

    def trickle(self, body, charset, wait_first, pieces, pause):
        time.sleep(wait_first)
        self.send_head(200, "OK", len(body), charset=charset)
        size = -(-len(body) // pieces)
        for start in range(0, len(body), size):
            self.sock.sendall(body[start:start + size])
            if start + size < len(body):
                time.sleep(pause)

    def expected(self, path, values):
        """What Sendora should end up with for a listing request with the
        same KanalID and Dato (and Kategori values), without any fault:
        the page as Windows-1252 bytes, or the cache file's lines."""
        channel_id = values.get("KanalID", [""])[0]
        day = listing_day(leading_number(values.get("Dato", ["0"])[0]), self.site.now())
        categories = [leading_number(v) for v in values.get("Kategori", [])]
        mode = FAULT_IDS.get(channel_id, "normal")
        if path == "/expected/page":
            category = categories[0] if categories else None
            body = expected_text(response_for(mode, channel_id, day, category)[2])
        else:
            body = expected_guide(mode, channel_id, day, set(categories))
        self.respond(200, "OK", body, content_type="text/plain")


# ---------------------------------------------------------------- listening

def listen(address):
    host, _, port = address.rpartition(":")
    sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    try:
        sock.bind((host, int(port)))
    except OSError as error:
        sock.close()
        if error.errno != errno.EADDRINUSE:
            raise
        # Another program, the demo's own site perhaps, listens there.
        raise SystemExit(f"the sample listings site cannot listen on {address}: the address is already in use "
                         "(stop what listens there, or configure the build for another address: "
                         "-DSENDORA_LISTINGS_HOST=127.0.0.1:PORT)") from None
    sock.listen(64)
    return sock


# Set by SIGTERM: the listening loop ends at its next turn.
STOPPING = threading.Event()


def serve(address, state, now=None):
    """Accepts connections until stopped. The listening socket is closed
    while the mode file says "down", so connections are refused; the file
    "ready" exists exactly while the site listens and holds its address
    (port 0 picks a free port, kept when the site comes back)."""
    site = Site(state, now)
    ready = os.path.join(state, "ready")
    listener = None
    try:
        while not STOPPING.is_set():
            down = site.mode() == "down"
            if down and listener:
                listener.close()
                listener = None
                os.remove(ready)
            elif not down and not listener:
                listener = listen(address)
                host, port = listener.getsockname()[:2]
                address = f"{host}:{port}"
                with open(ready + ".new", "w", encoding="utf-8") as f:
                    f.write(address + "\n")
                os.replace(ready + ".new", ready)  # never seen half written
            if not listener:
                time.sleep(0.05)
                continue
            readable, _, _ = select.select([listener], [], [], 0.05)
            if readable:
                sock, _ = listener.accept()
                threading.Thread(target=Connection(site, sock).run, daemon=True).start()
    finally:
        if listener:
            listener.close()
        if os.path.exists(ready):
            os.remove(ready)


# ------------------------------------------------------------------ command line

def main():
    parser = argparse.ArgumentParser(description="The sample TV-listings site.")
    parser.add_argument("--address", help="host:port to listen on, such as 127.0.0.1:47080")
    parser.add_argument("--state", help="folder for ready, mode, now and requests.log")
    parser.add_argument("--now", type=fixed_time, metavar="'YYYY-MM-DD HH:MM:SS'",
                        help="the local date and time the listing days are taken from, instead of the clock")
    parser.add_argument("--print-page", nargs=2, metavar=("ID", "DATE"),
                        help="print the page of channel ID on listing day DATE (YYYY-MM-DD) as Windows-1252")
    parser.add_argument("--print-guide", nargs=2, metavar=("ID", "DATE"),
                        help="print the cache file lines Sendora should write for that page")
    parser.add_argument("--category", type=int, action="append", default=[],
                        help="category number: the category page, or an enabled category for --print-guide")
    parser.add_argument("--zone", choices=["local", "danish"], default="local",
                        help="whose clock decides the listing day: the machine's (local) or Denmark's")
    args = parser.parse_args()
    global ZONE
    ZONE = args.zone

    if args.print_page or args.print_guide:
        channel_id, date = args.print_page or args.print_guide
        day = datetime.date.fromisoformat(date)
        mode = FAULT_IDS.get(channel_id, "normal")
        if args.print_page:
            category = args.category[0] if args.category else None
            out = expected_text(response_for(mode, channel_id, day, category)[2])
        else:
            out = expected_guide(mode, channel_id, day, set(args.category))
        sys.stdout.buffer.write(out)
        return 0
    if not args.address or not args.state:
        parser.error("--address and --state are needed to serve")
    os.makedirs(args.state, exist_ok=True)
    # The handler only asks the listening loop to stop: an exception raised
    # from it can land in a callback of the interpreter's own (a thread's
    # clean-up), which swallows it, and the site would never stop.
    signal.signal(signal.SIGTERM, lambda *_: STOPPING.set())
    try:
        serve(args.address, args.state, args.now)
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
