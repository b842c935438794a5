#!/usr/bin/env python3
"""Prints velmora's benchmark table, as plain text, from the runs of scripts/bench.sh.

Reads the JSON that velmora_bench (in-process) and velmora_host_bench (VST3 and LV2 hosting)
wrote, and the render timings, and prints one table: ns per stereo frame at 48 kHz, the median
of the repetitions (over several runs, the median of each run's median), and ratios to the
figures of the same block size. Each JSON file counts as one run of its program.
"""
import argparse
import json
import os
import statistics

BLOCKS = (512, 32)


def load_runs(paths):
    """Per benchmark run name: the ns-per-frame figure of every repetition, grouped by the file
    it came from, each file's median, its label and counters."""
    runs, context = {}, None
    for path in paths:
        if not os.path.exists(path) or os.path.getsize(path) == 0:  # a filter matched nothing there
            continue
        in_file = {}
        with open(path) as f:
            data = json.load(f)
        context = context or data.get("context", {})
        for b in data.get("benchmarks", []):
            if b.get("run_type", "iteration") != "iteration":
                continue
            name = b.get("run_name", b["name"]).removesuffix("/real_time")
            run = runs.setdefault(name, {"values": [], "medians": [], "label": "", "counters": {}, "error": None,
                                         "order": (b.get("family_index", 0), b.get("per_family_instance_index", 0))})
            run["label"] = b.get("label", run["label"])
            if b.get("error_occurred"):
                run["error"] = b.get("error_message", "failed")
                continue
            for key, value in b.items():
                if isinstance(value, (int, float)) and key not in ("iterations", "real_time", "cpu_time",
                                                                  "repetitions", "repetition_index", "threads",
                                                                  "family_index", "per_family_instance_index"):
                    # An inverted rate counter is written in seconds, whatever its name says.
                    figure = value * 1e9 if key.startswith("ns_per_") else value
                    run["counters"].setdefault(key, []).append(figure)
                    if key == "ns_per_frame":
                        in_file.setdefault(name, []).append(figure)
        for name, values in in_file.items():
            runs[name]["values"].append(values)
            runs[name]["medians"].append(statistics.median(values))
    # Repetitions run interleaved at random: the rows go in the order the programs list them.
    return dict(sorted(runs.items(), key=lambda item: item[1]["order"])), context


class Figures:
    def __init__(self, runs):
        self.runs = runs

    def get(self, section, row, block):
        run = self.runs.get(f"{section}/{row}/{block}")
        if not run or not run["medians"]:
            return None
        return statistics.median(run["medians"])

    def rows(self, section):
        """Row names of a section, in the order the program ran them, with their labels."""
        seen = {}
        for name, run in self.runs.items():
            parts = name.split("/")
            if len(parts) == 3 and parts[0] == section and parts[1] not in seen:
                seen[parts[1]] = run["label"] or parts[1]
        return list(seen.items())

    def error(self, section, row):
        for block in BLOCKS:
            run = self.runs.get(f"{section}/{row}/{block}")
            if run and run["error"]:
                return run["error"]
        return None

    def counter(self, section, row, name):
        run = self.runs.get(f"{section}/{row}/{BLOCKS[0]}")
        values = run["counters"].get(name) if run else None
        return statistics.median(values) if values else None

    def spread(self):
        """The widest spread between the repetitions of one run, relative to their median, and where."""
        widest = (0.0, None)
        for name, run in self.runs.items():
            for v in run["values"]:
                if len(v) > 1 and statistics.median(v) > 0:
                    s = (max(v) - min(v)) / statistics.median(v)
                    widest = max(widest, (s, name), key=lambda x: x[0])
        return widest

    def run_count(self):
        return max((len(run["medians"]) for run in self.runs.values()), default=0)


def number(value, digits=2):
    return "—" if value is None else f"{value:.{digits}f}"


def ratio(a, b):
    return None if a is None or b is None or b <= 0 else a / b


def table(headers, rows, left_last=False):
    """The first column (and the last, if asked) left-aligned, the figures right-aligned; an
    error row's message runs on from its label."""
    full = [r for r in headers + rows if not (len(r) == 2 and r[1].startswith("not measured"))]
    width = [max(len(str(r[i])) for r in full) for i in range(len(headers[0]))]
    lines = []
    for r in headers + rows:
        cells = [str(c) for c in r]
        if len(cells) == 2:
            lines.append(cells[0].ljust(width[0]) + "  " + cells[1])
            continue
        aligned = [c.rjust(width[i + 1]) for i, c in enumerate(cells[1:])]
        if left_last:
            aligned[-1] = cells[-1].ljust(width[-1])
        lines.append((cells[0].ljust(width[0]) + "".join("  " + c for c in aligned)).rstrip())
    return lines


