#!/usr/bin/env python3
"""The sample listings site: a loopback HTTP server in the shape of the
TV-listings site that Sendora scrapes, with fault modes for tests.

    listings_site.py --address 127.0.0.1:PORT --state DIR [--now "YYYY-MM-DD HH:MM:SS"]
    listings_site.py --print-page ID DATE [--category N]
    listings_site.py --print-guide ID DATE [--category N ...]

Sections: the data of a listing day; page building; fault modes; the
XMLTV guide; the request handler; the listening loop; the command line.
README.md beside this file describes the pages, the fault modes, the
reserved channel ids and the guide.

The XMLTV guide: GET /xmltv/guide.xml (application/xml) and
/xmltv/guide.xml.gz (application/gzip), every built-in channel over seven
listing days. Its faults by path, /xmltv/FAULT/guide.xml[.gz], with FAULT
one of truncated, notxml, oversized, bomb, entities, servererror, slow,
silent; or for every guide request by the same word (notfound too) in the
mode file.
"""

import argparse
import base64
import datetime
import errno
import gzip
import html
import os
import random
import re
import select
import signal
import socket
import struct
import sys
import threading
import time
import urllib.parse
import xml.sax.saxutils
import zlib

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
    "950": "silent", "951": "endless", "952": "drip", "960": "auth",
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
# The drip: a byte twice a second, above any client's bound on a slow body,
# so that only a deadline ends it.
DRIP_PAUSE = 0.5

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


# ---------------------------------------------------------------- XMLTV guide

# The guide at /xmltv/guide.xml (and .xml.gz) holds, for every channel of
# Sendora's built-in program-ID table, the shows of that channel's listing
# pages over the current listing day and the six after it.
GUIDE_DAYS = 7
# As Sendora reads a page: the last show ends 35 minutes after its start.
LAST_SHOW_MINUTES = 35
PROGRAM_ID_TABLE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "settings",
                                "program_id_table.cpp")
GUIDE_HEAD = '<?xml version="1.0" encoding="UTF-8"?>\n<!DOCTYPE tv SYSTEM "xmltv.dtd"{subset}>\n'
GUIDE_TV = '<tv generator-info-name="Sendora sample listings site">\n'
# The ASCII spelling of the letters of a channel key that an XMLTV id holds.
ID_SPELLING = {"+": "plus", "Æ": "ae", "Ø": "oe", "Å": "aa", "-": "-"}


def program_id_rows():
    """The built-in program-ID table's (channel key, site id) rows, read
    from the table's own source so that the guide never lists other
    channels than Sendora's defaults. Keys as text (Danish letters
    decoded from their Windows-1252 escapes)."""
    with open(PROGRAM_ID_TABLE, encoding="ascii") as f:
        source = f.read()
    table = source[source.index("ProgramIdTable = {{"):source.index("}};")]
    rows = []
    for literals, site_id in re.findall(r'\{((?:\s*"(?:[^"\\]|\\.)*")+)\s*,\s*"(\d+)"\}', table):
        escaped = "".join(re.findall(r'"((?:[^"\\]|\\.)*)"', literals))
        key = re.sub(r"\\x([0-9A-Fa-f]{2})", lambda m: bytes([int(m.group(1), 16)]).decode("cp1252"), escaped)
        rows.append((key, site_id))
    return rows


class GuideChannel:
    def __init__(self, key, site_id):
        self.key = key
        self.site_id = site_id
        # "DR1" -> "dr1.dk", "3+" -> "3plus.dk", "TV2ØST" -> "tv2oest.dk": the
        # part before the dot folds as the key does wherever the key is ASCII.
        self.xmltv_id = "".join(ID_SPELLING.get(c, c.lower() if c.isalnum() else "") for c in key) + ".dk"
        # The name the site's pages give the channel, else the key itself.
        self.name = CHANNEL_NAMES.get(site_id, key)


def guide_channels():
    return [GuideChannel(key, site_id) for key, site_id in program_id_rows()]


