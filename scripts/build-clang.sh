#!/usr/bin/env bash
# Builds every target (program, tests, benchmarks) with clang into build-clang/,
# with the project's warning flags and every warning an error: the tree builds
# with both compilers and clang's warnings are kept at none.
#
#   scripts/build-clang.sh
#
# Without optimisation and debug information, as nothing built here is run:
# clang warns the same at any level, and the build stays short.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build-clang}
JOBS=${JOBS:-$(nproc)}
GEN=()
command -v ninja >/dev/null && GEN=(-G Ninja)
if [ ! -f "$BUILD_DIR/CMakeCache.txt" ]; then
  CC=clang CXX=clang++ cmake -S . -B "$BUILD_DIR" "${GEN[@]}" -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_C_FLAGS_DEBUG=-O0 -DCMAKE_CXX_FLAGS_DEBUG=-O0 -DCMAKE_COMPILE_WARNING_AS_ERROR=ON >/dev/null
fi
cmake --build "$BUILD_DIR" -j "$JOBS"
