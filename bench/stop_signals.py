#!/usr/bin/python3
"""How soon a job ends after SIGTERM, SIGINT or SIGQUIT while a page costs
seconds: the build job (TamveroManager's list mode, all to one) and the
tool jobs (bench_tools_jobs with TAMVERO_BENCH_CANCEL_ON_SIGNAL=1).

Sources, made here in a few seconds:
  bombstate.pdf  50 pages sharing a part that inflates (Flate twice) to 1 GiB
                 and leaves a q and a colour (bench_hostile_content's)
  objstm.pdf     4 pages whose font is kept in an object stream that
                 inflates (Flate twice) to 1 GiB
  large.jp2      a JPEG 2000 codestream of 6000 x 6000 RGB whose packets are
                 all empty (120 bytes; seconds in openjpeg), alone and as
                 eight files in one build
  2000 JPEGs     photo-like pictures of 800 x 600 (bench_images make-jpegs),
                 one build of all of them
Each run starts the job with the ending signals at their defaults, waits
until it is under way (its handling of the signal in place, and the build's
provisional file; for a tool 0.5 s more), sends the signal 1.5 s later and times
the end; prints each run's milliseconds, the one-minute load average at the
signal, exit code, files left and the lines that say what was kept, then
the range of each row. A run that ends with exit 0 after the signal (the
request not obeyed) is marked NOT OBEYED.

--load runs it all on a machine loaded to twice its cores: stress-ng
(Debian's stress-ng) with two CPU workers a core it may run on (under
taskset, the cores given), from 10 s before the first run to the end.

--only=TEXT runs the rows whose label holds TEXT (given more than once: any
of them); only the sources those rows read are made.

Usage: stop_signals.py <build folder> [runs (default 3)] [--load] [--only=TEXT]
"""
import os, shutil, signal, statistics, struct, subprocess, sys, tempfile, time, zlib

arguments = [a for a in sys.argv[1:] if not a.startswith('--')]
loaded = '--load' in sys.argv[1:]
only = [a[len('--only='):] for a in sys.argv[1:] if a.startswith('--only=')]
build, runs = arguments[0], int(arguments[1]) if len(arguments) > 1 else 3
manager = os.path.join(build, 'bin', 'TamveroManager')
tools = os.path.join(build, 'bench', 'bench_tools_jobs')
work = tempfile.mkdtemp(prefix='stop-signals-')


def deflated_blanks(head, total):
    c = zlib.compressobj(9)
    out = [c.compress(head)]
    block = b' ' * (1 << 24)
    left = total - len(head)
    while left > 0:
        n = min(left, len(block))
        out.append(c.compress(block[:n]))
        left -= n
    out.append(c.flush())
    return zlib.compress(b''.join(out), 9)


def objstm_pdf(decoded, pages=4):
    objs = {1: b'<< /Type /Catalog /Pages 2 0 R >>',
            2: ('<< /Type /Pages /Kids [%s] /Count %d >>'
                % (' '.join('%d 0 R' % (10 + 2 * i) for i in range(pages)), pages)).encode()}
    for i in range(pages):
        content = ('BT /F1 36 Tf 20 40 Td (Page %d) Tj ET' % (i + 1)).encode()
        objs[10 + 2 * i] = (b'<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 120] /Contents %d 0 R '
                            b'/Resources << /Font << /F1 5 0 R >> >> >>' % (11 + 2 * i))
        objs[11 + 2 * i] = b'<< /Length %d >>\nstream\n' % len(content) + content + b'\nendstream'
    data = deflated_blanks(b'5 0 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>\n', decoded)
    objs[6] = (b'<< /Type /ObjStm /N 1 /First 4 /Filter [/FlateDecode /FlateDecode] /Length %d >>\nstream\n'
               % len(data) + data + b'\nendstream')
    out, offsets = bytearray(b'%PDF-1.5\n%\xe2\xe3\xcf\xd3\n'), {}
    for n in sorted(objs):
        offsets[n] = len(out)
        out += b'%d 0 obj\n' % n + objs[n] + b'\nendobj\n'
    size = max(objs) + 2
    offsets[size - 1] = len(out)
    rows = b''
    for n in range(size):
        kind, second, third = (2, 6, 0) if n == 5 else (1, offsets[n], 0) if n in offsets else (0, 0, 65535 * (n == 0))
        rows += bytes([kind]) + second.to_bytes(4, 'big') + third.to_bytes(2, 'big')
    out += (b'%d 0 obj\n<< /Type /XRef /W [1 4 2] /Size %d /Root 1 0 R /Length %d >>\nstream\n'
            % (size - 1, size, len(rows)) + rows + b'\nendstream\nendobj\n')
    return bytes(out + b'startxref\n%d\n%%%%EOF\n' % offsets[size - 1])


