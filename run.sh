#!/usr/bin/env bash
# Installs what is missing, builds, and starts the application server as a
# service on the demo profile: qzServer --service with build/bin as its home
# folder, the embedded Firebird engine, and the TCP and HTTP ports of
# Config/qzServer.xml (7333 and 7332 by default). Ctrl+C stops it.
set -euo pipefail
source "$(dirname "$0")/tools/common.sh"
qz_install_packages
qz_build "$QZ_BUILD" "${QZ_RUN_CMAKE_ARGS[@]}"
home="$QZ_BUILD/bin"
# The profile list of a fresh build: the server's start-up puts the demo
# profile "演示账套" (Data/Demo.WDB) into it.
if [ ! -e "$home/Config/Profiles.xml" ]; then
  mkdir -p "$home/Config"
  printf '<?xml version="1.0" encoding="UTF-8"?>\n<ConnectionManager>\n  <Definitions/>\n</ConnectionManager>\n' \
    > "$home/Config/Profiles.xml"
fi
exec "$home/qzServer" --service --home "$home" "$@"
