"""The program side by side with a bare window holding two web views (bare_window.c), in one run.

Usage: side_by_side.py PROGRAM BARE_WINDOW XWINDOW [--runs N] [--idle S] [--results FOLDER] [--unsandboxed]
(side_by_side.sh builds both and runs this under a network namespace with only loopback.)

The bare window runs the engine as the program does on this machine: the same compositing choice
and, when the program's web processes run in the engine's sandbox, the sandbox too (the program's
warm-up run tells). --unsandboxed adds a third contender, the bare window without the sandbox.

One Xvfb, one session bus and one local site (beacon_site.py) serve every run. After one uncounted
warm-up of each, the contenders take turns: program, bare, program, bare, … Every run starts from
fresh data, cache and configuration folders; the program's store holds one instance, the site, and
its update endpoint is a closed loopback port. Per run:
- loaded: from just before the process starts to the site's load beacon, stamped by the server;
- mapped: from the same start to the first map of its main window (a top-level window of at least
  200 x 200 pixels), as the X server reports it to a watcher (xwindow.c) started before it;
- memory: the Pss summed over the contender's processes IDLE seconds after the load, and the
  anonymous part of it (the file-backed part shrinks as the system reclaims page cache);
- CPU: the process tree's CPU time from its start to the load, over the IDLE seconds after the
  load in % of one core (the work that ends after the load counts there), and over the IDLE
  seconds after those (idle, in % of one core);
- for the program, the second start: a start while it runs, from its start to its exit (it hands
  over to the running copy), and its exit code.
Ratios compare the program with the bare window of the same run: the ratio of the medians and the
median of the per-turn ratios. The machine's load average before and after goes with them, and
the number of other programs' engine processes (they share library pages, which lowers Pss).
"""

import argparse
import ctypes
import json
import os
import shutil
import signal
import socket
import stat
import statistics
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
HZ = os.sysconf("SC_CLK_TCK")


def monotonic_us():
    return time.clock_gettime_ns(time.CLOCK_MONOTONIC) // 1000


# ---------- processes ----------
def stat_of(pid):
    try:
        text = open(f"/proc/{pid}/stat").read()
    except OSError:
        return None
    fields = text[text.rindex(")") + 2 :].split()
    return {"state": fields[0], "ppid": int(fields[1]), "ticks": int(fields[11]) + int(fields[12]),
            "name": text[text.index("(") + 1 : text.rindex(")")]}


def all_stats():
    stats = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            info = stat_of(int(entry))
            if info:
                stats[int(entry)] = info
    return stats


def tree_of(root, stats):
    children = {}
    for pid, info in stats.items():
        children.setdefault(info["ppid"], []).append(pid)
    seen, todo = set(), [root]
    while todo:
        pid = todo.pop()
        if pid in seen or pid not in stats or stats[pid]["state"] == "Z":
            continue
        seen.add(pid)
        todo.extend(children.get(pid, []))
    return seen


def pss_kib(pid):
    pss = anon = 0
    try:
        for line in open(f"/proc/{pid}/smaps_rollup"):
            key = line.split(":")[0]
            if key == "Pss":
                pss = int(line.split()[1])
            elif key in ("Pss_Anon", "Pss_Shmem"):
                anon += int(line.split()[1])
    except OSError:
        pass
    return pss, anon


def sample(root):
    stats = all_stats()
    return {pid: dict(zip(("pss", "anon"), pss_kib(pid)), ticks=stats[pid]["ticks"], name=stats[pid]["name"])
            for pid in tree_of(root, stats)}


def settled(before, after):
    """What the samples (monotonic µs, sample) before and after some idle time say: the memory at the
    end, summed and by process, and the CPU used in between, in % of one core."""
    (t0, s0), (t1, s1) = before, after
    return {"pss_mib": sum(v["pss"] for v in s1.values()) / 1024, "anon_mib": sum(v["anon"] for v in s1.values()) / 1024,
            "cpu_pct": 100.0 * sum(v["ticks"] - s0.get(p, {"ticks": 0})["ticks"] for p, v in s1.items()) / HZ / (
                (t1 - t0) / 1e6),
            "pss_and_anon_kib_by_process": sorted(((v["name"], v["pss"], v["anon"]) for v in s1.values()),
                                                  key=lambda x: -x[1])}


def end_run(process, log, profile):
    """Ends the contender with all its processes, and removes its folders."""
    end_tree(process.pid)
    try:
        process.wait(5)
    except subprocess.TimeoutExpired:
        pass
    log.close()
    shutil.rmtree(profile, ignore_errors=True)
    reap()


