#!/usr/bin/env bash
# Builds Kelvane and runs every test: the full build in build/ (warnings as errors, window tests on
# the offscreen platform), then every test again in build-asan/ under AddressSanitizer, UBSan and
# LeakSanitizer: the core tests, the command-line tests, the fuzz corpus replay and the window tests;
# then the core, command-line and window tests in build-tsan/ under ThreadSanitizer (the loader's and
# the follower's threads); last the core cross-built for Windows in build-win/ (mingw-w64), its tests
# and the replay run under wine. Exits non-zero on the first failure.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

section() {
    printf '\n==== %s ====\n' "$*"
}

section "Dependencies"
bash "$root/scripts/deps.sh"
echo "packages ready"

section "Source layout (.clang-format)"
mapfile -t sources < <(git -C "$root" ls-files '*.cpp' '*.h')
(cd "$root" && clang-format --dry-run --Werror "${sources[@]}")
echo "every source file is formatted"

section "Configure build/ (warnings as errors)"
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELVANE_WERROR=ON

section "Build build/"
cmake --build "$root/build" -j2

section "Tests in build/ (QT_QPA_PLATFORM=offscreen)"
QT_QPA_PLATFORM=offscreen ctest --test-dir "$root/build" --output-on-failure --no-tests=error -j2

section "Configure build-asan/ (AddressSanitizer + UBSan + LeakSanitizer)"
cmake -S "$root" -B "$root/build-asan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DKELVANE_SANITIZE=ON -DKELVANE_CORE_ONLY=OFF -DKELVANE_BENCH=OFF

section "Build build-asan/"
cmake --build "$root/build-asan" -j2

section "All tests under the sanitizers (leaks inside system libraries suppressed: scripts/lsan.supp)"
ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1}" \
UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}" \
LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$root/scripts/lsan.supp:print_suppressions=0}" \
QT_QPA_PLATFORM=offscreen \
    ctest --test-dir "$root/build-asan" --output-on-failure --no-tests=error -j2

section "Configure build-tsan/ (ThreadSanitizer)"
cmake -S "$root" -B "$root/build-tsan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DKELVANE_TSAN=ON -DKELVANE_CORE_ONLY=OFF -DKELVANE_BENCH=OFF -DKELVANE_FUZZ=OFF

section "Build build-tsan/"
# Only what the stage runs: the core tests, the command-line tests (they build kelvane-report) and
# one window test per tests/ui/test_*.cpp, named as tests/ui/CMakeLists.txt names them.
tsan_targets=(core_tests cli_tests)
for source in "$root"/tests/ui/test_*.cpp; do
    theme="$(basename "$source" .cpp)"
    tsan_targets+=("ui_${theme#test_}")
done
cmake --build "$root/build-tsan" -j2 --target "${tsan_targets[@]}"

section "Core and window tests under ThreadSanitizer (with the command-line tests; system libraries' own accesses ignored: scripts/tsan.supp)"
# die_after_fork=0: QProcess (the printing test runs pdftoppm) starts its child through clone() in the
# parent's memory, as vfork does; ThreadSanitizer then takes the test for a threaded process that
# forked and would stop it at its next new thread. The child only sets up and runs exec.
TSAN_OPTIONS="${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1:die_after_fork=0:suppressions=$root/scripts/tsan.supp}" \
QT_QPA_PLATFORM=offscreen \
    ctest --test-dir "$root/build-tsan" --output-on-failure --no-tests=error -j2 \
    -R '^(core_tests|cli_tests|ui_.*)$'

section "Configure build-win/ (the core for Windows, mingw-w64)"
cmake -S "$root" -B "$root/build-win" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" -DKELVANE_CORE_ONLY=ON -DKELVANE_BENCH=OFF

section "Build build-win/"
cmake --build "$root/build-win" -j2

section "Core tests and the fuzz replay under wine"
# A wine prefix of the build's own, made on first use; wine's diagnostics silenced.
WINEPREFIX="$root/build-win/wineprefix" WINEDEBUG=-all \
    ctest --test-dir "$root/build-win" --output-on-failure --no-tests=error

section "All tests passed"
