#!/usr/bin/env bash
# Installs dependencies, builds, runs every test (GUI tests under xvfb-run) and
# the fuzz targets for a short time. Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh

# The folders stand in layers, from the ground up; a file includes only headers
# of its own folder and of the folders below it, and the core none of wx.
./scripts/check-layers.sh

./scripts/build.sh

cd build
# Tests without a display run widely in parallel. GUI tests share one virtual
# display and run one at a time: simulated clicks and keys go to whatever window
# is on top, which may belong to another test process.
ctest --output-on-failure -j "$(nproc)" --timeout 600 -L core
if [ -n "${DISPLAY:-}" ]; then
  ctest --output-on-failure -j 1 --timeout 600 -L gui
else
  xvfb-run -a -s "-screen 0 1280x1024x24" ctest --output-on-failure -j 1 --timeout 600 -L gui
fi
cd ..

# The program also builds with CMake's default generator (Unix Makefiles),
# which unlike Ninja makes no output folder by itself: the plain
# `cmake -S . -B DIR && cmake --build DIR` of the README.
if [ ! -f build-make/CMakeCache.txt ]; then
  cmake -S . -B build-make -G "Unix Makefiles" -DPELMORA_TESTS=OFF -DPELMORA_BENCH=OFF >/dev/null
fi
cmake --build build-make -j "$(nproc)" --target pelmora >/dev/null

# Every target builds with clang as well, without a single warning.
mkdir -p build-clang
./scripts/build-clang.sh >build-clang/build.log 2>&1 \
  || { tail -60 build-clang/build.log; echo "FAIL: the clang build"; exit 1; }

# Fuzz targets: built with clang into their own folder, each run briefly.
FUZZ_SECONDS=${FUZZ_SECONDS:-20}
if ls fuzz/*.cpp >/dev/null 2>&1 && [ "$FUZZ_SECONDS" != 0 ]; then
  GEN=()
  command -v ninja >/dev/null && GEN=(-G Ninja)
  if [ ! -f build-fuzz/CMakeCache.txt ]; then
    CC=clang CXX=clang++ cmake -S . -B build-fuzz "${GEN[@]}" -DPELMORA_FUZZ=ON \
      -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  fi
  cmake --build build-fuzz -j "$(nproc)"
  for src in fuzz/*.cpp; do
    name=$(basename "$src" .cpp)
    corpus=$(mktemp -d)
    [ -d "fuzz/corpus/$name" ] && cp -r "fuzz/corpus/$name/." "$corpus/"
    echo "fuzz: $name for ${FUZZ_SECONDS}s"
    ./build-fuzz/fuzz/"$name" -max_total_time="$FUZZ_SECONDS" -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=0 "$corpus" >"build-fuzz/$name.log" 2>&1 \
      || { tail -50 "build-fuzz/$name.log"; echo "FAIL: fuzz target $name"; exit 1; }
    rm -rf "$corpus"
  done
fi
echo "all tests passed"
