"""The tables bench/throughput.sh prints at the end: per report, the medians
of f06modes, f06modes --summary, grep, the classic search and the reading
floor, f06modes' time as a ratio to each, --summary's as a ratio to plain
f06modes', the paired rounds with the floor, and each command's peak memory;
with a baseline, its median and paired ratios too. Then the bytes each
f06modes run read from the report.

    python3 bench/throughput_summary.py RESULTS_DIR REPORT_NAME...

RESULTS_DIR holds hyperfine's exports (NAME.json, NAME-pair-*.json),
memory.tsv (name, then the peak kB of f06modes, grep, classic and f06modes
--summary) and bytes.tsv (name, the report's size, then the bytes f06modes,
f06modes --summary and the baseline, if any, read).
"""
import glob
import json
import statistics
import sys


def paired(results, name):
    """The paired rounds: the floor's median and the medians of
    f06modes/floor, summary/f06modes and baseline/floor (None without a
    baseline)."""
    floor, ratios, summary_ratios, baseline_ratios = [], [], [], []
    for export in glob.glob(f"{results}/{name}-pair-*.json"):
        with open(export) as f:
            times = {r["command"]: r["times"][0] for r in json.load(f)["results"]}
        floor.append(times["floor"])
        ratios.append(times["f06modes"] / times["floor"])
        summary_ratios.append(times["summary"] / times["f06modes"])
        if "baseline" in times:
            baseline_ratios.append(times["baseline"] / times["floor"])
    to_baseline = statistics.median(baseline_ratios) if baseline_ratios else None
    return (statistics.median(floor), statistics.median(ratios), statistics.median(summary_ratios),
            to_baseline)


def ratio(numerator, denominator):
    """numerator / denominator to two decimals; "-" where hyperfine's
    correction for its shell's start-up leaves a median of zero (a command
    of well under a millisecond)."""
    return f"{numerator / denominator:.2f}" if denominator > 0 else "-"


def print_table(title, head, rows):
    widths = [max(len(r[i]) for r in rows + [head]) for i in range(len(head))]
    print(f"\n== {title}")
    for r in [head] + rows:
        print("  ".join(c.ljust(w) if i == 0 else c.rjust(w) for i, (c, w) in enumerate(zip(r, widths))))


def main(results, names):
    memory = {}
    with open(f"{results}/memory.tsv") as f:
        for line in f:
            name, *kb = line.split()
            memory[name] = [int(k) for k in kb]
    read = {}
    with open(f"{results}/bytes.tsv") as f:
        for line in f:
            name, *counts = line.rstrip("\n").split("\t")
            read[name] = [int(c) if c else None for c in counts]
    rows = []
    for name in names:
        with open(f"{results}/{name}.json") as f:
            median = {r["command"]: r["median"] for r in json.load(f)["results"]}
        f06, grep, classic, floor = median["f06modes"], median["grep"], median["classic"], median["floor"]
        summary = median["summary"]
        paired_floor, to_floor, summary_to_plain, baseline_to_floor = paired(results, name)
        f06_kb, grep_kb, classic_kb, summary_kb = memory[name]
        row = [name, f"{f06:.4f}", f"{summary:.4f}", f"{grep:.4f}", f"{classic:.4f}", f"{floor:.4f}",
               ratio(f06, grep), ratio(f06, classic), ratio(f06, floor),
               ratio(summary, f06), f"{summary_to_plain:.2f}",
               f"{paired_floor:.4f}", f"{to_floor:.2f}",
               *(f"{kb / 1024:.1f}" for kb in (f06_kb, summary_kb, grep_kb, classic_kb))]
        if baseline_to_floor is not None:
            row += [f"{median['baseline']:.4f}", f"{baseline_to_floor:.2f}",
                    f"{to_floor / baseline_to_floor:.2f}"]
        rows.append(row)
    head = ["report", "f06modes s", "summary s", "grep s", "classic s", "floor s",
            "f06modes/grep", "f06modes/classic", "f06modes/floor",
            "summary/plain", "paired summary/plain",
            "paired floor s", "paired f06modes/floor",
            "f06modes MB", "summary MB", "grep MB", "classic MB"]
    if any(len(r) > len(head) for r in rows):
        head += ["baseline s", "paired baseline/floor", "paired f06modes/baseline"]
    print_table("medians (seconds), ratios, peak resident memory (MB); summary is f06modes --summary, "
                "plain f06modes without it", head, rows)

    rows = []
    for name in names:
        size, plain, summary, baseline = read[name]
        row = [name, f"{size}", f"{plain}", f"{summary}", f"{plain / size:.2f}", f"{summary / size:.2f}",
               f"{summary / plain:.2f}"]
        if baseline is not None:
            row += [f"{baseline}"]
        rows.append(row)
    head = ["report", "size", "f06modes", "summary", "f06modes/size", "summary/size", "summary/plain"]
    if any(len(r) > len(head) for r in rows):
        head += ["baseline"]
    print_table("bytes read from the report (read() results, strace)", head, rows)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2:])
