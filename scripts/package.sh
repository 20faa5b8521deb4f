#!/usr/bin/env bash
# Makes the packages a user installs, into build/packages:
#   slidarex_<version>_<arch>.deb   from a Release tree of the Linux program (build/release)
#   slidarex-<version>-win64.zip    from a Release tree of the Windows program (build/windows-release)
# `scripts/package.sh deb` or `scripts/package.sh zip` makes one of them. Installs what is missing first.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc 2>/dev/null || echo 2)
what=${1:-all}
out="$root/build/packages"
case $what in
  deb | zip | all) ;;
  *) echo "usage: scripts/package.sh [deb|zip|all]" >&2; exit 2 ;;
esac
"$root/scripts/install-deps.sh"
mkdir -p "$out"

package() {  # build folder, cpack generator, extra cmake arguments...
  local dir=$1 generator=$2; shift 2
  cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=Release -DSLIDAREX_TESTS=OFF "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  (cd "$dir" && cpack -G "$generator" -B "$out")
  rm -rf "$out/_CPack_Packages"
}

if [ "$what" != zip ]; then
  package "$root/build/release" DEB
fi
if [ "$what" != deb ]; then
  package "$root/build/windows-release" ZIP -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake"
fi
ls -l "$out"
