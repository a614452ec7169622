#!/usr/bin/env bash
# Times f06modes's start-up on small reports. On a report of kilobytes or a
# few megabytes, starting the program and creating its seven files is most of
# a run. f06modes, classic and grep run on the 1 MB synthetic report and on
# each real report (the folder scripts/real-reports names): first each run in
# a fresh, empty working folder made before it (not timed), then in a folder
# that holds the seven files of f06modes's previous run, which it empties.
#
#   bench/startup.sh [--dir DIR]
#
#   --dir DIR  where the 1 MB report, the working folders and the results go
#              (default $F06_BENCH_DIR or ${TMPDIR:-/tmp}/f06bench); a report already
#              there is reused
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
set -euo pipefail
# shellcheck source=bench/common.sh
source "$(dirname "$0")/common.sh"

dir=$default_dir
while (($#)); do
  case $1 in
    --dir) dir=$2; shift ;;
    -h|--help) sed -n '2,13p' "$0"; exit 0 ;;
    *) echo "startup.sh: unknown option $1" >&2; exit 2 ;;
  esac
  shift
done
dir=$(realpath -m "$dir")
cd "$root"

rounds=20
runs=10  # per command and round
work=$dir/startup/work
results=$dir/results/startup

# Times the commands on one report in one kind of folder over all rounds:
# time_report LABEL REPORT fresh|previous
time_report() {
  local label=$1 report=$2 folder=$3
  local work_q report_q name_q
  work_q=$(printf %q "$work")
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
  rm -rf "$work"
  mkdir -p "$work"
  local round first
  for ((round = 0; round < rounds; round++)); do
    # Each round starts with the next command (three words each).
    first=$((round % 4 * 3))
    # --output=pipe: with its output on /dev/null grep stops at the first match.
    # --ignore-failure: grep exits 1 when it counts no line; fresh_peak
    # checks each command's exit status.
    setsid -w hyperfine -N --ignore-failure --warmup 3 --runs "$runs" --output=pipe \
      --style none "${prepare[@]}" --export-json "$results/$label-$folder-$round.json" \
      "${commands[@]:first}" "${commands[@]:0:first}" >/dev/null
  done
}

# Peak resident memory (kB) of one command in a fresh folder:
# fresh_peak MAX_EXIT_STATUS STDIN_FILE COMMAND ARGS...
fresh_peak() {
  rm -rf "$work"
  mkdir -p "$work"
  peak_memory "$work" "$@"
}

scripts/install-deps hyperfine time python3 util-linux
build
mkdir -p "$dir"
make_reports "$dir" "${small_reports[0]}"

# The reports timed: label|path, one a line.
real=$(scripts/real-reports build/bench)
reports=("small-1mb|$dir/small-1mb.f06")
for report in "$real"/*.f06; do
  if [ -f "$report" ]; then reports+=("$(basename "$report" .f06)|$report"); fi
done
((${#reports[@]} > 1)) || echo "note: no real reports in $real"

rm -rf "$results"
mkdir -p "$dir/startup" "$results"
labels=()
for entry in "${reports[@]}"; do
  IFS='|' read -r label report <<<"$entry"
  echo "== start-up: $label.f06 ($(du -h "$report" | cut -f1))"
  printf '%s\n' "$report" >"$dir/startup/$label.name"
  {
    fresh_peak 0 "$dir/startup/$label.name" "$f06modes"
    fresh_peak 0 /dev/null "$classic" "$report"
    fresh_peak 1 /dev/null grep -c -F 'X-C.G.' "$report"
  } | tr '\n' ' ' >"$results/$label.memory"
  time_report "$label" "$report" fresh
  time_report "$label" "$report" previous
  labels+=("$label")
done
python3 bench/startup_summary.py "$results" "${labels[@]}" | tee "$dir/results/startup-summary.txt"
