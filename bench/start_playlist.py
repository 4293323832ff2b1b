#!/usr/bin/env python3
"""The whole program started on a saved playlist of 1,000, 10,000 and 100,000 entries: seconds from
exec until the main window shows the restored item in its title, and from SIGTERM until the
process has saved the playlist again and ended. Each size runs --rounds times on a copy of the
player in a private folder (its settings file lies beside it); medians are printed.

Run through bench/run-lists, which builds the optimised player and gives it a private X display.
"""

import argparse
import os
import pathlib
import shutil
import signal
import statistics
import subprocess
import tempfile
import time

root = pathlib.Path(__file__).resolve().parent.parent


def settings(entries, current):
    lines = ["[General]", "Language=en", "[Playback]", "RememberState=1", "CheckForUpdates=0",
             "[State]", f"TrackCount={entries}", f"CurrentTrack={entries // 2}", "LastPosition=0", "[Playlist]"]
    for n in range(entries):
        path = current if n == entries // 2 else f"/home/listener/Music/Album {n // 12}/{n} Track.flac"
        lines.append(f"Track{n}={path}")
    return "\n".join(lines) + "\n"


def window_showing(name, deadline):
    while time.monotonic() < deadline:
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", name],
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        if found.returncode == 0 and found.stdout.strip():
            return True
        time.sleep(0.01)
    return False


def one_run(player, folder, entries, tone):
    (folder / "Larkspindle.ini").write_text(settings(entries, str(tone)))
    env = dict(os.environ, HOME=str(folder / "home"), XDG_CONFIG_HOME=str(folder / "config"),
               XDG_DATA_HOME=str(folder / "data"), SDL_AUDIODRIVER="dummy")
    started = time.monotonic()
    process = subprocess.Popen([str(player)], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        if not window_showing(tone.stem, started + 120):
            raise RuntimeError("the window never showed the restored item")
        shown = time.monotonic() - started
        asked = time.monotonic()
        process.send_signal(signal.SIGTERM)
        process.wait(timeout=120)
        ended = time.monotonic() - asked
    finally:
        if process.poll() is None:
            process.kill()
            process.wait()
    saved = (folder / "Larkspindle.ini").read_text()
    if f"TrackCount={entries}" not in saved:
        raise RuntimeError("the playlist was not saved again whole")
    return shown, ended


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--player", default=root / "build-bench" / "larkspindle")
    parser.add_argument("--rounds", type=int, default=3)
    args = parser.parse_args()
    with tempfile.TemporaryDirectory(prefix="larkspindle-start-") as scratch:
        folder = pathlib.Path(scratch)
        for sub in ("home", "config", "data"):
            (folder / sub).mkdir()
        player = folder / "larkspindle"
        shutil.copy2(args.player, player)
        tone = folder / "restoredtone.wav"
        subprocess.run(["sox", "-n", "-r", "44100", "-c", "2", str(tone), "synth", "30", "sine", "440"], check=True)
        print(f"{'entries':>8} {'exec to window (s)':>20} {'SIGTERM to exit (s)':>20}")
        for entries in (1000, 10000, 100000):
            runs = [one_run(player, folder, entries, tone) for _ in range(args.rounds)]
            print(f"{entries:>8} {statistics.median(r[0] for r in runs):>20.3f} {statistics.median(r[1] for r in runs):>20.3f}")


if __name__ == "__main__":
    main()
