"""The table bench/throughput.sh prints at the end: per report, the medians
of f06modes, grep, the classic search and the reading floor, f06modes' time
as a ratio to each, the paired rounds with the floor, and each command's peak
memory; with a baseline, its median and paired ratios too.

    python3 bench/throughput_summary.py RESULTS_DIR REPORT_NAME...

RESULTS_DIR holds hyperfine's exports (NAME.json, NAME-pair-*.json) and
memory.tsv (name, then the peak kB of f06modes, grep and classic).
"""
import glob
import json
import statistics
import sys


def paired(results, name):
    """The paired rounds: the floor's median and the medians of
    f06modes/floor and baseline/floor (None without a baseline)."""
    floor, ratios, baseline_ratios = [], [], []
    for export in glob.glob(f"{results}/{name}-pair-*.json"):
        with open(export) as f:
            times = {r["command"]: r["times"][0] for r in json.load(f)["results"]}
        floor.append(times["floor"])
        ratios.append(times["f06modes"] / times["floor"])
        if "baseline" in times:
            baseline_ratios.append(times["baseline"] / times["floor"])
    to_baseline = statistics.median(baseline_ratios) if baseline_ratios else None
    return statistics.median(floor), statistics.median(ratios), to_baseline


def main(results, names):
    memory = {}
    with open(f"{results}/memory.tsv") as f:
        for line in f:
            name, *kb = line.split()
            memory[name] = [int(k) for k in kb]
    rows = []
    for name in names:
        with open(f"{results}/{name}.json") as f:
            median = {r["command"]: r["median"] for r in json.load(f)["results"]}
        f06, grep, classic, floor = median["f06modes"], median["grep"], median["classic"], median["floor"]
        paired_floor, to_floor, baseline_to_floor = paired(results, name)
        row = [name, f"{f06:.4f}", f"{grep:.4f}", f"{classic:.4f}", f"{floor:.4f}",
               f"{f06 / grep:.2f}", f"{f06 / classic:.2f}", f"{f06 / floor:.2f}",
               f"{paired_floor:.4f}", f"{to_floor:.2f}",
               *(f"{kb / 1024:.1f}" for kb in memory[name])]
        if baseline_to_floor is not None:
            row += [f"{median['baseline']:.4f}", f"{baseline_to_floor:.2f}",
                    f"{to_floor / baseline_to_floor:.2f}"]
        rows.append(row)
    head = ["report", "f06modes s", "grep s", "classic s", "floor s",
            "f06modes/grep", "f06modes/classic", "f06modes/floor",
            "paired floor s", "paired f06modes/floor", "f06modes MB", "grep MB", "classic MB"]
    if any(len(r) > len(head) for r in rows):
        head += ["baseline s", "paired baseline/floor", "paired f06modes/baseline"]
    widths = [max(len(r[i]) for r in rows + [head]) for i in range(len(head))]
    print("\n== medians (seconds), ratios, peak resident memory (MB)")
    for r in [head] + rows:
        print("  ".join(c.ljust(w) if i == 0 else c.rjust(w) for i, (c, w) in enumerate(zip(r, widths))))


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2:])
