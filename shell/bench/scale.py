"""How the program's cost grows with its instances, beside a bare window that holds as many views in
one web context (bare_window.c), in one run.

Usage: scale.py PROGRAM BARE_WINDOW XPROBE XWINDOW [--counts 1,5,10,20] [--runs N] [--idle S]
                [--results FOLDER]
(scale.sh builds all four and runs this under a network namespace with only loopback.)

For every count n and every turn, each contender starts with n sites (the program with a store of
n instances, the first one active), each site a page of a colour of its own on a port of its own
(sites.py). Once the first site shows, the window is made tall enough for the rail to show all n
buttons (xwindow.c), and the user visits every site once by a click on its rail button (xprobe.c):
- switch to a new instance: from the click to the site's colour in the site's area (its view is
  made then, its web process started and its page loaded and painted);
- switch to a visited instance: then every site once more, each shown again from its hidden view.
After IDLE seconds: the Pss summed over the contender's processes, its anonymous part, the number of
processes, and the CPU they used over those seconds. The engine, its compositing choice and its
sandbox are the program's for both (the program's warm-up run tells whether it sandboxes).

The report gives the medians per count and contender, and per contender the cost of one more
instance: the least-squares slope of each measure over the counts, and the program's slope as a
ratio of the bare window's. Read ratios within one run: absolute figures move with the machine's
load (printed) and with other programs' engine processes, which share library pages and so lower
Pss.
"""

import argparse
import colorsys
import ctypes
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

import side_by_side as common

SCREEN = (1920, 1200)
WINDOW = (1280, 1190)  # tall enough for 20 instance buttons and the "+" below them
MENU_BAR = 25  # the program's menu bar above its client area, in rows; the bare window has none
RAIL_X = 34
SITE_POINT = (700, 500)
LOW_SITE_POINT = (700, 1100)  # inside the site's area only once the window has grown


def colours(count):
    """Distinct, saturated colours, far from the rail's dark ones and from white."""
    result = []
    for k in range(count):
        r, g, b = colorsys.hsv_to_rgb(k / count, 0.75, 0.85)
        result.append(f"{round(r * 255):02x}{round(g * 255):02x}{round(b * 255):02x}")
    return result


def least_squares_slope(points):
    xs = [x for x, _ in points]
    ys = [y for _, y in points]
    mean_x, mean_y = statistics.fmean(xs), statistics.fmean(ys)
    spread = sum((x - mean_x) ** 2 for x in xs)
    return sum((x - mean_x) * (y - mean_y) for x, y in points) / spread if spread else float("nan")


