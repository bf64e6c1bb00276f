#!/usr/bin/env bash
# Builds Kelvane for 64-bit Windows on Debian 12 and proves the result under wine:
#   1. installs the Debian packages it needs (as deps.sh does);
#   2. cross-builds Qt's base module and QCustomPlot from Debian's own source packages, once, into a
#      cache outside the repository (~/.cache/kelvane/, keyed by their versions; KELVANE_CACHE moves it);
#   3. cross-builds kelvane.exe and kelvane-report.exe with their version resource and icon;
#   4. makes kelvane-<version>-setup.exe (NSIS) and kelvane-<version>-windows.zip in build-windows/;
#   5. under wine: installs silently into a fresh prefix, compares the installed kelvane-report's reports
#      with the Linux build's byte for byte, opens the window under Xvfb and saves a screenshot, reads the
#      settings back from the registry, uninstalls silently.
# Usage: scripts/windows.sh [--no-checks]
# Environment: KELVANE_CACHE (default ~/.cache/kelvane), KELVANE_WINDOWS_DISPLAY (Xvfb display, default :97),
# KELVANE_JOBS (default 2), KELVANE_SCREENSHOT (default docs/windows-wine.png).
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
CACHE="${KELVANE_CACHE:-$HOME/.cache/kelvane}"
JOBS="${KELVANE_JOBS:-2}"
OUT="$ROOT/build-windows"
# The cached builds keep their toolchain file's path in their CMake caches, so they use a copy in the
# cache named by its contents: its path stays the same whichever clone runs this script.
TOOLCHAIN="$CACHE/toolchain/mingw-w64-qt-$(sha1sum "$ROOT/cmake/mingw-w64-qt.cmake" | cut -c1-12).cmake"
TRIPLE=x86_64-w64-mingw32
CHECKS=1
[[ "${1:-}" == --no-checks ]] && CHECKS=0

started=$SECONDS
step() { printf '\n== [%4ds] %s\n' $((SECONDS - started)) "$*"; }
ok() { printf '   ok: %s\n' "$*"; }
die() {
    printf 'windows.sh: %s\n' "$*" >&2
    exit 1
}

# ---------------------------------------------------------------------------------------------------
step "Debian packages"
packages=(
    build-essential cmake ninja-build g++ qt6-base-dev qt6-base-dev-tools libqcustomplot-dev zlib1g-dev
    mingw-w64 g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix libz-mingw-w64-dev # the cross compilers
    nsis zip                                   # the installer and the archive
    wine wine64                                # the checks run the Windows programs
    xvfb xauth x11-apps netpbm x11-utils xdotool fonts-dejavu-core # the window under a virtual display
    libqt6svg6                                 # the host's Qt draws the SVG icon into the .ico
    dpkg-dev                                   # apt-get source unpacks with dpkg-source
    libsqlite3-dev nlohmann-json3-dev tcl      # the record's SQLite (its amalgamation made with tclsh), JSON
)
missing=()
for package in "${packages[@]}"; do
    status="$(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null || true)"
    [[ "$status" == installed ]] || missing+=("$package")
