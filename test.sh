#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test through CTest.
set -euo pipefail
source "$(dirname "$0")/tools/common.sh"
qz_install_packages
qz_build
cd "$QZ_BUILD"
ctest --output-on-failure --parallel "$(nproc)" "$@"