def end_tree(root):
    for sig, wait in ((signal.SIGTERM, 5.0), (signal.SIGKILL, 2.0)):
        pids = tree_of(root, all_stats())
        for pid in pids:
            try:
                os.kill(pid, sig)
            except ProcessLookupError:
                pass
        deadline = time.time() + wait
        while time.time() < deadline:
            reap()
            if not tree_of(root, all_stats()):
                return
            time.sleep(0.05)


def reap():
    while True:
        try:
            pid, _ = os.waitpid(-1, os.WNOHANG)
        except ChildProcessError:
            return
        if pid == 0:
            return


def engine_processes_now():
    """Engine processes on the machine: between runs they are all other programs'."""
    return sum(1 for info in all_stats().values() if info["name"].startswith(("WebKitWebProces", "WebKitNetworkPr")))


# ---------- the site's beacons ----------
class Beacons:
    def __init__(self, stream):
        self.stamps, self.changed = [], threading.Condition()
        threading.Thread(target=self._read, args=(stream,), daemon=True).start()

    def _read(self, stream):
        for line in stream:
            fields = line.split()
            if len(fields) == 2 and fields[0] == "LOADED":
                with self.changed:
                    self.stamps.append(int(fields[1]))
                    self.changed.notify_all()

    def first_after(self, start_us, timeout_s):
        deadline = time.time() + timeout_s
        with self.changed:
            while True:
                later = [stamp for stamp in self.stamps if stamp > start_us]
                if later:
                    return min(later)
                if time.time() >= deadline:
                    return None
                self.changed.wait(deadline - time.time())


# ---------- the machine's compositing, as the program chooses it ----------
def has_usable_render_node(folder="/dev/dri"):
    try:
        names = os.listdir(folder)
    except OSError:
        return False
    for name in names:
        path = os.path.join(folder, name)
        try:
            if name.startswith("renderD") and stat.S_ISCHR(os.stat(path).st_mode) and \
                    os.access(path, os.R_OK | os.W_OK, effective_ids=True):
                return True
        except OSError:
            pass
    return False


# ---------- one run ----------
class Bench:
    def __init__(self, args, scratch, site, beacons):
        self.args, self.scratch, self.site, self.beacons = args, scratch, site, beacons
        self.never = not has_usable_render_node() or os.environ.get("WEBKIT_DISABLE_COMPOSITING_MODE", "0") != "0"
        self.sandbox = False  # set from the program's warm-up run

    def command(self, contender, profile):
        if contender.startswith("bare"):
            command = [self.args.bare, f"{self.site}/rail.html", profile]
            command += ["never"] if self.never else []
            command += ["sandbox"] if self.sandbox and contender == "bare" else []
            return command + [f"{self.site}/index.html"], {}
        config = os.path.join(profile, "config")
        os.makedirs(config)
        with open(os.path.join(config, "instances.json"), "w") as store:
            json.dump({"instances": [{"id": "i00000001", "name": "Benchmark", "address": f"{self.site}/index.html"}],
                       "active": "i00000001"}, store)
        return [self.args.program], {
            "BRINDLEMOOR_CONFIG_DIR": config, "BRINDLEMOOR_UPDATE_URL": "http://127.0.0.1:9/latest.json",
            "XDG_DATA_HOME": os.path.join(profile, "data"), "XDG_CACHE_HOME": os.path.join(profile, "cache"),
            "XDG_CONFIG_HOME": os.path.join(profile, "xdg-config")}

    def run(self, contender, idle, log_name):
        profile = tempfile.mkdtemp(prefix=f"{contender}-", dir=self.scratch)
        command, extra = self.command(contender, profile)
        environment = dict(os.environ, **extra)
        log = open(os.path.join(self.args.results, log_name), "w")
        result = {"contender": contender, "others_engine_processes": engine_processes_now()}
        reap()
        watcher = subprocess.Popen([self.args.xwindow, "map", "60000"], stdout=subprocess.PIPE, text=True)
        watcher.stdout.readline()  # "ready": it watches the screen
        start = monotonic_us()
        process = subprocess.Popen(command, env=environment, stdout=log, stderr=log, start_new_session=True)
        loaded = self.beacons.first_after(start, 60)
        result["loaded_ms"] = (loaded - start) / 1000 if loaded else None
        mapped = watcher.stdout.readline().strip() if loaded else ""
        result["mapped_ms"] = (int(mapped) - start) / 1000 if mapped else None
        if watcher.poll() is None:
            watcher.kill()
        watcher.wait()
        load_us = monotonic_us()
        samples = [(load_us, sample(process.pid))]
        time.sleep(max(0.0, idle - (monotonic_us() - load_us) / 1e6))
        samples.append((monotonic_us(), sample(process.pid)))
        (t0, s0), (t1, s1) = samples
        result["pss_mib_at_load"] = sum(v["pss"] for v in s0.values()) / 1024
        result["cpu_ms_to_load"] = 1000.0 * sum(v["ticks"] for v in s0.values()) / HZ
        result["cpu_ms_to_load_by_process"] = sorted(((v["name"], 1000.0 * v["ticks"] / HZ) for v in s0.values()),
                                                     key=lambda x: -x[1])
        result.update(settled(*samples))
        result["processes"] = sorted(v["name"] for v in s1.values())
        time.sleep(idle)
        result["cpu_pct_later"] = settled(samples[1], (monotonic_us(), sample(process.pid)))["cpu_pct"]
        if contender == "program" and loaded:
            result.update(self.second_start(command, environment, log))
        end_run(process, log, profile)
        return result

    def second_start(self, command, environment, log):
        start = time.monotonic()
        second = subprocess.Popen(command, env=environment, stdout=log, stderr=log, start_new_session=True)
        try:
            code = second.wait(30)
        except subprocess.TimeoutExpired:
            end_tree(second.pid)
            return {"second_start_ms": None, "second_start_exit": None}
        return {"second_start_ms": (time.monotonic() - start) * 1000, "second_start_exit": code}


