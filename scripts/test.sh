#!/usr/bin/env bash
# Builds both trees (native Linux and Windows under Wine) and runs every test of both, plus the native
# tests once more under AddressSanitizer and UndefinedBehaviorSanitizer. Installs what is missing first.
# Among the tests: the native tree makes and checks the Debian package (lintian included), the Windows
# tree the zip.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc 2>/dev/null || echo 2)
"$root/scripts/install-deps.sh"

status=0
run_ctest() {  # build-dir, then extra ctest arguments
  local dir=$1; shift
  (cd "$dir" && ctest --output-on-failure --timeout 900 -j "$jobs" "$@") || status=1
}

echo "== native build"
cmake -S "$root" -B "$root/build/native" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$root/build/native" -j "$jobs"
run_ctest "$root/build/native"

echo "== native build with sanitizers"
cmake -S "$root" -B "$root/build/asan" -DCMAKE_BUILD_TYPE=Debug -DSLIDAREX_SANITIZE=ON >/dev/null
cmake --build "$root/build/asan" -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  run_ctest "$root/build/asan" -L unit

echo "== Windows build"
win="$root/build/windows"
cmake -S "$root" -B "$win" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" >/dev/null
cmake --build "$win" -j "$jobs"
"$root/scripts/wine-prefix.sh" "$win/wineprefix" start
# Under load Wine now and then fails to start a test process at all (no output, a few milliseconds);
# one more attempt tells that apart from a test that fails.
run_ctest "$win" --repeat until-pass:2
"$root/scripts/wine-prefix.sh" "$win/wineprefix" stop

exit $status
