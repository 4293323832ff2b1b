#!/usr/bin/env python3
"""Lists each test that skipped in a ctest run, with the cause it gave, from ctest's LastTest.log.

A skipped test passes in ctest's count, so the run's summary says which ones did not run and why.
"""
import re
import sys


def skipped_tests(log):
    # Each test's part of the log starts with "N/M Testing: NAME"; GoogleTest writes a skip as
    # "file:line: Skipped", then the cause, then "[  SKIPPED ] NAME".
    for part in re.split(r"^\d+/\d+ Testing: ", log, flags=re.M)[1:]:
        name = part.split("\n", 1)[0].strip()
        if "[  SKIPPED ]" not in part:
            continue
        cause = re.search(r": Skipped\n(.*?)\n\[  SKIPPED \]", part, flags=re.S)
        yield name, (cause.group(1).strip() if cause and cause.group(1).strip() else "no cause given")


def main():
    try:
        with open(sys.argv[1], encoding="utf-8", errors="replace") as file:
            found = list(skipped_tests(file.read()))
    except OSError as error:
        print(f"=== The skipped tests could not be listed: {error}")
        return
    if found:
        print(f"=== {len(found)} test(s) skipped:")
        for name, cause in found:
            print(f"skipped: {name}: {' '.join(cause.split())}")


main()
