#!/usr/bin/env bash
# Sets everything up and runs the whole test suite. Each test binary starts its own database
# server on a free loopback port with a fresh database.
set -euo pipefail
# A CDPATH from the caller must not send a relative cd elsewhere.
unset CDPATH
top="$(cd -- "$(dirname -- "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$top/scripts/build.sh" --tests
cd "$top/build"
ctest --output-on-failure -j"$(nproc)" "$@"
