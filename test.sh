#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test through CTest.
set -euo pipefail
source "$(dirname "$0")/tools/common.sh"
qz_install_packages
qz_build "$QZ_TEST_BUILD" "${QZ_TEST_CMAKE_ARGS[@]}"
cd "$QZ_TEST_BUILD"
# Twice as many tests as cores: a test waits for its server, the database's
# writes and its timers for much of its time: on two cores, four at a time
# took 238 s with the cores 95% busy, two at a time 290 s.
ctest --output-on-failure --parallel "$((2 * $(nproc)))" "$@"
