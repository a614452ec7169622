#!/usr/bin/env bash
# Measures f06modes' peak resident memory (GNU time's maximum resident set
# size) with and without --summary on two synthetic reports of the same
# length, whose tables hold 1,000 and 10,000 modes: the eigenvalue table,
# the effective mass table and both fraction tables, each over its pages.
#
#   bench/memory.sh [--dir DIR] [--runs N]
#
#   --dir DIR  where the reports and results go (default $F06_BENCH_DIR or
#              ${TMPDIR:-/tmp}/f06bench); reports already there are reused
#   --runs N   runs of each command, of which the median is taken (default 3)
#
# The two reports take about 25 MB in DIR.
set -euo pipefail
# shellcheck source=bench/common.sh
source "$(dirname "$0")/common.sh"

dir=$default_dir
runs=3
while (($#)); do
  case $1 in
    --dir) dir=$2; shift ;;
    --runs) runs=$2; shift ;;
    -h|--help) sed -n '2,13p' "$0"; exit 0 ;;
    *) echo "memory.sh: unknown option $1" >&2; exit 2 ;;
  esac
  shift
done
dir=$(realpath -m "$dir")
cd "$root"

# The median peak (kB) of runs of f06modes with the options given, reading
# the report's name from NAME_FILE: median_peak NAME_FILE [OPTION...]. Its
# notes on standard error (the tables' pages it leaves out) are kept in
# results/memory-stderr.txt.
median_peak() {
  local name_file=$1 run peak peaks=() log=$dir/results/memory-stderr.txt
  shift
  for ((run = 0; run < runs; run++)); do
    peak=$(peak_memory "$dir/work" 0 "$name_file" "$f06modes" "$@" 2>"$log") || { cat "$log" >&2; exit 1; }
    peaks+=("$peak")
  done
  printf '%s\n' "${peaks[@]}" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'
}

scripts/install-deps time util-linux
build
mkdir -p "$dir/work" "$dir/results"
make_reports "$dir" "${mode_reports[@]}"

table=$dir/results/memory-modes.txt
{
  echo
  echo "== peak resident memory (MB, median of $runs runs)"
  printf '%-12s %6s %8s %9s %11s %15s\n' report modes "size MB" "plain MB" "summary MB" "summary-plain"
  for entry in "${mode_reports[@]}"; do
    IFS='|' read -r name args _ <<<"$entry"
    report=$dir/$name.f06
    modes=$(sed -E 's/.*--modes ([0-9]+).*/\1/' <<<"$args")
    name_file=$dir/results/$name.name
    printf '%s\n' "$report" >"$name_file"
    plain=$(median_peak "$name_file")
    summary=$(median_peak "$name_file" --summary)
    awk -v n="$name" -v m="$modes" -v s="$(stat -c %s "$report")" -v p="$plain" -v q="$summary" 'BEGIN {
      printf "%-12s %6d %8.1f %9.1f %11.1f %15.1f\n", n, m, s / 1048576, p / 1024, q / 1024, (q - p) / 1024 }'
  done
} | tee "$table"
awk 'NR > 3 { modes[NR] = $2; extra[NR] = $6 }
     END { if (NR >= 5) printf "\n   --summary: %.2f kB more a mode from %d to %d modes\n",
           (extra[5] - extra[4]) * 1024 / (modes[5] - modes[4]), modes[4], modes[5] }' "$table" | tee -a "$table"
