#!/usr/bin/env bash
# Installs the packages and builds the programs into build/; with --tests also the test suite.
set -euo pipefail
# A CDPATH from the caller must not send a relative cd elsewhere.
unset CDPATH
top="$(cd -- "$(dirname -- "${BASH_SOURCE[0]}")/.." && pwd)"
tests=OFF
if [ "${1:-}" = "--tests" ]; then
  tests=ON
  bash "$top/scripts/install-packages.sh" --tests
else
  bash "$top/scripts/install-packages.sh"
fi
cmake -S "$top" -B "$top/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUENDAL_TESTS=$tests >/dev/null
cmake --build "$top/build" -j"$(nproc)"
