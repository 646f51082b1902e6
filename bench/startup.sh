#!/usr/bin/env bash
# What a small job's process costs before the job.
#  1. The whole program building one 640x480 JPEG in its all-to-one list
#     mode (as the file manager starts it, no window: the offscreen
#     platform unless QT_QPA_PLATFORM says another) paired with img2pdf:
#     wall time (bench_pair) and processor time (user + system) of each
#     side; then the processor time of each phase of the program's start
#     (the program's TAMVERO_START_PHASES marks, src/app/startphases.h):
#     loading (exec to main: the dynamic loader, the libraries' and our
#     static initialisers), Qt (the application object and its platform),
#     identity (names and icon), profile (the settings file read), fonts
#     (the wait for the desktop's font configuration, read on a thread of
#     its own from the top of main: its processor time falls in the phases
#     it runs beside), settings (the settings read), window (the main
#     window), list
#     (the hand-off list read) and job (the build to its end), with the phase
#     that loaded the desktop's fonts; the same start on a list it cannot
#     read (no job).
#  2. The peak memory of merging one bare page, ours (the merge tool job,
#     bench_tools_jobs) against qpdf --empty --pages and pdfunite, and where
#     it goes:
#     - a ladder of the same libqpdf merge built with one more layer of what
#       our programs load each step (bench/startup_probe.cpp): libqpdf alone,
#       + Qt Core, + the allocator, + every library the job engine links;
#       each step's rise is what that layer costs a process;
#     - with gdb installed, the resident set of each mapping when the
#       process exits (its peak for a job this small), summed by the layer
#       that first loads it, for ours and the peers.
# Usage: startup.sh <folder of bench_* programs>
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=bench/lib.sh
source "$root/bench/lib.sh"
bin=$1
work=$bench_tmp/work
mkdir -p "$work"
"$bin/bench_annotated_pages" links "$work/bare.pdf" 1 0
have() { command -v "$1" > /dev/null; }

