#!/usr/bin/env python3
"""Writes the seed corpus of each fuzz target from the sample listings
site's pages, in the input layout of each target's header comment:

    tests/fuzz/make_corpus.py [OUTPUT_FOLDER]

OUTPUT_FOLDER defaults to tests/fuzz/corpus. Only the seed files named here
are rewritten; regression inputs kept beside them stay as they are.
"""

import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
SITE = os.path.join(HERE, "..", "..", "tools", "listings-site", "listings_site.py")
DATE = "2024-10-18"  # a Friday; the show lookup target's clock is in October 2024 too

# Index of each category in the plug-in's category table (its fixed order).
CATEGORY_INDEX = {"Alment": 0, "Børn": 1, "Erotik": 5, "Film": 6, "Serier": 16}
CATEGORY_NUMBER = {"Alment": 5, "Børn": 1, "Erotik": 61, "Film": 13, "Serier": 28}


def site(*args):
    return subprocess.run([sys.executable, SITE, *args], check=True, capture_output=True).stdout


def page(channel_id, category=None):
    extra = ["--category", str(CATEGORY_NUMBER[category])] if category else []
    return site("--print-page", channel_id, DATE, *extra)


def guide(channel_id, categories=()):
    extra = []
    for name in categories:
        extra += ["--category", str(CATEGORY_NUMBER[name])]
    source = b"[Data fra http://127.0.0.1/tv/ for TV2 Fredag opdateret d. 18/10/2024 kl. 06:00:00]\r\n"
    return source + site("--print-guide", channel_id, DATE, *extra)


def enabled_bytes(categories):
    bits = 0
    for name in categories:
        bits |= 1 << CATEGORY_INDEX[name]
    return bytes([bits & 0xFF, (bits >> 8) & 0xFF, (bits >> 16) & 0xFF])


def listing_inputs():
    # Control bytes: AdvancedDownload, three bytes of enabled categories, hour.
    plain = bytes([0, 0, 0, 0, 12])
    inputs = {"normal": plain + page("1")}
    # Fault pages of the site: each marker missing in turn, the page whose
    # unbounded scan would loop, the page with no shows.
    for channel_id, name in [("911", "no_nbsp"), ("912", "no_date"), ("913", "no_table"),
                             ("914", "no_div"), ("915", "no_title"), ("916", "no_description"),
                             ("917", "loop"), ("920", "no_shows")]:
        inputs[name] = plain + page(channel_id)
    # Category pages are served in the table's order after the listing page.
    categories = ["Børn", "Erotik", "Serier"]
    inputs["categories"] = (bytes([1]) + enabled_bytes(categories) + bytes([4]) + page("1") + b"\0" +
                            b"\0".join(page("1", name) for name in categories))
    inputs["before_five"] = bytes([0, 0, 0, 0, 3]) + page("3")
    return inputs


def trimmed(page_bytes):
    # A page with its markers and faults as they are, but without the style
    # and script blocks and with the first four and last three shows only
    # (the day's turn past midnight and its last show among them): a fifth
    # of the bytes, each execution as much faster.
    lines, kept, skipping = page_bytes.split(b"\n"), [], None
    shows = [i for i, line in enumerate(lines) if line.startswith(b"<div>")]
    dropped = set(shows[4:-3])
    for i, line in enumerate(lines):
        if skipping is None and (line.startswith(b"<style") or line.startswith(b"<script")):
            skipping = b"</style>" if line.startswith(b"<style") else b"</script>"
        if skipping is None and i not in dropped:
            kept.append(line)
        if skipping is not None and line.startswith(skipping):
            skipping = None
    return b"\n".join(kept)


def listing_page_inputs():
    # Control bytes: hour (+ 128: compared with the first scraper), last-day
    # end (below 128: "0"); then the page alone, trimmed. Each page both ways.
    inputs = {}
    for name, data in listing_inputs().items():
        if name != "categories":
            inputs[name] = bytes([128 + data[4], 0]) + trimmed(data[5:])
            inputs[name + "_shape"] = bytes([data[4], 0]) + trimmed(data[5:])
    inputs["last_day_end"] = bytes([128 + 20, 128 + 35]) + trimmed(page("1"))
    return inputs


def category_inputs():
    base = guide("1").replace(b"##N/A##KanalID", b"##[category]##KanalID")
    return {
        "serier": b"Serier\0" + page("1", "Serier") + b"\0" + base,
        "film": b"Film\0" + page("1", "Film") + b"\0" + base,
        "no_shows": b"Erotik\0" + page("1", "Erotik") + b"\0" + base,
        "unknown_name": b"Ukendt\0" + page("1", "Alment") + b"\0" + base,
        "loop": b"Serier\0" + page("917") + b"\0" + base,
    }


