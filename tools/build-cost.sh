#!/usr/bin/env bash
# Measures what a clean build costs: configures and builds a tree in a new
# temporary folder with ccache off, as ./test.sh configures a new build
# folder (tools/common.sh), then prints the wall time, the CPU seconds (user
# + system) of every process of the build, and the slowest steps from
# Ninja's log.
#
#   tools/build-cost.sh [options] [-- extra cmake arguments]
#
#   -j N           parallel jobs (default: the number of usable processors)
#   -c CPUS        run the whole build under `taskset -c CPUS` (e.g. 0,1)
#   -r REV         build the files of commit REV of this repository
#   -s DIR         build the source tree in DIR (default: this working tree,
#                  uncommitted changes included)
#   -t TARGET      build only TARGET (repeatable; default: all)
#   -b TYPE        CMAKE_BUILD_TYPE (default: that of ./test.sh)
#   -n COUNT       how many of the slowest steps to list (default: 10)
#   -k             keep the temporary folder and print where it is
#   -p             record each compile's and link's own CPU seconds
#                  (tools/step-cpu.sh) and list the costliest steps and the
#                  CPU of each kind of step: on a busy machine the step times
#                  in Ninja's log are wall times, swollen by the other work
#
# Cmake arguments after -- come last and win, e.g. -- -DQZ_DEBUG_INFO=full
# for a developer's build with full debug information.
#
# The load average is printed before and after, since the figures are only
# comparable between runs on an equally busy machine; CPU seconds vary less
# with the load than the wall time does, but they grow too on a busy machine.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$here/tools/common.sh"
jobs=
cpus=
rev=
src=
targets=()
build_type=
slowest=10
keep=
per_step=

usage() { sed -n '2,/^set -euo/p' "${BASH_SOURCE[0]}" | sed '$d; s/^# \{0,1\}//'; exit "${1:-0}"; }

while getopts 'j:c:r:s:t:b:n:kph' opt; do
  case $opt in
    j) jobs=$OPTARG ;;
    c) cpus=$OPTARG ;;
    r) rev=$OPTARG ;;
    s) src=$OPTARG ;;
    t) targets+=("$OPTARG") ;;
    b) build_type=$OPTARG ;;
    n) slowest=$OPTARG ;;
    k) keep=1 ;;
    p) per_step=1 ;;
    h) usage 0 ;;
    *) usage 2 ;;
  esac
done
shift $((OPTIND - 1))
[ "${1:-}" = -- ] && shift
if [ -n "$rev" ] && [ -n "$src" ]; then
  echo "build-cost: give either -r or -s, not both" >&2
  exit 2
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/build-cost.XXXXXX")
if [ -z "$keep" ]; then
  trap 'rm -rf "$work"' EXIT
fi

# The tree to build: a commit is unpacked from the repository, so that the
# working tree and its build folder stay untouched.
if [ -n "$rev" ]; then
  src=$work/src
  mkdir -p "$src"
  git -C "$here" archive --format=tar "$rev" | tar -x -C "$src"
  described=$(git -C "$here" rev-parse --short "$rev")
else
  src=$(cd "${src:-$here}" && pwd)
  described=$src
fi
build=$work/build

if [ -z "$jobs" ]; then
  if [ -n "$cpus" ]; then
    jobs=$(taskset -c "$cpus" nproc)
  else
    jobs=$(nproc)
  fi
fi
pin=()
[ -n "$cpus" ] && pin=(taskset -c "$cpus")
target_args=()
for t in "${targets[@]}"; do target_args+=(--target "$t"); done

export CCACHE_DISABLE=1

echo "tree:    $described"
config=("${QZ_TEST_CMAKE_ARGS[@]}")
[ -n "$build_type" ] && config+=(-DCMAKE_BUILD_TYPE="$build_type")
if [ -n "$per_step" ]; then
  export QZ_STEP_CPU_LOG=$work/step-cpu.log
  : >"$QZ_STEP_CPU_LOG"
  for lang in C CXX; do
    config+=(-DCMAKE_${lang}_COMPILER_LAUNCHER="$here/tools/step-cpu.sh"
             -DCMAKE_${lang}_LINKER_LAUNCHER="$here/tools/step-cpu.sh")
  done