def xmltv_time(local):
    """A Danish clock time (a naive datetime) as XMLTV writes it, with
    Denmark's offset of that moment: +0200 from 03:00 on the last Sunday of
    March to 03:00 on the last Sunday of October, else +0100. The hour that
    comes twice in October reads as its first pass (+0200). A clock time in
    the hour that never comes in March (02:00-02:59) is written as the
    moment of the change, 03:00 +0200: the meters read a page's times as
    clock texts, and every such text is passed when the clock jumps to
    03:00, so a show listed at 02:20 is on from then, and one that starts
    and ends in that hour is never on. The document's shows are thus on
    when the page's are, and none stops before it starts."""
    spring = datetime.datetime.combine(last_sunday(local.year, 3), datetime.time(2))
    if spring <= local < spring + datetime.timedelta(hours=1):
        local = spring + datetime.timedelta(hours=1)
    summer_from = spring + datetime.timedelta(hours=1)
    summer_to = datetime.datetime.combine(last_sunday(local.year, 10), datetime.time(3))
    return f"{local:%Y%m%d%H%M%S} +0{2 if summer_from <= local < summer_to else 1}00"


def show_moment(day, hhmm):
    """The Danish clock time of a show's start on a listing day: times
    before 05:00 belong to the next morning."""
    minute = int(hhmm[:2]) * 60 + int(hhmm[3:])
    date = day + datetime.timedelta(days=1) if minute < DAY_START else day
    return datetime.datetime.combine(date, datetime.time(minute // 60, minute % 60))


def guide_text(text):
    """A page's field (HTML entities as the page holds them) as XML text."""
    return xml.sax.saxutils.escape(html.unescape(text))


def programme_xml(channel, show, start, stop):
    names = {number: name for name, number, _ in CATEGORIES}
    parts = [f'  <programme start="{xmltv_time(start)}" stop="{xmltv_time(stop)}" channel="{channel.xmltv_id}">\n',
             f'    <title lang="da">{guide_text(show.title)}</title>\n']
    if show.description:
        parts.append(f'    <desc lang="da">{guide_text(show.description)}</desc>\n')
    parts.append(f'    <category lang="da">{guide_text(names[show.category])}</category>\n  </programme>\n')
    return "".join(parts)


def guide_xml(now, subset=""):
    """The guide as UTF-8 bytes for the site's clock `now`, with `subset`
    (an internal DTD subset) in its DOCTYPE."""
    channels = guide_channels()
    parts = [GUIDE_HEAD.format(subset=subset), GUIDE_TV]
    parts += [f'  <channel id="{c.xmltv_id}">\n    <display-name lang="da">{guide_text(c.name)}</display-name>\n'
              "  </channel>\n" for c in channels]
    days = [listing_day(offset, now) for offset in range(GUIDE_DAYS)]
    for channel in channels:
        for day in days:
            shows = make_shows(channel.site_id, day)
            starts = [show_moment(day, show.start) for show in shows]
            stops = starts[1:] + [starts[-1] + datetime.timedelta(minutes=LAST_SHOW_MINUTES)]
            parts += [programme_xml(channel, show, start, stop) for show, start, stop in zip(shows, starts, stops)]
    parts.append("</tv>\n")
    return "".join(parts).encode("utf-8")


def gzipped(data):
    # No name and no time in the gzip header: the same document always
    # gives the same bytes.
    return gzip.compress(data, mtime=0)


# The guide's fault modes, by the path /xmltv/<fault>/guide.xml[.gz] or by
# the same word in the state folder's mode file.
GUIDE_FAULTS = ["truncated", "notxml", "oversized", "bomb", "entities", "servererror", "slow", "silent",
                "notfound"]
# The length that the oversized answer announces, 3 GiB: above the 2 GiB
# that Sendora takes of a document. Only its first OVERSIZED_SENT bytes come.
OVERSIZED_LENGTH = 3 * 1024 ** 3
OVERSIZED_SENT = 8 * 1024
# The bomb expands to this many bytes, 2 GiB + 16 MiB.
BOMB_EXPANDED = 2 * 1024 ** 3 + 16 * 1024 ** 2
# The bomb's filler: one empty element with a long attribute, repeated
# without blanks between. Each is a node of its own that a streaming reader
# takes and drops: comments would pile up (libxml2's reader, as in
# `xmllint --stream`, keeps the comments of the open element: 5 GB for
# 200 MB of them), and blanks between elements make text nodes. The long
# attribute keeps the nodes few (1 KiB each, two million in all), so that a
# reader gets through the 2 GiB in seconds, also built with the sanitizers:
# 128-byte elements took over a minute there. 4 KiB ones made libxml2's
# reader fail by itself ("growing input buffer") before the 2 GiB. The gzip
# is about 1/460 of the expansion.
BOMB_ELEMENT = b'<filler pad="' + b"x" * 1008 + b'"/>'
BOMB_CHUNK = BOMB_ELEMENT * 1024  # a megabyte
BOMB_HEAD = (GUIDE_HEAD.format(subset="") + GUIDE_TV + '  <channel id="dr1.dk">\n    <display-name lang="da">DR1'
             "</display-name>\n  </channel>\n").encode("utf-8")
BOMB_TAIL = b"\n</tv>\n"
# A proxy's or a portal's error page in place of the file, answered with
# 200: HTML that is not XML either (an unclosed <meta>, <br>, &oslash;).
NOT_XML_PAGE = ("<!DOCTYPE html>\n<html><head><meta charset=\"windows-1252\"><title>Tjenesten er utilg\u00e6ngelig"
                "</title></head>\n<body><h1>Tjenesten er midlertidigt utilg\u00e6ngelig</h1>\n"
                "<p>Pr&oslash;v igen senere.<br>Beklager ulejligheden.</p></body></html>\n")
GUIDE_PATH = re.compile(r"/xmltv/(?:([a-z]+)/)?guide\.xml(\.gz)?")
ENTITY_PATH = "/xmltv/entity.txt"
# Ten levels of ten: 8 * 10**9 bytes if a reader expanded the title.
LAUGHS = '<!ENTITY l0 "ha! ha! ">\n' + "".join(f'<!ENTITY l{n} "{f"&l{n - 1};" * 10}">\n' for n in range(1, 10))

_bomb = None
_bomb_lock = threading.Lock()


def bomb_gzip():
    """The bomb's gzip bytes, made on first use and kept (a few MB). Each
    megabyte of filler is compressed once after a full flush, which leaves
    the compressor without history, so the same bytes stand for every
    megabyte after it; the trailer's CRC covers the whole expansion."""
    global _bomb
    with _bomb_lock:
        if _bomb is not None:
            return _bomb
        filler = BOMB_EXPANDED - len(BOMB_HEAD) - len(BOMB_TAIL)
        chunks, rest = divmod(filler, len(BOMB_CHUNK))
        elements, blanks = divmod(rest, len(BOMB_ELEMENT))
        last = BOMB_ELEMENT * elements + b" " * blanks + BOMB_TAIL
        deflate = zlib.compressobj(9, zlib.DEFLATED, -15)
        head = deflate.compress(BOMB_HEAD) + deflate.flush(zlib.Z_FULL_FLUSH)
        chunk = deflate.compress(BOMB_CHUNK) + deflate.flush(zlib.Z_FULL_FLUSH)
        again = deflate.compress(BOMB_CHUNK) + deflate.flush(zlib.Z_FULL_FLUSH)
        assert chunk == again, "a full flush must leave the compressor as it was"
        end = deflate.compress(last) + deflate.flush()
        crc = zlib.crc32(BOMB_HEAD)
        for _ in range(chunks):
            crc = zlib.crc32(BOMB_CHUNK, crc)
        crc = zlib.crc32(last, crc)
        header = b"\x1f\x8b\x08\x00\x00\x00\x00\x00\x02\xff"
        trailer = struct.pack("<II", crc, BOMB_EXPANDED & 0xFFFFFFFF)
        _bomb = header + head + chunk * chunks + end + trailer
        return _bomb


def entities_xml(now, address):
    """The guide with entities declared in its DOCTYPE: a billion laughs in
    the first programme's title, and an external entity on the site itself
    in its description, whose fetch the request log would show."""
    subset = f' [\n{LAUGHS}<!ENTITY remote SYSTEM "http://{address}{ENTITY_PATH}">\n]'
    return re.sub(rb'<title lang="da">[^<]*</title>\n',
                  b'<title lang="da">&l9;</title>\n    <desc lang="da">&remote;</desc>\n', guide_xml(now, subset), 1)


def cut_mid_element(document):
    """The plain document cut halfway, inside the start tag of a programme."""
    at = document.index(b"<programme ", len(document) // 2)
    return document[:at + len(b"<programme sta")]


def cut_mid_stream(compressed):
    """A gzip cut in the middle of its deflate stream: no end of stream, no
    trailer."""
    return compressed[:len(compressed) // 2]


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
        """The status line and headers; `charset` None for a type without one."""
        head = [f"HTTP/1.1 {status} {reason}",
                f"Content-Type: {content_type}" + (f"; charset={charset}" if charset else ""),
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
        elif GUIDE_PATH.fullmatch(path):
            self.guide(*GUIDE_PATH.fullmatch(path).groups())
        elif path == ENTITY_PATH:
            self.respond(200, "OK", b"fetched\n", content_type="text/plain", charset="utf-8")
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
        if mode in ("endless", "drip"):
            # The headers promise the whole page; its bytes come one at a
            # time, 5 s (0.5 s) apart: never a stall, never an end.
            pause = ENDLESS_PAUSE if mode == "endless" else DRIP_PAUSE
            self.send_head(status, reason, len(body), charset=charset)
            deadline = time.monotonic() + ENDLESS_SECONDS
            for byte in body:
                if time.monotonic() >= deadline:
                    break
                self.sock.sendall(bytes([byte]))
                time.sleep(pause)
            return
        self.respond(status, reason, body, charset=charset)

    def hold_open(self):
        """Keeps the connection open without sending, for a bounded time."""
        deadline = time.monotonic() + SILENT_SECONDS
        while time.monotonic() < deadline:
            time.sleep(0.5)

    def trickle(self, body, charset, wait_first, pieces, pause, content_type="text/html"):
        time.sleep(wait_first)
        self.send_head(200, "OK", len(body), charset=charset, content_type=content_type)
        size = -(-len(body) // pieces)
        for start in range(0, len(body), size):
            self.sock.sendall(body[start:start + size])
            if start + size < len(body):
                time.sleep(pause)

    def guide(self, fault, gz):
        """The XMLTV guide, plain or gzip-compressed as a file is served, in
        the fault of its path or, when the mode file names a guide fault,
        in that one."""
        mode = self.site.mode()
        fault = mode if mode in GUIDE_FAULTS else fault or "normal"
        if fault not in GUIDE_FAULTS + ["normal"]:
            fault = "notfound"
        if fault == "silent":
            self.hold_open()
            return
        if fault == "notxml":
            self.respond(200, "OK", NOT_XML_PAGE.encode("cp1252"))
            return
        if fault in ("notfound", "servererror"):
            status, reason, message = {"notfound": (404, "Not Found", "Siden findes ikke."),
                                       "servererror": (500, "Internal Server Error", "Der opstod en fejl.")}[fault]
            self.respond(status, reason, error_html(status, reason, message).encode("cp1252"))
            return
        kind = {"charset": None, "content_type": "application/gzip" if gz or fault == "bomb" else "application/xml"}
        if fault == "bomb":
            # Gzip bytes whatever the name: a reader tells them by their start.
            self.respond(200, "OK", bomb_gzip(), **kind)
            return
        now = self.site.now()
        if fault == "entities":
            document = entities_xml(now, "%s:%d" % self.sock.getsockname()[:2])
        else:
            document = guide_xml(now)
        body = gzipped(document) if gz else document
        if fault == "truncated":
            body = cut_mid_stream(body) if gz else cut_mid_element(body)
        if fault == "oversized":
            # The headers announce 3 GiB; a few KB come, then the connection closes.
            self.send_head(200, "OK", OVERSIZED_LENGTH, **kind)
            self.sock.sendall(body[:OVERSIZED_SENT])
            self.sock.shutdown(socket.SHUT_RDWR)
            return
        if fault == "slow":
            self.trickle(body, wait_first=2.0, pieces=8, pause=0.5, **kind)
            return
        self.respond(200, "OK", body, **kind)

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
