#!/usr/bin/env bash
# Times f06modes on large synthetic reports, side by side with the reading
# floor (bench/floor.cpp: read() of as many bytes as f06modes reads, nothing
# else), grep and the classic fgets + strstr search (bench/classic.cpp), and
# measures each command's peak memory.
#
#   bench/run.sh [--quick] [--dir DIR] [--runs N] [--baseline PROGRAM]
#
#   --quick    only the small reports (1 MB and 100 MB)
#   --dir DIR  where the reports and results go (default $F06_BENCH_DIR or
#              /tmp/f06bench); reports already there are reused
#   --runs N   timed runs per command on the large reports (default 5; the
#              small ones use hyperfine's default of at least 10)
#   --baseline PROGRAM
#              another f06modes (one built from an earlier commit, say),
#              timed beside this one on the large and small reports, in the
#              same paired rounds with the floor
#
# The full set needs about 3.5 GB free in DIR. Remove DIR to free the space.
set -euo pipefail

quick=false
dir=${F06_BENCH_DIR:-/tmp/f06bench}
runs=5
baseline=
while (($#)); do
  case $1 in
    --quick) quick=true ;;
    --dir) dir=$2; shift ;;
    --runs) runs=$2; shift ;;
    --baseline) baseline=$(realpath "$2"); shift ;;
    -h|--help) sed -n '2,18p' "$0"; exit 0 ;;
    *) echo "run.sh: unknown option $1" >&2; exit 2 ;;
  esac
  shift
done
dir=$(realpath -m "$dir")
cd "$(dirname "$0")/.."
root=$PWD

# Builds f06modes and the tools in Release; sets f06modes, make_report, classic, floor.
build() {
  echo "== building (Release) in build/bench"
  cmake --preset bench >/dev/null
  cmake --build --preset bench -j "$(nproc)" >/dev/null
  f06modes=$root/build/bench/f06modes
  make_report=$root/build/bench/bench/make_report
  classic=$root/build/bench/bench/classic
  floor=$root/build/bench/bench/floor
}

# The reports: name, make_report arguments, approximate size in bytes.
# About 118 bytes a line; the typical case holds its sections in its first 50 MB.
reports_small=(
  "small-1mb|--lines 8500 --sections-at 2000|1000000"
  "medium-100mb|--lines 850000 --sections-at 200000|100000000"
)
reports_large=(
  "worst-12m-lines|--lines 12000000 --no-sections|1420000000"
  "typical-2gb|--lines 17000000 --sections-at 400000|2010000000"
)

# Makes the report unless one made with the same arguments and the same
# generator, of the size it was made with, is already there.
generate() {
  local name=$1 args=$2 report=$dir/$1.f06
  local stamp_key
  stamp_key="$args $(sha256sum bench/make_report.cpp | cut -c1-16)"
  if [ -f "$report" ] && [ -f "$report.stamp" ]; then
    local key size
    { read -r key; read -r size; } <"$report.stamp"
    if [ "$key" = "$stamp_key" ] && [ "$(stat -c %s "$report")" = "$size" ]; then
      echo "   $name.f06: reused ($size bytes)"
      return
    fi
  fi
  rm -f "$report" "$report.stamp"
  local made
  # shellcheck disable=SC2086 # args is a list of options
  made=$("$make_report" $args -o "$report")
  echo "   $made"
  printf '%s\n%s\n' "$stamp_key" "$(stat -c %s "$report")" >"$report.stamp"
}

check_space() {
  local needed=0 entry name size
  for entry in "$@"; do
    IFS='|' read -r name _ size <<<"$entry"
    [ -f "$dir/$name.f06" ] || needed=$((needed + size))
  done
  local available
  available=$(df --output=avail -B1 "$dir" | tail -1)
  df -h "$dir" | sed 's/^/   /'
  if ((needed > available - 200000000)); then
    echo "run.sh: $needed bytes needed for the reports in $dir, $available available" >&2
    exit 1
  fi
}

# Peak memory (kB) of one program, measured on the program itself rather than
# on a shell around it: peak_memory MAX_EXIT_STATUS STDIN_LINE PROGRAM ARGS...
peak_memory() {
  local max_status=$1 input=$2 out=$dir/results/time-v.txt
  shift 2
  (cd "$dir/work" && printf '%s\n' "$input" |
    /usr/bin/time -v -o "$out" "$@" >"$dir/results/command.out" 2>&1) || true
  local status
  status=$(sed -n 's/.*Exit status: //p' "$out")
  if [ -z "$status" ] || ((status > max_status)); then
    echo "run.sh: failed: $*" >&2
    cat "$out" >&2
    exit 1
  fi
  sed -n 's/.*Maximum resident set size (kbytes): //p' "$out"
}

