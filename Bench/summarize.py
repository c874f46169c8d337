#!/usr/bin/env python3
"""Prints a benchmark program's figures from its Google Benchmark JSON file
(three repetitions or more): the minimum and the median of each, the
yardstick beside it and the ratio of the two, with the goal it is held to.

    summarize.py <remoting|baseinfo|dataaccess|pinyin|flood|firebird|billpost|clerks|queryreport|closing|posting|backdated|program> <file.json>
"""
import json
import re
import statistics
import sys

# Per program: (label, figure, yardstick, ratio, goal). A figure or a
# yardstick is (benchmark name pattern, value); the ratio is "a/b" or "b/a".
PAIRS = {
    'remoting': [
        ('empty call, 1 client (round trip)', (r'BM_RemoteEmptyCall/.*threads:1$', 'real_time'),
         (r'BM_PlainTcpEcho/.*threads:1$', 'real_time'), 'a/b', '<= 1.5'),
        ('calls/s, 10 client threads', (r'BM_RemoteEmptyCall/.*threads:10$', 'items_per_second'),
         (r'BM_PlainTcpEcho/.*threads:10$', 'items_per_second'), 'a/b', '>= 0.80'),
        ('calls/s, 50 client threads', (r'BM_RemoteEmptyCall/.*threads:50$', 'items_per_second'),
         (r'BM_PlainTcpEcho/.*threads:50$', 'items_per_second'), 'a/b', '>= 0.80'),
    ],
    'baseinfo': [
        ('GetStoreHouses calls/s, 50 sessions vs 1', (r'BM_GetStoreHouses/.*threads:50$', 'items_per_second'),
         (r'BM_GetStoreHouses/.*threads:1$', 'items_per_second'), 'a/b', '>= 4'),
        ('GetData of 100 partners calls/s, 50 sessions vs 1',
         (r'BM_GetDataPartner100/.*threads:50$', 'items_per_second'),
         (r'BM_GetDataPartner100/.*threads:1$', 'items_per_second'), 'a/b', '>= 5'),
        ('the engine alone reading the same rows, calls/s, 50 threads vs 1 (the ceiling of the above)',
         (r'BM_RawPartner100/.*threads:50$', 'items_per_second'),
         (r'BM_RawPartner100/.*threads:1$', 'items_per_second'), 'a/b', 'none: a figure'),
    ],
    'dataaccess': [
        ('database -> stream, 100k rows (share of raw select speed)',
         (r'BM_StreamFromDatabase100k', 'real_time'), (r'BM_RawSelect100k', 'real_time'), 'b/a', '>= 0.60'),
    ],
    'pinyin': [
        ('GetPYCode MB/s vs iconv GBK decoding', (r'^GetPYCode$', 'bytes_per_second'),
         (r'^GbkToUnicode_Iconv$', 'bytes_per_second'), 'a/b', '>= 1'),
        ('100 MB GBK -> Unicode MB/s vs iconv, buffers kept',
         (r'^GbkToUnicode100M_AnsiCodePage(/|$)', 'bytes_per_second'),
         (r'^GbkToUnicode100M_Iconv(/|$)', 'bytes_per_second'), 'a/b', '>= 1'),
        ('100 MB Unicode -> GBK MB/s vs iconv, buffers kept',
         (r'^UnicodeToGbk100M_AnsiCodePage(/|$)', 'bytes_per_second'),
         (r'^UnicodeToGbk100M_Iconv(/|$)', 'bytes_per_second'), 'a/b', '>= 1'),
        ('100 MB GetPYCode MB/s vs iconv GBK decoding, buffers kept', (r'^GetPYCode100M(/|$)', 'bytes_per_second'),
         (r'^GbkToUnicode100M_Iconv(/|$)', 'bytes_per_second'), 'a/b', '>= 1'),
    ],
    'flood': [],
    'firebird': [],
    'billpost': [
        ('a 2-line bill saved, checked and posted by one client vs the raw inserts of its rows (times)',
         (r'BM_SaveAndPost/2/.*threads:1$', 'real_time'), (r'BM_RawInsertBill/2/', 'real_time'), 'a/b', '<= 3'),
        ('a 10-line bill, the same (times)',
         (r'BM_SaveAndPost/10/.*threads:1$', 'real_time'), (r'BM_RawInsertBill/10/', 'real_time'), 'a/b',
         'none: a figure'),
        ('2-line bills/s, 50 clients, vs 1000 / (posting lock held + 10 ms), over the same run',
         (r'BM_SaveAndPost/2/.*threads:50$', 'bills_per_s'),
         (r'BM_SaveAndPost/2/.*threads:50$', 'ceiling_per_s'), 'a/b', '>= 0.90'),
        ('10-line bills/s, 50 clients, the same',
         (r'BM_SaveAndPost/10/.*threads:50$', 'bills_per_s'),
         (r'BM_SaveAndPost/10/.*threads:50$', 'ceiling_per_s'), 'a/b', '>= 0.90'),
    ],
    # Six clients of the same goods (0) beside six of one goods each (1).
    'clerks': [(label, (r'BM_ClerksPost/0/.*threads:6$', counter), (r'BM_ClerksPost/1/.*threads:6$', counter),
                'a/b', goal)
               for label, counter, goal in [
                   ('2-line bills/s, the same goods vs one goods each, over the same run', 'bills_per_s', '>= 0.90'),
                   ("processor time a bill (the program's), the same goods vs one goods each", 'cpu_ms',
                    '<= 1.20')]],
    'queryreport': [],
    'closing': [
        ('month closing vs the raw sums of its credences (times)', (r'BM_MonthBalance', 'real_time'),
         (r'BM_RawCredenceSums', 'real_time'), 'a/b', 'none: a figure'),
        ('year closing vs the engine backup of the same file (times)', (r'BM_YearBalance', 'real_time'),
         (r'BM_EngineBackup', 'real_time'), 'a/b', 'none: a figure'),
    ],
    'posting': [
        ('back-dated recompute, first in first out, vs one bill posted (times)',
         (r'BM_BackDatedRecompute/0', 'real_time'), (r'BM_PostRandomBill', 'real_time'), 'a/b', 'none: a figure'),
        ('back-dated recompute, last in first out, vs one bill posted (times)',
         (r'BM_BackDatedRecompute/1', 'real_time'), (r'BM_PostRandomBill', 'real_time'), 'a/b', 'none: a figure'),
        ('back-dated recompute, moving average, vs one bill posted (times)',
         (r'BM_BackDatedRecompute/2', 'real_time'), (r'BM_PostRandomBill', 'real_time'), 'a/b', 'none: a figure'),
    ],
    # Held to absolute times: the figure is its own yardstick.
    'backdated': [],
}
# Figures shown without a yardstick.
ALONE = {
    'remoting': [(r'BM_', 'user_us'), (r'BM_', 'sys_us')],
    'baseinfo': [(r'BM_GetData', 'items_per_second'), (r'BM_Get', 'server_cpu_us'), (r'BM_RawPartner100', 'cpu_time')],
    'dataaccess': [],
    'pinyin': [],
    'flood': [(r'BM_IdleConnections', 'login_s'), (r'BM_Bombs', 'peak_mib'), (r'BM_Bombs', 'login_s')],
    'firebird': [(r'BM_', 'rows/s')],
    'billpost': [(r'BM_SaveAndPost', 'lock_timeouts'), (r'BM_SaveAndPost', 'W_post_ms'),
                 (r'BM_SaveAndPost', 'W_code_ms'), (r'BM_SaveAndPost', 'save_ms'),
                 (r'BM_SaveAndPost', 'prepare_ms'), (r'BM_SaveAndPost', 'post_ms'),
                 (r'BM_StatementsPerBill', 'page_writes_save'), (r'BM_StatementsPerBill', 'page_writes_prepare'),
                 (r'BM_StatementsPerBill', 'page_writes_post'),
                 (r'BM_BackDatedPost', 'real_time'), (r'BM_BackDatedPost', 'later_movements'),
                 (r'BM_PostingProcedure', 'real_time')],
    'clerks': [(r'BM_ClerksPost', 'W_post_ms'), (r'BM_ClerksPost', 'post_ms'), (r'BM_ClerksPost', 'cpu_ms'),
               (r'BM_ClerksPost', 'back_dated'),
               (r'BM_ClerksPost', 'lock_timeouts')],
    'queryreport': [],
    'closing': [],
    'posting': [(r'BM_BackDatedRecompute', 'later_movements')],
    'backdated': [(r'BM_BackDatedPost/10000/', 'real_time'), (r'BM_BackDatedPost/1000000/', 'real_time'),
                  (r'BM_BackDatedPost', 'later_movements')],
}

