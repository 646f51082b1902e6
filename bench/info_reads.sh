#!/usr/bin/env bash
# Information reads (page count + Title, Author, Subject, Keywords), our
# engine in one process against pdfinfo run once per file, each figure the
# median of paired runs (bench/lib.sh):
#   1. 5000 small PDFs with a proper cross-reference table (no read needs
#      repair); every read must give back the fields written;
#   2. the real-world PDFs of the test corpus that pdfinfo opens; the
#      fields read must agree with pdfinfo's.
# Usage: info_reads.sh <folder of bench_* programs>
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=bench/lib.sh
source "$root/bench/lib.sh"
bin=$1
count=${TAMVERO_BENCH_INFO_FILES:-5000}
corpus=$("$root/scripts/corpus-dir.sh")/pdf
goal_time=${GOAL_INFO_TIME:-1.0}
work=$bench_tmp/work
mkdir -p "$work"
command -v pdfinfo > /dev/null || { echo "info_reads.sh: pdfinfo (poppler-utils) is needed" >&2; exit 1; }

# The peer: pdfinfo on every PDF of a folder, one process per file.
pdfinfo_each=$work/pdfinfo_each.sh
echo 'for f in "$1"/*.pdf; do pdfinfo "$f" > /dev/null 2>&1 || true; done' > "$pdfinfo_each"

"$bin/bench_info_reads" generate "$work/pdfs" "$count"
# (find stops at the first file; "ls | head" would end ls with SIGPIPE,
# which pipefail turns into a silent exit of this script)
first=$(find "$work/pdfs" -name '*.pdf' -print -quit)
if qpdf --check "$first" 2>&1 | grep -qi "reconstruct\|xref.*not found\|damaged"; then
  echo "info_reads.sh: the generated PDFs need repair" >&2; exit 1
fi
"$bin/bench_info_reads" check "$work/pdfs"   # warms the cache; fails on a wrong field
echo "== information reads, $count generated files, one core"
bench_pair "generated files" "$goal_time" "-" \
  -- taskset -c 0 "$bin/bench_info_reads" run "$work/pdfs" \
  -- taskset -c 0 sh "$pdfinfo_each" "$work/pdfs"

# Real-world files: those of the corpus that pdfinfo opens without a
# password (at most TAMVERO_BENCH_INFO_REAL of them; all by default).
mkdir -p "$work/real"
limit=${TAMVERO_BENCH_INFO_REAL:-1000000}
for f in "$corpus"/*.pdf; do
  [ "$(ls "$work/real" | wc -l)" -lt "$limit" ] || break
  if pdfinfo "$f" > /dev/null 2>&1; then cp "$f" "$work/real/"; fi
done
real=$(ls "$work/real" | wc -l)
echo "== information reads, $real real-world files of the corpus, one core"
bench_pair "real-world files" "$goal_time" "-" \
  -- taskset -c 0 "$bin/bench_info_reads" run "$work/real" \
  -- taskset -c 0 sh "$pdfinfo_each" "$work/real"

# The four fields (and the page count) against pdfinfo's.
"$bin/bench_info_reads" dump "$work"/real/*.pdf > "$work/ours.tsv"
for f in "$work"/real/*.pdf; do
  pdfinfo -enc UTF-8 "$f" 2>/dev/null | awk -v f="$f" -F': *' '
    { k = $1; sub(/^[^:]*: */, ""); v[k] = $0 }
    END { printf "%s\t%s\t%s\t%s\t%s\t%s\n", f, v["Pages"], v["Title"], v["Author"], v["Subject"], v["Keywords"] }'
done > "$work/pdfinfo.tsv"
python3 - "$work/ours.tsv" "$work/pdfinfo.tsv" <<'PY'
import sys
def load(path):
    rows = {}
    for line in open(path, encoding="utf-8", errors="replace"):
        cells = line.rstrip("\n").split("\t")
        cells += [""] * (6 - len(cells))
        rows[cells[0]] = [c.strip() for c in cells[1:6]]
    return rows
ours, peer = load(sys.argv[1]), load(sys.argv[2])
names = ["pages", "Title", "Author", "Subject", "Keywords"]
agree, differ = 0, []
for path, theirs in sorted(peer.items()):
    mine = ours.get(path, ["-1", "", "", "", ""])
    wrong = [n for n, a, b in zip(names, mine, theirs) if a != b]
    if wrong:
        differ.append((path.rsplit("/", 1)[-1], wrong, mine, theirs))
    else:
        agree += 1
# A protected file (-2) is one the engine opens for import only with its
# owner password, which pdfinfo does not need to read the information; the
# lists show it as password protected by design.
protected = [d for d in differ if d[2][0] == "-2"]
unread = [d for d in differ if d[2][0] == "-1"]
other = [d for d in differ if d[2][0] not in ("-2", "-1")]
print("fields agreeing with pdfinfo: %d of %d files" % (agree, len(peer)))
print("  shown as password protected (owner password needed for import): %d" % len(protected))
print("  not readable by the engine (pdfinfo reads them): %d" % len(unread))
print("  other differences: %d" % len(other))
for name, wrong, mine, theirs in unread + other:
    print("  %s: %s: ours %r, pdfinfo %r" % (name, ",".join(wrong), mine, theirs))
PY
