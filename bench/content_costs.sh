#!/usr/bin/env bash
# What pages that share stored bytes cost in every job: the sources of
# bench_hostile_content that share parts which leave state (a part that
# inflates to 1 GiB, q, colour, open BDC, q, Q, EMC, BT, an inline image
# holding operator text), one /Contents array shared by 50 pages, and a
# merge of 5 and 20 copies of a form whose 400 fields name one /DR of 3 000
# fonts, the same array in object streams (a file of 1.7 KB), and 40 pages
# sharing a /Pattern of 10 000 direct or 6 000 indirect patterns. Each goes
# through the build job 1, 2 and 4 pages a sheet (with a page header in
# each cell and a text watermark on the sheet), the build job as its
# settings stand (build: all to one, one page a sheet), the merge and the
# split, each run paired in turn with qpdf's copy of the same pages
# (qpdf --empty --pages, and --split-pages against the split).
# Goal: every job within 2x qpdf's time + 0.1 s, and at most 1.5x its size.
#
# qpdf is given --remove-unreferenced-resources=no --stream-data=preserve:
# by default it reads the content of every page that shares its
# /Resources for the names it uses (minutes on these sources: over 60 s on
# 200 000 BDC) and decodes and compresses again a part filtered twice (the
# 1 GiB one); with them it copies the pages as stored, as the jobs aim to.
# Its default copy is run once a source beside them, for the record.
# CONTENT_COSTS_QPDF_STREAMS=decode pairs the jobs with qpdf decoding the
# parts and compressing them again (--remove-unreferenced-resources=no
# alone): the copy that reads what a part holds, as the build job must read
# a part whose state it closes before what it draws after the page.
#
# Each job run is limited (SIGTERM at the limit, SIGKILL 5 s later): such a
# run is "over" (TERM when it ended on the signal, KILL when it did not),
# and its row is not run again. Prints the machine, each run, then a
# table of the medians (ranges over the pairs in brackets): the time of ours
# and of qpdf, ours / (2 x qpdf + 0.1 s), the output sizes and their ratio,
# ours' peak memory and the load over the runs.
# Usage: content_costs.sh <folder of bench_* programs>
#   CONTENT_COSTS_FILES  entries (default: every one below; "drform*N"
#                        merges N copies of drform.pdf)
#   CONTENT_COSTS_JOBS   jobs (default: sheets1 sheets2 sheets4 build merge split)
#   CONTENT_COSTS_RUNS   paired runs of each row (default 3)
#   CONTENT_COSTS_LIMIT  seconds a run may take (default 60)
#   CONTENT_COSTS_QPDF_DEFAULT  0 leaves out qpdf's default copy
#   CONTENT_COSTS_QPDF_STREAMS  preserve (default) or decode: qpdf's copy paired
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=bench/lib.sh
source "$root/bench/lib.sh"
bin=$1
read -r -a entries <<< "${CONTENT_COSTS_FILES:-plain bombstate openstate openbdc inlineei closeq closeemc openq openbt sharedarray sharedarraypacked directpatterns indirectpatterns drform*5 drform*20}"
read -r -a jobs <<< "${CONTENT_COSTS_JOBS:-sheets1 sheets2 sheets4 build merge split}"
runs=${CONTENT_COSTS_RUNS:-3}
limit=${CONTENT_COSTS_LIMIT:-60}
case ${CONTENT_COSTS_QPDF_STREAMS:-preserve} in
  preserve) qpdf_options=(--remove-unreferenced-resources=no --stream-data=preserve) ;;
  decode) qpdf_options=(--remove-unreferenced-resources=no) ;;
  *) echo "content_costs.sh: CONTENT_COSTS_QPDF_STREAMS is preserve or decode" >&2; exit 2 ;;
esac
work=$bench_tmp/work
results=$bench_tmp/results.tsv
mkdir -p "$work/src"
: > "$results"
echo "qpdf: $(qpdf --version | head -n 1), paired as qpdf ${qpdf_options[*]}; limit ${limit} s a run; $runs paired runs a row"
"$bin/bench_hostile_content" generate "$work/src"

# The measured command in the background, so that a signal to this script
# ends it at once (its process group: timeout's, with the job under it).
current=
stop_current() {
  local group
  if [ -n "$current" ]; then
    group=$(pgrep -P "$current" || true)
    [ -n "$group" ] && kill -TERM -- "-$group" 2> /dev/null
    wait "$current" 2> /dev/null
  fi
  exit 130
}
trap stop_current INT TERM

