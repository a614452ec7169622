#!/usr/bin/env bash
# Times f06modes on large synthetic reports, side by side with f06modes
# --summary, the reading floor (bench/floor.cpp: read() of as many bytes as
# f06modes reads, nothing else), grep and the classic fgets + strstr search
# (bench/classic.cpp), and measures each command's peak memory.
#
#   bench/throughput.sh [--quick] [--dir DIR] [--runs N] [--baseline PROGRAM]
#
#   --quick    only the small reports (1 MB and 100 MB)
#   --dir DIR  where the reports and results go (default $F06_BENCH_DIR or
#              ${TMPDIR:-/tmp}/f06bench); reports already there are reused
#   --runs N   timed runs per command on the large reports (default 5; the
#              small ones use hyperfine's default of at least 10)
#   --baseline PROGRAM
#              another f06modes (one built from an earlier commit, say),
#              timed beside this one, in the same paired rounds with the floor
#
# The full set needs about 3.5 GB free in DIR. Remove DIR to free the space.
set -euo pipefail
# shellcheck source=bench/common.sh
source "$(dirname "$0")/common.sh"

quick=false
dir=$default_dir
runs=5
baseline=
while (($#)); do
  case $1 in
    --quick) quick=true ;;
    --dir) dir=$2; shift ;;
    --runs) runs=$2; shift ;;
    --baseline) baseline=$(realpath "$2"); shift ;;
    -h|--help) sed -n '2,18p' "$0"; exit 0 ;;
    *) echo "throughput.sh: unknown option $1" >&2; exit 2 ;;
  esac
  shift
done
dir=$(realpath -m "$dir")
cd "$root"

# The bytes a program reads from the report, its rewinds included: the read()
# results on the report's descriptor, as strace sees them (one untimed run).
#   bytes_read_by PROGRAM REPORT [OPTION...]
bytes_read_by() {
  local program=$1 report=$2 trace=$dir/results/strace.txt
  shift 2
  (cd "$dir/work" && printf '%s\n' "$report" |
    strace -f -qq -P "$report" -e trace=read -o "$trace" setsid -w "$program" "$@" >/dev/null)
  awk '/read\(/ { total += $NF } END { printf "%.0f\n", total }' "$trace"
}

# Times the commands on one report: bench_report NAME LARGE (true or false).
bench_report() {
  local name=$1 report=$dir/$1.f06 hyperfine_runs=()
  if $2; then hyperfine_runs=(--runs "$runs"); fi
  local report_q f06modes_q classic_q
  report_q=$(printf %q "$report")
  f06modes_q=$(printf %q "$f06modes")
  classic_q=$(printf %q "$classic")
  local cmd_f06modes="echo $report_q | setsid -w $f06modes_q >/dev/null"
  local cmd_summary="echo $report_q | setsid -w $f06modes_q --summary >/dev/null"
  # grep -c exits 1 when it counts no line; only 2 is an error.
  local cmd_grep="grep -c -F 'X-C.G.' $report_q || [ \$? -eq 1 ]"
  local cmd_classic="$classic_q $report_q"
  local cmd_floor bytes_read summary_bytes_read baseline_bytes_read=
  bytes_read=$(bytes_read_by "$f06modes" "$report")
  summary_bytes_read=$(bytes_read_by "$f06modes" "$report" --summary)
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
  (cd "$dir/work" && printf '%s\n' "$report" | setsid -w "$f06modes" --summary |
    sed -n '/^ ref 5 $/,/^ Output Files $/p' | grep -E '^ [0-9]+ modes|^ (T|R)[123] |^ no ' | sed 's/^ */   f06modes --summary: /')
  echo "   f06modes --summary: modes.csv $(($(wc -l <"$dir/work/modes.csv") - 1)) modes; reads $summary_bytes_read bytes" \
       "($(awk -v s="$summary_bytes_read" -v p="$bytes_read" 'BEGIN { printf "%.2f", s / p }') times f06modes)"
  if [ -n "$baseline" ]; then
    baseline_bytes_read=$(bytes_read_by "$baseline" "$report")
    echo "   baseline: reads $baseline_bytes_read bytes"
  fi
  printf '%s\t%s\t%s\t%s\t%s\n' "$name" "$(stat -c %s "$report")" "$bytes_read" "$summary_bytes_read" \
    "$baseline_bytes_read" >>"$dir/results/bytes.tsv"

  # --output=pipe: with its output on /dev/null grep stops at the first match.
  (cd "$dir/work" && hyperfine --warmup 2 "${hyperfine_runs[@]}" --output=pipe --style basic \
    --export-json "$dir/results/$name.json" \
    -n f06modes "$cmd_f06modes" -n summary "$cmd_summary" "${baseline_commands[@]}" -n floor "$cmd_floor" \
    -n grep "$cmd_grep" -n classic "$cmd_classic")

  local name_file=$dir/results/$name.name
  printf '%s\n' "$report" >"$name_file"
  pair_with_floor "$name" "$name_file" "$cmd_floor"

  printf '%s\t%s\t%s\t%s\t%s\n' "$name" \
    "$(peak_memory "$dir/work" 0 "$name_file" "$f06modes")" \
    "$(peak_memory "$dir/work" 1 /dev/null grep -c -F 'X-C.G.' "$report")" \
    "$(peak_memory "$dir/work" 0 /dev/null "$classic" "$report")" \
    "$(peak_memory "$dir/work" 0 "$name_file" "$f06modes" --summary)" >>"$dir/results/memory.tsv"
}

