#!/usr/bin/env bash
# Sets up, builds and runs the whole test suite; then builds the Qt-free libraries and their
# tests again with AddressSanitizer and UndefinedBehaviorSanitizer and runs those.
# Usage: scripts/test.sh [BUILD_DIR]
#        scripts/test.sh --sanitize [address,undefined|thread] [BUILD_DIR]
#            the whole suite, program included, under the sanitizers (slow; not in CI)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export QT_QPA_PLATFORM=offscreen

if [ "${1:-}" = "--sanitize" ]; then
  shift
  kinds="address,undefined"
  case "${1:-}" in address* | undefined* | thread) kinds="$1"; shift ;; esac
  build="${1:-$here/build-${kinds//,/-}}"
  options="-DVUD_SANITIZE=$kinds -DVUD_BUILD_BENCHMARKS=OFF -DVUD_WERROR=OFF"
  command -v ccache >/dev/null && options+=" -DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache"
  VUD_CMAKE_OPTIONS="$options" "$here/scripts/setup.sh" "$build"
  # A report fails the test that caused it. What the suppression files hold is noise of the
  # system's own libraries (Qt, fontconfig, LibreOffice's bridge), each entry saying why.
  supp="$here/scripts/sanitizers"
  export ASAN_OPTIONS="abort_on_error=1:detect_leaks=1"
  export LSAN_OPTIONS="suppressions=$supp/lsan.supp:print_suppressions=0"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
  # Qt, fontconfig and the other system libraries are not instrumented: what they do for
  # themselves is left out, what our code does is checked.
  # die_after_fork=0: the report tests start helper programs from a threaded process.
  export TSAN_OPTIONS="die_after_fork=0:halt_on_error=1:second_deadlock_stack=1:ignore_noninstrumented_modules=1:suppressions=$supp/tsan.supp"
  ctest --test-dir "$build" --no-tests=error --output-on-failure -j "$(nproc)" --timeout 1500
  exit
fi

build="${1:-$here/build}"
VUD_CMAKE_OPTIONS="-DVUD_WERROR=ON" "$here/scripts/setup.sh" "$build"
ctest --test-dir "$build" --no-tests=error --output-on-failure -j "$(nproc)"

# The Qt-free layers (core, analysis, protocol, dispatch, transport, simulator) and their
# tests under ASan and UBSan, in a build of their own. Warnings are not errors there: GCC's
# object-size warnings misfire on sanitizer-instrumented code.
asan="$build-asan"
cmake -S "$here" -B "$asan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVUD_BUILD_GUI=OFF \
  -DVUD_BUILD_BENCHMARKS=OFF -DVUD_SANITIZE=address,undefined -DVUD_WERROR=OFF
cmake --build "$asan" -j "$(nproc)"
ASAN_OPTIONS="abort_on_error=1" UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
  ctest --test-dir "$asan" --no-tests=error --output-on-failure -j "$(nproc)"
