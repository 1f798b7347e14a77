#!/usr/bin/env python3
"""The automatic input delay and rollback window of a netplay match, worked out apart from the launcher.

Usage: delay_rules.py ROLLBACK(0|1) RTT_MS...  ->  one line "DELAY WINDOW" per latency (WINDOW 0 without
rollback).
"""
import math
import sys


def input_delay(rollback, rtt):
    if rollback:
        for limit, frames in ((50, 4), (80, 5), (120, 7), (160, 8), (200, 9)):
            if rtt < limit:
                return frames
        return 10
    if rtt <= 0:
        return 4
    return min(math.ceil(min(rtt, 60000) * 60 / 1000) + 3, 20)


def rollback_window(delay):
    return min(max(delay, 2) + 4, 16)


if __name__ == "__main__":
    rollback = sys.argv[1] == "1"
    for rtt in map(int, sys.argv[2:]):
        delay = input_delay(rollback, rtt)
        print(delay, rollback_window(delay) if rollback else 0)
