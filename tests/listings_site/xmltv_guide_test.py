"""The sample listings site's XMLTV guide: its channels and shows against
the site's own listing pages, its times on both clock-change nights, the
format's validator, and each of the guide's fault modes as served."""

import datetime
import gzip
import html
import os
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ElementTree
import zlib
import zoneinfo

sys.dont_write_bytecode = True  # no __pycache__ beside the tests or the tool
from listings_site_test import HERE, SHOW, SiteProcess, site  # noqa: E402

PROGRAM_ID_SOURCE = os.path.join(HERE, "..", "..", "settings", "program_id_table.cpp")
COPENHAGEN = zoneinfo.ZoneInfo("Europe/Copenhagen")
# Moments of the site's clock: an ordinary day, the evening and the early
# morning of the year's turn (before 05:00 the listing day is the day
# before), the weeks of both clock changes.
GUIDE_MOMENTS = [datetime.datetime(2024, 10, 18, 12, 0), datetime.datetime(2026, 12, 31, 23, 30),
                 datetime.datetime(2027, 1, 1, 4, 59, 59), datetime.datetime(2027, 3, 27, 12, 0),
                 datetime.datetime(2026, 10, 24, 12, 0)]


def folded_name(text):
    """A channel name as Sendora's XMLTV reader compares names: lower case
    (ASCII and Latin-1 letters), without blanks and punctuation."""
    folded = ""
    for c in text:
        code = ord(c)
        if ord("A") <= code <= ord("Z") or (0xC0 <= code <= 0xDE and code != 0xD7):
            code += 0x20
        if chr(code).isascii() and chr(code).isalnum() or (code >= 0xDF and code not in (0xF7, 0xFFFD)):
            folded += chr(code)
    return folded


def expected_time(local):
    """A Danish clock time as XMLTV, by the zone database: the hour that
    never comes in March as the moment of the change, 03:00 +0200."""
    moment = local.replace(tzinfo=COPENHAGEN)
    if moment.astimezone(datetime.timezone.utc).astimezone(COPENHAGEN).replace(tzinfo=None) != local:
        moment = local.replace(hour=3, minute=0, tzinfo=COPENHAGEN)
    return moment.strftime("%Y%m%d%H%M%S %z")


def utc_of(xmltv):
    return datetime.datetime.strptime(xmltv, "%Y%m%d%H%M%S %z")


def validate(test, document):
    """Runs the XMLTV format's own validator on a document when it is
    installed (scripts/setup installs it), offline."""
    if not shutil.which("tv_validate_file"):
        return
    with tempfile.NamedTemporaryFile(suffix=".xml") as f:
        f.write(document)
        f.flush()
        env = {k: v for k, v in os.environ.items() if k not in ("http_proxy", "https_proxy")}
        env["XMLTV_SUPPLEMENT"] = "/usr/share/xmltv"  # the DTD from the package, never fetched
        result = subprocess.run(["tv_validate_file", f.name], capture_output=True, text=True, env=env, timeout=120)
    test.assertEqual((result.returncode, result.stdout + result.stderr), (0, "Validated ok.\n"))