program=$bin/../bin/TamveroManager
if [ -x "$program" ] && have img2pdf; then
  echo "== one 640x480 JPEG, the whole program in its list mode against img2pdf"
  "$bin/bench_images" make-jpegs "$work/jpg" 1 640 480 > /dev/null
  jpeg=$work/jpg/0000.jpg
  printf '<Building Mode>\r\n1\r\n<Current Folder>\r\n%s\r\n<Destination PDF File>\r\nlisted\r\n<Current Selected Files>\r\n0000.jpg\r\n' \
    "$work/jpg" > "$work/handoff.list"
  # Each run starts without the last run's output and with a fresh copy of
  # the list, which the program removes once read.
  program_run=(sh -c 'rm -f "$1"; cp "$3" "$3.run"; exec "$2" TamveroExt_ShlInvoke_FileList_AllToOne "$3.run"' sh
    "$work/jpg/listed.pdf" "$program" "$work/handoff.list")
  export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data \
    XDG_CACHE_HOME=$work/cache
  cat "$jpeg" > /dev/null
  bench_pair "one 640x480 JPEG into one PDF, whole program in its list mode ($QT_QPA_PLATFORM) against img2pdf" \
    "${GOAL_START_TIME:-0.5}" - \
    -- "${program_run[@]}" -- img2pdf -o "$work/img2pdf.pdf" "$jpeg"
  [ -s "$work/jpg/listed.pdf" ] || { echo "startup.sh: the list mode wrote no PDF" >&2; exit 1; }

  # Processor time (user + system, ms) of one run of a command.
  cpu_ms() {
    /usr/bin/time -f '%U %S' -o "$work/cpu" "$@" > /dev/null 2>&1 || true
    awk '{ printf "%d", ($1 + $2) * 1000 }' "$work/cpu"
  }
  ours_cpu=() peer_cpu=() cpu_ratios=()
  for ((i = 0; i < bench_runs; i++)); do
    ours_cpu+=("$(cpu_ms "${program_run[@]}")")
    peer_cpu+=("$(cpu_ms img2pdf -o "$work/img2pdf.pdf" "$jpeg")")
    cpu_ratios+=("$(awk -v a="${ours_cpu[i]}" -v b="${peer_cpu[i]}" 'BEGIN { printf "%.3f", (b > 0) ? a / b : 0 }')")
  done
  printf '  processor time (median of %d pairs)    ours %d ms, img2pdf %d ms, ours / peer %.2f (pairs %.2f-%.2f)\n' \
    "$bench_runs" "$(bench_median "${ours_cpu[@]}")" "$(bench_median "${peer_cpu[@]}")" \
    "$(bench_median "${cpu_ratios[@]}")" "$(bench_min "${cpu_ratios[@]}")" "$(bench_max "${cpu_ratios[@]}")"

  # The phases of the start: each run's marks, then per phase the median
  # and range of its processor time (ms) over the runs.
  start_phases() {  # label command...
    local label=$1
    shift
    rm -f "$work"/phases.*
    for ((i = 0; i < bench_runs; i++)); do
      TAMVERO_START_PHASES=$work/phases.$i "$@" > /dev/null 2>&1 || true
    done
    echo "$label: processor time of each phase of the start (ms; median, lowest-highest of $bench_runs runs)"
    python3 - "$work"/phases.* <<'PY'
import statistics, sys
runs = []
for path in sys.argv[1:]:
    marks, previous = [], 0.0
    for line in open(path):
        name, processor, _wall, fonts = line.split()
        marks.append((name, float(processor) - previous, fonts == "fonts=1"))
        previous = float(processor)
    runs.append(marks)
names = [name for name, _, _ in runs[0]]
fonts_phase = next((name for name, _, fonts in runs[0] if fonts), None)
for index, name in enumerate(names):
    values = [run[index][1] for run in runs if index < len(run) and run[index][0] == name]
    note = "  (the desktop's fonts loaded here)" if name == fonts_phase else ""
    print("  %-10s %6.0f  (%.0f-%.0f)%s" % (name, statistics.median(values), min(values), max(values), note))
totals = [sum(v for _, v, _ in run) for run in runs]
print("  %-10s %6.0f  (%.0f-%.0f)" % ("total", statistics.median(totals), min(totals), max(totals)))
if fonts_phase is None:
    print("  the desktop's fonts were not loaded")
PY
  }
  start_phases "the same start" "${program_run[@]}"
  start_phases "a list it cannot read (the start alone)" \
    "$program" TamveroExt_ShlInvoke_FileList_AllToOne "$work/no such list"
else
  echo "the program ($program) or img2pdf missing: the pairing skipped"
fi
# shellcheck disable=SC2016 # run by bench/lib.sh before every run
bench_prepare='rm -f "$work"/out*.pdf'

echo "== merging one bare page: peak memory of the whole process"
previous=
for variant in qpdf qtcore allocator libraries; do
  bench_single "libqpdf merge, probe '$variant'" -- "$bin/bench_startup_$variant" "$work/out.pdf" "$work/bare.pdf" > /dev/null
  printf '  %-44s %6d KiB%s\n' "probe '$variant'" "$bench_kib" \
    "${previous:+ (+$((bench_kib - previous)) KiB)}"
  previous=$bench_kib
done
bench_single "ours" -- "$bin/bench_tools_jobs" merge "$work/out.pdf" "$work/bare.pdf" > /dev/null
printf '  %-44s %6d KiB (+%d KiB: our code, its use of Qt, the job)\n' "ours (merge tool job)" "$bench_kib" \
  "$((bench_kib - previous))"
peers=()
if have qpdf; then
  bench_single "qpdf" -- qpdf --empty --pages "$work/bare.pdf" -- "$work/out-qpdf.pdf" > /dev/null
  printf '  %-44s %6d KiB\n' "qpdf --empty --pages" "$bench_kib"
  peers+=("qpdf --empty --pages $work/bare.pdf -- $work/out-qpdf.pdf")
