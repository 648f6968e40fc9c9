#!/usr/bin/env bash
# Cross-builds the 64-bit Windows VST3 (Release) with MinGW-w64 and checks it under wine: a Windows
# build of the host tests (JUCE's hosting code) loads the DLL, and the Windows build's output for the
# recorded settings is compared with this machine's Linux build of the same sources.
# libresample, libpng and libjpeg have no MinGW packages: they are built from Debian's source packages
# into the build folder. QUORVANE_WINDOWS_BUILD_DIR chooses another build folder, QUORVANE_JOBS the
# parallel jobs.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/tools/packages.sh"
install_packages
install_missing g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix libz-mingw-w64-dev wine64 xvfb xauth dpkg-dev

build=${QUORVANE_WINDOWS_BUILD_DIR:-$root/build/windows}
linux=$root/build/release
jobs=${QUORVANE_JOBS:-$(nproc)}
deps=$build/deps
prefix=$deps/prefix
host=x86_64-w64-mingw32
started=$SECONDS

# Debian's source packages of the three libraries (their upstream sources are all that is used).
fetch_sources() {
    if ! grep -rqsE '^(deb-src|Types:.*deb-src)' /etc/apt/sources.list /etc/apt/sources.list.d/; then
        local sudo=()
        [ "$(id -u)" -ne 0 ] && sudo=(sudo)
        printf '%s\n' "Types: deb-src" "URIs: http://deb.debian.org/debian" "Suites: bookworm" \
            "Components: main" "Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg" |
            "${sudo[@]}" tee /etc/apt/sources.list.d/quorvane-deb-src.sources >/dev/null
        "${sudo[@]}" apt-get update -qq
    fi
    mkdir -p "$deps/src"
    # A mirror may lack the newest Debian revision's files; the upstream tarball is what is needed.
    (cd "$deps/src" && apt-get source -qq --download-only libresample libpng1.6 libjpeg-turbo) \
        >"$deps/sources.log" 2>&1 || true
    for name in libresample_ libpng1.6_ libjpeg-turbo_; do
        local tarball
        tarball=$(ls "$deps/src/$name"*.orig.tar.* 2>/dev/null | head -n 1)
        [ -n "$tarball" ] || { echo "No source of ${name%_} could be fetched" >&2; exit 1; }
        tar -xf "$tarball" -C "$deps/src"
    done
}

