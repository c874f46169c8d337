# Shared by run.sh and test.sh: install what the build needs, then build.
# Sourced, not run.

QZ_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# ./run.sh builds the programs optimised in build/; ./test.sh builds the
# programs and the tests cheaply in build-test/ (see QZ_TEST_CMAKE_ARGS).
QZ_BUILD=${QZ_BUILD:-$QZ_ROOT/build}
QZ_TEST_BUILD=${QZ_TEST_BUILD:-$QZ_ROOT/build-test}

# Debian 12 packages the build, the tests and the programs need.
QZ_PACKAGES=(
  build-essential cmake ninja-build pkg-config ccache python3 lld clang-16
  qt6-base-dev qt6-base-dev-tools libqt6sql6 qt6-httpserver-dev qt6-websockets-dev qt6-charts-dev
  libqt6opengl6-dev
  firebird3.0-server-core firebird3.0-utils firebird-dev libfbclient2 firebird3.0-server
  zlib1g-dev libssl-dev openssl
  libgtest-dev libgmock-dev libbenchmark-dev
  libgmp-dev
  fonts-wqy-microhei qt6-translations-l10n curl xvfb catdoc libreoffice-calc-nogui libreoffice-writer-nogui
  libzint-dev poppler-utils libzbar-dev libfaketime
  mariadb-server-core mariadb-client-core libqt6sql6-mysql odbc-mariadb unixodbc-dev
  libqt6sql6-psql libqt6sql6-odbc odbc-postgresql postgresql-15
)

qz_sudo() {
  if [ "$(id -u)" = 0 ]; then "$@"; else sudo "$@"; fi
}

qz_install_packages() {
  local missing=()
  for p in "${QZ_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    qz_sudo env DEBIAN_FRONTEND=noninteractive apt-get update -qq
    qz_sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
  fi
}

# How ./test.sh configures a new build folder: compiled by
# Clang 16 at -O0 instead of GCC at -O2, with line tables for backtraces
# instead of full debug information, which would cost a third more to
# compile, and without the benchmarks, which the tests do not run (each is
# still built when asked for by name). The sources and macros are the same
# (NDEBUG too), so the tests run the same code; the project builds with GCC
# too, a developer's default and what the benchmarks are measured with.
# Clang compiles the test code a quarter cheaper than GCC does at -O0; its
# -Og is GCC's -O1, dearer than GCC's -Og (figures in docs/building.md).
# A folder that is already configured keeps its settings (a developer's
# full debug build stays one). The libraries' sources are compiled 64 at a
# time instead of a developer's 16: a clean build's library batches cost
# 6-7% less CPU, while a change to one file recompiles four times as much,
# which only a developer pays. tools/build-cost.sh measures this
# configuration.
QZ_TEST_CMAKE_ARGS=(-G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQZ_DEBUG_INFO=lines -DQZ_BENCHMARKS=OFF
                  -DQZ_UNITY_BATCH_SIZE=64 -DQZ_OPTIMIZATION=-O0
                  -DCMAKE_C_COMPILER=clang-16 -DCMAKE_CXX_COMPILER=clang++-16)

# How ./run.sh configures a new build folder: the programs as they ship,
# compiled by the system's GCC at -O2 (RelWithDebInfo, with line tables for
# backtraces), without the tests and the benchmarks.
QZ_RUN_CMAKE_ARGS=(-G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQZ_DEBUG_INFO=lines -DQZ_BENCHMARKS=OFF
                   -DQZ_TESTS=OFF)

# qz_build FOLDER ARGS...: configures FOLDER with ARGS when it is new, and
# builds it, QZ_BUILD_JOBS steps at a time (default: one per core).
qz_build() {
  local folder=$1
  shift
  if [ -f "$folder/CMakeCache.txt" ]; then
    cmake -S "$QZ_ROOT" -B "$folder" >/dev/null
  else
    cmake -S "$QZ_ROOT" -B "$folder" "$@" >/dev/null
  fi
  cmake --build "$folder" --parallel "${QZ_BUILD_JOBS:-$(nproc)}"
}
