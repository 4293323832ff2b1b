#!/usr/bin/python3
"""Whole-program benchmarks of the player against peer programs doing the same job, in paired
and interleaved runs (the order alternates from round to round), reported as medians and as the
median of the per-round ratios (ours / peer, lower is better).

The player's rows time the whole program (CPU of its process, or exec to the first sample at the
sink). The decode, tempo and scan rows time the operation inside bench_LayerTool (the CPU its
process spent on it, without starting the process and loading its libraries) against the peer's
whole process.

Run through bench/run-peers, which gives it a private X display and D-Bus session; the audio rows
play into a null sink of a private PulseAudio server, so nothing is heard and no user's server is
touched.
"""
import argparse
import os
import pathlib
import select
import shutil
import signal
import statistics
import struct
import subprocess
import sys
import tempfile
import time

TICK = os.sysconf("SC_CLK_TCK")
RATE = 44100


def process_cpu(pid):
    """User and system CPU seconds of a running process, all its threads."""
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICK


def timed_child(command, env=None):
    """Runs a command to its end: (its CPU seconds, its standard output)."""
    before = os.times()
    result = subprocess.run(command, env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, check=True)
    after = os.times()
    cpu = (after.children_user - before.children_user) + (after.children_system - before.children_system)
    return cpu, result.stdout.decode()