# timed LIMIT COMMAND...: one run under the limit; sets run_seconds,
# run_kib (peak RSS) and run_status (ok, over TERM, over KILL, failed N).
timed() {
  local seconds=$1 start end code
  shift
  start=$(date +%s%N)
  /usr/bin/time -f "%M" -o "$bench_tmp/rss" timeout -k 5 "$seconds" "$@" > "$bench_tmp/out" 2> "$bench_tmp/err" &
  current=$!
  code=0
  wait "$current" || code=$?
  current=
  end=$(date +%s%N)
  run_seconds=$(awk -v s="$start" -v e="$end" 'BEGIN { printf "%.4f", (e - s) / 1e9 }')
  # GNU time notes a signalled child above its figure: the figure is the last line.
  run_kib=$(tail -n 1 "$bench_tmp/rss" 2> /dev/null || echo 0)
  case $code in
    0) run_status=ok ;;
    124) run_status="over TERM" ;;
    137) run_status="over KILL" ;;
    *) run_status="failed $code" ;;
  esac
}

# The commands of one job on the entry's sources, ours and qpdf's, and
# where each writes.
set_job() {  # job
  local n
  out_ours=$work/out-ours.pdf
  out_peer=$work/out-peer.pdf
  case $1 in
    sheets[0-9])
      n=${1#sheets}
      ours=("$bin/bench_buildjob_run" sheets "$n" "$out_ours" "${sources[@]}")
      peer=(qpdf "${qpdf_options[@]}" --empty --pages "${sources[@]}" -- "$out_peer") ;;
    build)
      # The sources in a folder of their own (clear_outputs), built all to
      # one there with the settings as they stand.
      out_ours=$work/build/all.pdf
      ours=("$bin/bench_buildjob_run" build 1 "$work/build")
      peer=(qpdf "${qpdf_options[@]}" --empty --pages "${sources[@]}" -- "$out_peer") ;;
    merge)
      ours=("$bin/bench_tools_jobs" merge "$out_ours" "${sources[@]}")
      peer=(qpdf "${qpdf_options[@]}" --empty --pages "${sources[@]}" -- "$out_peer") ;;
    split)
      out_ours=$work/parts-ours
      out_peer=$work/parts-peer
      ours=("$bin/bench_tools_jobs" split "${sources[0]}" "$out_ours")
      peer=(qpdf "${qpdf_options[@]}" --split-pages "${sources[0]}" "$out_peer/part.pdf") ;;
    *) echo "content_costs.sh: no job $1" >&2; exit 2 ;;
  esac
}

# Empties the outputs (and whatever a run cut short left beside them) and
# writes back what is pending, outside the time.
clear_outputs() {
  find "$work" -mindepth 1 -maxdepth 1 ! -name src -exec rm -rf {} +
  mkdir -p "$work/parts-ours" "$work/parts-peer" "$work/build"
  ln "${sources[@]}" "$work/build/"
  sync
}

# The bytes written at path (a file, or the folder of a split's parts); 0
# where a run was cut short before it wrote.
output_bytes() {
  if [ -d "$1" ]; then
    find "$1" -maxdepth 1 -name '*.pdf' -printf '%s\n' | awk '{ s += $1 } END { print s + 0 }'
  elif [ -f "$1" ]; then
    stat -c %s "$1"
  else
    echo 0
  fi
}

