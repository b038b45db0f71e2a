"""Headless Chromium through its WebDriver, as the grid page's tests and
pictures use it: Debian's chromium and chromedriver from PATH, a fresh
profile, nothing asked of the network, and a clock that can be pinned."""

import os
import shutil
import tempfile

from selenium import webdriver
from selenium.webdriver.chrome.service import Service


def start_browser(width=1280, height=900):
    """The browser and its profile folder (for the caller to remove)."""
    chromium = shutil.which("chromium")
    driver_binary = shutil.which("chromedriver")
    if chromium is None or driver_binary is None:
        raise RuntimeError("chromium and chromedriver must be on PATH (scripts/setup installs them)")
    profile = tempfile.mkdtemp(prefix="sendora-chromium-")
    options = webdriver.ChromeOptions()
    options.binary_location = chromium
    for argument in ("--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                     "--disable-background-networking", "--disable-component-update", "--disable-sync",
                     "--user-data-dir=" + profile, "--window-size=%d,%d" % (width, height)):
        options.add_argument(argument)
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")  # Chromium's sandbox refuses to run as root
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    return webdriver.Chrome(service=Service(driver_binary), options=options), profile


def pin_clock(driver, epoch_ms):
    """Makes every later page's Date start at `epoch_ms` and run on from it;
    the pages themselves carry nothing for it."""
    driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": """
        (() => {
          const Real = Date, offset = %d - Real.now();
          class Pinned extends Real {
            constructor(...a) { if (a.length) super(...a); else super(Real.now() + offset); }
            static now() { return Real.now() + offset; }
          }
          window.Date = Pinned;
        })();""" % epoch_ms})


def colour_scheme(driver, scheme):
    """Makes the pages see prefers-color-scheme as `scheme` ("light" or "dark")."""
    driver.execute_cdp_cmd("Emulation.setEmulatedMedia",
                           {"features": [{"name": "prefers-color-scheme", "value": scheme}]})
