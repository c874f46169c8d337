#!/usr/bin/env python3
"""Lists the project's headers by what they cost the build.

For each header of ours (under the source tree, or generated in the build
folder) this script finds, from Ninja's dependency log of a built folder
(`ninja -t deps`), how many compiled units (batches and sources compiled
alone) include it, directly or through other headers, and how many of
those units are test code (under Tests/ or Bench/). It then compiles a
unit that holds nothing but `#include "<header>"`, with the options of a
unit that includes it (a library's before a test's: its optimisation, its
definitions, the shared precompiled header) and subtracts the CPU of an
empty unit with the same options (loading the precompiled header). The
difference is what the header adds to every unit that includes it, when
nothing else in the unit has included its parts yet; the list is sorted
by that cost times the number of units.

    tools/header-cost.py [-B BUILD] [-j N] [-c CPUS] [-n REPS]
                         [-m MIN] [-t TOP] [-s] [HEADER...]

  -B BUILD  a configured and built build folder (default: build)
  -j N      compiles side by side (default: 3)
  -c CPUS   pin each compile to one of these processors (taskset), e.g.
            2,3,4: one processor per side-by-side compile
  -n REPS   compile each unit REPS times and keep the least CPU
            (default: 1; 3 for figures to compare)
  -m MIN    only headers included by at least MIN units (default: 2)
  -t TOP    print only the TOP costliest headers (default: all)
  -s        count the units only; compile nothing
  HEADER... only these headers (paths relative to the source tree)

Columns: the header's own CPU seconds (inclusive of what it includes), the
units of libraries and programs, the units of test code, CPU seconds times
all units, the headers it pulls in beyond the precompiled header (of ours /
all) and the header. The products overlap (a header's cost holds that of
the headers it includes): the list says where to look, not what a cut
saves; measure a batch before and after for that.
"""
import argparse
import collections
import concurrent.futures
import json
import os
import re
import shlex
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from qz_commands import stripped_arguments  # noqa: E402

HEADER_EXTENSIONS = ('.h', '.hpp', '.hxx', '.hh')


def read_deps(build):
    """Maps each object file of the build to the headers it read, by
    absolute path, from Ninja's dependency log."""
    out = subprocess.run(['ninja', '-C', build, '-t', 'deps'], check=True,
                         capture_output=True, text=True).stdout
    deps = {}
    current = None
    for line in out.splitlines():
        if not line.strip():
            current = None
            continue
        if not line.startswith(' '):
            target = line.split(':', 1)[0]
            if target.endswith('.o'):
                current = deps.setdefault(target, set())
            else:
                current = None
            continue
        if current is not None:
            path = line.strip()
            if path.endswith(HEADER_EXTENSIONS):
                current.add(os.path.normpath(os.path.join(build, path)))
    return deps


def is_ours(path, root, build):
    if path.startswith(build + os.sep):
        return True
    return path.startswith(root + os.sep) and not path.startswith(os.path.join(root, 'cmake') + os.sep)


def is_test_object(target):
    return target.startswith(('Tests/', 'Bench/'))


def read_commands(build):
    """Maps each object file to its compile command (a list of arguments)
    and the folder the command runs in."""
    with open(os.path.join(build, 'compile_commands.json'), encoding='utf-8') as f:
        entries = json.load(f)
    commands = {}
    for entry in entries:
        args = shlex.split(entry['command']) if 'command' in entry else list(entry['arguments'])
        if '-o' not in args:
            continue
        output = args[args.index('-o') + 1]
        commands[os.path.normpath(output)] = (args, entry['directory'], entry['file'])
    return commands


def unit_command(args, directory, file, source, depfile):
    """The compile command of an object, for another source, writing no
    object and the headers it read to depfile."""
    out = stripped_arguments(args, directory, file, ('-o', '-MT', '-MF', '-MQ'), ('-MD', '-MMD'))
    out += ['-o', os.devnull, '-MD', '-MF', depfile, source]
    return out


def run_cpu(command, directory):
    """CPU seconds (user + system) of a command and of the processes it
    waited for; None when it fails."""
    process = subprocess.Popen(command, cwd=directory, stdout=subprocess.DEVNULL,
                               stderr=subprocess.PIPE)
    errors = process.stderr.read()
    _, status, usage = os.wait4(process.pid, 0)
    process.returncode = os.waitstatus_to_exitcode(status)
    if process.returncode != 0:
        sys.stderr.write(errors.decode(errors='replace')[:2000])
        return None
    return usage.ru_utime + usage.ru_stime


