#!/usr/bin/env bash
# Installs a build tree into a temporary prefix and checks what a distribution and its users
# get: the files in their places, the library's SONAME, valid desktop entry and file types,
# the programs running from there, a project built against the installed files alone (CMake
# and pkg-config) calling the library, and the .deb made of the same files.
#   tests/install/test-install.sh BUILD_DIR CONSUMER_SOURCE_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
consumer=$(cd "$2" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >"$work/install.log"
libdir=$(sed -n 's/^CMAKE_INSTALL_LIBDIR:PATH=//p' "$build/CMakeCache.txt")
libdir=${libdir:-lib}
qt=$(sed -n 's/^DORNICK_QT:BOOL=//p' "$build/CMakeCache.txt")

expect=(
  "$libdir/libdornick.so" "$libdir/libdornick.so.0" "$libdir/libdornick.so.0.1.0"
  include/dornick/Dornick.h
  "$libdir/pkgconfig/dornick.pc"
  "$libdir/cmake/Dornick/DornickConfig.cmake" "$libdir/cmake/Dornick/DornickConfigVersion.cmake"
  "$libdir/cmake/Dornick/DornickTargets.cmake"
  bin/dornick share/man/man1/dornick.1.gz
  share/mime/packages/dornick.xml
  lib/udev/rules.d/70-dornick.rules
)
if [ "$qt" != OFF ]; then
  expect+=(bin/dornick-host share/man/man1/dornick-host.1.gz share/applications/dornick-host.desktop
    share/icons/hicolor/scalable/apps/dornick-host.svg)
fi
for f in "${expect[@]}"; do
  [ -e "$prefix/$f" ] || fail "not installed: $f"
done
# Nothing of the tests or the demo: above all no firmware file a real Live Tuner could be given.
if find "$prefix" -iname '*.dud' -o -name 'make-*' -o -name '*_tests' | grep -q .; then
  fail "test or demo files installed: $(find "$prefix" -iname '*.dud' -o -name 'make-*')"
fi

soname=$(readelf -d "$prefix/$libdir/libdornick.so.0.1.0" | sed -n 's/.*SONAME.*\[\(.*\)\]/\1/p')
[ "$soname" = libdornick.so.0 ] || fail "SONAME is '$soname'"
if readelf -d "$prefix/bin/dornick" "$prefix/bin/dornick-host" 2>/dev/null | grep -q 'R.*PATH'; then
  fail "an installed program keeps the build tree's run path"
fi
gzip -t "$prefix"/share/man/man1/*.gz
# The manual names the udev rules where this install put them.
zcat "$prefix/share/man/man1/dornick.1.gz" | grep -q "$prefix/lib/udev/rules.d/70-dornick.rules" ||
  fail "the manual does not name the installed udev rules"
if [ "$qt" != OFF ]; then
  entry=$prefix/share/applications/dornick-host.desktop
  if command -v desktop-file-validate >/dev/null; then desktop-file-validate "$entry"; fi
  # Log and firmware files open in the host, which takes the file as its argument.
  for type in application/x-live-tuner-log application/x-dornick-firmware; do
    grep -q "^MimeType=.*$type;" "$entry" || fail "the desktop entry does not open $type"
    grep -q "type=\"$type\"" "$prefix/share/mime/packages/dornick.xml" ||
      fail "the desktop entry names $type, which the file types do not define"
  done
  grep -q '^Exec=dornick-host %f$' "$entry" || fail "the desktop entry does not pass the file"
fi
# The file types compile into a MIME database, and name the two extensions.
cp -r "$prefix/share/mime" "$work/mime"
update-mime-database "$work/mime" >/dev/null 2>&1
grep -q 'application/x-live-tuner-log' "$work/mime/globs2" || fail ".ltl type missing"
grep -q '\*\.dud' "$work/mime/globs2" || fail ".dud glob missing"
for id in 'idProduct}=="2044"' 'idProduct}=="1234"' 'idProduct}=="2067"' 'ID_MM_DEVICE_IGNORE' 'uaccess'; do
  grep -q "$id" "$prefix/lib/udev/rules.d/70-dornick.rules" || fail "rules lack $id"
done

# The installed command line runs from there.
"$prefix/bin/dornick" --version | grep -q '^dornick 0.1.0$' || fail "dornick --version"
"$prefix/bin/dornick" --simulator devices --json | grep -q '"livetuner":true' ||
  fail "dornick --simulator devices"

# A consumer built only against the installed files, by CMake and by pkg-config.
export LD_LIBRARY_PATH=$prefix/$libdir
export DORNICK_SIMULATOR=1 XDG_DATA_HOME=$work/data
# No display: the probe shows nothing, and no window system is needed.
unset QT_QPA_PLATFORM DISPLAY WAYLAND_DISPLAY
cmake -S "$consumer" -B "$work/consumer" -DCMAKE_PREFIX_PATH="$prefix" >"$work/consumer.log"
cmake --build "$work/consumer" >>"$work/consumer.log"
out=$("$work/consumer/consumer")
[ "$out" = "result=0 pod=1 livetuner=1 bootloader=0" ] || fail "CMake consumer said: $out"
PKG_CONFIG_PATH=$prefix/$libdir/pkgconfig
export PKG_CONFIG_PATH
[ "$(pkg-config --modversion dornick)" = 0.1.0 ] || fail "pkg-config version"
# shellcheck disable=SC2046
c++ -std=c++17 -o "$work/pc-consumer" "$consumer/consumer.cpp" $(pkg-config --cflags --libs dornick)
out=$("$work/pc-consumer")
[ "$out" = "result=0 pod=1 livetuner=1 bootloader=0" ] || fail "pkg-config consumer said: $out"

# The .deb: the same files under the configured prefix, the maintainer scripts, the library
# registered.
(cd "$work" && cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/deb" >"$work/cpack.log") ||
  { cat "$work/cpack.log"; fail "cpack"; }
deb=$(ls "$work"/deb/*.deb)
configured=$(sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p' "$build/CMakeCache.txt")
dpkg-deb --contents "$deb" >"$work/deb-files"
for f in "${expect[@]}"; do
  grep -q " \.$configured/$f\( ->.*\)\?$" "$work/deb-files" || fail "the .deb lacks $configured/$f"
done
dpkg-deb --info "$deb" >"$work/deb-info"
for want in 'Package: dornick' 'Depends:.*libudev1' 'postinst' 'postrm' 'triggers'; do
  grep -q "$want" "$work/deb-info" || fail "the .deb's control lacks $want"
done
echo "install tree, consumers and .deb: 1 passed, 0 failed"