def empty_j2k(width, height, components, levels=5):
    siz = struct.pack('>HIIIIIIIIH', 0, width, height, 0, 0, width, height, 0, 0, components) + b'\x07\x01\x01' * components
    cod = bytes([0, 0]) + struct.pack('>H', 1) + bytes([0, levels, 4, 4, 0, 1])
    qcd = bytes([0x40, 8 << 3]) + bytes([9 << 3, 9 << 3, 10 << 3]) * levels
    packets = b'\x00' * ((levels + 1) * components)
    segment = lambda marker, body: struct.pack('>HH', marker, len(body) + 2) + body
    return (b'\xff\x4f' + segment(0xff51, siz) + segment(0xff52, cod) + segment(0xff5c, qcd)
            + segment(0xff90, struct.pack('>HIBB', 0, 14 + len(packets), 0, 1)) + b'\xff\x93' + packets + b'\xff\xd9')


sources = os.path.join(work, 'sources')
jpegs = os.path.join(work, 'jpegs')
source_sets = {}


def make_sources(labels):
    """Makes the sources the rows `labels` read, and only those: the 2 000
    JPEGs take minutes on a loaded machine."""
    global source_sets
    wanted = ' '.join(labels)
    os.makedirs(sources)
    if 'bombstate' in wanted:
        subprocess.run([os.path.join(build, 'bench', 'bench_hostile_content'), 'generate', sources], check=True,
                       stdout=subprocess.DEVNULL)
    if 'objstm' in wanted:
        with open(os.path.join(sources, 'objstm.pdf'), 'wb') as f:
            f.write(objstm_pdf(1 << 30))
    with open(os.path.join(sources, 'large.jp2'), 'wb') as f:
        f.write(empty_j2k(6000, 6000, 3))
    os.makedirs(jpegs)
    if '2000 JPEGs' in wanted:
        subprocess.run([os.path.join(build, 'bench', 'bench_images'), 'make-jpegs', jpegs, '2000', '800', '600'],
                       check=True, stdout=subprocess.DEVNULL)
    # Each set of sources of one build, linked into the run's folder (never copied).
    source_sets = {'large.jp2 x 8': [(os.path.join(sources, 'large.jp2'), 'large%d.jp2' % n) for n in range(8)],
                   '2000 JPEGs': [(os.path.join(jpegs, n), n) for n in sorted(os.listdir(jpegs))]}


def default_signals():
    """A child starts with the ending signals at their defaults: a shell's
    background job (and a Python started as one) ignores SIGINT and SIGQUIT,
    and a signal that comes before the child's own handling is in place would
    be lost rather than end it."""
    for number in (signal.SIGINT, signal.SIGQUIT, signal.SIGTERM):
        signal.signal(number, signal.SIG_DFL)


def takes_signal(pid, signame):
    """Whether the process has its handling of the signal in place: a handler
    (TamveroManager) or the signal blocked for its waiting thread
    (bench_tools_jobs)."""
    bit = 1 << (getattr(signal, signame) - 1)
    try:
        with open('/proc/%d/status' % pid) as status:
            masks = dict(line.split(':', 1) for line in status if line.startswith(('SigCgt', 'SigBlk')))
    except OSError:
        return False
    return any(int(masks.get(key, '0').strip(), 16) & bit for key in ('SigCgt', 'SigBlk'))


def build_run(source, per_sheet_index, signame):
    """`source`: a file of sources/ or the name of a set of source_sets."""
    home = tempfile.mkdtemp(dir=work)
    env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=home + '/config', XDG_DATA_HOME=home + '/data',
               XDG_CACHE_HOME=home + '/cache', XDG_RUNTIME_DIR=home + '/run', QT_QPA_PLATFORM='offscreen')
    os.makedirs(home + '/run', mode=0o700)
    profile = home + '/config/Norvalde Software/Tamvero PDF Manager (Professional Edition)'
    os.makedirs(profile)
    with open(profile + '/profile.reg', 'w') as f:
        f.write('[Settings\\PDFPageOptions]\n"PDFPageOptions_ImagesPerPageImages_ComboIndex"=dword:%08x\n'
                % per_sheet_index)
    folder = home + '/src'
    os.makedirs(folder)
    names = []
    for path, name in source_sets.get(source, [(os.path.join(sources, source), source)]):
        os.link(path, os.path.join(folder, name))
        names.append(name)
    listed = home + '/tamextshl-stop.out'
    with open(listed, 'w', newline='') as f:
        f.write('TamveroQX Extension v1.0\r\nFiles handed from the file manager to Tamvero PDF Manager\r\n\r\n'
                '<Building Mode>\r\n1\r\n\r\n<Current Folder>\r\n%s\r\n\r\n<Destination PDF File>\r\n%s\r\n\r\n'
                '<Current Selected Files>\r\n%s\r\n' % (folder, 'all', '\r\n'.join(names)))
    os.chmod(listed, 0o600)
    process = subprocess.Popen([manager, 'TamveroExt_ShlInvoke_FileList_AllToOne', listed], env=env,
                               stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, preexec_fn=default_signals)
    started = time.time()
    while time.time() - started < 30 and not ([n for n in os.listdir(folder) if n.startswith('.')]
                                               and takes_signal(process.pid, signame)):
        time.sleep(0.01)
    return finish(process, signame, folder, lambda line: 'cancelled:' in line or 'was kept' in line, home, set(names))


