#!/usr/bin/env python3
"""The pages a bill's three calls write to the database file, by kind, from
an strace log of BillPostBench's StatementsPerBill:

    strace -f -y -x -s 40 -e trace=pwrite64,write,sendmsg -o LOG \\
        build-rel/bin/BillPostBench --benchmark_filter=StatementsPerBill
    Bench/pagekinds.py LOG build-rel/bin/Data/Demo.WDB [bills]

Each write is placed by its page header (its type, and the table or index
it belongs to, named from the profile's system tables through isql-fb) in
the call whose request and answer frames it falls between: the call's own
thread apart from the engine's other threads (its garbage collector);
writes between the calls are the benchmark's looks at MON$IO_STATS and the
collector's. The last `bills` (20) bills of the log are counted, three calls
each (save, check, post); the figures are per bill.
"""
import collections
import os
import re
import shutil
import subprocess
import sys
import tempfile


def names(profile):
    """Relation ids and (relation, index number) to their names."""
    with tempfile.TemporaryDirectory() as scratch:
        copy = os.path.join(scratch, 'profile.fdb')
        shutil.copyfile(profile, copy)
        script = os.path.join(scratch, 'names.sql')
        with open(script, 'w') as f:
            f.write('select rdb$relation_id, trim(rdb$relation_name) from rdb$relations;\n'
                    'select rdb$index_id, trim(rdb$relation_name), trim(rdb$index_name) from rdb$indices;\n')
        out = subprocess.run(['isql-fb', '-user', 'SYSDBA', '-i', script, copy], capture_output=True, text=True,
                             check=True).stdout
    relations, indexes = {}, {}
    for line in out.splitlines():
        p = line.split()
        if len(p) == 2 and p[0].isdigit():
            relations[int(p[0])] = p[1]
        elif len(p) == 3 and p[0].isdigit():
            indexes[(p[1], int(p[0]) - 1)] = p[2]  # the page keeps the id less one
    return relations, indexes


def page(line):
    m = re.search(r'pwrite64\(\d+<[^>]*>, "((?:\\x[0-9a-f]{2})+)', line)
    return bytes(int(h, 16) for h in re.findall(r'\\x([0-9a-f]{2})', m.group(1))) if m else None


def kind(b, relations, indexes):
    """What the page is, by the engine's page header (ODS 12)."""
    u16 = lambda o: b[o] | (b[o + 1] << 8)
    rel = lambda o: relations.get(u16(o), str(u16(o)))
    t = b[0]
    if t == 4:
        return 'pointer ' + rel(26)
    if t == 5:
        return 'data ' + rel(20)
    if t == 6:
        return 'index root ' + rel(16)
    if t == 7:
        r = rel(28)
        return 'leaf ' + indexes.get((r, b[32]), '%s#%d' % (r, b[32])) + ('' if b[33] == 0 else ' (level %d)' % b[33])
    return {1: 'header', 2: 'page inventory', 3: 'TIP', 8: 'blob', 9: 'generator', 10: 'SCN inventory'}.get(
        t, 'type %d' % t)


def main():
    log, profile = sys.argv[1], sys.argv[2]
    bills = int(sys.argv[3]) if len(sys.argv) > 3 else 20
    relations, indexes = names(profile)
    lines = open(log).read().splitlines()
    start = next(i for i, l in enumerate(lines) if '"Running "' in l)
    client = lines[start].split()[0]
    # A call: the client thread's request frame to the server's answer.
    calls, asked = [], None
    for i in range(start, len(lines)):
        if 'sendmsg(' not in lines[i]:
            continue
        if lines[i].split()[0] == client:
            asked = i
        elif asked is not None:
            calls.append((asked, i))
            asked = None
    calls = calls[-3 * bills:]
    steps = ['save', 'check', 'post']
    own = {s: collections.Counter() for s in steps}
    others = {s: collections.Counter() for s in steps}
    between = collections.Counter()
    placed = set()
    for n, (asked, answered) in enumerate(calls):
        step, thread = steps[n % 3], lines[answered].split()[0]
        for i in range(asked, answered):
            b = page(lines[i])
            if b is not None:
                placed.add(i)
                (own if lines[i].split()[0] == thread else others)[step][kind(b, relations, indexes)] += 1
    for i in range(calls[0][0], calls[-1][1]):
        b = page(lines[i]) if i not in placed else None
        if b is not None:
            between[kind(b, relations, indexes)] += 1

    def show(title, counts):
        print('%s: %.2f' % (title, sum(counts.values()) / bills))
        for k, v in sorted(counts.items(), key=lambda kv: (-kv[1], kv[0])):
            print('   %-45s %5.2f' % (k, v / bills))

    for s in steps:
        show('%s, the call\'s own thread' % s, own[s])
        show('%s, the engine\'s other threads meanwhile' % s, others[s])
    show('between the calls (the looks at MON$IO_STATS, the collector)', between)


if __name__ == '__main__':
    main()
