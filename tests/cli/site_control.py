#!/usr/bin/env python3
"""Starts and stops the sample listings site for the command's tests: the
CTest fixture that every one of them runs against.

    site_control.py start --address 127.0.0.1:PORT --state DIR
    site_control.py stop --state DIR

`start` returns once the site listens (its `ready` file exists), leaving it
running in a session of its own, its process id in DIR/site.pid; `stop`
ends that process.
"""

import argparse
import os
import shutil
import signal
import subprocess
import sys
import time

SITE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "listings-site",
                    "listings_site.py")


def start(address, state):
    shutil.rmtree(state, ignore_errors=True)
    os.makedirs(state)
    with open(os.path.join(state, "site.out"), "wb") as out:
        # The command reads Denmark's time whatever the machine's zone: so does its site.
        site = subprocess.Popen([sys.executable, SITE, "--address", address, "--state", state, "--zone", "danish"],
                                stdin=subprocess.DEVNULL, stdout=out, stderr=subprocess.STDOUT,
                                start_new_session=True)
    with open(os.path.join(state, "site.pid"), "w") as f:
        f.write(str(site.pid))
    for _ in range(100):
        if os.path.exists(os.path.join(state, "ready")):
            print("the sample listings site listens on", address)
            return 0
        if site.poll() is not None:
            break
        time.sleep(0.1)
    with open(os.path.join(state, "site.out"), encoding="utf-8", errors="replace") as f:
        said = f.read()
    # The site says why it stopped (an address in use, say); otherwise this.
    sys.stderr.write(said if said.strip() else "the sample listings site did not start on %s\n" % address)
    stop(state)
    return 1


def stop(state):
    try:
        with open(os.path.join(state, "site.pid")) as f:
            pid = int(f.read())
    except (OSError, ValueError):
        return 0
    try:
        os.kill(pid, signal.SIGTERM)
    except ProcessLookupError:
        pass
    os.remove(os.path.join(state, "site.pid"))
    return 0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("action", choices=["start", "stop"])
    parser.add_argument("--address")
    parser.add_argument("--state", required=True)
    args = parser.parse_args()
    return start(args.address, args.state) if args.action == "start" else stop(args.state)


if __name__ == "__main__":
    sys.exit(main())
