#!/usr/bin/env python3
"""Tells, from a ctest log of a run under Wine, which failed tests to start once more, alone, and starts them.

  scripts/wine_ended.py LOG
  scripts/wine_ended.py --again LOG CTEST-COMMAND...

With many Wine processes at once, Wine now and then ends a program before any of its code has run (it
fails within hundredths of a second, having written nothing), now and then the host's own libraries
fail a heap check as Wine shuts down a program whose tests have all passed (glibc's message follows the
test's passing summary), and now and then a program fails in some other way that it never does run
alone. Every test also runs natively in the other builds, where no second run is given. Under Wine a
failed test is started once more, alone, and that run's outcome stands.

Prints the number and name of each failed test, one a line, with what its first run showed, when ctest
listed no more than `MAX_AGAIN` of them; prints nothing when it listed more (a fault of the build, which
a second run would only make slower to report).

With --again, runs the ctest command once more on those tests, chosen by their exact names: a test's
number is its place in the list that ctest makes as it starts, and under Wine a program whose listing
Wine ended is missing from it, so that the same number names another test in the next run. Its status
is 0 only when every one of them ran and passed; it names each that failed or did not run.
"""

import re
import subprocess
import sys

# More failures than this at once are the build's, not Wine's.
MAX_AGAIN = 20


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
RESULT = re.compile(r"^\s*\d+/\d+ Test +#(\d+): (\S+) .*?(\*{3}\w+(?:: [\w ]+?)?|Passed)\s+(\d+\.\d+) sec\s*$")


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


def first_run(status, seconds, output):
    """What a failed test's first run showed, in a few words."""
    if status == "***Failed" and seconds < 0.05 and not any(line.strip() for line in output):
        return "ended as it started, having written nothing"
    passed = next((i for i, line in enumerate(output) if line.startswith("[  PASSED  ] ")), None)
    if (passed is not None and not any(line.startswith("[  FAILED  ]") for line in output)
            and any(HEAP_CHECK.match(line) for line in output[passed + 1:])):
        return "a heap check of the host's libraries after its tests had passed"
    failed = [line[len("[  FAILED  ] "):].strip() for line in output if line.startswith("[  FAILED  ] ")]
    if failed:
        return "failed: " + failed[0]
    return f"{status.strip('*').lower()} after {seconds:.2f} s"


def to_run_again(log):
    """The number and name of each failed test of ctest's own list of failures (which names those of any
    kind), with what its first run showed; none when more than `MAX_AGAIN` failed or one is not named by
    its number."""
    listed = {}
    for entry in failed_tests(log):
        number, _, name = entry.partition(" - ")
        if not number.isdigit():
            return []
        listed[int(number)] = name.split(" ", 1)[0]
    if len(listed) > MAX_AGAIN:
        return []
    shown = {number: first_run(status, seconds, output) for number, status, seconds, output in failed_outputs(log)}
    return [(number, name, shown.get(number, "no result line")) for number, name in sorted(listed.items())]


def name_pattern(names):
    """A pattern for ctest's -R that matches each of `names` whole and nothing else: every character but a
    letter, digit or underscore stands in brackets of its own (or behind a backslash, where brackets would
    change it)."""
    def literal(character):
        if character.isalnum() or character == "_":
            return character
        return "\\" + character if character in "]^\\" else "[" + character + "]"
    return "^(" + "|".join("".join(literal(c) for c in name) for name in names) + ")$"


def run_problems(output, names):
    """What went wrong for `names` in the ctest output of their run: each that failed, or did not run."""
    outcome = {}
    for line in output.splitlines():
        match = RESULT.match(line)
        if match:
            outcome[match.group(2)] = match.group(3)
    problems = []
    for name in names:
        if name not in outcome:
            problems.append(f"{name}: did not run")
        elif outcome[name] not in ("Passed", "***Skipped"):
            problems.append(f"{name}: {outcome[name].strip('*').lower()}")
    return problems


def run_again(log, command):
    """Runs `command` (a ctest command) on the tests of `log` to run again; 0 when each ran and passed."""
    names = [name for _, name, _ in to_run_again(log)]
    if not names:
        print("wine_ended: no failed test to run again", flush=True)
        return 1
    run = subprocess.run(command + ["-R", name_pattern(names), "--no-tests=error"], stdout=subprocess.PIPE,
                         stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL, text=True, errors="replace")
    sys.stdout.write(run.stdout)
    problems = run_problems(run.stdout, names)
    for problem in problems:
        print(f"== run again: {problem}", flush=True)
    return 1 if problems or run.returncode != 0 else 0


def main():
    again = sys.argv[1] == "--again"
    with open(sys.argv[2 if again else 1], encoding="utf-8", errors="replace") as log:
        text = log.read()
    if again:
        sys.exit(run_again(text, sys.argv[3:]))
    for number, name, shown in to_run_again(text):
        print(f"{number} {name}: {shown}")


if __name__ == "__main__":
    main()
