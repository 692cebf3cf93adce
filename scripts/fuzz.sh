#!/usr/bin/env bash
# Builds the fuzz targets (fuzz/) with clang, libFuzzer and AddressSanitizer in a build of their own
# beside the normal one, and runs every target side by side for a while over its seeds and the
# inputs kept from earlier runs.
#
#   fuzz.sh [SECONDS] [TARGET...]      SECONDS per target (5 by default), all targets by default
#
# An input that crashes a target, or makes AddressSanitizer report, runs over 10 s, takes over
# 1 GB in one allocation or over 2.5 GB resident (the sanitizer's own share included) is written to
# <build>/fuzz-findings/<target>/ and the run fails. Once the reader is mended, put the input into
# the target's kept/<target>/ folder: tests/fuzz replays every kept input in the normal build.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${VORN_BUILD_DIR:-$root/build}"
sanitized="${VORN_FUZZ_BUILD_DIR:-$build/sanitized}"
findings="$build/fuzz-findings"
seconds="${1:-5}"
shift || true
jobs="${VORN_JOBS:-$(nproc)}"

export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}"
# Qt keeps some objects to the end of the process: leaks are not what the run looks for.
export ASAN_OPTIONS="detect_leaks=0:allocator_may_return_null=1:${ASAN_OPTIONS:-}"

started=$(date +%s)
if [ ! -f "$sanitized/build.ninja" ]; then
  CC=clang-14 CXX=clang++-14 cmake -S "$root" -B "$sanitized" -G Ninja -DCMAKE_BUILD_TYPE=None -DVORN_FUZZ=ON >/dev/null
fi
cmake --build "$sanitized" -j "$jobs" --target fuzzers >/dev/null
built=$(date +%s)
echo "fuzz: targets built in $((built - started)) s"

# name=folder of every target, as the build lists them.
mapfile -t targets < <(sed -n 's/^VORN_FUZZERS=//p' "$sanitized/fuzz/targets.txt" | tr ';' '\n')
if [ $# -gt 0 ]; then
  wanted=" $* "
  selected=()
  for entry in "${targets[@]}"; do
    [[ "$wanted" == *" ${entry%%=*} "* ]] && selected+=("$entry")
  done
  targets=("${selected[@]}")
fi

rm -rf "$findings"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
pids=()
for entry in "${targets[@]}"; do
  name="${entry%%=*}"
  folder="${entry#*=}"
  mkdir -p "$work/$name/corpus" "$findings/$name"
  inputs=("$work/$name/corpus")
  for extra in "$folder/seeds/$name" "$folder/kept/$name"; do
    [ -d "$extra" ] && inputs+=("$extra")
  done
  (
    cd "$work/$name"
    "$sanitized/fuzz/fuzz_$name" -max_total_time="$seconds" -timeout=10 -malloc_limit_mb=1024 -rss_limit_mb=2560 \
      -artifact_prefix="$findings/$name/" -print_final_stats=1 "${inputs[@]}" >"$work/$name/log" 2>&1 || true
  ) &
  pids+=($!)
done
wait "${pids[@]}"

failed=0
for entry in "${targets[@]}"; do
  name="${entry%%=*}"
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/$name/log" | tail -1)
  found=$(find "$findings/$name" -type f | wc -l)
  kinds=""
  for kind in crash leak timeout oom slow-unit; do
    n=$(find "$findings/$name" -type f -name "$kind-*" | wc -l)
    kinds+=" $kind $n"
  done
  echo "fuzz: $name: ${runs:-0} inputs, $found findings (${kinds# })"
  if [ "$found" -gt 0 ]; then
    failed=1
    find "$findings/$name" -type f -printf '  %p\n'
    grep -m3 -E "ERROR: |SUMMARY: |ALARM: |out-of-memory|timeout" "$work/$name/log" | sed 's/^/    /' || true
  fi
done
echo "fuzz: done in $(( $(date +%s) - started )) s"
exit "$failed"
