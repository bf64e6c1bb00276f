#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing Kelvane need, when any is missing.
# As root it installs them; otherwise it prints the apt-get line to run and fails.
# Says nothing when everything is present.
set -euo pipefail

packages=(
    build-essential cmake ninja-build g++       # compiler and build tools
    qt6-base-dev libqcustomplot-dev             # Qt 6 Widgets and PrintSupport, the chart widget
    zlib1g-dev                                  # gzip-compressed logs
    libsqlite3-dev                              # the operator's record (notes, acknowledgements)
    nlohmann-json3-dev                          # the JSON output of kelvane-report
    libgtest-dev libgmock-dev googletest        # core and command-line tests
    libbenchmark-dev hyperfine valgrind jq      # benchmarks, memory measurements, bench.sh --base (jq)
    clang-14 libclang-rt-14-dev                 # fuzz targets (libFuzzer)
    clang-format git                            # the source layout check
    mingw-w64 wine                              # the Windows build of the core, its tests run under wine
    libz-mingw-w64-dev                          # zlib for the Windows build of the core
    xvfb xauth xfonts-base fonts-dejavu-core    # a virtual display and fonts for window tests
    libqt6svg6                                  # the window icon, drawn from SVG
    dpkg-dev desktop-file-utils man-db          # the Debian package and the install check
    lintian                                     # the Debian package checker, run on the .deb
    poppler-utils                               # pdftoppm: the printing test reads its PDF pages
)

if ! command -v dpkg-query >/dev/null 2>&1; then
    echo "deps.sh: not a Debian system (no dpkg-query); install the equivalents of:" >&2
    echo "  ${packages[*]}" >&2
    exit 0
fi

missing=()
for package in "${packages[@]}"; do
    status="$(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null || true)"
    if [[ "$status" != installed ]]; then
        missing+=("$package")
    fi
done
if [[ ${#missing[@]} -eq 0 ]]; then
    exit 0
fi

echo "deps.sh: missing packages: ${missing[*]}" >&2
if [[ "$(id -u)" -ne 0 ]]; then
    echo "deps.sh: run this as root (or through sudo), then run the script again:" >&2
    echo "sudo apt-get install -y --no-install-recommends ${missing[*]}"
    exit 1
fi

export DEBIAN_FRONTEND=noninteractive
apt-get update -q

# A package the configured archives do not offer would make the whole install fail: name it and go on.
available=()
for package in "${missing[@]}"; do
    candidate="$(apt-cache policy "$package" 2>/dev/null | awk '/Candidate:/ { print $2 }')"
    if [[ -n "$candidate" && "$candidate" != "(none)" ]]; then
        available+=("$package")
    else
        echo "deps.sh: $package is not available from the configured archives; skipped" >&2
    fi
done
if [[ ${#available[@]} -gt 0 ]]; then
    apt-get install -y --no-install-recommends "${available[@]}"
fi