def in_process(fig):
    out = ["In-process processBlock (velmora_bench)"]
    ducker = {b: fig.get("in_process", "ducker", b) for b in BLOCKS}
    rows = []
    for row, label in fig.rows("in_process"):
        cells = [label]
        for b in BLOCKS:
            v = fig.get("in_process", row, b)
            cells += [number(v), number(ratio(v, ducker[b]))]
        cells.append(number(ratio(fig.get("in_process", row, 32), fig.get("in_process", row, 512))))
        if fig.error("in_process", row):
            cells = [label, "not measured: " + fig.error("in_process", row)]
        rows.append(cells)
    headers = [["setting", "512: ns/frame", "× ducker", "32: ns/frame", "× ducker", "32/512"]]
    return out + table(headers, rows)


def through_vst3(fig):
    out = ["Through the built VST3 (velmora_host_bench, JUCE's VST3 hosting); − wrapper: less the do-nothing",
           "plug-in with the same buses enabled; × ducker: over the compressor ducker timed in-process by the",
           "same program at the same block size"]
    ducker = {b: fig.get("vst3", "ducker", b) for b in BLOCKS}
    wrapper = {(side, b): fig.get("vst3", "do_nothing_sidechain" if side else "do_nothing", b) for side in (False, True) for b in BLOCKS}
    rows = []
    for row, label in fig.rows("vst3"):
        if fig.error("vst3", row):
            rows.append([label, "not measured: " + fig.error("vst3", row)])
            continue
        side = fig.counter("vst3", row, "sidechain") == 1
        cells, net = [label], {}
        for b in BLOCKS:
            v = fig.get("vst3", row, b)
            if row.startswith("do_nothing") or row == "ducker":
                cells += [number(v), number(ratio(v, ducker[b])), "", ""]
                continue
            net[b] = None if v is None or wrapper[(side, b)] is None else v - wrapper[(side, b)]
            cells += [number(v), number(ratio(v, ducker[b])), number(net[b]), number(ratio(net[b], ducker[b]))]
        cells.append(number(ratio(net.get(32), net.get(512))) if net else "")
        rows.append(cells)
    headers = [["setting", "512: hosted", "× ducker", "− wrapper", "× ducker", "32: hosted", "× ducker", "− wrapper", "× ducker",
                "32/512 net"]]
    return out + table(headers, rows)


# Each peer against the velmora setting that does its job: keyed by a sidechain, or by the tempo.
PEERS = {"lsp_sc_compressor_stereo": "velmora_audio_sidechain", "calf_pulsator": "velmora_defaults"}


def through_lv2(fig):
    out = ["Through LV2 (velmora_host_bench, JUCE's LV2 hosting); ÷ velmora: over velmora's LV2 in the setting named"]
    rows, labels = [], dict(fig.rows("lv2"))
    for row, label in fig.rows("lv2"):
        if fig.error("lv2", row):
            rows.append([label, "not measured: " + fig.error("lv2", row)])
            continue
        reference = PEERS.get(row)
        cells = [label]
        for b in BLOCKS:
            v = fig.get("lv2", row, b)
            cells += [number(v), number(ratio(v, fig.get("lv2", reference, b))) if reference else ""]
        cells.append(labels.get(reference, "") if reference else "")
        rows.append(cells)
    headers = [["plug-in", "512: ns/frame", "÷ velmora", "32: ns/frame", "÷ velmora", "velmora setting"]]
    out += table(headers, rows, left_last=True)
    bursts, between = (fig.counter("lv2", "lsp_sc_compressor_stereo", k) for k in ("gain_in_bursts", "gain_between"))
    if bursts is not None:
        out.append(f"check: the LSP compressor, steady noise in and the bursts on its sidechain, gain {bursts:.2f} late in")
        out.append(f"       the bursts and {between:.2f} between them")
    low, high = (fig.counter("lv2", "calf_pulsator", k) for k in ("gain_min", "gain_max"))
    if low is not None:
        out.append(f"check: the Pulsator moves the gain of steady noise between {low:.2f} and {high:.2f} (12.5 ms windows)")
    velmora = [(section, row) for section in ("vst3", "lv2") for row, _ in fig.rows(section)
               if fig.counter(section, row, "gain_min") is not None and (section == "vst3" or row.startswith("velmora"))]
    if velmora:
        low = max(fig.counter(section, row, "gain_min") for section, row in velmora)
        high = min(fig.counter(section, row, "gain_max") for section, row in velmora)
        out.append(f"check: hosted velmora moves the gain of steady noise in every row timed ({len(velmora)}): down to")
        out.append(f"       {low:.2f} or less, up to {high:.2f} or more")
    return out


