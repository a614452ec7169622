"""The table bench/startup.sh prints at the end: per report and kind of
working folder (fresh or holding the previous run's files), the medians of
f06modes, classic and grep with the idle shell's median taken off, f06modes'
time as a ratio to classic and to grep, each command's peak memory, and
whether f06modes meets its target (at most 1.2 times classic, under 2 MB).

    python3 bench/startup_summary.py RESULTS_DIR LABEL...

RESULTS_DIR holds hyperfine's exports (LABEL-fresh-*.json,
LABEL-previous-*.json) and LABEL.memory (the peak kB of f06modes, classic
and grep).
"""
import glob
import json
import statistics
import sys

COMMANDS = ["f06modes", "classic", "grep"]


def row(results, label, folder, memory):
    times = {command: [] for command in COMMANDS + ["shell"]}
    for export in glob.glob(f"{results}/{label}-{folder}-*.json"):
        with open(export) as f:
            for result in json.load(f)["results"]:
                times[result["command"]] += result["times"]
    shell = statistics.median(times["shell"])
    # Each command's own time: its median less the shell's.
    own = {c: (statistics.median(times[c]) - shell) * 1000 for c in COMMANDS}
    # A machine too busy to tell a command from the shell gives no ratio.
    ratio = own["f06modes"] / own["classic"] if own["classic"] > 0 else float("nan")
    to_grep = own["f06modes"] / own["grep"] if own["grep"] > 0 else float("nan")
    met = ratio <= 1.2 and memory["f06modes"] < 2
    return [label, folder, str(len(times["f06modes"])), f"{shell * 1000:.3f}",
            *(f"{own[c]:.3f}" for c in COMMANDS),
            f"{ratio:.2f}", f"{to_grep:.2f}",
            *(f"{memory[c]:.2f}" for c in COMMANDS),
            "met" if met else "missed"]


def main(results, labels):
    head = ["report", "folder", "runs", "shell ms", "f06modes ms", "classic ms", "grep ms",
            "f06modes/classic", "f06modes/grep", "f06modes MB", "classic MB", "grep MB", "target"]
    rows = []
    for label in labels:
        with open(f"{results}/{label}.memory") as f:
            memory = dict(zip(COMMANDS, (int(kb) / 1024 for kb in f.read().split())))
        rows += [row(results, label, folder, memory) for folder in ["fresh", "previous"]]
    widths = [max(len(r[i]) for r in rows + [head]) for i in range(len(head))]
    print("\n== start-up: medians (ms, the shell's taken off), ratios, peak resident memory (MB);"
          " target f06modes/classic <= 1.2, f06modes < 2 MB")
    for r in [head] + rows:
        print("  ".join(c.ljust(w) if i < 2 else c.rjust(w) for i, (c, w) in enumerate(zip(r, widths))))


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2:])