class XmltvGuide(unittest.TestCase):
    def test_the_channels_are_the_program_id_tables_and_each_key_finds_its_own(self):
        with open(PROGRAM_ID_SOURCE, encoding="ascii") as f:
            declared = int(re.search(r"std::array<ProgramIdRow, (\d+)>", f.read()).group(1))
        rows = site.program_id_rows()
        self.assertEqual(len(rows), declared)  # the reading of the table misses no row
        for row in [("TV2", "1"), ("DR1", "3"), ("3+", "5"), ("KANALKØBENHAVN", "109"), ("TV2ØST", "23"),
                    ("TVDKÅLBORG", "104"), ("VH-1", "52"), ("TV5", "69")]:
            self.assertIn(row, rows)
        document = ElementTree.fromstring(site.guide_xml(GUIDE_MOMENTS[0]))
        channels = {c.get("id"): [n.text for n in c.findall("display-name")] for c in document.findall("channel")}
        self.assertEqual(len(channels), len(rows))
        by_id = {c.xmltv_id: c.site_id for c in site.guide_channels()}
        for key, site_id in rows:
            with self.subTest(key=key):
                found = [xmltv_id for xmltv_id, names in channels.items()
                         if folded_name(key) in [folded_name(n) for n in [xmltv_id, xmltv_id.split(".")[0]] + names]]
                self.assertEqual(len(found), 1)
                self.assertEqual(by_id[found[0]], site_id)
                self.assertRegex(found[0], r"^[a-z0-9-]+\.dk$")
        self.assertEqual(channels["dr1.dk"], ["DR1"])
        self.assertEqual(channels["tv2oest.dk"], ["TV 2 Øst"])

    def test_the_guide_holds_exactly_the_pages_shows_over_seven_listing_days(self):
        names = {number: name for name, number, _ in site.CATEGORIES}
        for now in GUIDE_MOMENTS:
            with self.subTest(now=now):
                data = site.guide_xml(now)
                self.assertTrue(data.startswith(b'<?xml version="1.0" encoding="UTF-8"?>\n'
                                                b'<!DOCTYPE tv SYSTEM "xmltv.dtd">\n<tv '))
                programmes = {}
                for p in ElementTree.fromstring(data).iter("programme"):
                    programmes.setdefault(p.get("channel"), []).append(p)
                days = [site.listing_day(offset, now) for offset in range(7)]
                self.assertEqual(days[0], now.date() if now.hour >= 5 else now.date() - datetime.timedelta(days=1))
                for channel in site.guide_channels():
                    expected = []
                    for day in days:
                        shows = site.make_shows(channel.site_id, day)
                        for show, after in zip(shows, shows[1:] + [None]):
                            start = datetime.datetime.combine(
                                day, datetime.time(int(show.start[:2]), int(show.start[3:])))
                            if show.start < "05:00":
                                start += datetime.timedelta(days=1)
                            if after:
                                stop = datetime.datetime.combine(
                                    day, datetime.time(int(after.start[:2]), int(after.start[3:])))
                                if after.start < "05:00":
                                    stop += datetime.timedelta(days=1)
                            else:
                                stop = start + datetime.timedelta(minutes=35)
                            expected.append((expected_time(start), expected_time(stop), html.unescape(show.title),
                                             html.unescape(show.description) or None, names[show.category]))
                    got = [(p.get("start"), p.get("stop"), p.findtext("title"), p.findtext("desc"),
                            p.findtext("category")) for p in programmes[channel.xmltv_id]]
                    self.assertEqual(got, expected, channel.key)
                    for p in programmes[channel.xmltv_id]:
                        self.assertEqual([e.get("lang") for e in p], ["da"] * len(p))
                        self.assertLessEqual(utc_of(p.get("start")), utc_of(p.get("stop")))

    def test_the_titles_read_as_the_pages_show_them(self):
        # The page's entities become characters, the XML's own escaped.
        now = GUIDE_MOMENTS[0]
        day = site.listing_day(0, now)
        page = site.page_for("normal", "1", day, None)
        page_titles = [html.unescape(title) for _, title, _ in SHOW.findall(page)]
        guide = ElementTree.fromstring(site.guide_xml(now))
        titles = [p.findtext("title") for p in guide.iter("programme") if p.get("channel") == "tv2.dk"]
        self.assertEqual(titles[:len(page_titles)], page_titles)
        text = site.guide_xml(now).decode("utf-8")
        for raw, written in [("Hjem &amp; have", "Hjem &amp; have"), ("Vejret &#248;st for Storeb&aelig;lt",
                                                                        "Vejret øst for Storebælt"),
                             ("Quizzen &quot;Hvem ved mest?&quot;", 'Quizzen "Hvem ved mest?"'),
                             ("Om livet på landet &ndash; før og nu.", "Om livet på landet \u2013 før og nu.")]:
            with self.subTest(raw=raw):
                self.assertEqual(site.guide_text(raw), written)
                self.assertIn(f">{written}</", text)

    def test_times_carry_denmarks_offset_on_both_clock_change_nights(self):
        rows = [
            ("2026-12-31 23:59", "20261231235900 +0100"), ("2027-01-01 00:00", "20270101000000 +0100"),
            ("2027-03-28 01:59", "20270328015900 +0100"),
            # The hour that never comes: the moment the clock jumps to 03:00.
            ("2027-03-28 02:00", "20270328030000 +0200"), ("2027-03-28 02:20", "20270328030000 +0200"),
            ("2027-03-28 02:59", "20270328030000 +0200"), ("2027-03-28 03:00", "20270328030000 +0200"),
            ("2027-03-27 02:20", "20270327022000 +0100"),
            # The hour that comes twice: its first pass.
            ("2026-10-25 01:59", "20261025015900 +0200"), ("2026-10-25 02:30", "20261025023000 +0200"),
            ("2026-10-25 03:00", "20261025030000 +0100"), ("2026-07-01 12:00", "20260701120000 +0200"),
        ]
        for local, written in rows:
            with self.subTest(local=local):
                moment = datetime.datetime.strptime(local, "%Y-%m-%d %H:%M")
                self.assertEqual(site.xmltv_time(moment), written)
                self.assertEqual(expected_time(moment), written)

    def test_the_guides_of_both_clock_change_weeks_pass_the_validator(self):
        for now in GUIDE_MOMENTS[3:]:
            with self.subTest(now=now):
                validate(self, site.guide_xml(now))

    def test_the_bomb_expands_past_two_gibibytes_of_small_nodes(self):
        bomb = site.bomb_gzip()
        self.assertIs(site.bomb_gzip(), bomb)  # made once
        self.assertLess(len(bomb), 16 * 1024 * 1024)
        inflater = zlib.decompressobj(wbits=31)  # gzip, its CRC and length checked at the end
        expanded, first, rest, tail = 0, b"", b"", b""
        pending = bomb
        while pending:
            piece = inflater.decompress(pending, 1024 * 1024)
            pending = inflater.unconsumed_tail
            if not first:
                first, piece = piece[:len(site.BOMB_HEAD)], piece[len(site.BOMB_HEAD):]
                expanded += len(first)
            expanded += len(piece)
            # Nothing but whole filler elements, a blank run at the end: no
            # text or other node grows.
            rest = (rest + piece).replace(site.BOMB_ELEMENT, b"")
            tail = rest[-64:]
            self.assertLess(len(rest), 2 * len(site.BOMB_ELEMENT) + 64)
        self.assertTrue(inflater.eof)
        self.assertEqual(expanded, 2 * 1024 ** 3 + 16 * 1024 ** 2)
        self.assertTrue(first.startswith(b'<?xml version="1.0" encoding="UTF-8"?>\n<!DOCTYPE tv SYSTEM "xmltv.dtd">'))
        self.assertIn(b'<channel id="dr1.dk">', first)
        self.assertEqual(tail.strip(b" "), b"\n</tv>\n")
        head = ElementTree.XMLPullParser()
        head.feed(first + site.BOMB_ELEMENT * 3)  # well-formed so far
        self.assertEqual([e.tag for _, e in head.read_events()], ["display-name", "channel"] + ["filler"] * 3)

    def test_the_cut_documents_end_inside(self):
        document = site.guide_xml(GUIDE_MOMENTS[0])
        cut = site.cut_mid_element(document)
        self.assertTrue(document.startswith(cut))
        self.assertGreater(len(cut), len(document) // 2)
        self.assertTrue(cut.endswith(b"<programme sta"))
        with self.assertRaises(ElementTree.ParseError):
            ElementTree.fromstring(cut)
        compressed = site.gzipped(document)
        cut = site.cut_mid_stream(compressed)
        inflater = zlib.decompressobj(wbits=31)
        part = inflater.decompress(cut)
        self.assertFalse(inflater.eof)  # no end of stream
        self.assertTrue(document.startswith(part))
        self.assertGreater(len(part), len(document) // 4)
        with self.assertRaises(EOFError):
            gzip.decompress(cut)


class ServedGuide(SiteProcess):
    """The guide as the site serves it, with its clock pinned so that every
    request of a test gets the same listing days."""

    NOW = "2027-03-27 12:00:00"

    def setUp(self):
        super().setUp()
        with open(os.path.join(self.state, "now"), "w", encoding="utf-8") as f:
            f.write(self.NOW + "\n")
        self.document = site.guide_xml(site.fixed_time(self.NOW))

    def set_mode(self, word):
        with open(os.path.join(self.state, "mode"), "w", encoding="utf-8") as f:
            f.write(word + "\n")

    def test_the_plain_and_the_gzip_guide_are_the_same_document_served_as_files(self):
        for target, kind in [("/xmltv/guide.xml", "application/xml"), ("/xmltv/guide.xml.gz", "application/gzip"),
                             ("/xmltv/guide.xml.gz?4711", "application/gzip")]:
            with self.subTest(target=target):
                head, body = self.raw_get(target)
                self.assertTrue(head.startswith("HTTP/1.1 200 OK\r\n"))
                self.assertIn(f"\r\nContent-Type: {kind}\r\n", head + "\r\n")
                self.assertNotIn("content-encoding", head.lower())
                self.assertIn(f"\r\nContent-Length: {len(body)}\r\n", head + "\r\n")
                if kind == "application/gzip":
                    self.assertEqual(body[:2], b"\x1f\x8b")
                    body = gzip.decompress(body)
                self.assertEqual(body, self.document)
        self.assertEqual(self.log(), ["GET /xmltv/guide.xml", "GET /xmltv/guide.xml.gz", "GET /xmltv/guide.xml.gz?4711"])

    def test_each_fault_gives_what_it_names(self):
        plain, compressed = self.document, site.gzipped(self.document)
        for name in ["guide.xml", "guide.xml.gz"]:
            whole = compressed if name.endswith(".gz") else plain
            with self.subTest(fault="truncated", name=name):
                status, _, body = self.get(f"/xmltv/truncated/{name}")
                self.assertEqual(status, 200)
                self.assertTrue(whole.startswith(body))
                self.assertLess(len(body), len(whole))
            with self.subTest(fault="notxml", name=name):
                status, kind, body = self.get(f"/xmltv/notxml/{name}")
                self.assertEqual((status, kind), (200, "text/html; charset=windows-1252"))
                self.assertTrue(body.startswith(b"<!DOCTYPE html>"))
                with self.assertRaises(ElementTree.ParseError):
                    ElementTree.fromstring(body)
            with self.subTest(fault="servererror", name=name):
                status, kind, body = self.get(f"/xmltv/servererror/{name}")
                self.assertEqual((status, kind), (500, "text/html; charset=windows-1252"))
                self.assertIn(b"Internal Server Error", body)
            with self.subTest(fault="oversized", name=name):
                head, body = self.raw_get(f"/xmltv/oversized/{name}")
                self.assertIn("\r\nContent-Length: 3221225472\r\n", head + "\r\n")
                self.assertGreater(3221225472, 2 * 1024 ** 3)
                self.assertEqual(body, whole[:site.OVERSIZED_SENT])
            with self.subTest(fault="entities", name=name):
                status, _, body = self.get(f"/xmltv/entities/{name}")
                text = (gzip.decompress(body) if name.endswith(".gz") else body).decode("utf-8")
                subset = text[text.index("<!DOCTYPE tv SYSTEM \"xmltv.dtd\" ["):text.index("]>")]
                self.assertIn('<!ENTITY l0 "ha! ha! ">', subset)
                for level in range(1, 10):
                    self.assertIn(f'<!ENTITY l{level} "{f"&l{level - 1};" * 10}">', subset)
                self.assertIn(f'<!ENTITY remote SYSTEM "http://{self.address}{site.ENTITY_PATH}">', subset)
                self.assertIn('<title lang="da">&l9;</title>\n    <desc lang="da">&remote;</desc>', text)
            with self.subTest(fault="bomb", name=name):
                status, kind, body = self.get(f"/xmltv/bomb/{name}")
                self.assertEqual((status, kind, body), (200, "application/gzip", site.bomb_gzip()))
            with self.subTest(fault="unknown", name=name):
                self.assertEqual(self.get(f"/xmltv/nosuch/{name}")[0], 404)
        # A reader that fetched the external entity would show in the log.
        self.assertEqual(self.get(site.ENTITY_PATH)[:2], (200, "text/plain; charset=utf-8"))
        self.assertEqual(len([line for line in self.log() if site.ENTITY_PATH in line]), 1)

    def test_the_mode_file_applies_its_guide_faults_and_leaves_the_rest(self):
        rows = [("servererror", "/xmltv/guide.xml.gz", 500), ("notfound", "/xmltv/guide.xml", 404),
                ("notxml", "/xmltv/truncated/guide.xml", 200), ("down", "/xmltv/servererror/guide.xml", None)]
        for word, target, status in rows:
            with self.subTest(word=word):
                self.set_mode(word)
                if status is None:
                    self.wait_for_ready(False)
                    with self.assertRaises(ConnectionRefusedError):
                        socket.create_connection(tuple(self.address.rsplit(":", 1)), timeout=5)
                    continue
                got, kind, body = self.get(target)
                self.assertEqual(got, status)
                self.assertTrue(kind.startswith("text/html"))
        self.set_mode("bomb")  # a guide's fault leaves the pages as they are
        self.wait_for_ready(True)
        status, _, page = self.get("/tv/listning.php?Periode=1&Dato=0&KanalID=3&1")
        self.assertEqual((status, page), (200, self.get("/expected/page?KanalID=3&Dato=0")[2]))
        self.assertEqual(self.get("/xmltv/guide.xml")[2], site.bomb_gzip())

    def test_slow_brings_the_whole_guide_and_silent_nothing(self):
        # Both at once, so that the test waits for the slower only.
        host, port = self.address.rsplit(":", 1)
        silent = socket.create_connection((host, int(port)), timeout=10)
        self.addCleanup(silent.close)
        silent.sendall(b"GET /xmltv/silent/guide.xml.gz HTTP/1.1\r\nHost: x\r\n\r\n")
        status, kind, body = self.get("/xmltv/slow/guide.xml.gz")
        self.assertEqual((status, kind, gzip.decompress(body)), (200, "application/gzip", self.document))
        silent.settimeout(0.5)
        with self.assertRaises(socket.timeout):
            silent.recv(1)
        self.assertIn("GET /xmltv/silent/guide.xml.gz", self.log())


if __name__ == "__main__":
    unittest.main()