fi
if have pdfunite; then
  bench_single "pdfunite" -- pdfunite "$work/bare.pdf" "$work/out-unite.pdf" > /dev/null
  printf '  %-44s %6d KiB\n' "pdfunite" "$bench_kib"
  peers+=("pdfunite $work/bare.pdf $work/out-unite.pdf")
fi

if ! have gdb; then
  echo "gdb not installed: no breakdown by mapping"
  exit 0
fi
# The layer of each library: the first probe whose program loads it.
for variant in qpdf qtcore allocator libraries; do
  ldd "$bin/bench_startup_$variant" | awk '{ for (i = 1; i <= NF; i++) if ($i ~ /^\//) print $i }' | xargs -r readlink -f > "$work/layer.$variant"
done
smaps_at_exit() {  # output command...
  local out=$1
  shift
  rm -f "$work"/out*.pdf
  gdb -q -batch -ex 'set pagination off' -ex 'catch syscall exit_group' -ex run \
    -ex "python import gdb; open('$out', 'w').write(open('/proc/%d/smaps' % gdb.selected_inferior().pid).read())" \
    -ex kill --args "$@" > /dev/null 2>&1
}
smaps_at_exit "$work/ours.smaps" "$bin/bench_tools_jobs" merge "$work/out.pdf" "$work/bare.pdf"
names=(ours)
for peer in "${peers[@]}"; do
  name=${peer%% *}
  # shellcheck disable=SC2086 # the peer's words, none with spaces
  smaps_at_exit "$work/$name.smaps" $peer
  names+=("$name")
done
echo "== resident set at exit by layer (KiB; the layer that first loads a library)"
python3 - "$work" "${names[@]}" <<'PY'
import collections, os, re, sys
work, names = sys.argv[1], sys.argv[2:]
layers = [("qpdf", "C/C++ runtime, libqpdf and its libraries"),
          ("qtcore", "Qt Core and its libraries (ICU, GLib, ...)"),
          ("allocator", "the allocator (jemalloc)"),
          ("libraries", "the engine's other libraries (codecs, fonts, ...)")]
first = {}
for key, _ in layers:
    for path in open(os.path.join(work, "layer." + key)).read().split():
        first.setdefault(os.path.basename(path), key)
mapping = re.compile(r"^[0-9a-f]+-[0-9a-f]+ \S+ \S+ \S+ \S+\s*(.*)$")
columns, detail = {}, {}
for name in names:
    sums, libs, current = collections.Counter(), collections.Counter(), None
    for line in open(os.path.join(work, name + ".smaps")):
        found = mapping.match(line)
        if found:
            path = found.group(1).strip()
            base = os.path.basename(path)
            if not path or path.startswith("["):
                current = "anonymous: heap, stacks, relocated data"
            elif base in first:
                current = dict(layers)[first[base]]
            elif os.access(path, os.X_OK) and not base.startswith("lib"):
                current = "the program itself"
            else:
                current = "other files (peers' own libraries, locale data)"
            lib = base or "[anonymous]"
        elif line.startswith("Rss:"):
            kib = int(line.split()[1])
            sums[current] += kib
            libs[(current, lib)] += kib
    columns[name], detail[name] = sums, libs
rows = [label for _, label in layers] + ["the program itself", "anonymous: heap, stacks, relocated data",
                                         "other files (peers' own libraries, locale data)"]
print("  %-52s" % "" + "".join("%10s" % n for n in names))
for row in rows:
    print("  %-52s" % row + "".join("%10d" % columns[n][row] for n in names))
print("  %-52s" % "total" + "".join("%10d" % sum(columns[n].values()) for n in names))
print("== ours, the largest mappings of each layer (KiB)")
for row in rows:
    top = sorted(((k, lib) for (r, lib), k in detail["ours"].items() if r == row and k), reverse=True)[:8]
    if top:
        print("  %s: %s" % (row, ", ".join("%s %d" % (lib, k) for k, lib in top)))
PY