build_libraries() {
    [ -f "$prefix/.complete" ] && return 0
    rm -rf "$deps"
    mkdir -p "$prefix/include" "$prefix/lib"
    fetch_sources

    # libresample: three C files, built as Debian builds them (-O2).
    local resample
    resample=$(echo "$deps"/src/libresample-*)
    echo '#define HAVE_INTTYPES_H 1' >"$resample/src/config.h"
    (cd "$resample/src" && "$host-gcc-posix" -O2 -c resample.c resamplesubs.c filterkit.c)
    "$host-ar" rcs "$prefix/lib/libresample.a" "$resample"/src/*.o
    cp "$resample/include/libresample.h" "$prefix/include/"

    # libpng's library sources with its stock configuration, as JUCE itself compiles them.
    local png
    png=$(echo "$deps"/src/libpng-*)
    cp "$png/scripts/pnglibconf.h.prebuilt" "$png/pnglibconf.h"
    (cd "$png" && "$host-gcc-posix" -O2 -c png.c pngerror.c pngget.c pngmem.c pngpread.c pngread.c pngrio.c \
        pngrtran.c pngrutil.c pngset.c pngtrans.c pngwio.c pngwrite.c pngwtran.c pngwutil.c)
    "$host-ar" rcs "$prefix/lib/libpng.a" "$png"/*.o
    cp "$png/png.h" "$png/pngconf.h" "$png/pnglibconf.h" "$prefix/include/"

    local jpeg
    jpeg=$(echo "$deps"/src/libjpeg-turbo-*)
    cmake -S "$jpeg" -B "$deps/jpeg-build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/tools/windows-toolchain.cmake" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DENABLE_SHARED=OFF -DWITH_TURBOJPEG=OFF -DWITH_SIMD=OFF \
        >"$deps/libjpeg.log" 2>&1 || { tail -n 30 "$deps/libjpeg.log"; exit 1; }
    cmake --build "$deps/jpeg-build" -j "$jobs" --target jpeg-static >>"$deps/libjpeg.log" 2>&1 ||
        { tail -n 30 "$deps/libjpeg.log"; exit 1; }
    cp "$deps/jpeg-build/libjpeg.a" "$prefix/lib/"
    cp "$deps/jpeg-build/jconfig.h" "$jpeg/jpeglib.h" "$jpeg/jmorecfg.h" "$jpeg/jerror.h" "$prefix/include/"
    # JUCE's JPEG loader reads the library's internals, and includes it inside a namespace of its own,
    # where `boolean` must be declared even after windows.h has declared it globally.
    cp "$jpeg/jpegint.h" "$prefix/include/"
    sed -i 's|^#ifndef __RPCNDR_H__.*|#if 1|' "$prefix/include/jconfig.h"

    touch "$prefix/.complete"
}

build_libraries
echo "Libraries for Windows ready ($((SECONDS - started)) s)"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$root/tools/windows-toolchain.cmake" -DQUORVANE_WINDOWS_PREFIX="$prefix" \
    -DQUORVANE_BENCH=OFF >"$build/configure.log" 2>&1 || { cat "$build/configure.log"; exit 1; }
cmake --build "$build" -j "$jobs" --target Quorvane_VST3 QuorvaneHostTests QuorvaneRecordedOutputs
hosttests=$build/tests/QuorvaneHostTests_artefacts/Release/QuorvaneHostTests.exe

dll=$build/Quorvane_artefacts/Release/VST3/Quorvane.vst3/Contents/x86_64-win/Quorvane.vst3
mapfile -t imports < <("$host-objdump" -p "$dll" | sed -n 's/^\s*DLL Name: //p')
echo "Built $dll in $((SECONDS - started)) s: $(stat -c %s "$dll") bytes, imports ${imports[*]}"
# A DLL that needs MinGW's runtime DLLs would not load on a user's machine.
for name in "${imports[@]}"; do
    if [[ ${name,,} =~ ^(libstdc|libgcc|libwinpthread|zlib|libpng|libjpeg) ]]; then
        echo "The DLL imports $name: link it statically" >&2
        exit 1
    fi
done

# The Linux build's output for the recorded settings, from these same sources.
cmake -S "$root" -B "$linux" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$linux" -j "$jobs" --target QuorvaneTests
reference=$build/linux-output
rm -rf "$reference"
QUORVANE_OUTPUT_DUMP=$reference "$linux/tests/QuorvaneTests" --gtest_filter='Settings/RecordedOutput.*' \
    >"$build/linux-output.log" 2>&1 || { tail -n 40 "$build/linux-output.log"; exit 1; }

# Wine in a prefix of its own, headless: the Windows user's application-data folder lies inside it.
# The prefix is made on the same virtual display as the checks and finished (wineserver -w) before
# they start: a first program in a prefix still being set up got no DXGI factory, which JUCE's
# windowing code does not check. Debian's wine64 package keeps its programs out of the PATH.
checked=$SECONDS
export WINEPREFIX=$build/wine WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
rm -rf "$WINEPREFIX"
status=0
# Windows' maths library rounds some functions differently: the outputs match within 1e-5, not bit for bit.
xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
    wine=/usr/lib/wine/wine64
    "$wine" wineboot --init >/dev/null 2>&1
    /usr/lib/wine/wineserver64 -w
    status=0
    "$wine" "$1" || status=1
    QUORVANE_OUTPUT_REFERENCE=$("$wine" winepath -w "$2" 2>/dev/null) QUORVANE_OUTPUT_TOLERANCE=1e-5 \
        "$wine" "$3" --gtest_brief=1 || status=1
    /usr/lib/wine/wineserver64 -k || true
    exit $status' checks "$hosttests" "$reference" "$build/tests/QuorvaneRecordedOutputs.exe" || status=1
echo "Checked under wine in $((SECONDS - checked)) s; the window's picture: $build/tests/windows-editor.png"
exit $status