done
if [[ ${#missing[@]} -gt 0 ]]; then
    if [[ "$(id -u)" -ne 0 ]]; then
        echo "windows.sh: missing packages; run as root:" >&2
        echo "sudo apt-get install -y --no-install-recommends ${missing[*]}" >&2
        exit 1
    fi
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -q
    apt-get install -y --no-install-recommends "${missing[@]}"
fi
ok "all ${#packages[@]} packages installed"

# Versions: the target's Qt is built from the same source version as the host's Qt, whose moc, rcc and
# uic the cross build uses.
deb_version() { dpkg-query -W -f='${Version}' "$1"; }
QT_DEB="$(deb_version qt6-base-dev)"
QCP_DEB="$(deb_version libqcustomplot-dev)"
QT_VER="${QT_DEB%%+*}"
QCP_VER="${QCP_DEB%%+*}"
MINGW_VER="$(deb_version g++-mingw-w64-x86-64-posix)"
QT_PREFIX="$CACHE/qt-$QT_VER-mingw64"
QCP_PREFIX="$CACHE/qcustomplot-$QCP_VER-qt-$QT_VER-mingw64"
SRC="$CACHE/src"
mkdir -p "$SRC"
ok "Qt $QT_DEB, QCustomPlot $QCP_DEB, mingw-w64 g++ $MINGW_VER; cache $CACHE"

# ---------------------------------------------------------------------------------------------------
# Debian's source packages: a deb-src entry for the archive the machine already uses, when there is none.
has_deb_src() {
    grep -qsE '^[[:space:]]*deb-src[[:space:]]' /etc/apt/sources.list /etc/apt/sources.list.d/*.list ||
        grep -qsE '^Types:.*deb-src' /etc/apt/sources.list.d/*.sources
}
fetch_source() { # package version directory-glob
    local package="$1" version="$2" pattern="$3"
    local found
    found="$(find "$SRC" -maxdepth 1 -type d -name "$pattern" | head -n1)"
    if [[ -n "$found" ]]; then
        echo "$found"
        return
    fi
    if ! has_deb_src; then
        [[ "$(id -u)" -eq 0 ]] || die "no deb-src entry in the apt sources; run as root to add one"
        if [[ -f /etc/apt/sources.list.d/debian.sources ]]; then
            sed -n '/^Types:/s/.*/Types: deb-src/;p' /etc/apt/sources.list.d/debian.sources \
                >/etc/apt/sources.list.d/kelvane-deb-src.sources
        else
            grep -E '^[[:space:]]*deb[[:space:]]' /etc/apt/sources.list | sed 's/^\([[:space:]]*\)deb /\1deb-src /' \
                >/etc/apt/sources.list.d/kelvane-deb-src.list
        fi
        echo "   added a deb-src entry for the configured archive" >&2
        apt-get update -q >&2
    fi
    (cd "$SRC" && apt-get source -q "$package=$version" >&2)
    found="$(find "$SRC" -maxdepth 1 -type d -name "$pattern" | head -n1)"
    [[ -n "$found" ]] || die "apt-get source $package=$version left no $pattern folder in $SRC"
    echo "$found"
}

# A stamp names everything a cached build depends on; a different stamp means building again.
stamp_matches() { [[ -f "$1/.kelvane-stamp" && "$(cat "$1/.kelvane-stamp")" == "$2" ]]; }
# A halfway build goes on only if it was configured with this toolchain file (older runs named the
# clone's copy, which may be gone).
resumable() {
    stamp_matches "$1" "$2" &&
        [[ "$(sed -n 's/^CMAKE_TOOLCHAIN_FILE:[A-Z]*=//p' "$1/CMakeCache.txt" 2>/dev/null)" == "$TOOLCHAIN" ]]
}

# ---------------------------------------------------------------------------------------------------
QT_OPTIONS=(
    -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=ON
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF
    # Modules Kelvane does not use.
    -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_dbus=OFF -DFEATURE_testlib=OFF
    -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF
    # Tablet input wants wintab.h, which mingw-w64 lacks; Vulkan and OpenGL are not drawn with.
    -DFEATURE_tabletevent=OFF -DFEATURE_vulkan=OFF -DINPUT_opengl=no
    # Qt's bundled third-party libraries: nothing of the target's but mingw's own headers.
    -DFEATURE_system_zlib=OFF -DFEATURE_system_png=OFF -DFEATURE_system_jpeg=OFF
    -DFEATURE_system_freetype=OFF -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_pcre2=OFF
    -DFEATURE_system_doubleconversion=OFF -DFEATURE_system_md4c=OFF
    -DFEATURE_icu=OFF -DFEATURE_glib=OFF -DFEATURE_fontconfig=OFF
)
mkdir -p "$(dirname "$TOOLCHAIN")"
# Named by its contents: an existing copy is the same file, left untouched so no build configures again.
if [[ ! -f "$TOOLCHAIN" ]]; then
    cp "$ROOT/cmake/mingw-w64-qt.cmake" "$TOOLCHAIN.part" && mv "$TOOLCHAIN.part" "$TOOLCHAIN"
fi
QT_STAMP="qt6-base $QT_DEB; g++ $MINGW_VER; $(sha1sum "$TOOLCHAIN" | cut -c1-12); ${QT_OPTIONS[*]}"

step "Qt $QT_VER for Windows in $QT_PREFIX"
if stamp_matches "$QT_PREFIX" "$QT_STAMP"; then
    ok "cached (stamp matches); not rebuilt"
else
    qt_src="$(fetch_source qt6-base "$QT_DEB" "qt6-base-$QT_VER*")"
    qt_build="$CACHE/build/qt-$QT_VER-mingw64"
    # A build that stopped halfway with the same options goes on where it stopped.
    resumable "$qt_build" "$QT_STAMP" || rm -rf "$qt_build"
    rm -rf "$QT_PREFIX"
    mkdir -p "$qt_build" "$QT_PREFIX"
    echo "$QT_STAMP" >"$qt_build/.kelvane-stamp"
    log="$CACHE/qt-$QT_VER-mingw64-build.log"
    echo "   sources $qt_src; building in $qt_build; log $log (30 minutes or more on two cores)"
    t0=$SECONDS
    if ! {
        cmake -S "$qt_src" -B "$qt_build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" \
            -DCMAKE_INSTALL_PREFIX="$QT_PREFIX" \
            -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
            "${QT_OPTIONS[@]}" &&
            nice -n 10 cmake --build "$qt_build" --parallel "$JOBS" &&
            cmake --install "$qt_build"
    } >"$log" 2>&1; then
        tail -n 40 "$log" >&2
        die "the Qt build failed; the whole log is $log"
    fi
    echo "$QT_STAMP" >"$QT_PREFIX/.kelvane-stamp"
    ok "built in $(((SECONDS - t0) / 60)) min $(((SECONDS - t0) % 60)) s; $(du -sh "$QT_PREFIX" | cut -f1) installed"
fi

# The Qt packages' CMake files for the cross builds below: the target's Qt, the host's tools.
CROSS_OPTIONS=(
    -G Ninja -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" -DCMAKE_BUILD_TYPE=Release
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
)
LAUNCHER=()
if command -v ccache >/dev/null 2>&1; then
    LAUNCHER=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi

# ---------------------------------------------------------------------------------------------------
QCP_STAMP="qcustomplot $QCP_DEB; $QT_STAMP"
step "QCustomPlot $QCP_VER for Windows in $QCP_PREFIX"
if stamp_matches "$QCP_PREFIX" "$QCP_STAMP"; then
    ok "cached (stamp matches); not rebuilt"
else
    qcp_src="$(fetch_source qcustomplot "$QCP_DEB" "qcustomplot-$QCP_VER*")"
    qcp_build="$CACHE/build/qcustomplot-$QCP_VER-mingw64"
    rm -rf "$qcp_build" "$QCP_PREFIX"
    log="$CACHE/qcustomplot-$QCP_VER-mingw64-build.log"
    t0=$SECONDS
    if ! {
        cmake -S "$qcp_src" -B "$qcp_build" "${CROSS_OPTIONS[@]}" -DKELVANE_WINDOWS_PREFIX="$QT_PREFIX" \
            -DCMAKE_PREFIX_PATH="$QT_PREFIX" -DUSE_QT_VERSION=6 -DBUILD_SHARED_LIBS=ON \
            -DCMAKE_INSTALL_PREFIX="$QCP_PREFIX" &&
            nice -n 10 cmake --build "$qcp_build" --parallel "$JOBS" &&
            cmake --install "$qcp_build"
    } >"$log" 2>&1; then
        tail -n 40 "$log" >&2
        die "the QCustomPlot build failed; the whole log is $log"
    fi
    echo "$QCP_STAMP" >"$QCP_PREFIX/.kelvane-stamp"
    ok "built in $((SECONDS - t0)) s (log $log)"
fi

# ---------------------------------------------------------------------------------------------------
# SQLite for the operator's record: Debian's own source, turned into its one-file amalgamation on the
# host (tclsh) and compiled for the target into a static library, so no DLL is shipped for it.
SQLITE_DEB="$(deb_version libsqlite3-dev)"
SQLITE_VER="${SQLITE_DEB%%-*}"
SQLITE_PREFIX="$CACHE/sqlite-$SQLITE_VER-mingw64"
SQLITE_DEFINES=(-DSQLITE_THREADSAFE=1 -DSQLITE_OMIT_LOAD_EXTENSION)
SQLITE_STAMP="sqlite3 $SQLITE_DEB; g++ $MINGW_VER; ${SQLITE_DEFINES[*]}"
step "SQLite $SQLITE_VER for Windows in $SQLITE_PREFIX"
if stamp_matches "$SQLITE_PREFIX" "$SQLITE_STAMP"; then
    ok "cached (stamp matches); not rebuilt"
else
    sqlite_src="$(fetch_source sqlite3 "$SQLITE_DEB" "sqlite3-$SQLITE_VER")"
    sqlite_build="$CACHE/build/sqlite-$SQLITE_VER-amalgamation"
    rm -rf "$sqlite_build" "$SQLITE_PREFIX"
    mkdir -p "$sqlite_build" "$SQLITE_PREFIX/include" "$SQLITE_PREFIX/lib"
    log="$CACHE/sqlite-$SQLITE_VER-mingw64-build.log"
    t0=$SECONDS
    if ! {
        (cd "$sqlite_build" && "$sqlite_src/configure" --disable-tcl && make sqlite3.c) &&
            nice -n 10 x86_64-w64-mingw32-gcc-posix -O2 "${SQLITE_DEFINES[@]}" -c "$sqlite_build/sqlite3.c" \
                -o "$sqlite_build/sqlite3.o" &&
            x86_64-w64-mingw32-ar rcs "$SQLITE_PREFIX/lib/libsqlite3.a" "$sqlite_build/sqlite3.o" &&
            cp "$sqlite_build/sqlite3.h" "$sqlite_build/sqlite3ext.h" "$SQLITE_PREFIX/include/"
    } >"$log" 2>&1; then
        tail -n 40 "$log" >&2
        die "the SQLite build failed; the whole log is $log"
    fi
    echo "$SQLITE_STAMP" >"$SQLITE_PREFIX/.kelvane-stamp"
    ok "built in $((SECONDS - t0)) s (log $log)"
fi

# ---------------------------------------------------------------------------------------------------
# build-windows/ is the programs' CMake build folder; the installer, the archive, the staged files and
# the checks' outputs are written beside the build's own files.
step "kelvane.exe and kelvane-report.exe in $OUT"
mkdir -p "$OUT"
cmake -S "$ROOT" -B "$OUT" "${CROSS_OPTIONS[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${LAUNCHER[@]}" \
    "-DKELVANE_WINDOWS_PREFIX=$QT_PREFIX;$QCP_PREFIX" "-DCMAKE_PREFIX_PATH=$QT_PREFIX;$QCP_PREFIX" \
    -DSQLite3_INCLUDE_DIR="$SQLITE_PREFIX/include" -DSQLite3_LIBRARY="$SQLITE_PREFIX/lib/libsqlite3.a" \
    -DKELVANE_TESTS=OFF -DKELVANE_BENCH=OFF -DKELVANE_WERROR=ON >"$OUT/configure.log" 2>&1 ||
    {
        tail -n 30 "$OUT/configure.log" >&2
        die "configuring the Windows build failed ($OUT/configure.log)"
    }
nice -n 10 cmake --build "$OUT" --parallel "$JOBS" --target kelvane kelvane-report >"$OUT/build.log" 2>&1 ||
    {
        grep -E 'error|FAILED' "$OUT/build.log" | head -n 30 >&2
        die "building the programs failed ($OUT/build.log)"
    }
VERSION="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$OUT/CMakeCache.txt")"
[[ -n "$VERSION" ]] || die "no project version in $OUT/CMakeCache.txt"
BIN="$OUT/bin"
ICON="$OUT/packaging/windows/kelvane.ico"

# The version resource: VS_FIXEDFILEINFO follows its signature 0xFEEF04BD; the file version is the
# third and fourth double words.
file_version() {
    local offset words
    offset="$(LC_ALL=C grep -obUaP '\xbd\x04\xef\xfe' "$1" | head -n1 | cut -d: -f1)"
    [[ -n "$offset" ]] || return 1
    read -r -a words < <(od -An -tu4 -j "$offset" -N16 "$1")
    echo "$((words[2] >> 16)).$((words[2] & 0xffff)).$((words[3] >> 16)).$((words[3] & 0xffff))"
}
for exe in kelvane.exe kelvane-report.exe; do
    [[ -f "$BIN/$exe" ]] || die "$BIN/$exe was not built"
    got="$(file_version "$BIN/$exe" || true)"
    [[ "$got" == "$VERSION" ]] || die "$exe: file version '$got', expected $VERSION"
    pngs="$(LC_ALL=C grep -caP '\x89PNG\r$' "$BIN/$exe" || true)"
    [[ "$pngs" -ge 10 ]] || die "$exe carries $pngs icon images, not the 10 sizes"
    ok "$exe: file version $got, icon embedded ($pngs sizes)"
done

# ---------------------------------------------------------------------------------------------------
step "The files to install: the programs, the Qt and runtime DLLs they load, nothing more"
STAGE="$OUT/stage/kelvane-$VERSION"
rm -rf "$OUT/stage"
mkdir -p "$STAGE/platforms" "$STAGE/styles"
cp "$BIN/kelvane.exe" "$BIN/kelvane-report.exe" "$STAGE/"
for module in Core Gui Widgets PrintSupport; do cp "$QT_PREFIX/bin/Qt6$module.dll" "$STAGE/"; done
cp "$QT_PREFIX/plugins/platforms/qwindows.dll" "$STAGE/platforms/"
cp "$QT_PREFIX/plugins/styles/qwindowsvistastyle.dll" "$STAGE/styles/"
cp "$QCP_PREFIX"/bin/*QCustomPlotQt6*.dll "$STAGE/"
for runtime in libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll; do
    path="$($TRIPLE-g++-posix -print-file-name="$runtime")"
    [[ -f "$path" ]] || path="$(find /usr/lib/gcc/$TRIPLE /usr/$TRIPLE -name "$runtime" -path '*posix*' | head -n1)"
    [[ -f "$path" ]] || path="$(find /usr/lib/gcc/$TRIPLE /usr/$TRIPLE -name "$runtime" | head -n1)"
    [[ -f "$path" ]] || die "no $runtime for $TRIPLE found"
    cp "$path" "$STAGE/"
done
find "$STAGE" -name '*.exe' -o -name '*.dll' | xargs $TRIPLE-strip --strip-unneeded
cp "$ROOT/README.md" "$STAGE/README.md"

# Every DLL a shipped file imports is shipped or part of Windows; every shipped DLL is imported by a
# program or a shipped plugin.
system_dll() {
    case "${1,,}" in
    api-ms-win-* | kernel32.dll | user32.dll | gdi32.dll | shell32.dll | ole32.dll | oleaut32.dll | \
        advapi32.dll | comdlg32.dll | winspool.drv | imm32.dll | winmm.dll | ws2_32.dll | uxtheme.dll | \
        dwmapi.dll | version.dll | shlwapi.dll | userenv.dll | netapi32.dll | mpr.dll | dwrite.dll | \
        d2d1.dll | d3d11.dll | d3d9.dll | dxgi.dll | setupapi.dll | authz.dll | wtsapi32.dll | msvcrt.dll | \
        comctl32.dll | ntdll.dll | bcrypt.dll | crypt32.dll | secur32.dll | shcore.dll | dxguid.dll | \
        uiautomationcore.dll | oleacc.dll | rpcrt4.dll | cfgmgr32.dll) return 0 ;;
    esac
    return 1
}
declare -A shipped=() used=()
while IFS= read -r dll; do shipped["$(basename "${dll,,}")"]=1; done < <(find "$STAGE" -name '*.dll')
problems=0
while IFS= read -r file; do
    while IFS= read -r import; do
        lower="${import,,}"
        if [[ -n "${shipped[$lower]:-}" ]]; then
            used["$lower"]=1
        elif ! system_dll "$lower"; then
            echo "   ${file#"$STAGE"/} imports $import, which is neither shipped nor part of Windows" >&2
            problems=1
        fi
    done < <($TRIPLE-objdump -p "$file" | sed -n 's/^[[:space:]]*DLL Name: //p')
done < <(find "$STAGE" -name '*.exe' -o -name '*.dll')
for dll in "${!shipped[@]}"; do
    case "$dll" in qwindows.dll | qwindowsvistastyle.dll) continue ;; esac # plugins, loaded by name
    [[ -n "${used[$dll]:-}" ]] || {
        echo "   $dll is shipped but nothing imports it" >&2
        problems=1
    }
done
[[ "$problems" -eq 0 ]] || die "the set of DLLs is wrong"
ok "$(find "$STAGE" -type f | wc -l) files, $(du -sh "$STAGE" | cut -f1): $(cd "$STAGE" && find . -type f | sed 's|^\./||' | sort | tr '\n' ' ')"

# ---------------------------------------------------------------------------------------------------
step "kelvane-$VERSION-setup.exe (NSIS) and kelvane-$VERSION-windows.zip"
SETUP="$OUT/kelvane-$VERSION-setup.exe"
ZIP="$OUT/kelvane-$VERSION-windows.zip"
# The uninstaller removes exactly the files installed: the list is made from the staged folder.
{
    (cd "$STAGE" && find . -type f | sed 's|^\./||' | sort) | while IFS= read -r rel; do
        printf '  Delete "$INSTDIR\\%s"\n' "${rel//\//\\}"
    done
    (cd "$STAGE" && find . -mindepth 1 -type d | sed 's|^\./||' | sort -r) | while IFS= read -r rel; do
        printf '  RMDir "$INSTDIR\\%s"\n' "${rel//\//\\}"
    done
} >"$STAGE.uninstall.nsh"
rm -f "$SETUP" "$ZIP"
makensis -V2 -DVERSION="$VERSION" -DSTAGE="$STAGE" -DOUTFILE="$SETUP" -DICON="$ICON" \
    "$ROOT/packaging/windows/kelvane.nsi" >"$OUT/makensis.log" 2>&1 ||
    {
        tail -n 30 "$OUT/makensis.log" >&2
        die "makensis failed ($OUT/makensis.log)"
    }
(cd "$OUT/stage" && zip -qr "$ZIP" "kelvane-$VERSION")
ok "$(basename "$SETUP"): $(du -h "$SETUP" | cut -f1) ($(stat -c %s "$SETUP") bytes)"
ok "$(basename "$ZIP"): $(du -h "$ZIP" | cut -f1) ($(stat -c %s "$ZIP") bytes)"

if [[ "$CHECKS" -eq 0 ]]; then
    step "Done without the checks under wine ($((SECONDS - started)) s)"
    exit 0
fi

# ---------------------------------------------------------------------------------------------------
# The checks under wine. Wine converts the command line from the terminal's character set: UTF-8.
export LANG=C.UTF-8 LC_ALL=C.UTF-8
export WINEPREFIX="$OUT/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
WINE="$(command -v wine || command -v wine64)"
winpath() { echo "Z:${1//\//\\}"; } # a Linux path as the Windows programs see it
CHECK="$OUT/check"
rm -rf "$CHECK"
mkdir -p "$CHECK"

step "A fresh wine prefix ($WINEPREFIX)"
rm -rf "$WINEPREFIX"
"$WINE" wineboot --init >"$CHECK/wineboot.log" 2>&1 || true
wineserver -w
[[ -f "$WINEPREFIX/system.reg" ]] || die "wineboot made no prefix (see $CHECK/wineboot.log)"
ok "made"

step "Silent install: $(basename "$SETUP") /S /AddToPath"
t0=$SECONDS
# Whether the user had a PATH of their own before: if not, the uninstall must not leave an empty one.
user_path_before=$("$WINE" reg query 'HKCU\Environment' /v Path 2>/dev/null | grep -c 'REG_' || true)
"$WINE" "$SETUP" /S /AddToPath
wineserver -w
INST="$WINEPREFIX/drive_c/Program Files/Kelvane"
WININST='C:\Program Files\Kelvane'
for rel in $(cd "$STAGE" && find . -type f | sed 's|^\./||'); do
    cmp -s "$STAGE/$rel" "$INST/$rel" || die "installed $rel differs from the staged file or is missing"
done
[[ -f "$INST/uninstall.exe" ]] || die "no uninstaller in $INST"
[[ -f "$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Kelvane.lnk" ]] ||
    die "no Start-menu shortcut for all users"
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Kelvane'
"$WINE" reg query "$uninstall_key" >"$CHECK/uninstall-key.txt" 2>&1 || die "no uninstall entry ($uninstall_key)"
grep -q "DisplayVersion.*REG_SZ.*$VERSION" "$CHECK/uninstall-key.txt" || die "the uninstall entry names no version $VERSION"
grep -q 'QuietUninstallString' "$CHECK/uninstall-key.txt" || die "the uninstall entry has no quiet uninstall"
"$WINE" reg query 'HKCU\Environment' /v Path 2>/dev/null | grep -qF "$WININST" || die "the folder is not in the user's PATH"
ok "$(find "$INST" -type f | wc -l) files into $WININST in $((SECONDS - t0)) s; Start-menu shortcut;" \
    "listed in Apps & Features (DisplayVersion $VERSION); folder added to the user's PATH"

# ---------------------------------------------------------------------------------------------------
step "kelvane-report under wine against the Linux build, byte for byte"
LINUX_BUILD="${KELVANE_LINUX_BUILD:-$ROOT/build-linux}"
if [[ ! -f "$LINUX_BUILD/CMakeCache.txt" ]]; then
    cmake -S "$ROOT" -B "$LINUX_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${LAUNCHER[@]}" \
        -DKELVANE_TESTS=OFF -DKELVANE_BENCH=OFF >"$CHECK/linux-configure.log" 2>&1 ||
        die "configuring the Linux build failed ($CHECK/linux-configure.log)"
fi
nice -n 10 cmake --build "$LINUX_BUILD" --parallel "$JOBS" --target kelvane-report >"$CHECK/linux-build.log" 2>&1 ||
    die "building the Linux kelvane-report failed ($CHECK/linux-build.log)"
LINUX_REPORT="$LINUX_BUILD/bin/kelvane-report"
WIN_REPORT="$INST/kelvane-report.exe"
# The Linux program reads no settings of the person running the script.
LINUX_ENV=(env HOME="$CHECK/home" XDG_CONFIG_HOME="$CHECK/home/.config")
mkdir -p "$CHECK/home"

compared=0
# compare NAME STDIN-FILE ARGS...: both programs with the same arguments (logs as their own paths);
# standard output, standard error and the exit status must match.
compare() {
    local name="$1" input="$2"
    shift 2
    local linux_args=() win_args=() arg
    for arg in "$@"; do
        if [[ "$arg" == /* ]]; then
            linux_args+=("$arg")
            win_args+=("$(winpath "$arg")")
        else
            linux_args+=("$arg")
            win_args+=("$arg")
        fi
    done
    local status_linux=0 status_win=0
    "${LINUX_ENV[@]}" "$LINUX_REPORT" "${linux_args[@]}" <"$input" >"$CHECK/$name.linux" 2>"$CHECK/$name.linux.err" ||
        status_linux=$?
    "$WINE" "$WIN_REPORT" "${win_args[@]}" <"$input" >"$CHECK/$name.win" 2>"$CHECK/$name.win.err" || status_win=$?
    if ! cmp -s "$CHECK/$name.linux" "$CHECK/$name.win"; then
        cmp "$CHECK/$name.linux" "$CHECK/$name.win" >&2 || true
        die "$name: the outputs differ ($CHECK/$name.linux, $CHECK/$name.win)"
    fi
    [[ "$status_linux" -eq "$status_win" ]] || die "$name: exit status $status_linux on Linux, $status_win under wine"
    # Standard error is in text mode on Windows (CR LF) and names the logs as they were given.
    local err_win i
    err_win="$(tr -d '\r' <"$CHECK/$name.win.err")"
    for i in "${!win_args[@]}"; do
        [[ "${win_args[$i]}" == "${linux_args[$i]}" ]] || err_win="${err_win//"${win_args[$i]}"/"${linux_args[$i]}"}"
    done
    [[ "$err_win" == "$(cat "$CHECK/$name.linux.err")" ]] ||
        die "$name: standard error differs ($CHECK/$name.linux.err, $CHECK/$name.win.err)"
    [[ -s "$CHECK/$name.linux" || "$status_linux" -ne 0 ]] || die "$name: no output at all"
    compared=$((compared + 1))
}
FIXED=(--locale en_GB --today 2007-01-15)
PERIOD=(--start 2006-09-01 --end 2006-12-31)
logs=("$ROOT/examples/sample.log")
for fixture in basic crlf report_sites report_faulty merge_a tree_sort long_name month_first errors; do
    [[ -f "$ROOT/tests/fixtures/$fixture.log" ]] && logs+=("$ROOT/tests/fixtures/$fixture.log")
done
for log in "${logs[@]}"; do
    base="$(basename "$log" .log)"
    compare "$base-tree" /dev/null tree "$log" "${FIXED[@]}" "${PERIOD[@]}" --days 0
    compare "$base-site" /dev/null site "$log" "${FIXED[@]}" "${PERIOD[@]}" --days 0
    compare "$base-site-full" /dev/null site "$log" "${FIXED[@]}" "${PERIOD[@]}" --days 30 --tab --conn-stats \
        --inactive-sites --unit-lines --site-alarms --key
    compare "$base-conn" /dev/null conn "$log" "${FIXED[@]}" "${PERIOD[@]}" --days 0 --conn-stats
    compare "$base-daily" /dev/null daily "$log" "${FIXED[@]}" "${PERIOD[@]}" --days 0
done
ok "$compared runs of tree, site, conn and daily on ${#logs[@]} logs: identical output bytes, messages and exit status"

# Standard input, an Open then Add of two logs, a report file written with -o.
compare stdin-tree "$ROOT/examples/sample.log" tree - "${FIXED[@]}" "${PERIOD[@]}" --days 0
compare merged-conn /dev/null conn "$ROOT/tests/fixtures/merge_a.log" "$ROOT/tests/fixtures/merge_b.log" \
    "${FIXED[@]}" "${PERIOD[@]}" --days 0
"${LINUX_ENV[@]}" "$LINUX_REPORT" site "$ROOT/examples/sample.log" "${FIXED[@]}" "${PERIOD[@]}" -o "$CHECK/site.linux.csv"
"$WINE" "$WIN_REPORT" site "$(winpath "$ROOT/examples/sample.log")" "${FIXED[@]}" "${PERIOD[@]}" \
    -o "$(winpath "$CHECK/site.win.csv")"
cmp "$CHECK/site.linux.csv" "$CHECK/site.win.csv" || die "the report files written with -o differ"
grep -q $'\r$' "$CHECK/site.win.csv" && ! grep -q $'\r\r' "$CHECK/site.win.csv" ||
    die "the report file's lines do not end with one CR LF"
ok "'-' reads standard input; a second log is added; -o writes the same CR LF file"

# A name outside ASCII, given on the command line and as the report's name.
unicode_dir="$CHECK/Kühlhaus Süd"
mkdir -p "$unicode_dir"
cp "$ROOT/examples/sample.log" "$unicode_dir/Ståndort 冷凍.log"
compare unicode-tree /dev/null tree "$unicode_dir/Ståndort 冷凍.log" "${FIXED[@]}" "${PERIOD[@]}" --days 0
"$WINE" "$WIN_REPORT" conn "$(winpath "$unicode_dir/Ståndort 冷凍.log")" "${FIXED[@]}" "${PERIOD[@]}" \
    -o "$(winpath "$unicode_dir/Bericht ü.csv")"
[[ -s "$unicode_dir/Bericht ü.csv" ]] || die "no report written under a name outside ASCII"
ok "non-ASCII folder, log and report names read and written"

# Backslashes and drive letters in either case, and a UNC path to a share that does not exist: the
# error names the path as given.
lower="$(winpath "$ROOT/examples/sample.log" | sed 's/^Z:/z:/')"
"$WINE" "$WIN_REPORT" tree "$lower" "${FIXED[@]}" "${PERIOD[@]}" --days 0 >"$CHECK/lower-drive.win" 2>&1
cmp -s "$CHECK/lower-drive.win" "$CHECK/sample-tree.linux" || die "a lower-case drive letter reads another file"
unc='\\kelvane-no-such-server\share\log.txt'
status=0
"$WINE" "$WIN_REPORT" tree "$unc" "${FIXED[@]}" >"$CHECK/unc.out" 2>"$CHECK/unc.err" || status=$?
[[ "$status" -eq 1 ]] && grep -qF "Error opening file: $unc" "$CHECK/unc.err" ||
    die "a UNC path to no share: status $status, '$(cat "$CHECK/unc.err")'"
ok "drive letter in lower case reads the same; UNC path answered with: $(tr -d '\r' <"$CHECK/unc.err")"

# The folder is on the user's PATH: a command prompt finds kelvane-report by its name.
"$WINE" cmd /c kelvane-report --version >"$CHECK/path-version.txt" 2>&1 || true
grep -q "kelvane-report $VERSION" "$CHECK/path-version.txt" ||
    die "kelvane-report is not found through PATH: $(cat "$CHECK/path-version.txt")"
ok "cmd /c kelvane-report --version: $(tr -d '\r' <"$CHECK/path-version.txt")"

# ---------------------------------------------------------------------------------------------------
step "kelvane.exe under Xvfb: its window, a screenshot, the settings in the registry"
DISPLAY_NUMBER="${KELVANE_WINDOWS_DISPLAY:-:97}"
SCREENSHOT="${KELVANE_SCREENSHOT:-$ROOT/docs/windows-wine.png}"
KEY='HKCU\Software\Corvane Apps\Kelvane'
# The sample's period shown, its dates read day first: the settings the window starts from, as
# strings, counted in days back from today as the window keeps them.
days_back() { echo $((($(date -u +%s) - $(date -u -d "$1" +%s)) / 86400)); }
"$WINE" reg add "$KEY\\Filter" /v Start /t REG_SZ /d "$(days_back 2006-11-01)" /f >/dev/null
"$WINE" reg add "$KEY\\Filter" /v End /t REG_SZ /d "$(days_back 2006-11-30)" /f >/dev/null
"$WINE" reg add "$KEY\\Filter" /v Days /t REG_SZ /d 0 /f >/dev/null
"$WINE" reg add "$KEY\\Log" /v DateOrder /t REG_SZ /d dmy /f >/dev/null
Xvfb "$DISPLAY_NUMBER" -screen 0 1280x800x24 -nolisten tcp >"$CHECK/xvfb.log" 2>&1 &
xvfb_pid=$!
window_pid=
cleanup() {
    [[ -n "$window_pid" ]] && kill "$window_pid" 2>/dev/null || true
    kill "$xvfb_pid" 2>/dev/null || true
}
trap cleanup EXIT
for _ in $(seq 50); do
    xdpyinfo -display "$DISPLAY_NUMBER" >/dev/null 2>&1 && break
    sleep 0.2
done
export DISPLAY="$DISPLAY_NUMBER"
# Wine's desktop process, started by the steps above without a display, would keep every window
# invisible: end this prefix's processes so that the window's start brings one up on Xvfb.
wineserver -k 2>/dev/null || true
wineserver -w
sample_win="$(winpath "$ROOT/examples/sample.log")"
t0=$SECONDS
"$WINE" "$INST/kelvane.exe" "$sample_win" >"$CHECK/kelvane.out" 2>&1 &
window_pid=$!
title="Kelvane $VERSION"
window=
for _ in $(seq 360); do
    window="$(xdotool search --name "^${title//./\\.}\$" 2>/dev/null | head -n1 || true)"
    [[ -n "$window" ]] && break
    sleep 0.5
done
[[ -n "$window" ]] || die "no window titled '$title' within 180 s ($CHECK/kelvane.out)"
ok "window '$title' ($(xwininfo -id "$window" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w "x" h }')) after $((SECONDS - t0)) s"
# The sample loads on the first activation; let it load and draw.
sleep 8
mkdir -p "$(dirname "$SCREENSHOT")"
xwd -root -display "$DISPLAY_NUMBER" | xwdtopnm 2>/dev/null | pnmtopng >"$SCREENSHOT"
ok "screenshot $SCREENSHOT ($(stat -c %s "$SCREENSHOT") bytes)"

# Printing's page, without a printer: File > Save Chart As... with a .pdf name writes the chart page
# through Qt's PDF writer.
pdf="$WINEPREFIX/drive_c/kelvane-chart.pdf"
rm -f "$pdf"
xdotool windowfocus --sync "$window" 2>/dev/null || true
xdotool key --clearmodifiers alt+f
sleep 1
xdotool key --clearmodifiers h
dialog=
for _ in $(seq 40); do
    dialog="$(xdotool search --name '^Save Chart As$' 2>/dev/null | head -n1 || true)"
    [[ -n "$dialog" ]] && break
    sleep 0.5
done
# Keys reach wine's windows only where its focus handling lets them without a window manager: what
# was not seen is said, and the other checks go on.
if [[ -z "$dialog" ]]; then
    echo "   not seen: File > Save Chart As... (the keys sent by xdotool opened no dialog)"
else
    sleep 1
    # Without a window manager the keyboard stays with the main window: give it to the dialog, whose
    # file name box holds the focus inside it.
    xdotool windowfocus --sync "$dialog" 2>/dev/null || true
    sleep 0.5
    xdotool type --delay 20 'C:\kelvane-chart.pdf'
    xdotool key Return
    for _ in $(seq 40); do
        [[ -s "$pdf" ]] && break
        sleep 0.5
    done
    if [[ "$(head -c 5 "$pdf" 2>/dev/null)" == "%PDF-" ]]; then
        cp "$pdf" "$CHECK/chart.pdf"
        ok "File > Save Chart As... C:\\kelvane-chart.pdf: a PDF of $(stat -c %s "$pdf") bytes"
    else
        xdotool key Escape
        echo "   not seen: a PDF from File > Save Chart As... (the dialog opened; the typed name gave no file)"
    fi
fi

# Closing as a user does: taskkill without /F sends the window WM_CLOSE, so the settings are saved.
"$WINE" taskkill /IM kelvane.exe >/dev/null 2>&1 || true
for _ in $(seq 60); do
    kill -0 "$window_pid" 2>/dev/null || break
    sleep 0.5
done
kill -0 "$window_pid" 2>/dev/null && die "kelvane.exe did not end after its window was closed"
wait "$window_pid" || true
window_pid=
ok "closed through WM_CLOSE; the program ended"

"$WINE" reg query "$KEY" /s >"$CHECK/settings.txt" 2>&1 || die "no settings under $KEY"
tr -d '\r' <"$CHECK/settings.txt" >"$CHECK/settings.unix.txt"
value_of() { # subkey value
    awk -v key="HKEY_CURRENT_USER\\Software\\Corvane Apps\\Kelvane$1" -v name="$2" '
        /^HKEY_/ { current = $0; next }
        current == key && $1 == name { sub(/^[[:space:]]*[^[:space:]]+[[:space:]]+[^[:space:]]+[[:space:]]*/, ""); print; exit }
    ' "$CHECK/settings.unix.txt"
}
type_of() {
    awk -v key="HKEY_CURRENT_USER\\Software\\Corvane Apps\\Kelvane$1" -v name="$2" '
        /^HKEY_/ { current = $0; next }
        current == key && $1 == name { print $2; exit }
    ' "$CHECK/settings.unix.txt"
}
for entry in '\Files MRU' '\Filter Start' '\Filter End' '\Filter Days' '\Settings\TForm1 Geometry' \
    '\Settings\TForm1 State'; do
    read -r sub name <<<"$entry"
    [[ "$(type_of "$sub" "$name")" == REG_SZ ]] || die "$KEY$sub\\$name missing or not a string"
