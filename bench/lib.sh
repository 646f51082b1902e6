# shellcheck shell=bash
# Shared by the bench/*.sh scripts (sourced, never run): paired runs of our
# program and a peer, the median wall time and peak memory of each, and the
# ratio printed beside its goal.
#
#   bench_pair LABEL GOAL_TIME GOAL_MEMORY -- OUR COMMAND... -- PEER COMMAND...
#       Runs ours and the peer in turn, $bench_runs times each (at least 5),
#       so that both meet the same cache and machine state; prints each
#       side's median seconds, its floor (best run) and median peak RSS, then
#       "ours / peer" for time (the median of the runs' ratios, with their
#       range) and memory, each with its goal (a bound on the ratio, e.g. 1.0
#       for "no slower than the peer"; "-" when there is none). Sets
#       bench_ratio to the time ratio, bench_ours_seconds and
#       bench_peer_seconds to each side's median.
#   bench_single LABEL -- COMMAND...
#       Median of $bench_runs runs of one command without a peer; sets
#       bench_seconds and bench_kib to the medians, bench_floor to the best.
#   bench_once LABEL -- COMMAND...
#       One run (for steps too long to repeat); sets bench_seconds, bench_kib.
#   bench_verdict VALUE GOAL [max|min]
#       "ok" when VALUE is within GOAL (at most, or at least with "min").
#   bench_prepare
#       When set, a shell command run before every measured run and outside
#       its time (e.g. removing the last run's outputs and syncing, so that
#       neither the removal nor its write-back is charged to the run). In
#       bench_pair, $bench_side tells which side is about to run (ours, peer).
#
# Every timed figure is printed with the machine's load average over its
# runs (lowest to highest 1-minute value, sampled before each run) and its
# floor: the best run, which stays near the idle machine's figure while the
# median rises with other work. Sourcing this file prints the machine line.
bench_runs=${TAMVERO_BENCH_RUNS:-5}
[ "$bench_runs" -ge 5 ] 2>/dev/null || bench_runs=5
bench_tmp=$(mktemp -d)
trap 'rm -rf "$bench_tmp"' EXIT

# One measured run: wall seconds (from the clock, not /usr/bin/time's 10 ms
# steps) and peak RSS in KiB into bench_seconds / bench_kib. A failing
# command ends the script: a figure of a failed run means nothing.
bench_prepare=
bench_loads=()
bench_once_quiet() {
  local start end
  if [ -n "$bench_prepare" ]; then eval "$bench_prepare"; fi
  bench_loads+=("$(bench_load)")
  start=$(date +%s%N)
  if ! /usr/bin/time -f "%M" -o "$bench_tmp/rss" "$@" > "$bench_tmp/out" 2> "$bench_tmp/err"; then
    echo "bench: failed: $*" >&2
    cat "$bench_tmp/err" >&2
    exit 1
  fi
  end=$(date +%s%N)
  bench_seconds=$(awk -v s="$start" -v e="$end" 'BEGIN { printf "%.4f", (e - s) / 1e9 }')
  bench_kib=$(tail -n 1 "$bench_tmp/rss")
}

bench_load() { cut -d' ' -f1 /proc/loadavg; }

# The machine a script runs on, printed once at its start.
echo "machine: $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg) (1, 5, 15 min), $(uname -r)"

bench_min() { printf '%s\n' "$@" | sort -g | head -n 1; }
bench_max() { printf '%s\n' "$@" | sort -g | tail -n 1; }

