#!/usr/bin/env python3
"""Saves a picture of a page as headless Chromium shows it, its clock
pinned, in the light colour scheme unless told otherwise.

    picture.py PAGE PICTURE --at EPOCH_SECONDS [--size WIDTHxHEIGHT] [--scheme dark]
"""

import argparse
import os
import shutil

from headless import colour_scheme, pin_clock, start_browser


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("page")
    parser.add_argument("picture")
    parser.add_argument("--at", type=int, required=True)
    parser.add_argument("--size", default="1120x480")
    parser.add_argument("--scheme", default="light", choices=("light", "dark"))
    options = parser.parse_args()
    width, height = map(int, options.size.split("x"))
    driver, profile = start_browser(width, height)
    try:
        # The picture is the page's viewport, of exactly this size.
        driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                               {"width": width, "height": height, "deviceScaleFactor": 1, "mobile": False})
        colour_scheme(driver, options.scheme)
        pin_clock(driver, options.at * 1000)
        driver.get("file://" + os.path.abspath(options.page))
        driver.save_screenshot(options.picture)
    finally:
        driver.quit()
        shutil.rmtree(profile, True)
    print(options.picture)


if __name__ == "__main__":
    main()
