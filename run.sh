#!/usr/bin/env bash
# Installs what is missing, builds, and starts the main job.
set -euo pipefail
source "$(dirname "$0")/tools/common.sh"
qz_install_packages
qz_build
exec "$QZ_BUILD/bin/qzEngineInfo" "$@"