# The bytes a program reads from the report, its rewinds included: the read()
# results on the report's descriptor, as strace sees them (one untimed run).
bytes_read_by() {
  local program=$1 report=$2 trace=$dir/results/strace.txt
  (cd "$dir/work" && printf '%s\n' "$report" |
    strace -f -qq -P "$report" -e trace=read -o "$trace" setsid -w "$program" >/dev/null)
  awk '/read\(/ { total += $NF } END { printf "%.0f\n", total }' "$trace"
}

bench_report() {
  local name=$1 report=$dir/$1.f06 hyperfine_runs=()
  if $2; then hyperfine_runs=(--runs "$runs"); fi
  local report_q f06modes_q classic_q
  report_q=$(printf %q "$report")
  f06modes_q=$(printf %q "$f06modes")
  classic_q=$(printf %q "$classic")
  local cmd_f06modes="echo $report_q | setsid -w $f06modes_q >/dev/null"
  # grep -c exits 1 when it counts no line; only 2 is an error.
  local cmd_grep="grep -c -F 'X-C.G.' $report_q || [ \$? -eq 1 ]"
  local cmd_classic="$classic_q $report_q"
  local cmd_floor bytes_read
  bytes_read=$(bytes_read_by "$f06modes" "$report")
  cmd_floor="$(printf %q "$floor") $report_q $bytes_read"
  local baseline_commands=()
  if [ -n "$baseline" ]; then
    baseline_commands=(-n baseline "echo $report_q | setsid -w $(printf %q "$baseline") >/dev/null")
  fi

  echo
  echo "== $name.f06 ($(du -h "$report" | cut -f1))"
  "$classic" "$report" | sed 's/^/   classic: /'
  sh -c "$cmd_floor" | sed 's/^/   floor: /'
  (cd "$dir/work" && sh -c "$cmd_f06modes")
  echo "   f06modes: fn.out $(wc -l <"$dir/work/fn.out") lines, pf.out $(wc -l <"$dir/work/pf.out")," \
       "mem.out $(wc -l <"$dir/work/mem.out"), mass.out $(wc -l <"$dir/work/mass.out"); reads $bytes_read bytes"
  [ -z "$baseline" ] || echo "   baseline: reads $(bytes_read_by "$baseline" "$report") bytes"

  # --output=pipe: with its output on /dev/null grep stops at the first match.
  (cd "$dir/work" && hyperfine --warmup 2 "${hyperfine_runs[@]}" --output=pipe --style basic \
    --export-json "$dir/results/$name.json" \
    -n f06modes "$cmd_f06modes" "${baseline_commands[@]}" -n floor "$cmd_floor" -n grep "$cmd_grep" \
    -n classic "$cmd_classic")

  pair_with_floor "$name" "$report" "$cmd_floor"

  local memory_f06modes memory_grep memory_classic
  memory_f06modes=$(peak_memory 0 "$report" setsid -w "$f06modes")
  memory_grep=$(peak_memory 1 "" grep -c -F 'X-C.G.' "$report")
  memory_classic=$(peak_memory 0 "" "$classic" "$report")
  printf '%s\t%s\t%s\t%s\n' "$name" "$memory_f06modes" "$memory_grep" "$memory_classic" \
    >>"$dir/results/memory.tsv"
}