def trimmed_guide(guide_bytes, page_bytes):
    # A guide text with its source and info lines, its first four and last
    # three show lines and every show line whose title the page lists.
    lines = guide_bytes.split(b"\r\n")
    shows = [i for i, line in enumerate(lines) if line.startswith(b"==")]
    kept_shows = set(shows[:4] + shows[-3:])
    for i in shows:
        fields = lines[i].split(b"##")
        if len(fields) > 2 and fields[2] and fields[2] in page_bytes:
            kept_shows.add(i)
    return b"\r\n".join(line for i, line in enumerate(lines) if i not in shows or i in kept_shows)


def category_pages_inputs():
    # As the category scraper's, with the page and the guide text trimmed:
    # each execution tags three times (together, and one page after another).
    inputs = {}
    for name, data in category_inputs().items():
        category, page_bytes, guide_bytes = data.split(b"\0", 2)
        inputs[name] = category + b"\0" + trimmed(page_bytes) + b"\0" + trimmed_guide(guide_bytes, page_bytes)
    return inputs


def lookup_inputs():
    # Control bytes: weekday (0 Sunday), hour, minute; then Nummer, Visning
    # and the cache file. The clock's date is 19 October 2024.
    every = ("%start-%slut %program %station %beskrivelse %kategoristi %kategori %link %minialt "
             "%mingået %mintilbage %procentgået %procenttilbage %samurizesti %sendorasti %tvikonsti")
    friday = guide("1", ["Serier", "Børn"])
    return {
        "now": bytes([5, 20, 10]) + b"0\0" + every.encode("cp1252") + b"\0" + friday,
        "later": bytes([5, 23, 59]) + b"3\0%start %program\0" + friday,
        "after_midnight": bytes([6, 2, 30]) + b"1\0%program (%kategori)\0" + friday,
        "day_over": bytes([6, 6, 0]) + b"0\0%program\0" + friday,
        "twice_utf8": bytes([5, 12, 0]) + b"-2\0" + (every + every).encode("utf-8") + b"\0" + friday,
        "empty_file": bytes([5, 12, 0]) + b"0\0%program\0",
    }


def tooltip_inputs():
    friday = guide("1", ["Film"])
    return {
        "morning": bytes([6, 0]) + friday,
        "evening": bytes([21, 15]) + friday,
        "after_midnight": bytes([1, 5]) + friday,
        "degenerate": bytes([12, 0]) + b"[Data fra x]\r\n[Channel Info: Day = \"\" LastDayEnd = \"00:35\"]\r\n",
    }


FIXTURES = os.path.join(HERE, "..", "fixtures")


def fixture(name):
    with open(os.path.join(FIXTURES, name), "rb") as f:
        return f.read()


def degenerate_file(listing_id="5"):
    # What a download writes for a failed fetch.
    return (b"[Data fra http://127.0.0.1/tv/ for TV2  opdateret d. 18/10/2024 kl. 12:00:00]\r\n"
            b"==##00:35##N/A####N/A##KanalID=" + listing_id.encode() + b"###\r\n"
            b'[Channel Info: Day = "" LastDayEnd = "00:35"]\r\n')


def cache_file_inputs():
    # Control bytes: weekday (0 Sunday), hour, minute, show number + 1 (5:
    # a large one); then the channel's file and two day files, separated by
    # zero bytes.
    friday = guide("1", ["Serier", "Børn"])
    saturday = (b"[Data fra http://127.0.0.1/tv/ for TV2 L\xf8rdag opdateret d. 19/10/2024 kl. 05:01:00]\r\n" +
                site("--print-guide", "1", "2024-10-19"))
    return {
        "friday_evening": bytes([5, 20, 15, 1]) + friday + b"\0" + saturday + b"\0" + friday,
        "after_midnight": bytes([6, 0, 30, 2]) + friday + b"\0" + saturday + b"\0",
        "day_turns": bytes([6, 5, 1, 1]) + friday + b"\0" + degenerate_file() + b"\0" + saturday,
        "fixtures": bytes([1, 12, 0, 3]) + fixture("xmltv_friday.txt") + b"\0" + fixture("xmltv_saturday.txt") +
                    b"\0" + fixture("xmltv_damaged_day.txt"),
        "lf_only": bytes([5, 9, 0, 0]) + friday.replace(b"\r\n", b"\n") + b"\0\0" + friday.replace(b"\r\n", b"\r"),
        "empty": bytes([0, 0, 0, 5]),
    }