done
non_strings="$(grep -E '^[[:space:]]+[^[:space:]]+[[:space:]]+REG_' "$CHECK/settings.unix.txt" | grep -v 'REG_SZ' || true)"
[[ -z "$non_strings" ]] || die "values that are not strings: $non_strings"
# A log named on the command line does not enter the recent files (Open, Add and drops do): MRU is
# written back as it was, an empty string in a fresh prefix.
mru="$(value_of '\Files' MRU)"
[[ "$(value_of '\Filter' Start)" == "$(days_back 2006-11-01)" ]] || die "Filter\\Start changed: $(value_of '\Filter' Start)"
ok "$KEY: Files\\MRU = '$mru'; Filter Start/End/Days = $(value_of '\Filter' Start)/$(value_of '\Filter' End)/$(value_of '\Filter' Days);" \
    "Settings\\TForm1 Geometry, State, Splitter; $(grep -c REG_SZ "$CHECK/settings.unix.txt") values, every one REG_SZ"
kill "$xvfb_pid" 2>/dev/null || true
trap - EXIT

# ---------------------------------------------------------------------------------------------------
step "Silent uninstall"
"$WINE" "$INST/uninstall.exe" /S
wineserver -w
[[ ! -e "$INST" ]] || die "$INST is still there: $(find "$INST" | head)"
"$WINE" reg query "$uninstall_key" >/dev/null 2>&1 && die "the uninstall entry is still listed"
[[ ! -e "$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Kelvane.lnk" ]] ||
    die "the Start-menu shortcut is still there"
"$WINE" reg query 'HKCU\Environment' /v Path 2>/dev/null | grep -qF "$WININST" && die "the folder is still in PATH"
if [[ "$user_path_before" == 0 ]] && "$WINE" reg query 'HKCU\Environment' /v Path >/dev/null 2>&1; then
    die "the uninstall left a user PATH that the install made"
fi
"$WINE" reg query "$KEY" >/dev/null 2>&1 || die "the user's settings went with the program"
ok "folder, shortcut, Apps & Features entry and PATH entry gone; the user's settings kept"

step "All checks passed in $((SECONDS - started)) s: $SETUP, $ZIP"
