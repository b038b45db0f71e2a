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


def category_inputs():
    base = guide("1").replace(b"##N/A##KanalID", b"##[category]##KanalID")
    return {
        "serier": b"Serier\0" + page("1", "Serier") + b"\0" + base,
        "film": b"Film\0" + page("1", "Film") + b"\0" + base,
        "no_shows": b"Erotik\0" + page("1", "Erotik") + b"\0" + base,
        "unknown_name": b"Ukendt\0" + page("1", "Alment") + b"\0" + base,
        "loop": b"Serier\0" + page("917") + b"\0" + base,
    }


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


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "corpus")
    targets = {
        "listing_scraper_fuzz": listing_inputs(),
        "category_scraper_fuzz": category_inputs(),
        "show_lookup_fuzz": lookup_inputs(),
        "tooltip_fuzz": tooltip_inputs(),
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
