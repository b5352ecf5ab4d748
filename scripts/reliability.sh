#!/usr/bin/env bash
# The reliability runs: the whole test suite built with AddressSanitizer and
# UndefinedBehaviorSanitizer (build-asan), then each libFuzzer target for a
# bounded time from its committed corpus (build-fuzz, clang). Any sanitizer
# report or fuzz crash fails the run; a crashing input is copied into
# fuzz/corpus/<target>/ to be committed as a regression case.
#   ORVANEL_FUZZ_TOTAL_SECONDS  fuzz time shared out evenly among the targets (default 540)
#   ORVANEL_FUZZ_SECONDS        time per fuzz target instead, when set
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

packages=(clang libclang-rt-14-dev)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# System libraries keep a few allocations for the life of the process.
export LSAN_OPTIONS="suppressions=$root/fuzz/lsan.supp:print_suppressions=0"
export ASAN_OPTIONS="abort_on_error=0:detect_stack_use_after_return=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

echo "== Test suite under ASan and UBSan (build-asan)"
[ -f build-asan/build.ninja ] ||
  cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVANEL_SANITIZE=ON >/dev/null
cmake --build build-asan -j2
(cd build-asan && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j2)

targets=(fuzz_hex fuzz_encodings fuzz_fields fuzz_entries fuzz_settings fuzz_textmodel fuzz_trafficlog fuzz_capture fuzz_truststore
         fuzz_capturefolder fuzz_template fuzz_framing)
total=${ORVANEL_FUZZ_TOTAL_SECONDS:-540}
seconds=${ORVANEL_FUZZ_SECONDS:-$((total / ${#targets[@]}))}
echo "== Fuzz targets, ${seconds}s each (build-fuzz)"
[ -f build-fuzz/build.ninja ] ||
  cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DORVANEL_SANITIZE=ON -DORVANEL_FUZZ=ON >/dev/null
cmake --build build-fuzz -j2 --target "${targets[@]}"
failed=0
for t in "${targets[@]}"; do
  work=$(mktemp -d)
  cp -r "fuzz/corpus/$t/." "$work/"
  if (cd build-fuzz/fuzz && ./"$t" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=4096 \
        -artifact_prefix="$work/" -print_final_stats=1 "$work" >"$work.log" 2>&1); then
    echo "$t: $(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "$work.log" | grep -o '[0-9]*$') runs, no crash"
  else
    failed=1
    tail -40 "$work.log"
    for crash in "$work"/crash-* "$work"/leak-* "$work"/timeout-* "$work"/oom-*; do
      [ -f "$crash" ] && cp "$crash" "fuzz/corpus/$t/" && echo "$t: kept $(basename "$crash") in fuzz/corpus/$t/"
    done
  fi
  rm -rf "$work" "$work.log"
done
exit $failed