bench_median() {  # numbers... -> median
  printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

bench_verdict() {  # value goal [max|min]
  [ "$2" = "-" ] && { echo "no goal"; return; }
  awk -v v="$1" -v g="$2" -v d="${3:-max}" 'BEGIN { ok = (d == "min") ? v >= g : v <= g; print ok ? "ok" : "MISSED" }'
}

# Splits "A... -- B..." arguments into the arrays bench_left and bench_right.
bench_split() {
  bench_left=()
  bench_right=()
  local side=left arg
  for arg in "$@"; do
    if [ "$arg" = "--" ] && [ "$side" = left ]; then side=right; continue; fi
    if [ "$side" = left ]; then bench_left+=("$arg"); else bench_right+=("$arg"); fi
  done
}

bench_row() {  # label seconds kib [floor seconds]
  if [ -n "${4:-}" ]; then
    printf '  %-36s %9.3f s (floor %.3f s) %10d KiB\n' "$1" "$2" "$4" "$3"
  else
    printf '  %-36s %9.3f s %10d KiB\n' "$1" "$2" "$3"
  fi
}

# "load a-b" over the runs since bench_loads was last emptied.
bench_load_range() { echo "load $(bench_min "${bench_loads[@]}")-$(bench_max "${bench_loads[@]}") on $(nproc) cores"; }

bench_ratio_row() {  # what ratio goal
  printf '  %-36s %9.2f      goal <= %-6s %s\n' "$1" "$2" "$3" "$(bench_verdict "$2" "$3")"
}

bench_pair() {
  local label=$1 goal_time=$2 goal_memory=$3
  shift 3
  [ "$1" = "--" ] && shift
  bench_split "$@"
  local ours=("${bench_left[@]}") peer=("${bench_right[@]}")
  local ours_s=() ours_k=() peer_s=() peer_k=() ratios=() i
  bench_loads=()
  for ((i = 0; i < bench_runs; i++)); do
    bench_side=ours bench_once_quiet "${ours[@]}"
    ours_s+=("$bench_seconds"); ours_k+=("$bench_kib")
    bench_side=peer bench_once_quiet "${peer[@]}"
    peer_s+=("$bench_seconds"); peer_k+=("$bench_kib")
    ratios+=("$(awk -v a="${ours_s[i]}" -v b="$bench_seconds" 'BEGIN { printf "%.4f", (b > 0) ? a / b : 0 }')")
  done
  local os ok ps pk
  os=$(bench_median "${ours_s[@]}"); ok=$(bench_median "${ours_k[@]}")
  bench_ours_seconds=$os
  ps=$(bench_median "${peer_s[@]}"); pk=$(bench_median "${peer_k[@]}")
  bench_peer_seconds=$ps
  bench_ratio=$(awk -v r="$(bench_median "${ratios[@]}")" 'BEGIN { printf "%.3f", r }')
  echo "$label (median of $bench_runs paired runs, $(bench_load_range))"
  bench_row "ours" "$os" "$ok" "$(bench_min "${ours_s[@]}")"
  bench_row "peer" "$ps" "$pk" "$(bench_min "${peer_s[@]}")"
  bench_ratio_row "time ours / peer" "$bench_ratio" "$goal_time"
  printf '  %-36s %.2f-%.2f\n' "  (ratio of each pair)" "$(bench_min "${ratios[@]}")" "$(bench_max "${ratios[@]}")"
  bench_ratio_row "memory ours / peer" "$(awk -v a="$ok" -v b="$pk" 'BEGIN { printf "%.3f", (b > 0) ? a / b : 0 }')" "$goal_memory"
}

bench_single() {
  local label=$1
  shift
  [ "$1" = "--" ] && shift
  local s=() k=() i
  bench_loads=()
  for ((i = 0; i < bench_runs; i++)); do
    bench_once_quiet "$@"
    s+=("$bench_seconds"); k+=("$bench_kib")
  done
  bench_seconds=$(bench_median "${s[@]}")
  bench_kib=$(bench_median "${k[@]}")
  bench_floor=$(bench_min "${s[@]}")
  bench_row "$label (median of $bench_runs, $(bench_load_range))" "$bench_seconds" "$bench_kib" "$bench_floor"
}

bench_once() {
  local label=$1
  shift
  [ "$1" = "--" ] && shift
  bench_loads=()
  bench_once_quiet "$@"
  bench_row "$label ($(bench_load_range))" "$bench_seconds" "$bench_kib"
}

# The last measured command's standard output.
bench_output() { cat "$bench_tmp/out"; }

# bench_repeat LABEL -- COMMAND...
#   For a program that times itself and prints one figure a line ("name
#   value unit ..."): runs it $bench_repeats times (at least 3) and prints,
#   for each line, the line of the run at the median of its first value
#   (the lower middle one for an even count, so every field of the line is
#   from one run), that value's floor (the lowest of the runs) and its
#   highest, with the load over the runs.
bench_repeats=${TAMVERO_BENCH_REPEATS:-3}
[ "$bench_repeats" -ge 3 ] 2>/dev/null || bench_repeats=3
bench_repeat() {
  local label=$1 i
  shift
  [ "$1" = "--" ] && shift
  bench_loads=()
  for ((i = 0; i < bench_repeats; i++)); do
    bench_loads+=("$(bench_load)")
    "$@" > "$bench_tmp/repeat.$i"
  done
  echo "$label (median of $bench_repeats runs, $(bench_load_range))"
  python3 - "$bench_tmp"/repeat.* <<'PY'
import re, statistics, sys
figure = re.compile(r"^(.*?\S)\s{2,}(-?\d+(?:\.\d+)?)(.*)$")
runs = [open(path).read().splitlines() for path in sys.argv[1:]]
for index, line in enumerate(runs[0]):
    match = figure.match(line)
    values = []
    for run in runs:
        other = figure.match(run[index]) if index < len(run) else None
        if match and other and other.group(1) == match.group(1):
            values.append(float(other.group(2)))
    if not match or len(values) != len(runs):
        print(line)
        continue
    if "." not in match.group(2) and len(set(values)) == 1:
        print(line)  # a count, the same in every run
        continue
    middle = statistics.median_low(values)
    print("%s   (median of %d runs; floor %.1f, highest %.1f)"
          % (runs[values.index(middle)][index], len(runs), min(values), max(values)))
PY
}