def cache_file_reader_inputs():
    # The whole input is one file: each file of the cache file target's seeds.
    inputs = {}
    for name, data in cache_file_inputs().items():
        for i, file in enumerate(data[4:].split(b"\0", 2)):
            if file:
                inputs["%s_%d" % (name, i + 1)] = file
    inputs["empty"] = b""
    return inputs


def settings_inputs():
    # The section, name and value of one write (Windows-1252), then the file (UTF-8).
    hand = fixture("settings_hand_edited.ini")
    hand = hand[hand.index(b"\n") + 1:]  # without the note line
    return {
        "hand_edited_log": b"Sendora\0Log\x003\0" + hand,
        "hand_edited_danish": b"Sendora\\ProgramID\0tv2\xf8st\x00124\0" + hand,
        "hand_edited_host": b"\0ProxyPassword\0  ny kode\0" + hand,
        "hand_edited_new_section": b"Sendora\\Ny\0\xc6ble\0\"i anf\xf8rsel\"\0" + hand,
        "crlf_bom": (b"Sendora\0Sport\x001\0" + b"\xef\xbb\xbf[Sendora]\r\nLog=0\r\nFilm = \"1\"\r\n"),
        "no_line_end": b"Sendora\0Log\x001\0[Sendora]\nA=1",
        "empty": b"Sendora\0Log\x001\0",
        "unparseable": b"Sendora\0Log\x001\0[Sendora]\nthis line is none of them\nLog=2\n",
    }


def codec_inputs():
    # A byte that chooses the reading (0x00: UTF-8, 0x80: Windows-1252), then
    # any bytes: a piece of a listing page as the site sends it
    # (Windows-1252) around its first letter past ASCII, the same piece in
    # UTF-8, and the bad UTF-8 of the codec's table tests. A piece, not the
    # page: a whole page makes each run ten times slower and adds nothing.
    whole = page("1")
    first = next(i for i, byte in enumerate(whole) if byte >= 0x80)
    cp1252 = whole[max(0, first - 200):first + 200]
    danish = "Rejsen til Ærø – “Børn” € ½ 📺".encode("utf-8") + bytes(range(0x80, 0xA0))
    return {
        "listing_page_cp1252": b"\x80" + cp1252,
        "listing_page_utf8": b"\x00" + cp1252.decode("cp1252", errors="replace").encode("utf-8"),
        "danish_and_high_range_utf8": b"\x00" + danish,
        "danish_and_high_range_cp1252": b"\x80" + danish,
        "bad_utf8": b"\x00" + b"\xc3A\xe2\x82A\xf0\x9f\x93A\xc0\xaf\xe0\x80\xaf\xed\xa0\x80\xf4\x90\x80\x80"
                    b"\xf5\x80a\x80\xbfb\xf8\xffB\xf8rn\xc2\xc2\xa9\xf0AB",
    }


def xmltv_inputs():
    # Channels - 1, days per channel - 1; then per channel its key, listing
    # id, logo path and day files, all separated by zero bytes.
    def channel(key, listing_id, icon, days):
        return b"\0".join([key, listing_id, icon] + days)

    friday, saturday = fixture("xmltv_friday.txt"), fixture("xmltv_saturday.txt")
    return {
        "two_channels_two_days": bytes([1, 1]) + b"\0".join([
            channel(b"TV2", b"1", b"/home/seer/.local/share/sendora/Skins/TvIkoner/Round/TV2.png",
                    [friday, saturday]),
            channel(b"TV2\xd8ST", b"23", b"", [saturday, friday])]),
        "damaged": bytes([0, 0]) + channel(b"DR1", b"3", b"", [fixture("xmltv_damaged_day.txt")]),
        "clock_changes": bytes([0, 1]) + channel(b"TV 2 & Co", b"1", b"C:\\Skins\\tv2 & <1>.png",
                                                 [fixture("xmltv_fall_back_2026.txt"),
                                                  fixture("xmltv_spring_forward_2027.txt")]),
        "same_labels": bytes([2, 0]) + b"\0".join([channel(b"TV2", b"1", b"", [friday]),
                                                     channel(b"tv2", b"2", b"", [saturday]),
                                                     channel(b"+", b"5", b"", [degenerate_file()])]),
        "degenerate": bytes([0, 0]) + channel(b"TV2", b"1", b"", [degenerate_file("1")]),
    }


