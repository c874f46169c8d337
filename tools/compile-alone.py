#!/usr/bin/env python3
"""Checks that each source compiled in a batch also compiles on its own.

The build compiles most sources in batches (cmake/QzTargets.cmake): a file
that misses an #include still compiles there as long as a file before it in
its batch includes the header. When the batches change (a file is added,
a target is merged) such a file breaks. This script compiles each source of
the batches alone, with the options of its batch and the shared precompiled
header, checking only (-fsyntax-only: no code, no optimisation), and lists
the sources that fail.

    tools/compile-alone.py [-B BUILD] [-j N] [-r REV] [FILE...]

  -B BUILD  a configured and built build folder (default: build); its
            compile_commands.json names the batches and their options
  -j N      checks run side by side (default: 3)
  -r REV    only the sources changed since commit REV (git diff REV),
            and the source beside each header changed since then
  FILE...   only these sources (and those beside these headers)
  -v        print each source as it is checked

Without -r or files every source of every batch is checked but the first
of each, which the build compiles with nothing before it. A check costs
about as much as compiling the source on its own: a few CPU seconds, most
of them for loading the precompiled header; all of them take the better
part of an hour of CPU. Before landing a branch, check what it changed
(-r main); after a merge that moved sources between batches, check all.
"""
import argparse
import concurrent.futures
import json
import os
import re
import shlex
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from qz_commands import stripped_arguments  # noqa: E402

INCLUDE = re.compile(r'^#include "([^"]+)"\s*$')


def batch_members(batch):
    """The sources a batch file includes, by absolute path; moc outputs,
    made for their header, are left out."""
    folder = os.path.dirname(batch)
    members = []
    with open(batch, encoding='utf-8') as f:
        for line in f:
            m = INCLUDE.match(line)
            if not m:
                continue
            path = os.path.normpath(os.path.join(folder, m.group(1)))
            name = os.path.basename(path)
            if name.startswith('moc_') and os.path.basename(os.path.dirname(path)).endswith('_moc'):
                continue
            members.append(path)
    return members


def alone_command(entry, source):
    """The batch's compile command for one of its sources, checking only."""
    args = shlex.split(entry['command']) if 'command' in entry else list(entry['arguments'])
    out = stripped_arguments(args, entry['directory'], entry['file'], ('-o',), ('-c',))
    return out + ['-fsyntax-only', source]


def wanted_sources(root, rev, files):
    """The sources to check: None for all of them."""
    if rev is None and not files:
        return None
    paths = []
    if rev is not None:
        changed = subprocess.run(['git', '-C', root, 'diff', '--name-only', rev, '--'],
                                 check=True, capture_output=True, text=True).stdout.split()
        untracked = subprocess.run(['git', '-C', root, 'ls-files', '--others', '--exclude-standard'],
                                   check=True, capture_output=True, text=True).stdout.split()
        paths += [os.path.join(root, p) for p in changed + untracked]
    paths += [os.path.abspath(p) for p in files]
    wanted = set()
    for path in paths:
        stem, ext = os.path.splitext(path)
        if ext in ('.h', '.hpp', '.hxx', '.hh'):
            for source_ext in ('.cpp', '.cc', '.cxx'):
                wanted.add(os.path.normpath(stem + source_ext))
        else:
            wanted.add(os.path.normpath(path))
    return wanted


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    parser = argparse.ArgumentParser(description=__doc__.split('\n\n')[0])
    parser.add_argument('-B', dest='build', default=os.path.join(root, 'build'))
    parser.add_argument('-j', dest='jobs', type=int, default=3)
    parser.add_argument('-r', dest='rev')
    parser.add_argument('-v', dest='verbose', action='store_true')
    parser.add_argument('files', nargs='*')
    options = parser.parse_args()

    database = os.path.join(options.build, 'compile_commands.json')
    if not os.path.exists(database):
        sys.exit('compile-alone: no %s: configure and build the folder first' % database)
    with open(database, encoding='utf-8') as f:
        entries = json.load(f)
    wanted = wanted_sources(root, options.rev, options.files)

    checks = []
    seen = set()
    for entry in entries:
        batch = entry['file']
        if not re.search(r'_batches/batch_\d+\.cpp$', batch) or not os.path.exists(batch):
            continue
        for position, source in enumerate(batch_members(batch)):
            if source in seen or (wanted is not None and source not in wanted):
                continue
            # The first source of a batch is compiled with nothing before
            # it: the build has checked it already.
            if wanted is None and position == 0:
                continue
            seen.add(source)
            checks.append((source, entry['directory'], alone_command(entry, source)))
    checks.sort()

    def check(item):
        source, directory, command = item
        if options.verbose:
            print(os.path.relpath(source, root), flush=True)
        run = subprocess.run(command, cwd=directory, capture_output=True, text=True)
        return source, run.returncode, run.stderr

    failed = []
    with concurrent.futures.ThreadPoolExecutor(max(1, options.jobs)) as pool:
        for source, code, errors in pool.map(check, checks):
            if code != 0:
                failed.append(source)
                print('--- %s does not compile alone:' % os.path.relpath(source, root))
                print(errors.rstrip())
    print('compile-alone: %d sources checked, %d do not compile alone' % (len(checks), len(failed)))
    for source in failed:
        print('  ' + os.path.relpath(source, root))
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main())