def tool_run(tool, source, signame):
    home = tempfile.mkdtemp(dir=work)
    out = home + '/out'
    os.makedirs(out)
    path = os.path.join(sources, source)
    arguments = {'merge': [out + '/merged.pdf', path], 'split': [path, out]}.get(tool, ['1-2', out, path])
    process = subprocess.Popen([tools, tool] + arguments, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                               env=dict(os.environ, TAMVERO_BENCH_CANCEL_ON_SIGNAL='1'), preexec_fn=default_signals)
    started = time.time()
    while time.time() - started < 30 and not takes_signal(process.pid, signame):
        time.sleep(0.01)
    time.sleep(0.5)
    return finish(process, signame, out, lambda line: line.startswith('cancelled: ') and 'kept' in line.lower(), home,
                  set())


def finish(process, signame, folder, said, home, inputs):
    time.sleep(1.5)
    if process.poll() is not None:
        shutil.rmtree(home)
        return None, None, 'ended before the signal (exit %d)' % process.returncode
    sent = time.time()
    load = os.getloadavg()[0]
    process.send_signal(getattr(signal, signame))
    # Standard error is read while the job ends: a cancel of a large build
    # names every source it left, more than a pipe holds.
    try:
        _, err = process.communicate(timeout=60)
    except subprocess.TimeoutExpired:
        process.kill()
        _, err = process.communicate()
    took = (time.time() - sent) * 1000
    lines = [line for line in err.decode(errors='replace').splitlines() if said(line)]
    left = sorted(n for n in os.listdir(folder) if n not in sources_names and n not in inputs)
    # What a kept document holds, beside the count of its line.
    if shutil.which('qpdf'):
        left = ['%s (%s pages)' % (n, subprocess.run(['qpdf', '--show-npages', os.path.join(folder, n)],
                                                       capture_output=True, text=True).stdout.strip() or '?')
                if n.endswith('.pdf') and not n.startswith('.') else n for n in left]
    shutil.rmtree(home)
    obeyed = '' if process.returncode != 0 else 'NOT OBEYED, '
    return took, load, '%sexit %d, files left %s | %s' % (obeyed, process.returncode, left, ' / '.join(lines)[:200])


rows = [('build ' + s + ' ' + str(n) + ' a sheet ' + g, lambda s=s, i=i, g=g: build_run(s, i, g))
        for s, i, n, g in [('bombstate.pdf', 1, 2, 'SIGTERM'), ('bombstate.pdf', 3, 4, 'SIGINT'),
                           ('bombstate.pdf', 3, 4, 'SIGQUIT'), ('large.jp2', 0, 1, 'SIGTERM'),
                           ('large.jp2', 1, 2, 'SIGQUIT'), ('objstm.pdf', 0, 1, 'SIGINT'),
                           ('objstm.pdf', 3, 4, 'SIGTERM'), ('large.jp2 x 8', 0, 1, 'SIGTERM'),
                           ('2000 JPEGs', 0, 1, 'SIGINT'), ('2000 JPEGs', 0, 1, 'SIGTERM')]]
rows += [(tool + ' objstm.pdf ' + g, lambda tool=tool, g=g: tool_run(tool, 'objstm.pdf', g))
         for tool, g in [('merge', 'SIGTERM'), ('split', 'SIGINT'), ('extract', 'SIGQUIT'), ('remove', 'SIGTERM')]]
rows = [row for row in rows if not only or any(text in row[0] for text in only)]
make_sources([label for label, _ in rows])
sources_names = set(os.listdir(sources))
stress = None
if loaded:
    cores = len(os.sched_getaffinity(0))
    stress = subprocess.Popen(['stress-ng', '--cpu', str(2 * cores), '--quiet'], stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL)
    time.sleep(10)
summary = []
try:
    for label, run in rows:
        times, loads = [], []
        for _ in range(runs):
            took, load, said = run()
            print('%-40s %s ms at load %s, %s' % (label, '-' if took is None else '%.0f' % took,
                                                  '-' if load is None else '%.1f' % load, said), flush=True)
            if took is not None:
                times.append(took)
                loads.append(load)
        if times:
            summary.append('%-40s %4.0f .. %4.0f ms (median %.0f, %d runs) at load %.1f .. %.1f'
                           % (label, min(times), max(times), statistics.median(times), len(times), min(loads),
                              max(loads)))
finally:
    if stress:
        stress.terminate()
        stress.wait()
print('\nsignal to end%s:' % (' (stress-ng, %d CPU workers)' % (2 * len(os.sched_getaffinity(0))) if loaded else ''))
print('\n'.join(summary))
shutil.rmtree(work)
