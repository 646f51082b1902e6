#!/usr/bin/env bash
# What a small job's process costs before the job: the peak memory of
# merging one bare page, ours (the merge tool job, bench_tools_jobs) against
# qpdf --empty --pages and pdfunite, and where it goes:
#  - a ladder of the same libqpdf merge built with one more layer of what our
#    programs load each step (bench/startup_probe.cpp): libqpdf alone, + Qt
#    Core, + the allocator, + every library the job engine links; each
#    step's rise is what that layer costs a process;
#  - with gdb installed, the resident set of each mapping when the process
#    exits (its peak for a job this small), summed by the layer that first
#    loads it, for ours and the peers.
# Usage: startup.sh <folder of bench_* programs>
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=bench/lib.sh
source "$root/bench/lib.sh"
bin=$1
work=$bench_tmp/work
mkdir -p "$work"
"$bin/bench_annotated_pages" links "$work/bare.pdf" 1 0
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
have() { command -v "$1" > /dev/null; }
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