# ---------- the environment ----------
def start_environment(scratch, screen="1920x1080x24"):
    for folder in ("home", "config", "cache", "data", "runtime"):
        os.makedirs(os.path.join(scratch, folder), mode=0o700)
    os.environ.update(HOME=f"{scratch}/home", XDG_CONFIG_HOME=f"{scratch}/config", XDG_CACHE_HOME=f"{scratch}/cache",
                      XDG_DATA_HOME=f"{scratch}/data", XDG_RUNTIME_DIR=f"{scratch}/runtime", TMPDIR=scratch)
    processes = []
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", screen, "-nolisten", "tcp"],
                            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    processes.append(xvfb)
    with os.fdopen(read_end) as display:
        os.environ["DISPLAY"] = ":" + display.readline().strip()
    bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1",
                            f"--address=unix:path={scratch}/runtime/bus"], stdout=subprocess.PIPE, text=True)
    os.environ["DBUS_SESSION_BUS_ADDRESS"] = bus.stdout.readline().strip()
    processes.append(bus)
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        port = probe.getsockname()[1]
    server = subprocess.Popen([sys.executable, os.path.join(HERE, "beacon_site.py"), str(port)],
                              stdout=subprocess.PIPE, text=True)
    processes.append(server)
    for _ in range(100):
        try:
            socket.create_connection(("127.0.0.1", port), 0.2).close()
            break
        except OSError:
            time.sleep(0.05)
    return processes, f"http://127.0.0.1:{port}", Beacons(server.stdout)


def stop_environment(processes):
    own = tree_of(os.getpid(), all_stats()) - {os.getpid()}
    for pid in own:  # the session services the bus started, too
        try:
            os.kill(pid, signal.SIGTERM)
        except ProcessLookupError:
            pass
    for process in processes:
        try:
            process.wait(5)
        except subprocess.TimeoutExpired:
            process.kill()
    time.sleep(0.5)
    reap()


# ---------- the table ----------
def median_of(rows, key):
    values = [row[key] for row in rows if row.get(key) is not None]
    return statistics.median(values) if values else float("nan")