# f06modes (and the baseline) beside the floor: rounds of one run of each,
# the first of each round taking turns, so that the machine's drift falls on
# all alike; the summary's f06modes/floor is the median of the rounds' ratios.
paired_rounds=21
pair_with_floor() {
  local name=$1 report=$2 cmd_floor=$3 round
  printf '%s\n' "$report" >"$dir/results/$name.name"
  local in_work="sh -c 'cd $(printf %q "$dir/work") && exec" name_q
  name_q=$(printf %q "$dir/results/$name.name")
  local commands=(-n f06modes "$in_work $(printf %q "$f06modes") <$name_q'" -n floor "$cmd_floor")
  [ -z "$baseline" ] || commands+=(-n baseline "$in_work $(printf %q "$baseline") <$name_q'")
  rm -f "$dir/results/$name"-pair-*.json
  local first
  for ((round = 0; round < paired_rounds; round++)); do
    # Each round starts with the next command (three words each).
    first=$((round % (${#commands[@]} / 3) * 3))
    setsid -w hyperfine -N --runs 1 --output=pipe --style none \
      --export-json "$dir/results/$name-pair-$round.json" "${commands[@]:first}" "${commands[@]:0:first}" >/dev/null
  done
}

summary() {
  python3 - "$dir/results" "$@" <<'EOF'
import glob, json, statistics, sys
results, names = sys.argv[1], sys.argv[2:]

# The paired rounds: the floor's median and the medians of f06modes/floor
# and baseline/floor (None without a baseline).
def paired(name):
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

memory = {}
with open(f"{results}/memory.tsv") as f:
    for line in f:
        name, *kb = line.split()
        memory[name] = [int(k) for k in kb]
rows = []
for name in names:
    with open(f"{results}/{name}.json") as f:
        median = {r["command"]: r["median"] for r in json.load(f)["results"]}
    f06, grep, classic = median["f06modes"], median["grep"], median["classic"]
    mem = [f"{k / 1024:.1f}" for k in memory[name]]
    floor, to_floor, baseline_to_floor = paired(name)
    row = [name, f"{f06:.4f}", f"{grep:.4f}", f"{classic:.4f}",
           f"{f06 / grep:.2f}", f"{classic / f06:.2f}", *mem,
           f"{median['floor']:.4f}", f"{f06 / median['floor']:.2f}", f"{floor:.4f}", f"{to_floor:.2f}",
           f"{f06 / classic:.2f}"]
    if baseline_to_floor is not None:
        row += [f"{median['baseline']:.4f}", f"{baseline_to_floor:.2f}", f"{to_floor / baseline_to_floor:.2f}"]
    rows.append(row)
head = ["report", "f06modes s", "grep s", "classic s", "f06modes/grep", "classic/f06modes",
        "f06modes MB", "grep MB", "classic MB", "floor s", "f06modes/floor", "paired floor s",
        "paired f06modes/floor", "f06modes/classic"]
if any(len(r) > len(head) for r in rows):
    head += ["baseline s", "paired baseline/floor", "paired f06modes/baseline"]
widths = [max(len(r[i]) for r in rows + [head]) for i in range(len(head))]
print("\n== medians (seconds), ratios, peak resident memory (MB)")
for r in [head] + rows:
    print("  ".join(c.ljust(w) if i == 0 else c.rjust(w) for i, (c, w) in enumerate(zip(r, widths))))
EOF
}

# ---------------------------------------------------------------- start-up --
# On a report of kilobytes or a few megabytes, starting the program and
# creating its seven files is most of a run. f06modes, classic and grep run on
# the 1 MB report and on each real report beside the checkout
# (../shared/reports/real): first each run in a fresh, empty working folder
# made before it (not timed), then in a folder that holds the seven files of
# f06modes's previous run, which it empties.
#
# Each command is started the same way, by a shell that changes to the
# working folder and execs it (f06modes reads the report's name from a file);
# a shell that does nothing is timed beside them, and its median is taken off
# theirs. hyperfine runs without a shell of its own and without a controlling
# terminal (setsid), so f06modes's key wait ends at once. Many short rounds
# of hyperfine, each starting with another command, keep the machine's drift
# out of the ratios; the medians are taken over all rounds.
# Target: f06modes at most 1.2 times classic (ratio of medians), peak
# resident memory under 2 MB.
startup_rounds=20
startup_runs=10  # per command and round

# The reports timed for start-up: label|path, one a line.
startup_reports() {
  echo "small-1mb|$dir/small-1mb.f06"
  local real=$root/../shared/reports/real report
  for report in "$real"/*.f06; do
    [ -f "$report" ] && echo "$(basename "$report" .f06)|$(realpath "$report")"
  done
}

# Times the commands on one report in one kind of folder over all rounds:
# startup_time LABEL REPORT fresh|previous
startup_time() {
  local label=$1 report=$2 folder=$3
  local work_q report_q name_q
  work_q=$(printf %q "$dir/startup/work")
  report_q=$(printf %q "$report")
  name_q=$(printf %q "$dir/startup/$label.name")
  local commands=(
    -n f06modes "sh -c 'cd $work_q && exec $(printf %q "$f06modes") <$name_q'"
    -n classic "sh -c 'cd $work_q && exec $(printf %q "$classic") $report_q'"
    -n grep "sh -c 'cd $work_q && exec grep -c -F X-C.G. $report_q'"
    -n shell "sh -c :"
  )
  local prepare=()
  [ "$folder" = fresh ] && prepare=(--prepare "sh -c 'rm -rf $work_q && mkdir $work_q'")
  rm -rf "$dir/startup/work"
  mkdir -p "$dir/startup/work"
  local round first
  for ((round = 0; round < startup_rounds; round++)); do
    # Each round starts with the next command (three words each).
    first=$((round % 4 * 3))
    # --output=pipe: with its output on /dev/null grep stops at the first match.
    # --ignore-failure: grep exits 1 when it counts no line; startup_peak
    # checks each command's exit status.
    setsid -w hyperfine -N --ignore-failure --warmup 3 --runs "$startup_runs" --output=pipe \
      --style none "${prepare[@]}" --export-json "$dir/results/startup/$label-$folder-$round.json" \
      "${commands[@]:first}" "${commands[@]:0:first}" >/dev/null
  done
}

# Peak resident memory (kB) of one command, measured on the program itself
# in a fresh folder: startup_peak MAX_EXIT_STATUS STDIN_FILE COMMAND ARGS...
startup_peak() {
  local max_status=$1 input=$2 work=$dir/startup/work out=$dir/startup/time.txt
  shift 2
  rm -rf "$work"
  mkdir -p "$work"
  local status=0
  (cd "$work" && setsid -w /usr/bin/time -f %M -o "$out" "$@" <"$input" >/dev/null) || status=$?
  if ((status > max_status)); then
    echo "run.sh: failed with status $status: $*" >&2
    exit 1
  fi
  tail -n 1 "$out"  # after a line on a non-zero exit status
}

startup_summary() {
  python3 - "$dir/results/startup" "$@" <<'EOF'
import glob, json, statistics, sys
results, labels = sys.argv[1], sys.argv[2:]
commands = ["f06modes", "classic", "grep"]
head = ["report", "folder", "runs", "shell ms", "f06modes ms", "classic ms", "grep ms",
        "f06modes/classic", "f06modes/grep", "f06modes MB", "classic MB", "grep MB", "target"]
rows = []
for label in labels:
    with open(f"{results}/{label}.memory") as f:
        memory = dict(zip(commands, (int(kb) / 1024 for kb in f.read().split())))
    for folder in ["fresh", "previous"]:
        times = {command: [] for command in commands + ["shell"]}
        for export in glob.glob(f"{results}/{label}-{folder}-*.json"):
            with open(export) as f:
                for result in json.load(f)["results"]:
                    times[result["command"]] += result["times"]
        shell = statistics.median(times["shell"])
        # Each command's own time: its median less the shell's.
        own = {c: (statistics.median(times[c]) - shell) * 1000 for c in commands}
        # A machine too busy to tell a command from the shell gives no ratio.
        ratio = own["f06modes"] / own["classic"] if own["classic"] > 0 else float("nan")
        to_grep = own["f06modes"] / own["grep"] if own["grep"] > 0 else float("nan")
        met = ratio <= 1.2 and memory["f06modes"] < 2
        rows.append([label, folder, str(len(times["f06modes"])), f"{shell * 1000:.3f}",
                     *(f"{own[c]:.3f}" for c in commands),
                     f"{ratio:.2f}", f"{to_grep:.2f}",
                     *(f"{memory[c]:.2f}" for c in commands),
                     "met" if met else "missed"])
widths = [max(len(r[i]) for r in rows + [head]) for i in range(len(head))]
print("\n== start-up: medians (ms, the shell's taken off), ratios, peak resident memory (MB);"
      " target f06modes/classic <= 1.2, f06modes < 2 MB")
for r in [head] + rows:
    print("  ".join(c.ljust(w) if i < 2 else c.rjust(w) for i, (c, w) in enumerate(zip(r, widths))))
EOF
}

startup_bench() {
  rm -rf "$dir/results/startup"
  mkdir -p "$dir/startup" "$dir/results/startup"
  local labels=() label report
  while IFS='|' read -r label report; do
    echo "== start-up: $label.f06 ($(du -h "$report" | cut -f1))"
    printf '%s\n' "$report" >"$dir/startup/$label.name"
    {
      startup_peak 0 "$dir/startup/$label.name" "$f06modes"
      startup_peak 0 /dev/null "$classic" "$report"
      startup_peak 1 /dev/null grep -c -F 'X-C.G.' "$report"
    } | tr '\n' ' ' >"$dir/results/startup/$label.memory"
    startup_time "$label" "$report" fresh
    startup_time "$label" "$report" previous
    labels+=("$label")
  done < <(startup_reports)
  [ -d "$root/../shared/reports/real" ] || echo "note: no real reports in $root/../shared/reports/real"
  startup_summary "${labels[@]}" | tee "$dir/results/startup-summary.txt"
}

scripts/install-deps hyperfine time python3 util-linux strace
build
mkdir -p "$dir/work" "$dir/results"
: >"$dir/results/memory.tsv"

reports=("${reports_small[@]}")
$quick || reports+=("${reports_large[@]}")
echo "== reports in $dir"
check_space "${reports[@]}"
for entry in "${reports[@]}"; do
  IFS='|' read -r name args _ <<<"$entry"
  generate "$name" "$args"
done

startup_bench

names=()
for entry in "${reports[@]}"; do
  IFS='|' read -r name _ size <<<"$entry"
  large=false
  ((size < 1000000000)) || large=true
  bench_report "$name" "$large"
  names+=("$name")
done
summary "${names[@]}" | tee "$dir/results/summary.txt"