declare -A split_done
for entry in "${entries[@]}"; do
  name=${entry%%\**}
  copies=1
  [ "$entry" != "$name" ] && copies=${entry#*\*}
  sources=()
  if [ "$copies" -gt 1 ]; then
    for ((i = 1; i <= copies; i++)); do
      cp "$work/src/$name.pdf" "$work/src/$name-$i.pdf"
      sources+=("$work/src/$name-$i.pdf")
    done
    label="$name.pdf x$copies"
  else
    sources=("$work/src/$name.pdf")
    label="$name.pdf"
  fi
  pages=$(qpdf --show-npages "${sources[0]}")
  echo "== $label ($(stat -c %s "${sources[0]}") bytes, $pages pages a source)"
  if [ "${CONTENT_COSTS_QPDF_DEFAULT:-1}" != 0 ]; then
    clear_outputs
    timed "$limit" qpdf --empty --pages "${sources[@]}" -- "$work/out-peer.pdf"
    printf '  qpdf --empty --pages as it stands: %s, %.2f s, %s bytes\n' "$run_status" "$run_seconds" \
      "$(output_bytes "$work/out-peer.pdf")"
  fi
  for job in "${jobs[@]}"; do
    # A split takes one source: copies of a file are split once.
    if [ "$job" = split ]; then
      [ -n "${split_done[$name]:-}" ] && { echo "  split: as for ${split_done[$name]}"; continue; }
      split_done[$name]=$label
    fi
    set_job "$job"
    for ((run = 1; run <= runs; run++)); do
      clear_outputs
      load=$(bench_load)
      timed "$limit" "${ours[@]}"
      ours_time=$run_seconds ours_kib=$run_kib ours_status=$run_status
      ours_bytes=$(output_bytes "$out_ours")
      said=$(sort -u "$bench_tmp/err" | head -n 2 | cut -c1-200 | tr '\n' '|')
      timed "$limit" "${peer[@]}"
      peer_time=$run_seconds peer_status=$run_status
      peer_bytes=$(output_bytes "$out_peer")
      printf '  %-8s run %d: ours %s %.2f s %d bytes %d KiB; qpdf %s %.2f s %d bytes (load %s)\n' "$job" "$run" \
        "$ours_status" "$ours_time" "$ours_bytes" "$ours_kib" "$peer_status" "$peer_time" "$peer_bytes" "$load"
      [ -n "$said" ] && echo "    said: $said"
      # A job ended by a signal removes what it had not finished writing.
      if [ "$ours_status" != ok ]; then
        left=$(find "$work" -mindepth 1 -maxdepth 2 -name '.*' -type f -printf '%f %s bytes\n' | head -n 3 | tr '\n' ';')
        [ -n "$left" ] && echo "    left behind after the signal: $left"
      fi
      printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$label" "$job" "$run" "$ours_status" "$ours_time" \
        "$ours_bytes" "$ours_kib" "$peer_status" "$peer_time" "$peer_bytes" "$load" >> "$results"
      # A run over the limit says what the row is; more would only wait.
      [ "$ours_status" = ok ] || break
    done
  done
done

echo
echo "Medians over the paired runs (range in brackets); time goal: ours <= 2 x qpdf + 0.1 s (ratio <= 1),"
echo "size goal: ours <= 1.5 x qpdf's output; load: 1-minute load average over the runs, on $(nproc) cores."
python3 - "$results" "$limit" <<'PY'
import statistics, sys
from collections import OrderedDict
rows = OrderedDict()
for line in open(sys.argv[1]):
    f = line.rstrip("\n").split("\t")
    rows.setdefault((f[0], f[1]), []).append(f)
limit = float(sys.argv[2])
jobs = {"sheets1": "1 a sheet", "sheets2": "2 a sheet", "sheets4": "4 a sheet", "build": "build as set",
        "merge": "merge", "split": "split"}

def size(n):
    n = float(n)
    for unit, scale in (("MB", 1e6), ("KB", 1e3)):
        if n >= scale:
            return "%.3g %s" % (n / scale, unit)
    return "%d B" % n

def span(values, fmt):
    middle = statistics.median(values)
    if len(values) == 1 or min(values) == max(values):
        return fmt % middle
    return (fmt + " (" + fmt + "-" + fmt + ")") % (middle, min(values), max(values))

print("| source | job | ours | qpdf | ours / (2 qpdf + 0.1 s) | ours' output | qpdf's | size ratio | ours' peak | load | goals |")
print("|---|---|---|---|---|---|---|---|---|---|---|")
for (label, job), runs in rows.items():
    over = [r for r in runs if r[3] != "ok"]
    peer = [float(r[8]) for r in runs]
    loads = [float(r[10]) for r in runs]
    peer_bytes = statistics.median(float(r[9]) for r in runs)
    if over:
        status = over[0][3]
        timed = "%s at %.0f s" % (status, float(over[0][4])) if status.startswith("over") else status
        ratio = "-"
        time_ok = False
        ours_bytes = float(over[0][5])
        size_text = size(ours_bytes) + " (cut short)" if ours_bytes else "-"
        size_ratio = "-"
        size_ok = None
    else:
        ours = [float(r[4]) for r in runs]
        ratios = [float(r[4]) / (2 * float(r[8]) + 0.1) for r in runs]
        timed = span(ours, "%.2f s")
        ratio = span(ratios, "%.2f")
        time_ok = statistics.median(ratios) <= 1
        ours_bytes = statistics.median(float(r[5]) for r in runs)
        size_text = size(ours_bytes)
        size_ratio = "%.2f" % (ours_bytes / peer_bytes) if peer_bytes else "-"
        size_ok = peer_bytes > 0 and ours_bytes / peer_bytes <= 1.5
    kib = max(float(r[6]) for r in runs)
    verdict = "time %s, size %s" % ("ok" if time_ok else "MISSED",
                                    "-" if size_ok is None else ("ok" if size_ok else "MISSED"))
    print("| %s | %s | %s | %s | %s | %s | %s | %s | %.0f MiB | %.1f-%.1f | %s |" % (
        label, jobs.get(job, job), timed, span(peer, "%.2f s"), ratio, size_text, size(peer_bytes), size_ratio,
        kib / 1024, min(loads), max(loads), verdict))
PY