def read_depfile(path):
    try:
        with open(path, encoding='utf-8') as f:
            text = f.read().replace('\\\n', ' ')
    except OSError:
        return []
    parts = text.split(':', 1)
    return [p for p in parts[1].split() if p.endswith(HEADER_EXTENSIONS)] if len(parts) == 2 else []


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    parser = argparse.ArgumentParser(description=__doc__.split('\n\n')[0])
    parser.add_argument('-B', dest='build', default=os.path.join(root, 'build'))
    parser.add_argument('-j', dest='jobs', type=int, default=3)
    parser.add_argument('-c', dest='cpus', default='')
    parser.add_argument('-n', dest='reps', type=int, default=1)
    parser.add_argument('-m', dest='min_units', type=int, default=2)
    parser.add_argument('-t', dest='top', type=int, default=0)
    parser.add_argument('-s', dest='count_only', action='store_true')
    parser.add_argument('headers', nargs='*')
    options = parser.parse_args()
    build = os.path.abspath(options.build)

    deps = read_deps(build)
    commands = read_commands(build)
    units = collections.defaultdict(list)  # header -> objects including it
    for target, headers in deps.items():
        for header in headers:
            if is_ours(header, root, build):
                units[header].append(target)
    if options.headers:
        wanted = {os.path.normpath(os.path.join(root, h)) for h in options.headers}
        units = {h: t for h, t in units.items() if h in wanted}
    units = {h: t for h, t in units.items() if len(t) >= options.min_units}

    def label(path):
        return os.path.relpath(path, root) if path.startswith(root + os.sep) and not path.startswith(build) \
            else '<build>/' + os.path.relpath(path, build)

    if options.count_only:
        rows = sorted(units.items(), key=lambda item: (-len(item[1]), item[0]))
        for header, targets in rows[:options.top or None]:
            tests = sum(1 for t in targets if is_test_object(t))
            print('%5d %5d  %s' % (len(targets) - tests, tests, label(header)))
        return 0

    cpus = [c for c in options.cpus.split(',') if c]
    work = tempfile.mkdtemp(prefix='header-cost.')
    free_cpus = list(cpus)
    import threading
    lock = threading.Lock()

    def measure(key, text, object_file):
        """Least CPU of compiling `text` with the options of object_file,
        and the headers it read."""
        args, directory, file = commands[object_file]
        source = os.path.join(work, key + '.cpp')
        depfile = os.path.join(work, key + '.d')
        with open(source, 'w', encoding='utf-8') as f:
            f.write(text)
        command = unit_command(args, directory, file, source, depfile)
        cpu = None
        if cpus:
            with lock:
                cpu = free_cpus.pop()
            command = ['taskset', '-c', cpu] + command
        try:
            best = None
            for _ in range(max(1, options.reps)):
                seconds = run_cpu(command, directory)
                if seconds is None:
                    return None, []
                best = seconds if best is None else min(best, seconds)
            return best, read_depfile(depfile)
        finally:
            if cpu is not None:
                with lock:
                    free_cpus.append(cpu)

    # The unit whose options measure a header: a library's, else a test's.
    chosen = {}
    for header, targets in units.items():
        candidates = [t for t in sorted(targets) if t in commands]
        if not candidates:
            continue
        libraries = [t for t in candidates if not is_test_object(t)]
        chosen[header] = (libraries or candidates)[0]

    # One empty unit per distinct set of options: what loading the
    # precompiled header costs.
    def options_key(object_file):
        args, directory, file = commands[object_file]
        return ' '.join(unit_command(args, directory, file, 'X', 'D'))
    baselines = {}
    for object_file in chosen.values():
        baselines.setdefault(options_key(object_file), object_file)

    jobs = max(1, len(cpus) if cpus else options.jobs)
    with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
        empty = {key: pool.submit(measure, 'empty%d' % i, '', object_file)
                 for i, (key, object_file) in enumerate(baselines.items())}
        empty = {key: future.result() for key, future in empty.items()}
        pch = {key: set(read) for key, (_, read) in empty.items()}
        futures = {header: pool.submit(measure, 'h%d' % i, '#include "%s"\n' % header, object_file)
                   for i, (header, object_file) in enumerate(sorted(chosen.items()))}
        rows = []
        for header, future in futures.items():
            seconds, read = future.result()
            key = options_key(chosen[header])
            base = empty[key][0]
            if seconds is None or base is None:
                print('header-cost: %s does not compile alone' % label(header), file=sys.stderr)
                continue
            pulled = [os.path.normpath(os.path.join(commands[chosen[header]][1], p)) for p in read]
            pulled = [p for p in pulled if p not in pch[key] and p != header]
            own = sum(1 for p in pulled if is_ours(p, root, build))
            targets = units[header]
            tests = sum(1 for t in targets if is_test_object(t))
            cost = max(0.0, seconds - base)
            rows.append((cost * len(targets), cost, len(targets) - tests, tests, own, len(pulled), header))
    rows.sort(reverse=True)
    print('%7s %5s %5s %8s %9s  %s' % ('cpu s', 'libs', 'tests', 'x units', 'pulls', 'header'))
    for product, cost, libs, tests, own, pulled, header in rows[:options.top or None]:
        print('%7.2f %5d %5d %8.1f %4d/%-4d  %s' % (cost, libs, tests, product, own, pulled, label(header)))
    for key, (seconds, _) in empty.items():
        if seconds is not None:
            print('empty unit (precompiled header): %.2f s, options of %s'
                  % (seconds, label(os.path.join(build, baselines[key]))), file=sys.stderr)
    subprocess.run(['rm', '-rf', work])
    return 0


if __name__ == '__main__':
    sys.exit(main())
