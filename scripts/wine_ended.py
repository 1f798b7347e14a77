#!/usr/bin/env python3
"""Tells, from a ctest log of a run under Wine, which failed tests Wine ended rather than the tests.

  scripts/wine_ended.py LOG

With many Wine processes starting at once, Wine now and then ends a program before any of its code has
run (it fails within hundredths of a second, having written nothing), and now and then, once the
program's tests have all passed, the host's own libraries fail a heap check as Wine shuts the program
down (glibc's message follows the test's passing summary). Prints the numbers of the failed tests, one
a line, when every test in ctest's list of failures is one of those; prints nothing otherwise.
"""

import re
import sys


def failed_tests(log):
    names, listing_failures = [], False
    for line in log.splitlines():
        if line.startswith("The following tests FAILED:"):
            listing_failures = True
        elif listing_failures and line.startswith("\t"):
            names.append(line.strip())
        elif listing_failures and line.strip():
            listing_failures = False
    return names


# A test's result line: "  9/20 Test #1185: Name ......***Failed    0.01 sec".
RESULT = re.compile(r"^\s*\d+/\d+ Test +#(\d+): (\S+) .*?(\*{3}\w+|Passed)\s+(\d+\.\d+) sec\s*$")


# glibc's heap checks, which only the host's own libraries under Wine meet (a Windows program's heap is
# Wine's): "double free or corruption (fasttop)", "free(): invalid pointer", "malloc(): corrupted top size".
HEAP_CHECK = re.compile(r"^(double free or corruption|free\(\): |malloc\(\): |realloc\(\): |munmap_chunk\(\): |"
                        r"malloc_consolidate\(\): |tcache_thread_shutdown\(\): |corrupted (size|double-linked))")
# The line that begins ctest's summary, after the last test's output.
SUMMARY = re.compile(r"^\d+% tests passed")


def failed_outputs(log):
    """Each failed test's number, result, time and output lines, as ctest prints them after its result line
    (up to the next test's start, or the summary after the last test)."""
    failures, current = [], None
    for line in log.splitlines():
        match = RESULT.match(line)
        if match or line.lstrip().startswith("Start ") or SUMMARY.match(line) or line.startswith("The following tests"):
            current = None
        if match and match.group(3) not in ("Passed", "***Skipped"):
            current = (int(match.group(1)), match.group(3), float(match.group(4)), [])
            failures.append(current)
        elif current is not None:
            current[3].append(line)
    return failures


def ended_by_wine(status, seconds, output):
    """Whether Wine, not the test, ended a failed test: as the program started, before any of its code
    had run, or, once every test of the run had passed, with a fault of the host's libraries at shut-down."""
    if status != "***Failed":
        return False
    if seconds < 0.05 and not any(line.strip() for line in output):
        return True
    passed = next((i for i, line in enumerate(output) if line.startswith("[  PASSED  ] ")), None)
    return (passed is not None and not any(line.startswith("[  FAILED  ]") for line in output)
            and any(HEAP_CHECK.match(line) for line in output[passed + 1:]))


def ended_by_wine_alone(log):
    """The numbers of the failed tests that Wine ended (see `ended_by_wine`), if no other test failed:
    every test of ctest's own list of failures (which names those of any kind) must be one."""
    listed = set()
    for name in failed_tests(log):
        number = name.split(" - ", 1)[0]
        if not number.isdigit():
            return []
        listed.add(int(number))
    ended = {number for number, status, seconds, output in failed_outputs(log)
             if ended_by_wine(status, seconds, output)}
    return sorted(listed) if listed and listed <= ended else []


def main():
    with open(sys.argv[1], encoding="utf-8", errors="replace") as log:
        for number in ended_by_wine_alone(log.read()):
            print(number)


if __name__ == "__main__":
    main()