class Scale:
    def __init__(self, args, scratch, beacon_site, ports, site_colours):
        self.args, self.scratch, self.beacon_site = args, scratch, beacon_site
        self.ports, self.colours = ports, site_colours
        self.never = not common.has_usable_render_node() or \
            os.environ.get("WEBKIT_DISABLE_COMPOSITING_MODE", "0") != "0"
        self.sandbox = False  # set from the program's warm-up run

    def site(self, k):
        return f"http://127.0.0.1:{self.ports[k]}/"

    def command(self, contender, count, profile):
        if contender == "bare":
            command = [self.args.bare, f"{self.beacon_site}/rail.html?n={count}", profile]
            command += ["never"] if self.never else []
            command += ["sandbox"] if self.sandbox else []
            return command + [self.site(k) for k in range(count)], {}
        config = os.path.join(profile, "config")
        os.makedirs(config)
        instances = [{"id": f"i{k + 1:08x}", "name": f"Instanz {k + 1}", "address": self.site(k)}
                     for k in range(count)]
        with open(os.path.join(config, "instances.json"), "w") as store:
            json.dump({"instances": instances, "active": instances[0]["id"]}, store)
        return [self.args.program], {
            "BRINDLEMOOR_CONFIG_DIR": config, "BRINDLEMOOR_UPDATE_URL": "http://127.0.0.1:9/latest.json",
            "XDG_DATA_HOME": os.path.join(profile, "data"), "XDG_CACHE_HOME": os.path.join(profile, "cache"),
            "XDG_CONFIG_HOME": os.path.join(profile, "xdg-config")}

    def probe(self, options, point, colour):
        """Milliseconds until the point shows the colour, counted as the options say; None on time-out."""
        done = subprocess.run([self.args.xprobe, "-t", "30000", *options, str(point[0]), str(point[1]), colour],
                              capture_output=True, text=True)
        return float(done.stdout) if done.returncode == 0 else None

    def switch(self, contender, k):
        top = MENU_BAR if contender == "program" else 0
        button = (RAIL_X, top + 14 + 22 + 54 * k)
        return self.probe(["-c", f"{button[0]},{button[1]}"], SITE_POINT, self.colours[k])

    def run(self, contender, count, idle, log_name):
        profile = tempfile.mkdtemp(prefix=f"{contender}-", dir=self.scratch)
        command, extra = self.command(contender, count, profile)
        log = open(os.path.join(self.args.results, log_name), "w")
        result = {"contender": contender, "count": count, "others_engine_processes": common.engine_processes_now()}
        common.reap()
        start_us = time.time_ns() // 1000
        process = subprocess.Popen(command, env=dict(os.environ, **extra), stdout=log, stderr=log,
                                   start_new_session=True)
        result["first_site_ms"] = self.probe(["-s", str(start_us)], SITE_POINT, self.colours[0])
        if result["first_site_ms"] is not None:
            subprocess.run([self.args.xwindow, "resize", str(WINDOW[0]), str(WINDOW[1])], check=False)
            grown = self.probe([], LOW_SITE_POINT, self.colours[0]) is not None
            result["new_switch_ms"] = [self.switch(contender, k) for k in range(1, count)] if grown else []
            # Every site once more, from the first: the last one made shows, so each switch changes the colour.
            result["visited_switch_ms"] = [self.switch(contender, k) for k in range(count)] if count > 1 and grown else []
            time.sleep(0.5)  # the last switch's page settles before the idle time starts
            before = (common.monotonic_us(), common.sample(process.pid))
            time.sleep(idle)
            after = (common.monotonic_us(), common.sample(process.pid))
            result.update(common.settled(before, after))
            result["processes"] = len(after[1])
            result["process_names"] = sorted(v["name"] for v in after[1].values())
        common.end_run(process, log, profile)
        return result


def median_or_nan(values):
    values = [v for v in values if v is not None]
    return statistics.median(values) if values else float("nan")