# What a program without pairs of its own shows: each figure's time and
# rates as measured.
GENERIC = ['real_time', 'items_per_second', 'bytes_per_second']


def load(path):
    with open(path) as f:
        data = json.load(f)
    runs = {}
    for b in data['benchmarks']:
        if b.get('run_type') != 'iteration':
            continue
        runs.setdefault(b['run_name'], []).append(b)
    return runs


def values(runs, pattern, key):
    for name, reps in runs.items():
        if re.search(pattern, name):
            vals = [r[key] for r in reps if key in r]
            if vals:
                return name, vals, reps[0].get('time_unit', '') if key.endswith('_time') else ''
    return None, [], ''


def fmt(v, unit=''):
    if unit == 'ns':
        return f'{v / 1e3:.2f} µs'
    if unit == 'ms':
        return f'{v / 1e3:.2f} s'
    if unit:
        return f'{v:.4g} {unit}'
    if v >= 1e6:
        return f'{v / 1e6:.2f}M'
    if v >= 1e3:
        return f'{v / 1e3:.2f}k'
    return f'{v:.3g}'


def main():
    program, path = sys.argv[1], sys.argv[2]
    runs = load(path)
    if program not in PAIRS:
        for name, reps in runs.items():
            for key in GENERIC:
                vals = [r[key] for r in reps if key in r]
                if vals:
                    unit = reps[0].get('time_unit', '') if key.endswith('_time') else ''
                    print(f'   {name}: {key} min {fmt(min(vals), unit)} median {fmt(statistics.median(vals), unit)}')
        return
    for label, a, b, how, goal in PAIRS[program]:
        na, va, ua = values(runs, *a)
        nb, vb, ub = values(runs, *b)
        if not va or not vb:
            print(f'   {label}: not measured')
            continue
        ma, mb = min(va), min(vb)
        meda, medb = statistics.median(va), statistics.median(vb)
        # The best of each side: the least time, the most per second.
        best_a = ma if a[1].endswith('_time') else max(va)
        best_b = mb if b[1].endswith('_time') else max(vb)
        ratio = (lambda x, y: x / y) if how == 'a/b' else (lambda x, y: y / x)
        print(f'   {label}  (goal {goal})')
        print(f'      {na}: {a[1]} min {fmt(ma, ua)} median {fmt(meda, ua)}')
        print(f'      {nb}: {b[1]} min {fmt(mb, ub)} median {fmt(medb, ub)}')
        print(f'      ratio of medians {ratio(meda, medb):.2f}, of the best {ratio(best_a, best_b):.2f}')
    for pattern, key in ALONE[program]:
        for name, reps in runs.items():
            vals = [r[key] for r in reps if re.search(pattern, name) and key in r]
            unit = reps[0].get('time_unit', '') if key.endswith('_time') else ''
            if vals and unit:
                # A time held to itself: every repetition, to see it stay.
                each = ', '.join(fmt(v, unit) for v in vals)
                print(f'   {name}: {key} min {fmt(min(vals), unit)} median {fmt(statistics.median(vals), unit)}'
                      f' (each: {each})')
            elif vals:
                print(f'   {name}: {key} min {fmt(min(vals))} median {fmt(statistics.median(vals))}')


if __name__ == '__main__':
    main()
