#!/usr/bin/env python3
"""Kills headless autopilot runs right after a progress line and checks that the
settings file holds everything the run printed.

For each seed a whole run (no kill) gives the sequence of balances its lines
report. Then each kill starts the same run in a fresh scratch data directory,
reads its output up to a randomly chosen "order delivered", "order timed out" or
"level N won" line, sends SIGKILL at once, and reads the settings file: its
balance must be the one the last printed line reported or one the same seed
reaches later, and its level index must count every win printed. Anything else
is a loss. Prints one line per 50 kills and a total; exit status 1 on any loss.

    python3 tools/kill_loop.py --binary build/default/tarvo --kills 500
"""
import argparse
import os
import random
import shutil
import signal
import sqlite3
import subprocess
import sys
import tempfile


def progress_line(line):
    return line.startswith("order delivered") or line.startswith("order timed out") or (
        line.startswith("level ") and " won after " in line)


def balance(line):
    return int(line.split("balance ")[1].split(",")[0])


def balances(lines):
    return [balance(l) for l in lines if l.startswith("order ")]


def command(binary, data, seed, levels):
    return [binary, "delivery", "--headless", "--autopilot", "--levels", str(levels),
            "--seed", str(seed), "--data-dir", data]


def stored(data):
    path = os.path.join(data, "settings.db")
    if not os.path.exists(path):
        return {}
    db = sqlite3.connect(path)
    try:
        return dict(db.execute("SELECT key, value FROM settings"))
    finally:
        db.close()


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--binary", default="build/default/tarvo")
    ap.add_argument("--kills", type=int, default=500)
    ap.add_argument("--seeds", default="3,5,8,13")
    ap.add_argument("--levels", type=int, default=3)
    ap.add_argument("--random-seed", type=int, default=1)
    args = ap.parse_args()
    rng = random.Random(args.random_seed)
    seeds = [int(s) for s in args.seeds.split(",")]

    reference = {}
    for seed in seeds:
        data = tempfile.mkdtemp(prefix="tarvo-kill-")
        try:
            out = subprocess.run(command(args.binary, data, seed, args.levels), capture_output=True,
                                 text=True, timeout=600).stdout.splitlines()
        finally:
            shutil.rmtree(data)
        lines = [l for l in out if progress_line(l)]
        reference[seed] = (lines, balances(lines))
        print(f"seed {seed}: {len(lines)} progress lines in a whole run", flush=True)

    lost = 0
    after = {"order delivered": 0, "order timed out": 0, "level won": 0}
    for n in range(1, args.kills + 1):
        seed = rng.choice(seeds)
        lines, all_balances = reference[seed]
        k = rng.randint(1, len(lines))
        data = tempfile.mkdtemp(prefix="tarvo-kill-")
        try:
            proc = subprocess.Popen(command(args.binary, data, seed, args.levels),
                                    stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
            printed, seen = [], 0
            while seen < k:
                line = proc.stdout.readline()
                if not line:
                    break
                line = line.rstrip("\n")
                printed.append(line)
                seen += progress_line(line)
            proc.send_signal(signal.SIGKILL)
            printed += [l.rstrip("\n") for l in proc.stdout]
            proc.wait()
            last = [l for l in printed if progress_line(l)][k - 1] if seen >= k else ""
            after["level won" if " won after " in last else last[:15]] = \
                after.get("level won" if " won after " in last else last[:15], 0) + 1
            told = balances(printed)
            wins = sum(1 for l in printed if l.startswith("level ") and " won after " in l)
            values = stored(data)
            coins = values.get("shopping_coin", 0)
            level = values.get("CurLevelIndex", 0)
            start = max(len(told) - 1, 0)
            ok_coins = (not told and coins in [0] + all_balances) or coins in all_balances[start:]
            if not ok_coins or level < wins:
                lost += 1
                print(f"kill {n}: LOST (seed {seed}, after line {k}: {last!r}; stored coins {coins}, "
                      f"level {level}; printed balances {told[-3:]}, wins {wins})", flush=True)
        finally:
            shutil.rmtree(data)
        if n % 50 == 0:
            print(f"{n} kills, {lost} lost", flush=True)
    print(f"kill loop: {args.kills} kills ({after.get('order delivered', 0)} after order delivered, "
          f"{after.get('order timed out', 0)} after order timed out, {after['level won']} after level N won), "
          f"{lost} lost")
    return 1 if lost else 0


if __name__ == "__main__":
    sys.exit(main())