# f06modes, f06modes --summary (and the baseline) beside the floor: rounds of
# one run of each, the first of each round taking turns, so that the
# machine's drift falls on all alike; the table's paired f06modes/floor and
# summary/plain are the medians of the rounds' ratios. pair_with_floor NAME
# NAME_FILE FLOOR_COMMAND (f06modes reads the report's name from NAME_FILE).
paired_rounds=21
pair_with_floor() {
  local name=$1 name_q cmd_floor=$3 in_work round first
  name_q=$(printf %q "$2")
  in_work="sh -c 'cd $(printf %q "$dir/work") && exec"
  local commands=(-n f06modes "$in_work $(printf %q "$f06modes") <$name_q'"
    -n summary "$in_work $(printf %q "$f06modes") --summary <$name_q'" -n floor "$cmd_floor")
  [ -z "$baseline" ] || commands+=(-n baseline "$in_work $(printf %q "$baseline") <$name_q'")
  # As many rounds as paired_rounds, or a few more, so that each command
  # starts as many (three words each).
  local count=$((${#commands[@]} / 3)) rounds
  rounds=$(((paired_rounds + count - 1) / count * count))
  rm -f "$dir/results/$name"-pair-*.json
  for ((round = 0; round < rounds; round++)); do
    # Each round starts with the next command.
    first=$((round % count * 3))
    setsid -w hyperfine -N --runs 1 --output=pipe --style none \
      --export-json "$dir/results/$name-pair-$round.json" "${commands[@]:first}" "${commands[@]:0:first}" >/dev/null
  done
}

scripts/install-deps hyperfine time python3 util-linux strace
build
mkdir -p "$dir/work" "$dir/results"
reports=("${small_reports[@]}")
$quick || reports+=("${large_reports[@]}")
make_reports "$dir" "${reports[@]}"

: >"$dir/results/memory.tsv"
: >"$dir/results/bytes.tsv"
names=()
for entry in "${reports[@]}"; do
  IFS='|' read -r name _ size <<<"$entry"
  large=false
  ((size < 1000000000)) || large=true
  bench_report "$name" "$large"
  names+=("$name")
done
python3 bench/throughput_summary.py "$dir/results" "${names[@]}" | tee "$dir/results/summary.txt"
