#!/usr/bin/env bash
# Installs what it needs, checks the sources' layout, builds the debug preset
# (AddressSanitizer and UndefinedBehaviorSanitizer) and runs every test, fuzz
# seed corpora included; then builds every target of the other presets the
# README names, the release preset (the game, its tools and benchmarks, with
# the tests off) and the fuzz preset (the game, its tools and the fuzz
# targets again with clang and libFuzzer), so that neither can break unseen.
set -euo pipefail
cd "$(dirname "$0")"
bash ./setup-debian.sh
bash tools/check_format.sh
cmake --preset debug -DKV_WERROR=ON
cmake --build --preset debug
ctest --preset debug -j "$(nproc)"
for preset in release fuzz; do
  cmake --preset "$preset"
  cmake --build --preset "$preset"
done
