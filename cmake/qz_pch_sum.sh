#!/usr/bin/env bash
# Compiles one of the shared precompiled headers and writes beside it
# <header>.gch.sum (<header>.pch.sum from Clang): a checksum of what the
# precompiled header is made of, the compile's options (the tree's folder
# taken out) and the text of every header it read. ccache
# (pch_external_checksum, set by CMake) hashes this small file in place of
# the precompiled header: GCC never writes the same 150 MB twice, so
# without it a precompiled header built anew would make every unit of a
# second tree miss the cache, and each unit's lookup would read the whole
# header.
#
#   qz_pch_sum.sh <tree> <compile command...>
#
# Used as the compiler launcher of qzPrecompiled and qzPrecompiledTests
# (cmake/QzTargets.cmake), in front of the project's own launcher.
root=$1
shift
"$@" || exit
out=
dep=
prev=
for arg in "$@"; do
  case $prev in
    -o) out=$arg ;;
    -MF) dep=$arg ;;
  esac
  prev=$arg
done
case $out in
  *.gch | *.pch) ;;
  *) exit 0 ;;
esac
{
  printf '%s\n' "$@"
  if [ -n "$dep" ] && [ -f "$dep" ]; then
    # The dependency file: "<output>: <header> <header> \" lines.
    # Their texts only: a header's path is spelled as the compiler was
    # given it, relative with ccache's base_dir, absolute without.
    sed -e '1s/^[^:]*://' -e 's/\\$//' "$dep" | tr -s ' \t' '\n\n' | sed '/^$/d' | xargs -r sha256sum | cut -d' ' -f1
  else
    sha256sum <"$out"
  fi
} | sed "s|$root|.|g" | sha256sum | cut -d' ' -f1 >"$out.sum.tmp" && mv -f "$out.sum.tmp" "$out.sum"