SETTING_INDEX = {"Log": 0, "DefaultString": 1, "NoCurrentShow": 2, "NoNextShow": 3, "NoDescription": 4,
                 "ErrorGetProgramID": 5, "ProxySetting": 6, "ProxyCredentials": 7, "AdvancedDownload": 8,
                 "Serier": 9 + 16, "Børn": 9 + 1}
# Rows of the program-ID table by their index in its fixed order.
ROW_INDEX = {"TV2": 0, "DR1": 3, "DR2": 4, "TV3": 5}


def registry_inputs():
    # The number of values, each a selector byte and its text; weekday,
    # hour, minute; four calls, each a byte (function * 4 + instance) and
    # the Kanal, Nummer and Visning (or Form) texts.
    def setting(name, text):
        return bytes([SETTING_INDEX[name]]) + text + b"\0"

    def row(channel, text):
        selector = next(s for s in range(128, 255) if s % 67 == ROW_INDEX[channel])
        return bytes([selector]) + text + b"\0"

    def named_row(channel, text):
        return bytes([255]) + channel + b"\0" + text + b"\0"

    def call(function, instance, kanal, nummer, visning):
        return bytes([function * 4 + instance]) + kanal + b"\0" + nummer + b"\0" + visning + b"\0"

    overview, tooltip, icon = 0, 1, 2
    plain_calls = (call(overview, 0, b"TV2", b"0", b"%start %program %kategori") + call(tooltip, 1, b"tv2", b"", b"") +
                   call(icon, 2, b" tv2 ", b"", b"rund") + call(overview, 3, b"DR1", b"1", b""))
    edits = [setting("AdvancedDownload", b"1"), setting("Serier", b"1"), setting("Log", b"1"),
             setting("NoCurrentShow", b"NULL"), row("TV2", b"1e9"), row("DR1", b"-5"), row("TV3", b"abc"),
             named_row(b"EGEN", b"999 "), setting("DefaultString", b"%program%program%station")]
    return {
        "defaults": bytes([0, 5, 20, 15]) + plain_calls,
        "odd_ids": bytes([len(edits)]) + b"".join(edits) + bytes([5, 20, 15]) +
                   call(overview, 0, b"TV2", b"0", b"") + call(overview, 1, b"DR1", b"0", b"%program") +
                   call(tooltip, 2, b"TV3", b"", b"") + call(icon, 3, b"EGEN", b"", b"firkant"),
        "empty_values": bytes([3]) + setting("DefaultString", b"") + setting("ErrorGetProgramID", b"") +
                        row("DR2", b"") + bytes([0, 3, 0]) + call(overview, 0, b"DR2", b"0", b"") +
                        call(tooltip, 1, b"DR2", b"", b"") + call(icon, 2, b"DR2", b"", b"RUND") +
                        call(overview, 3, b"", b"x", b"%minialt"),
    }


def registry_reads_inputs():
    # The registry target's values without its clock and calls; bit 7 of the
    # first byte lists the rows as well.
    inputs = {}
    for name, data in registry_inputs().items():
        values, at = data[0] % 32, 1
        for _ in range(values):
            selector = data[at]
            at = data.index(b"\0", at + 1) + 1
            if selector == 255:
                at = data.index(b"\0", at) + 1
        inputs[name] = data[:at]
        inputs[name + "_listed"] = bytes([data[0] | 0x80]) + data[1:at]
    return inputs


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "corpus")
    targets = {
        "listing_page_fuzz": listing_page_inputs(),
        "cache_file_reader_fuzz": cache_file_reader_inputs(),
        "registry_reads_fuzz": registry_reads_inputs(),
        "listing_scraper_fuzz": listing_inputs(),
        "category_scraper_fuzz": category_inputs(),
        "category_pages_fuzz": category_pages_inputs(),
        "show_lookup_fuzz": lookup_inputs(),
        "tooltip_fuzz": tooltip_inputs(),
        "cache_file_fuzz": cache_file_inputs(),
        "settings_file_fuzz": settings_inputs(),
        "xmltv_writer_fuzz": xmltv_inputs(),
        "registry_values_fuzz": registry_inputs(),
        "codec_fuzz": codec_inputs(),
    }
    for target, inputs in targets.items():
        folder = os.path.join(out, target)
        os.makedirs(folder, exist_ok=True)
        for name, data in inputs.items():
            with open(os.path.join(folder, "seed_" + name), "wb") as f:
                f.write(data)
    return 0


if __name__ == "__main__":
    sys.exit(main())
