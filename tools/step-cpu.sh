#!/usr/bin/env bash
# Runs one compile or link step and appends its CPU seconds (user, system)
# and its output file to the log named by QZ_STEP_CPU_LOG.
# tools/build-cost.sh -p puts it in front of every compiler and linker of the
# build, so that each step's own CPU time can be read even on a machine busy
# with other work, where the step times in Ninja's log are wall times.
out=
prev=
for arg in "$@"; do
  [ "$prev" = -o ] && out=$arg
  prev=$arg
done
out=${out:-?}
TIMEFORMAT="%U %S ${out//%/%%}"
# The step's own messages go to the build's error output; only the line of
# `time` goes to the log.
exec 3>&2
{ time "$@" 2>&3 3>&-; } 2>>"$QZ_STEP_CPU_LOG"