# velmora's LV2 rows, the VST3 row of the same setting, and whether the sidechain bus is on.
FORMAT_PAIRS = (("velmora_defaults", "defaults", False), ("velmora_audio_sidechain", "audio_sidechain", True))


def lv2_against_vst3(fig):
    """velmora's own cost through each wrapper: each hosted figure less its format's do-nothing
    plug-in with the same buses, and the LV2's over the VST3's."""
    out = ["velmora's LV2 against its VST3 (velmora_host_bench), each less its format's do-nothing plug-in with",
           "the same buses enabled; × VST3: the LV2's net figure over the VST3's"]
    labels = dict(fig.rows("lv2"))
    rows = []
    for lv2_row, vst3_row, side in FORMAT_PAIRS:
        wrapper = "do_nothing_sidechain" if side else "do_nothing"
        cells = [labels.get(lv2_row, lv2_row).removeprefix("velmora, ")]
        for b in BLOCKS:
            net = {}
            for section, row in (("lv2", lv2_row), ("vst3", vst3_row)):
                v, w = fig.get(section, row, b), fig.get(section, wrapper, b)
                net[section] = None if v is None or w is None else v - w
            cells += [number(net["lv2"]), number(net["vst3"]), number(ratio(net["lv2"], net["vst3"]))]
        if any(c != "—" for c in cells[1:]):
            rows.append(cells)
    headers = [["setting", "512: LV2 net", "VST3 net", "× VST3", "32: LV2 net", "VST3 net", "× VST3"]]
    return out + table(headers, rows) if rows else []


def render(path, seconds):
    times = {}
    with open(path) as f:
        for line in f:
            name, value = line.rsplit(None, 1)
            times.setdefault(name, []).append(float(value))
    count = max((len(v) for v in times.values()), default=0)
    out = [f"Offline render of a {seconds / 60:g}-minute stereo 48 kHz 24-bit WAV (median of {count} wall times)"]
    rows = []
    for name, values in times.items():
        t = statistics.median(values)
        rows.append([name, f"{t:.2f} s", f"{seconds / t:.0f}× real time" if t > 0 else "—"])
    return out + table([["", "wall time", "speed"]], rows)


def others(fig):
    """Every other benchmark of the run, with its own counters."""
    lines = []
    for name, run in fig.runs.items():
        if name.count("/") == 2 and name.split("/")[0] in ("in_process", "vst3", "lv2"):
            continue
        figures = ", ".join(f"{k} {statistics.median(v):.3g}" for k, v in run["counters"].items())
        lines.append(f"{name}: {run['error'] or figures}")
    return ["Other benchmarks of the run"] + lines if lines else []


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("json", nargs="+", help="Google Benchmark JSON output files")
    parser.add_argument("--render", help="render timings: one 'NAME SECONDS' per line")
    parser.add_argument("--render-seconds", type=float, default=180.0)
    parser.add_argument("--machine", default="", help="a line saying what the machine was and how busy")
    args = parser.parse_args()

    runs, context = load_runs(args.json)
    fig = Figures(runs)
    repetitions = max((len(v) for r in runs.values() for v in r["values"]), default=0)
    spread, where = fig.spread()
    over_runs = f"; the median of {fig.run_count()} runs' medians" if fig.run_count() > 1 else ""
    lines = [f"velmora benchmarks, {context.get('date', '')}",
             args.machine,
             f"ns per stereo frame at 48 kHz = wall time per block / frames per block; median of {repetitions} "
             f"repetitions run in random order{over_runs}",
             f"(widest spread between the repetitions of one run, max − min over median: {spread:.0%}, {where})",
             "120 bpm transport playing; noise with a burst every beat on every input, sidechain included", ""]
    for name, section in (("in_process", in_process), ("vst3", through_vst3), ("lv2", through_lv2)):
        if fig.rows(name):  # a filter may leave a section empty
            lines += section(fig) + [""]
    against = lv2_against_vst3(fig) if fig.rows("lv2") and fig.rows("vst3") else []
    if against:
        lines += against + [""]
    if args.render:
        lines += render(args.render, args.render_seconds) + [""]
    lines += others(fig)
    print("\n".join(line for line in lines).rstrip())


if __name__ == "__main__":
    main()
