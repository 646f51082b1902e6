#!/usr/bin/env python3
"""Each test's processor time in a test program's run, and its renderers' share.

Runs the program's shards at once (GoogleTest's sharding, as CI's sanitizer
stage runs them) and gives each test the processor time its process spent
from its start to its end (read from /proc: the process's threads and the
children it waited for), and the time of the renderers it called through the
shell (pdftoppm, mutool and gs, timed by wrappers put first on PATH).
Processor time, unlike a test's wall time, holds on a loaded machine.

Usage: test_cpu.py <test program> [shards (8)] [processors for taskset ("2-7")]
Prints "<processor s> <renderers s> <wall s> <test>" lines, slowest first,
then the totals.
"""
import os
import re
import subprocess
import sys
import tempfile
import threading

program = sys.argv[1]
shards = int(sys.argv[2]) if len(sys.argv) > 2 else 8
cpus = sys.argv[3] if len(sys.argv) > 3 else "2-7"
tick = os.sysconf("SC_CLK_TCK")
work = tempfile.mkdtemp(prefix="test_cpu.")
for renderer in ("pdftoppm", "mutool", "gs"):
    real = subprocess.run(["sh", "-c", "command -v " + renderer], capture_output=True, text=True).stdout.strip()
    if real:
        wrapper = os.path.join(work, renderer)
        with open(wrapper, "w") as out:
            out.write('#!/bin/sh\nexec /usr/bin/time -f "%%U %%S" -a -o "$RENDER_LOG" %s "$@"\n' % real)
        os.chmod(wrapper, 0o755)


def process_time(pid):
    try:
        with open("/proc/%d/stat" % pid) as stat:
            fields = stat.read().rsplit(")", 1)[1].split()
        return sum(int(x) for x in fields[11:15]) / tick  # utime stime cutime cstime
    except OSError:
        return None


def render_time(log):
    try:
        with open(log) as lines:
            return sum(float(u) + float(s) for u, s in (l.split()[:2] for l in lines if l[:1].isdigit()))
    except OSError:
        return 0.0


results = []


def run_shard(index):
    log = os.path.join(work, "render%d.log" % index)
    env = dict(os.environ, GTEST_TOTAL_SHARDS=str(shards), GTEST_SHARD_INDEX=str(index), RENDER_LOG=log,
               PATH=work + ":" + os.environ["PATH"])
    run = subprocess.Popen(["taskset", "-c", cpus, program], stdout=subprocess.PIPE, stderr=subprocess.STDOUT, env=env)
    started = None
    for raw in run.stdout:
        line = raw.decode(errors="replace")
        start = re.match(r"\[ RUN      \] (\S+)", line)
        end = re.match(r"\[ +(?:OK|FAILED) +\] (\S+) \((\d+) ms\)", line)
        if start:
            started = (start.group(1), process_time(run.pid), render_time(log))
        elif end and started and started[1] is not None:
            now = process_time(run.pid)
            if now is not None:
                results.append((now - started[1], render_time(log) - started[2], int(end.group(2)) / 1000, started[0]))
            started = None
    run.wait()


threads = [threading.Thread(target=run_shard, args=(i,)) for i in range(shards)]
for thread in threads:
    thread.start()
for thread in threads:
    thread.join()
for cpu, render, wall, name in sorted(results, reverse=True):
    print("%.2f %.2f %.2f %s" % (cpu, render, wall, name))
print("# %d tests: %.0f s of processor time, %.0f s in the renderers"
      % (len(results), sum(r[0] for r in results), sum(r[1] for r in results)))
