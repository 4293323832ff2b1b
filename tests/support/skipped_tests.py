#!/usr/bin/env python3
"""Lists each test that skipped in a ctest run, with the cause it gave, from ctest's LastTest.log.

A skipped test passes in ctest's count, so the run's summary says which ones did not run and why.
"""
import re
import sys


def skipped_tests(log):
    # Each test's part of the log starts with "N/M Testing: NAME"; GoogleTest writes a skip as
    # "file:line: Skipped", then the cause, then "[  SKIPPED ] NAME". ctest's name of a test of
    # several values ends in the value's bytes ("/32-byte object <...>"): GoogleTest's own name
    # is the one to run it by.
    for part in re.split(r"^\d+/\d+ Testing: ", log, flags=re.M)[1:]:
        # Not the count GoogleTest's closing summary gives ("1 test, listed below:").
        skipped = re.search(r"^\[  SKIPPED \] (?!\d+ tests?, listed below)(\S+)", part, flags=re.M)
        if not skipped:
            continue
        cause = re.search(r": Skipped\n(.*?)\n\[  SKIPPED \]", part, flags=re.S)
        yield skipped.group(1), (cause.group(1).strip() if cause and cause.group(1).strip() else "no cause given")


def main():
    try:
        with open(sys.argv[1], encoding="utf-8", errors="replace") as file:
            found = list(skipped_tests(file.read()))
    except OSError as error:
        print(f"=== The skipped tests could not be listed: {error}")
        return
    # Said when none was skipped too, so that the reader of the log knows the count was made.
    print(f"=== {len(found)} test{'' if len(found) == 1 else 's'} skipped" + (":" if found else ""))
    for name, cause in found:
        print(f"skipped: {name}: {' '.join(cause.split())}")


main()