fi
config+=("$@")
echo "build:   $build (-j$jobs${cpus:+, cpus $cpus})"
echo "cmake:   ${config[*]}"
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"

# Bash's `time` on a group counts the user and system time of every waited-for
# descendant: the compilers, linkers, moc and the generators alike.
TIMEFORMAT='%R %U %S'
{ time {
    "${pin[@]}" cmake -S "$src" -B "$build" "${config[@]}" \
      >"$work/configure.log" 2>&1 || { cat "$work/configure.log" >&2; exit 1; }
  } ; } 2>"$work/configure.time"
{ time {
    "${pin[@]}" cmake --build "$build" --parallel "$jobs" "${target_args[@]}" \
      >"$work/build.log" 2>&1 || { tail -n 50 "$work/build.log" >&2; exit 1; }
  } ; } 2>"$work/build.time"

read -r cwall cuser csys <"$work/configure.time"
read -r bwall buser bsys <"$work/build.time"
echo "load after:  $(cut -d' ' -f1-3 /proc/loadavg)"
awk -v cw="$cwall" -v cu="$cuser" -v cs="$csys" -v bw="$bwall" -v bu="$buser" -v bs="$bsys" 'BEGIN {
  printf "configure: %8.1f s wall %8.1f s CPU (%.1f user + %.1f system)\n", cw, cu + cs, cu, cs
  printf "build:     %8.1f s wall %8.1f s CPU (%.1f user + %.1f system)\n", bw, bu + bs, bu, bs
  printf "total:     %8.1f s wall %8.1f s CPU\n", cw + bw, cu + cs + bu + bs
}'

# .ninja_log: start and end in milliseconds, then the output; a step with
# several outputs has one line per output, so each command hash counts once.
log=$build/.ninja_log
echo "steps:     $(awk '!/^#/ && !seen[$5]++' "$log" | wc -l), summed $(awk '!/^#/ && !seen[$5]++ { s += $2 - $1 } END { printf "%.1f", s / 1000 }' "$log") s"
# head ends the lists early, and sort may then die of a broken pipe, which
# pipefail would turn into the end of this script.
echo "slowest $slowest steps (s):"
awk '!/^#/ && !seen[$5]++ { printf "%8.1f  %s\n", ($2 - $1) / 1000, $4 }' "$log" \
  | sort -rn | head -n "$slowest" | sed "s|$build/||" || true

if [ -n "$per_step" ]; then
  # Kinds of step by their output: the shared precompiled headers, batches
  # of a library or program and of test code, units compiled alone, links.
  # What the compilers and linkers do not account for is the generators
  # (moc, the remoting code, the profile template) and CMake itself.
  tests_re='^Tests/'
  awk -v tests="$tests_re" -v build="$build/" -v total="$(awk '{ print $2 + $3 }' "$work/build.time")" -v slowest="$slowest" '
    { cpu = $1 + $2; out = $3; sub("^" build, "", out)
      if (out ~ /cmake_pch\.h(xx)?\.gch$/)       kind = "precompiled headers"
      else if (out ~ /\.o$/ && out ~ /_batches\/batch_[0-9]+\.cpp\.o$/) kind = (out ~ tests ? "test batches" : "library batches")
      else if (out ~ /\.o$/)                       kind = (out ~ tests ? "test units alone" : "library units alone")
      else                                          kind = "links"
      sum[kind] += cpu; n[kind]++; user[kind] += $1; sys[kind] += $2; all += cpu
      printf "%8.1f  %s\n", cpu, out > "/dev/stderr" }
    END {
      printf "CPU by kind of step (s):\n"
      for (k in sum) printf "  %-22s %4d steps %8.1f (%.1f user + %.1f system)\n", k, n[k], sum[k], user[k], sys[k]
      printf "  %-22s            %8.1f\n", "generators and cmake", total - all
    }' "$QZ_STEP_CPU_LOG" 2>"$work/steps.txt"
  echo "costliest $slowest steps by CPU (s):"
  sort -rn "$work/steps.txt" | head -n "$slowest" || true
fi

if [ -n "$keep" ]; then
  echo "kept:      $work"
fi
