#!/usr/bin/env bash
# Runs ./test.sh in a fresh clone of this tree's commit beside other
# programs that use the embedded Firebird engine of the machine, as a shop's
# server or an administrator's isql-fb do:
#
# - a program holding attachments: isql-fb sessions, each attached to a
#   database of its own outside the clone and reading from it every second;
# - a third killed with SIGKILL mid-attach: isql-fb started on another
#   database and killed after 0-80 ms, again and again while the tests run.
#
# Both keep the engine's lock files where the test run would keep them if
# it did not keep its own: in the one folder of FIREBIRD_LOCK that the
# script gives the neighbours and ./test.sh alike (FOLDER/engine-lock, not
# the machine's /tmp/firebird, whose locks the kills would leave held for
# every other program of the machine). At the end it prints the figures:
# the tests passed and failed, the time taken, the attachments held, the
# kills, and the load seen.
#
#   tools/busy-engine-run.sh [FOLDER] [-- CTEST-ARGS...]
#
# FOLDER (default: a new one under /tmp) gets the clone, the neighbours'
# databases and the logs; it is kept. QZ_BUILD_JOBS bounds the build's jobs.
set -uo pipefail

source_root=$(cd "$(dirname "$0")/.." && pwd)
folder=
if [ $# -gt 0 ] && [ "$1" != -- ]; then
  folder=$1
  shift
fi
[ "${1:-}" = -- ] && shift
folder=${folder:-$(mktemp -d /tmp/busy-engine-run.XXXXXX)}
mkdir -p "$folder"
folder=$(cd "$folder" && pwd)
commit=$(git -C "$source_root" rev-parse HEAD)

echo "Cloning $commit into $folder/clone"
rm -rf "$folder/clone"
git clone --quiet --no-checkout "$source_root" "$folder/clone"
git -C "$folder/clone" checkout --quiet "$commit"

export FIREBIRD_LOCK=$folder/engine-lock
rm -rf "$FIREBIRD_LOCK"
mkdir -p "$FIREBIRD_LOCK"

neighbours=$folder/neighbours
rm -rf "$neighbours"
mkdir -p "$neighbours"
isql() { isql-fb -q -user SYSDBA "$@"; }
for name in held1 held2 held3 attach; do
  echo "CREATE DATABASE '$neighbours/$name.fdb' PAGE_SIZE 16384; CREATE TABLE T (ID INTEGER); COMMIT;" \
    | isql >/dev/null || { echo "isql-fb cannot create a database" >&2; exit 1; }
done

# Every neighbour runs until the file "stop" appears: the sessions holding
# attachments are then told to quit (the engine ignores SIGTERM while it
# works), and the loops end by themselves. A session's quit waits, as the
# engine's shutdown does, on the locks the killed ones left held in the
# run's lock folder: one still there 10 s later is killed, its folder being
# the run's alone.
stop=$folder/stop
rm -f "$stop" "$folder/kills"
: > "$folder/load"
pids=()
held_pids=()
stop_neighbours() {
  touch "$stop"
  for _ in $(seq 20); do
    kill -0 "${held_pids[@]}" 2>/dev/null || break
    sleep 0.5
  done
  for pid in "${held_pids[@]}"; do
    kill -KILL "$pid" 2>/dev/null && echo "A session holding attachments did not quit: killed" >&2
  done
  wait "${pids[@]}" 2>/dev/null
}
trap stop_neighbours EXIT

# The program holding attachments: one isql-fb session per database.
for name in held1 held2 held3; do
  (while [ ! -e "$stop" ]; do
     echo 'INSERT INTO T VALUES (1); COMMIT; SELECT COUNT(*) FROM T;'
     sleep 1
   done
   echo 'QUIT;') | isql-fb -q -user SYSDBA "$neighbours/$name.fdb" >/dev/null 2>&1 &
  pids+=($!)
  held_pids+=($!)
done

# The one killed mid-attach, counting its kills.
(kills=0
 while [ ! -e "$stop" ]; do
   echo 'SELECT COUNT(*) FROM T;' | isql-fb -q -user SYSDBA "$neighbours/attach.fdb" >/dev/null 2>&1 &
   sleep 0.$(printf '%03d' $((RANDOM % 80)))
   kill -KILL $! 2>/dev/null && kills=$((kills + 1))
   wait $! 2>/dev/null
   echo $kills > "$folder/kills"
   sleep 0.5
 done) &
pids+=($!)

# The load, every ten seconds.
(while [ ! -e "$stop" ]; do
   cut -d' ' -f1 /proc/loadavg >> "$folder/load"
   sleep 10
 done) &
pids+=($!)

started=$(date +%s)
(cd "$folder/clone" && ./test.sh "$@") > "$folder/test.log" 2>&1
code=$?
took=$(( $(date +%s) - started ))
held=$(for name in held1 held2 held3; do
         find /proc/[0-9]*/fd -lname "$neighbours/$name.fdb" 2>/dev/null | head -1
       done | wc -l)
stop_neighbours
trap - EXIT

echo "Folder: $folder (test.log, the clone, the neighbours' databases)"
echo "Commit: $commit"
grep -E '^[0-9]+% tests passed|^The following tests FAILED|^\s+[0-9]+ - ' "$folder/test.log"
echo "./test.sh ended with $code after $took s"
echo "Attachments still held by the neighbour at the end: $held of 3"
echo "isql-fb killed with SIGKILL mid-attach: $(cat "$folder/kills" 2>/dev/null || echo 0) times"
sort -n "$folder/load" | awk '{ v[NR] = $1 } END { if (NR) printf "Load (1 min): %d readings, lowest %s, median %s, highest %s\n", NR, v[1], v[int((NR + 1) / 2)], v[NR] }'
exit "$code"
