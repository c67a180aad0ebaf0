#!/usr/bin/env bash
# Packaging checks against a built tree, as a distribution or a Make user would use it.
#   packaging_test.sh prefix BUILD SOURCE       install into a scratch prefix, build the C
#                                              examples with `pkg-config --cflags --libs orvalisx`
#                                              and the installed examples with their CMakeLists
#   packaging_test.sh deb BUILD SOURCE          build the Debian packages with CPack, unpack them
#                                              with dpkg-deb -x and run the program and a C
#                                              consumer from the unpacked tree
set -euo pipefail
mode=$1 build=$(cd "$2" && pwd) source=$(cd "$3" && pwd)
scratch=$(mktemp -d "${TMPDIR:-/tmp}/orvalisx-packaging.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
cc=${CC:-cc}

# Builds the C example and the C consumer against the package whose orvalisx.pc lies in
# $1, with an RPATH relative to the binaries' own directory $2, and runs them.
build_c_hosts() {
  local pcdir=$1 bindir=$2 flags
  flags=$(PKG_CONFIG_PATH="$pcdir" pkg-config --cflags --libs orvalisx)
  mkdir -p "$bindir"
  local libdir
  libdir=$(PKG_CONFIG_PATH="$pcdir" pkg-config --variable=libdir orvalisx)
  local rpath="\$ORIGIN/$(realpath --relative-to="$bindir" "$libdir")"
  # shellcheck disable=SC2086
  "$cc" -std=c11 -Wall -Werror -o "$bindir/c_host" "$source/examples/c_host.c" $flags -lm -Wl,-rpath,"$rpath"
  # shellcheck disable=SC2086
  "$cc" -std=c11 -Wall -Werror -o "$bindir/c_consumer" "$source/tests/find-package-test/c_consumer.c" $flags \
        -Wl,-rpath,"$rpath"
  "$bindir/c_host" >/dev/null
  "$bindir/c_consumer"
}

project_version() { sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt"; }

case $mode in
  prefix)
    cmake --install "$build" --prefix "$scratch/prefix" >/dev/null
    pcdir=$(dirname "$(find "$scratch/prefix" -name orvalisx.pc)")
    version=$(PKG_CONFIG_PATH="$pcdir" pkg-config --modversion orvalisx)
    [ "$version" = "$(project_version)" ] || { echo "orvalisx.pc says $version, the project $(project_version)"; exit 1; }
    build_c_hosts "$pcdir" "$scratch/prefix/bin"
    examples=$(find "$scratch/prefix" -path '*/orvalisx/examples' -type d)
    cmake -S "$examples" -B "$scratch/examples" -DCMAKE_PREFIX_PATH="$scratch/prefix" >/dev/null
    cmake --build "$scratch/examples" -j 2 >/dev/null
    "$scratch/examples/sort_host" >/dev/null
    "$scratch/examples/c_host" >/dev/null
    ;;
  deb)
    (cd "$scratch" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/debs" >/dev/null)
    shopt -s nullglob
    debs=("$scratch"/debs/*.deb)
    names=$(for deb in "${debs[@]}"; do dpkg-deb -f "$deb" Package; done | sort | tr '\n' ' ')
    for wanted in liborvalisx1 liborvalisx-dev orvalisx-tools; do
      [[ " $names" == *" $wanted "* ]] || { echo "no $wanted package among: $names"; exit 1; }
    done
    # The runtime package names the Debian libraries libkestrum needs (FFTW among them).
    depends=$(dpkg-deb -f "$scratch"/debs/liborvalisx1_*.deb Depends)
    [[ $depends == *libfftw3* ]] || { echo "liborvalisx1 depends on: $depends"; exit 1; }
    for deb in "${debs[@]}"; do dpkg-deb -x "$deb" "$scratch/root"; done
    # No environment variable: the program finds liborvalisx, which finds libkestrum, beside it.
    version=$(env -u ORVALISX_KESTRUM -u LD_LIBRARY_PATH "$scratch/root/usr/bin/orvalisx" --version)
    [ "$version" = "orvalisx $(project_version)" ] || { echo "orvalisx --version says: $version"; exit 1; }
    echo '3 1 2' | env -u ORVALISX_KESTRUM -u LD_LIBRARY_PATH "$scratch/root/usr/bin/orvalisx" sort >/dev/null
    pcdir=$(dirname "$(find "$scratch/root" -name orvalisx.pc)")
    build_c_hosts "$pcdir" "$scratch/root/usr/bin"
    # The Python package, when the build has the module, imports from the unpacked tree.
    if [[ " $names" == *" python3-orvalisx "* ]]; then
      site=$(dirname "$(find "$scratch/root" -path '*-packages/orvalisx' -type d)")
      PYTHONPATH="$site" env -u LD_LIBRARY_PATH /usr/bin/python3 -c \
        'import numpy, orvalisx; assert list(orvalisx.sort(numpy.array([3.0, 1.0, 2.0]))) == [1, 2, 3]'
    fi
    ;;
  *)
    echo "usage: $0 prefix|deb BUILD SOURCE" >&2
    exit 2
    ;;
esac
