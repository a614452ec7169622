# shellcheck shell=bash disable=SC2034 # the variables set here are for the scripts that source it
# Sourced (not run) by the bench scripts: the Release build of f06modes and
# the bench tools, the synthetic reports (made once and kept in the bench
# folder), and the peak memory of one command. The functions run from the
# checkout's top folder, $root.

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
default_dir=${F06_BENCH_DIR:-${TMPDIR:-/tmp}/f06bench}

# The synthetic reports: name|make_report arguments|approximate size in
# bytes. About 118 bytes a line; the typical case holds its sections in its
# first 50 MB.
small_reports=(
  "small-1mb|--lines 8500 --sections-at 2000|1000000"
  "medium-100mb|--lines 850000 --sections-at 200000|100000000"
)
large_reports=(
  "worst-12m-lines|--lines 12000000 --no-sections|1420000000"
  "typical-2gb|--lines 17000000 --sections-at 400000|2010000000"
)
# For bench/memory.sh: the same length, the tables (eigenvalues, effective
# mass, both fraction tables) of 1,000 and of 10,000 modes, 50 rows a page.
mode_reports=(
  "modes-1000|--lines 100000 --sections-at 20000 --modes 1000|12000000"
  "modes-10000|--lines 100000 --sections-at 20000 --modes 10000|12300000"
)

# Builds f06modes and the tools in build/bench; sets f06modes, make_report,
# classic and floor to their paths.
build() {
  echo "== building (Release) in build/bench"
  cmake --preset bench >/dev/null
  cmake --build --preset bench -j "$(nproc)" >/dev/null
  f06modes=$root/build/bench/f06modes
  make_report=$root/build/bench/bench/make_report
  classic=$root/build/bench/bench/classic
  floor=$root/build/bench/bench/floor
}

# Makes the named reports in DIR that are not there yet, after checking that
# they fit: make_reports DIR ENTRY... (entries as above).
make_reports() {
  local dir=$1 entry name args
  shift
  echo "== reports in $dir"
  check_space "$dir" "$@"
  for entry in "$@"; do
    IFS='|' read -r name args _ <<<"$entry"
    generate "$dir/$name.f06" "$args"
  done
}

check_space() {
  local dir=$1 needed=0 entry name size available
  shift
  for entry in "$@"; do
    IFS='|' read -r name _ size <<<"$entry"
    [ -f "$dir/$name.f06" ] || needed=$((needed + size))
  done
  available=$(df --output=avail -B1 "$dir" | tail -1)
  df -h "$dir" | sed 's/^/   /'
  if ((needed > available - 200000000)); then
    echo "bench: $needed bytes needed for the reports in $dir, $available available" >&2
    exit 1
  fi
}

# Makes the report unless one made with the same arguments and the same
# generator, of the size it was made with, is already there (its stamp file
# holds both): generate REPORT ARGUMENTS.
generate() {
  local report=$1 args=$2 stamp_key key size made
  stamp_key="$args $(sha256sum bench/make_report.cpp | cut -c1-16)"
  if [ -f "$report" ] && [ -f "$report.stamp" ]; then
    { read -r key; read -r size; } <"$report.stamp"
    if [ "$key" = "$stamp_key" ] && [ "$(stat -c %s "$report")" = "$size" ]; then
      echo "   $(basename "$report"): reused ($size bytes)"
      return
    fi
  fi
  rm -f "$report" "$report.stamp"
  # shellcheck disable=SC2086 # args is a list of options
  made=$("$make_report" $args -o "$report")
  echo "   $made"
  printf '%s\n%s\n' "$stamp_key" "$(stat -c %s "$report")" >"$report.stamp"
}

# Peak resident memory (kB) of one command, measured on the program itself
# rather than on a shell around it, run in FOLDER without a controlling
# terminal (so that f06modes's key wait ends at once):
#   peak_memory FOLDER MAX_EXIT_STATUS STDIN_FILE COMMAND ARGS...
peak_memory() {
  local folder=$1 max_status=$2 input=$3 out
  shift 3
  out=$(mktemp "${TMPDIR:-/tmp}/f06bench-peak-XXXXXX")
  local status=0 peak
  (cd "$folder" && setsid -w /usr/bin/time -f %M -o "$out" "$@" <"$input" >/dev/null) || status=$?
  peak=$(tail -n 1 "$out")  # after a line on a non-zero exit status
  rm -f "$out"
  if ((status > max_status)); then
    echo "bench: failed with status $status: $*" >&2
    exit 1
  fi
  echo "$peak"
}