def report(rows, load_before, load_after, bench):
    print(f"compositing: {'never (no usable render node)' if bench.never else 'the engine default'}; "
          f"web-process sandbox: {'on' if bench.sandbox else 'off'} (the bare window as the program)")
    print(f"load average (1, 5, 15 min) before: {load_before}, after: {load_after}")
    print(f"other programs' engine processes during the runs: median {median_of(rows, 'others_engine_processes'):.0f}")
    print(f"{'contender':16} {'runs':>4} {'loaded ms':>10} {'min':>7} {'max':>7} {'mapped ms':>10} {'min':>7} "
          f"{'max':>7} {'Pss MiB':>8} {'anon MiB':>8} {'Pss@load':>8} {'CPU ms to load':>14} {'CPU % after':>11} "
          f"{'CPU % later':>11}")
    for name in dict.fromkeys(row["contender"] for row in rows):
        mine = [row for row in rows if row["contender"] == name]
        loaded = [row["loaded_ms"] for row in mine if row["loaded_ms"] is not None]
        mapped = [row["mapped_ms"] for row in mine if row.get("mapped_ms") is not None]
        print(f"{name:16} {len(loaded):>4} {median_of(mine, 'loaded_ms'):>10.0f} {min(loaded, default=0):>7.0f} "
              f"{max(loaded, default=0):>7.0f} {median_of(mine, 'mapped_ms'):>10.0f} {min(mapped, default=0):>7.0f} "
              f"{max(mapped, default=0):>7.0f} {median_of(mine, 'pss_mib'):>8.1f} {median_of(mine, 'anon_mib'):>8.1f} "
              f"{median_of(mine, 'pss_mib_at_load'):>8.1f} {median_of(mine, 'cpu_ms_to_load'):>14.0f} "
              f"{median_of(mine, 'cpu_pct'):>11.1f} {median_of(mine, 'cpu_pct_later'):>11.1f}")
    program = [row for row in rows if row["contender"] == "program"]
    for name in ("bare", "bare-unsandboxed"):
        bare = [row for row in rows if row["contender"] == name]
        for key, label in (("loaded_ms", "time to loaded"), ("mapped_ms", "time to mapped"), ("pss_mib", "memory (Pss)"),
                           ("anon_mib", "memory (anonymous Pss)")):
            turns = [p[key] / b[key] for p, b in zip(program, bare) if p.get(key) and b.get(key)]
            if not turns:
                continue
            print(f"program / {name}, {label}: {median_of(program, key) / median_of(bare, key):.3f} as a ratio of the "
                  f"medians, {statistics.median(turns):.3f} as the median of the per-turn ratios")
        for key, label in (("cpu_pct", "CPU after the load"), ("cpu_pct_later", "CPU later (idle)")):
            if bare and median_of(bare, key) == median_of(bare, key):
                print(f"program - {name}, {label}: {median_of(program, key) - median_of(bare, key):+.2f} points of a core")
    seconds = [row for row in program if "second_start_ms" in row]
    codes = sorted({row["second_start_exit"] for row in seconds})
    print(f"second start while the program runs: median {median_of(seconds, 'second_start_ms'):.0f} ms to its exit, "
          f"max {max((row['second_start_ms'] or 0 for row in seconds), default=0):.0f} ms, exit codes {codes}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("program")
    parser.add_argument("bare")
    parser.add_argument("xwindow")
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--idle", type=float, default=10.0)
    parser.add_argument("--results", default=None)
    parser.add_argument("--unsandboxed", action="store_true")
    args = parser.parse_args()
    args.results = args.results or os.path.join(os.path.dirname(os.path.abspath(args.program)), "..", "bench",
                                                "side-by-side", time.strftime("%Y%m%d-%H%M%S"))
    os.makedirs(args.results, exist_ok=True)
    # Orphans of the contenders (engine helpers) come to this process, which reaps and measures them.
    ctypes.CDLL(None).prctl(36, 1, 0, 0, 0)  # PR_SET_CHILD_SUBREAPER

    scratch = tempfile.mkdtemp(prefix="side-by-side-")
    processes, site, beacons = start_environment(scratch)
    bench = Bench(args, scratch, site, beacons)
    load_before = " ".join(open("/proc/loadavg").read().split()[:3])
    rows = []
    try:
        contenders = ["program", "bare"] + (["bare-unsandboxed"] if args.unsandboxed else [])
        for contender in contenders:
            warm = bench.run(contender, 2, f"warm-up-{contender}.log")
            print("warm-up", contender, warm["loaded_ms"], flush=True)
            if contender == "program":
                bench.sandbox = "bwrap" in warm["processes"]
        with open(os.path.join(args.results, "runs.jsonl"), "w") as out:
            for turn in range(args.runs):
                for contender in contenders:
                    row = bench.run(contender, args.idle, f"run{turn}-{contender}.log")
                    row["turn"] = turn
                    out.write(json.dumps(row) + "\n")
                    out.flush()
                    rows.append(row)
                    print(turn, contender, "loaded", row["loaded_ms"], "mapped", row["mapped_ms"], "Pss", round(row["pss_mib"], 1),
                          "CPU", round(row["cpu_pct"], 1), flush=True)
    finally:
        stop_environment(processes)
        shutil.rmtree(scratch, ignore_errors=True)
    report(rows, load_before, " ".join(open("/proc/loadavg").read().split()[:3]), bench)
    print("runs in", os.path.normpath(args.results))


if __name__ == "__main__":
    main()
