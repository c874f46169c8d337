#!/usr/bin/env bash
# Builds the benchmarks that hold the hot paths' figures in a Release build
# folder and runs each of them three times, printing for every figure the
# minimum and the median of the three repetitions beside its yardstick from
# the same run, the ratio, and the machine's load before and after.
#
#   Bench/run-all.sh [-b build-dir] [-j jobs] [-o out-dir] [name ...]
#
# names: remoting baseinfo dataaccess pinyin flood firebird (all these when
# none is given); all: every benchmark program of Bench/ except the long
# ones below, each with its own figures; a program's own name (GoodsBench,
# ReportBench, ...) runs that program. The long ones are asked for by name
# only: closing, month and year closing on a profile of a million
# movements (about half an hour); posting, a million movements of random
# bills checked against the cost model and the recompute of a bill dated
# before them; billpost, bills saved and posted from 1 and 50 clients and
# a back-dated posting on a profile of a million movements; clerks, six
# clients posting bills of the same goods beside six of one goods each
# (BillPostBench's ClerksPost alone, on the same profile); queryreport,
# the query service's reports on a profile of a million movements;
# backdated, a bill dated before 10,000 and before 1,000,000 movements of
# its goods on a profile of a million.
# The raw figures stay in out-dir as Google Benchmark JSON files.
set -euo pipefail

src=$(cd "$(dirname "$0")/.." && pwd)
build=$src/build-rel
jobs=3
out=
while getopts b:j:o:h opt; do
  case $opt in
    b) build=$OPTARG ;;
    j) jobs=$OPTARG ;;
    o) out=$OPTARG ;;
    *) sed -n '2,23p' "$0"; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
names=("$@")
[ ${#names[@]} -gt 0 ] || names=(remoting baseinfo dataaccess pinyin flood firebird)
long=(ClosingBench RandomPostingBench BackDatedPostBench BillPostBench QueryReportBench)
# Every benchmark program the build defines, by the names given to qz_add_bench.
every_program() {
  sed -n 's/^ *qz_add_bench(\([A-Za-z0-9_]*\).*/\1/p' "$src"/Bench/*/CMakeLists.txt | sort -u
}
if [ "${names[*]}" = all ]; then
  names=()
  for t in $(every_program); do
    [[ " ${long[*]} " == *" $t "* ]] || names+=("$t")
  done
fi
out=${out:-$(mktemp -d /tmp/qz-bench.XXXXXX)}
mkdir -p "$out"

target_of() {
  case $1 in
    remoting) echo RemotingRuntimeBench ;;
    baseinfo) echo BaseInfoReadBench ;;
    dataaccess) echo DataAccessBench ;;
    pinyin) echo StrFuncsBench ;;
    flood) echo FloodBench ;;
    firebird) echo FirebirdBench ;;
    closing) echo ClosingBench ;;
    posting) echo RandomPostingBench ;;
    backdated) echo BackDatedPostBench ;;
    billpost|clerks) echo BillPostBench ;;
    queryreport) echo QueryReportBench ;;
    *)
      if every_program | grep -qx "$1"; then echo "$1"
      else echo "unknown benchmark: $1" >&2; exit 2
      fi ;;
  esac
}

targets=()
for n in "${names[@]}"; do targets+=("$(target_of "$n")"); done

start=$(date +%s)
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
grep -q '^CMAKE_BUILD_TYPE:STRING=Release$' "$build/CMakeCache.txt" \
  || { echo "$build is not a Release build folder" >&2; exit 2; }
echo "== building ${targets[*]} in $build"
cmake --build "$build" -j"$jobs" --target "${targets[@]}" >"$out/build.log" 2>&1 \
  || { tail -30 "$out/build.log"; exit 1; }
built=$(date +%s)

# Runs one program with three repetitions into <name>.json and prints what
# its figures are measured against.
run() {
  local name=$1 target; target=$(target_of "$1"); shift
  echo
  echo "== $name ($target)   load before: $(uptime | sed 's/.*load average: //')"
  "$build/bin/$target" --benchmark_repetitions=3 --benchmark_out="$out/$name.json" \
    --benchmark_out_format=json "$@" >"$out/$name.txt" 2>&1 \
    || { tail -20 "$out/$name.txt"; return 1; }
  python3 "$src/Bench/summarize.py" "$name" "$out/$name.json"
  # What a program says about the data it made for its run.
  grep -h 'made in' "$out/$name.txt" | sed 's/^/   /' || true
  echo "   load after: $(uptime | sed 's/.*load average: //')"
}

failed=()
for n in "${names[@]}"; do
  case $n in
    remoting) run remoting --benchmark_min_time=2 ;;
    baseinfo) run baseinfo ;;
    # The stream's time zone conversions are measured as a tool meets them:
    # without TZ.
    dataaccess) (unset TZ; run dataaccess) ;;
    pinyin) run pinyin --benchmark_filter='GetPYCode|GbkToUnicode_Iconv|100M' ;;
    flood) run flood ;;
    firebird) run firebird ;;
    closing) run closing ;;
    posting) run posting ;;
    # Each repetition posts and commits a bill of its own.
    backdated) run backdated ;;
    billpost) run billpost ;;
    # The two kinds of clients take turns in a random order, so that a
    # stretch of the disk's load does not fall on one kind alone.
    clerks) run clerks --benchmark_filter=ClerksPost --benchmark_enable_random_interleaving=true ;;
    queryreport) run queryreport ;;
    # A program of its own name: its figures as they come.
    *) run "$n" ;;
  esac || failed+=("$n") # reported; the others still run
done
[ ${#failed[@]} -eq 0 ] || echo "== failed: ${failed[*]}"

end=$(date +%s)
echo
echo "== build $((built - start)) s, runs $((end - built)) s; JSON and output in $out"
[ ${#failed[@]} -eq 0 ]