def report(rows, counts, load_before, load_after, scale):
    print(f"compositing: {'never (no usable render node)' if scale.never else 'the engine default'}; "
          f"web-process sandbox: {'on' if scale.sandbox else 'off'} (the bare window as the program)")
    print(f"load average (1, 5, 15 min) before: {load_before}, after: {load_after}")
    print(f"other programs' engine processes during the runs: median "
          f"{median_or_nan([row['others_engine_processes'] for row in rows]):.0f}")
    print(f"window {WINDOW[0]} x {WINDOW[1]}; medians over the turns")
    print(f"{'instances':>9} {'contender':10} {'turns':>5} {'Pss MiB':>8} {'anon MiB':>8} {'procs':>5} {'CPU %':>6} "
          f"{'first site ms':>13} {'new switch ms':>13} {'visited ms':>10} {'visited max':>11}")
    medians = {}
    for count in counts:
        for contender in ("program", "bare"):
            mine = [row for row in rows if row["contender"] == contender and row["count"] == count and "pss_mib" in row]
            if not mine:
                continue
            new = [v for row in mine for v in row["new_switch_ms"]]
            visited = [v for row in mine for v in row["visited_switch_ms"]]
            m = {key: median_or_nan([row[key] for row in mine])
                 for key in ("pss_mib", "anon_mib", "processes", "cpu_pct", "first_site_ms")}
            m["new_switch_ms"], m["visited_switch_ms"] = median_or_nan(new), median_or_nan(visited)
            m["visited_max"] = max((v for v in visited if v is not None), default=float("nan"))
            medians[contender, count] = m
            print(f"{count:>9} {contender:10} {len(mine):>5} {m['pss_mib']:>8.1f} {m['anon_mib']:>8.1f} "
                  f"{m['processes']:>5.0f} {m['cpu_pct']:>6.1f} {m['first_site_ms']:>13.0f} {m['new_switch_ms']:>13.0f} "
                  f"{m['visited_switch_ms']:>10.1f} {m['visited_max']:>11.1f}")
    print("per instance added (least-squares slope over the counts):")
    for key, label in (("pss_mib", "Pss, MiB"), ("anon_mib", "anonymous Pss, MiB"), ("processes", "processes"),
                       ("new_switch_ms", "switch to a new instance, ms"),
                       ("visited_switch_ms", "switch to a visited instance, ms")):
        slopes = {}
        for contender in ("program", "bare"):
            points = [(count, medians[contender, count][key]) for count in counts
                      if (contender, count) in medians and medians[contender, count][key] == medians[contender, count][key]]
            slopes[contender] = least_squares_slope(points) if len(points) > 1 else float("nan")
        ratio = slopes["program"] / slopes["bare"] if slopes["bare"] else float("nan")
        print(f"  {label:34} program {slopes['program']:8.2f}   bare window {slopes['bare']:8.2f}   "
              f"program / bare {ratio:6.3f}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("program")
    parser.add_argument("bare")
    parser.add_argument("xprobe")
    parser.add_argument("xwindow")
    parser.add_argument("--counts", default="1,5,10,20")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--idle", type=float, default=8.0)
    parser.add_argument("--results", default=None)
    args = parser.parse_args()
    counts = [int(c) for c in args.counts.split(",")]
    if max(counts) > 20:
        raise SystemExit("the window holds the rail buttons of at most 20 instances")
    args.results = args.results or os.path.join(os.path.dirname(os.path.abspath(args.program)), "..", "bench",
                                                "scale", time.strftime("%Y%m%d-%H%M%S"))
    os.makedirs(args.results, exist_ok=True)
    ctypes.CDLL(None).prctl(36, 1, 0, 0, 0)  # PR_SET_CHILD_SUBREAPER: the engine's helpers come to us

    scratch = tempfile.mkdtemp(prefix="scale-")
    processes, beacon_site, _ = common.start_environment(scratch, f"{SCREEN[0]}x{SCREEN[1]}x24")
    site_colours = colours(max(counts))
    sites = subprocess.Popen([sys.executable, os.path.join(common.HERE, "sites.py"), *site_colours],
                             stdout=subprocess.PIPE, text=True)
    processes.append(sites)
    ports = [int(port) for port in sites.stdout.readline().split()]
    scale = Scale(args, scratch, beacon_site, ports, site_colours)
    load_before = " ".join(open("/proc/loadavg").read().split()[:3])
    rows = []
    try:
        for contender in ("program", "bare"):
            warm = scale.run(contender, 2, 1, f"warm-up-{contender}.log")
            print("warm-up", contender, warm.get("first_site_ms"), flush=True)
            if contender == "program":
                scale.sandbox = "bwrap" in warm.get("process_names", [])
        with open(os.path.join(args.results, "runs.jsonl"), "w") as out:
            for turn in range(args.runs):
                for count in counts:
                    for contender in ("program", "bare"):
                        row = scale.run(contender, count, args.idle, f"run{turn}-{count}-{contender}.log")
                        row["turn"] = turn
                        out.write(json.dumps(row) + "\n")
                        out.flush()
                        rows.append(row)
                        print(turn, count, contender, "Pss", round(row.get("pss_mib", float("nan")), 1),
                              "procs", row.get("processes"), "new", median_or_nan(row.get("new_switch_ms", [])),
                              "visited", median_or_nan(row.get("visited_switch_ms", [])), flush=True)
    finally:
        common.stop_environment(processes)
        shutil.rmtree(scratch, ignore_errors=True)
    report(rows, counts, load_before, " ".join(open("/proc/loadavg").read().split()[:3]), scale)
    print("runs in", os.path.normpath(args.results))


if __name__ == "__main__":
    main()
