#!/usr/bin/env python3
"""Writes pages of the sample listings site to a folder, for the tests that
serve them through the HTTP double (the soak, the scraper comparison):

    write_site_pages.py FOLDER FIRST_DATE DAYS --channels ID,... [--categories N,...]

For every channel id and each of DAYS listing days from FIRST_DATE
(YYYY-MM-DD) it writes ID_DATE.html (the listing page), ID_DATE_N.html for
each category number N (the category pages) and ID_DATE.guide (the cache
file lines the site expects Sendora to write with those categories
enabled, without the source line). Fault channel ids (911 and up) give the
site's fault pages. The pages are the site's own, as Windows-1252 bytes.
"""

import argparse
import datetime
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools", "listings-site"))
sys.dont_write_bytecode = True  # no __pycache__ beside the tool
import listings_site as site  # noqa: E402


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("folder")
    parser.add_argument("first_date")
    parser.add_argument("days", type=int)
    parser.add_argument("--channels", required=True)
    parser.add_argument("--categories", default="")
    args = parser.parse_args()

    channels = [c for c in args.channels.split(",") if c]
    categories = [int(n) for n in args.categories.split(",") if n]
    first = datetime.date.fromisoformat(args.first_date)
    os.makedirs(args.folder, exist_ok=True)

    def write(name, data):
        path = os.path.join(args.folder, name)
        with open(path + ".new", "wb") as f:
            f.write(data)
        os.replace(path + ".new", path)

    for channel_id in channels:
        mode = site.FAULT_IDS.get(channel_id, "normal")
        for offset in range(args.days):
            day = first + datetime.timedelta(days=offset)
            stem = f"{channel_id}_{day.isoformat()}"
            write(stem + ".html", site.expected_text(site.response_for(mode, channel_id, day, None)[2]))
            for number in categories:
                page = site.response_for(mode, channel_id, day, number)[2]
                write(f"{stem}_{number}.html", site.expected_text(page))
            write(stem + ".guide", site.expected_guide(mode, channel_id, day, set(categories)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