class PulseServer:
    """A private PulseAudio server with one null sink, its monitor recorded on demand."""

    def __init__(self, folder):
        self.folder = pathlib.Path(folder)
        self.socket = self.folder / "native"
        self.env = dict(os.environ)
        for name in ("HOME", "XDG_RUNTIME_DIR", "XDG_CONFIG_HOME", "XDG_STATE_HOME"):
            self.env[name] = str(self.folder / "server")
        self.env["PULSE_SERVER"] = f"unix:{self.socket}"
        self.env.pop("DBUS_SESSION_BUS_ADDRESS", None)
        self.daemon = None
        self.keeper = None

    def start(self):
        (self.folder / "server").mkdir(parents=True, exist_ok=True)
        os.chmod(self.folder / "server", 0o700)
        self.daemon = subprocess.Popen(
            ["pulseaudio", "--daemonize=no", "--exit-idle-time=-1", "-n", "--use-pid-file=no",
             "--load=module-null-sink sink_name=bench rate=44100 channels=2 format=float32le",
             f"--load=module-native-protocol-unix auth-anonymous=1 socket={self.socket}"],
            env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        for _ in range(300):
            if subprocess.run(["pactl", "info"], env=self.env, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL).returncode == 0:
                self.keep_sink_at_low_latency()
                return
            time.sleep(0.05)
        raise RuntimeError("pulseaudio does not answer")

    def keep_sink_at_low_latency(self):
        """Left to itself the null sink renders two seconds at a time and cannot rewind, so any
        new stream is heard only at its next block, whoever plays it (paplay took 1.69 s). A
        silent stream that asks for 10 ms keeps it rendering as a sound card driven at low
        latency does, once the block it rendered before the stream came has passed."""
        self.keeper = subprocess.Popen(
            ["pacat", "--playback", "--raw", "--format=float32le", "--rate=44100", "--channels=2",
             "--latency-msec=10", "/dev/zero"],
            env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(2.2)

    def stop(self):
        if self.keeper:
            self.keeper.terminate()
            self.keeper.wait()
            self.keeper = None
        if self.daemon:
            self.daemon.terminate()
            self.daemon.wait()
            self.daemon = None

    def restart(self):
        self.stop()
        self.start()

    def client_env(self):
        env = dict(os.environ)
        env["PULSE_SERVER"] = f"unix:{self.socket}"
        return env


class Recorder:
    """parec on the sink's monitor; tells when the first sample above a level reached it."""

    def __init__(self, server):
        self.process = subprocess.Popen(
            ["parec", "--device=bench.monitor", "--format=float32le", "--rate=44100", "--channels=2",
             "--raw", "--latency-msec=5"],
            env=server.env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        time.sleep(0.3)

    def first_loud(self, limit, level=0.01):
        """The monotonic time of the first loud frame, or None within limit seconds."""
        stream = self.process.stdout
        until = time.monotonic() + limit
        pending = b""
        while time.monotonic() < until:
            ready, _, _ = select.select([stream], [], [], 0.05)
            if not ready:
                continue
            chunk = os.read(stream.fileno(), 65536)
            arrived = time.monotonic()
            data = pending + chunk
            usable = len(data) // 8 * 8
            pending = data[usable:]
            samples = struct.unpack(f"<{usable // 4}f", data[:usable])
            for index, sample in enumerate(samples):
                if abs(sample) > level:
                    frames_after = (len(samples) - index) // 2
                    return arrived - frames_after / RATE
        return None

    def stop(self):
        self.process.terminate()
        self.process.wait()


class Programs:
    """How each program is started for each job."""

    def __init__(self, args, folder, server):
        self.player = str(args.player)
        self.tool = str(args.tool)
        self.server = server
        self.home = pathlib.Path(folder) / "home"

    def player_env(self):
        env = self.server.client_env()
        for name, sub in (("HOME", "home"), ("XDG_CONFIG_HOME", "config"), ("XDG_DATA_HOME", "data"),
                          ("XDG_CACHE_HOME", "cache"), ("XDG_RUNTIME_DIR", "run")):
            path = self.home / sub
            path.mkdir(parents=True, exist_ok=True)
            os.chmod(path, 0o700)
            env[name] = str(path)
        env["SDL_AUDIODRIVER"] = "pulseaudio"
        return env

    def ours(self, *files):
        return [self.player, *files], self.player_env()

    def mpv(self, *options):
        return ["mpv", "--no-config", "--ao=pulse", "--really-quiet", *options], self.server.client_env()


def stop(process):
    process.send_signal(signal.SIGTERM)
    try:
        process.wait(timeout=10)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


def cpu_window(command, env, start, seconds):
    """CPU seconds a program spends from start to start + seconds after it was started."""
    process = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        time.sleep(start)
        before = process_cpu(process.pid)
        time.sleep(seconds)
        return process_cpu(process.pid) - before
    finally:
        stop(process)


def first_sound(command, env, server, fresh):
    """Seconds from exec to the first loud sample at the sink."""
    if fresh:
        server.restart()
    recorder = Recorder(server)
    try:
        started = time.monotonic()
        process = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        heard = recorder.first_loud(15)
        stop(process)
    finally:
        recorder.stop()
    if heard is None:
        raise RuntimeError(f"{command[0]} was not heard")
    return heard - started


def paired(rounds, ours, peer):
    """Runs ours and peer once per round, the order alternating: their medians and the median of
    the per-round ratios."""
    mine, theirs, ratios = [], [], []
    for round_index in range(rounds):
        if round_index % 2 == 0:
            a = ours()
            b = peer()
        else:
            b = peer()
            a = ours()
        mine.append(a)
        theirs.append(b)
        ratios.append(a / b if b > 0 else float("inf"))
    return statistics.median(mine), statistics.median(theirs), statistics.median(ratios)


def make_fixtures(folder, seconds, files):
    folder = pathlib.Path(folder)
    subprocess.run(["sox", "-n", "-r", "44100", "-c", "2", "-b", "16", str(folder / "play.flac"), "synth", "60",
                    "sine", "440", "vol", "0.5"], check=True)
    subprocess.run(["sox", "-n", "-r", "44100", "-c", "2", "-b", "16", str(folder / "long.wav"),
                    "synth", str(seconds), "pinknoise", "vol", "0.3"], check=True)
    subprocess.run(["sox", str(folder / "long.wav"), str(folder / "long.flac")], check=True)
    for extension, codec in (("mp3", ["-c:a", "libmp3lame", "-b:a", "192k"]), ("m4a", ["-c:a", "aac", "-b:a", "192k"])):
        subprocess.run(["ffmpeg", "-v", "error", "-y", "-i", str(folder / "long.wav"), *codec,
                        str(folder / f"long.{extension}")], check=True)
    scan = folder / "scan"
    scan.mkdir()
    for index in range(files):
        (scan / (f"track {index:05}.mp3" if index % 10 else f"notes {index:05}.txt")).touch()
    with open(folder / "list.m3u", "w") as playlist:
        playlist.write("#EXTM3U\n")
        for index in range(10000):
            playlist.write(f"#EXTINF:180,Artist {index} - Title {index}\n/music/album {index // 12}/track {index}.flac\n")


def main():
    root = pathlib.Path(__file__).resolve().parent.parent
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--player", default=root / "build-bench" / "larkspindle")
    parser.add_argument("--tool", default=root / "build-bench" / "bench" / "bench_LayerTool")
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--play-seconds", type=float, default=50, help="CPU window while playing")
    parser.add_argument("--idle-at", type=float, default=60, help="end of the idle CPU window, after start")
    parser.add_argument("--idle-seconds", type=float, default=50)
    parser.add_argument("--fixture-seconds", type=int, default=300, help="length of the decode fixtures")
    parser.add_argument("--only", default="", help="comma-separated rows: play,idle,start,fresh,tempo,scan,decode,m3u")
    args = parser.parse_args()
    wanted = set(filter(None, args.only.split(",")))
    want = lambda row: not wanted or row in wanted

    folder = tempfile.mkdtemp(prefix="larkspindle-peers-")
    server = PulseServer(pathlib.Path(folder) / "pulse")
    rows = []
    try:
        make_fixtures(folder, args.fixture_seconds, 10000)
        server.start()
        programs = Programs(args, folder, server)
        f = lambda name: str(pathlib.Path(folder) / name)
        tool = lambda *a: timed_child([programs.tool, *a])

        if want("play"):
            ours, env = programs.ours(f("play.flac"))
            peer, penv = programs.mpv("--no-video", f("play.flac"))
            rows.append(("CPU playing a 60 s FLAC at normal speed", "mpv --no-video", "s", paired(
                args.rounds, lambda: cpu_window(ours, env, 2, args.play_seconds),
                lambda: cpu_window(peer, penv, 2, args.play_seconds))))
        if want("idle"):
            ours, env = programs.ours()
            peer, penv = programs.mpv("--idle", "--force-window")
            start = args.idle_at - args.idle_seconds
            rows.append(("CPU with nothing loaded", "mpv --idle --force-window", "s", paired(
                args.rounds, lambda: cpu_window(ours, env, start, args.idle_seconds),
                lambda: cpu_window(peer, penv, start, args.idle_seconds))))
        for row, fresh, label in (("start", False, "warm"), ("fresh", True, "fresh")):
            if want(row):
                ours, env = programs.ours(f("play.flac"))
                peer, penv = programs.mpv("--no-video", f("play.flac"))
                rows.append((f"exec to first audible sample ({label} audio server)", "mpv --no-video", "s", paired(
                    args.rounds, lambda: first_sound(ours, env, server, fresh),
                    lambda: first_sound(peer, penv, server, fresh))))
        if want("tempo"):
            out = f("stretched.wav")
            rows.append(("tempo +50%, decode and stretch in the layer", "soundstretch", "s", paired(
                args.rounds, lambda: float(tool("tempo", f("long.wav"), "50")[1]),
                lambda: timed_child(["soundstretch", f("long.wav"), out, "-tempo=50"])[0])))
        if want("scan"):
            rows.append(("scan of 10,000 files in one folder (the scan function)", "find", "s", paired(
                args.rounds, lambda: float(tool("scan", f("scan"))[1]),
                lambda: timed_child(["find", f("scan"), "-type", "f", "-name", "*.mp3"])[0])))
        if want("decode"):
            for extension in ("flac", "mp3", "m4a"):
                rows.append((f"decode {extension.upper()} in the layer", "ffmpeg -threads 1", "s", paired(
                    args.rounds, lambda: float(tool("decode", f(f"long.{extension}"))[1]),
                    lambda: timed_child(["ffmpeg", "-v", "error", "-threads", "1", "-i", f(f"long.{extension}"),
                                         "-f", "null", "-"])[0])))
        if want("m3u"):
            times = [float(tool("m3u", f("list.m3u"))[1]) for _ in range(args.rounds)]
            rows.append(("10,000-entry M3U (the reader)", "", "s", (statistics.median(times), None, None)))
    finally:
        server.stop()
        shutil.rmtree(folder, ignore_errors=True)

    print(f"| measure | ours (median) | peer | peer (median) | ratio (median of {args.rounds} pairs) |")
    print("|---|---|---|---|---|")
    for name, peer, unit, (mine, theirs, ratio) in rows:
        if theirs is None:
            print(f"| {name} | {mine * 1000:.1f} ms | | | |")
        else:
            print(f"| {name} | {mine:.3f} {unit} | {peer} | {theirs:.3f} {unit} | {ratio:.2f} x |")
    return 0


if __name__ == "__main__":
    sys.exit(main())
