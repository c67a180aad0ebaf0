#!/usr/bin/env bash
# Packaging checks against a built tree, as a distribution or a Make user would use it.
#   packaging_test.sh prefix BUILD SOURCE       install into a scratch prefix, build the C
#                                              examples with `pkg-config --cflags --libs orvalisx`
#                                              and the installed examples with their CMakeLists, and
#                                              run every installed example where it lies
#   packaging_test.sh deb BUILD SOURCE          build the Debian packages with CPack, check them with
#                                              lintian (when installed), install them with dpkg into
#                                              a root of their own and run the program, the Python
#                                              module, and C and C++ consumers from there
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
  # A C++ host names the standard the headers require; the same flags serve it.
  # shellcheck disable=SC2086
  "${CXX:-c++}" -std=c++20 -Wall -Werror -o "$bindir/consumer" "$source/tests/find-package-test/main.cpp" $flags \
        -Wl,-rpath,"$rpath"
  "$bindir/consumer" >/dev/null
  # An older standard is told, in the first error, what the headers need.
  # shellcheck disable=SC2086
  if "${CXX:-c++}" -std=c++17 -fsyntax-only "$source/tests/find-package-test/main.cpp" $flags 2>"$bindir/c++17.log"; then
    echo "the C++ headers compile as C++17"
    exit 1
  fi
  grep -m1 'error:' "$bindir/c++17.log" | grep -q "OrvalisX's C++ headers need C++20: compile with -std=c++20" ||
    { head -5 "$bindir/c++17.log"; exit 1; }
}

# The lintian tags the packages are known to carry, each for a reason:
#   maintscript-calls-ldconfig: CPack's postinst and postrm call ldconfig; the packages also have the
#     ldconfig trigger, so the call is redundant and harmless.
#   pkg-config-unavailable-for-cross-compilation: the libraries and orvalisx.pc are in /usr/lib, not in
#     the multiarch directory, since the same install tree serves cmake --install into /usr/local.
known_tags='maintscript-calls-ldconfig|pkg-config-unavailable-for-cross-compilation'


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
    for host in "$scratch"/examples/*_host; do "$host" >/dev/null || { echo "$host failed"; exit 1; }; done
    # The Python examples run as installed, as programs, from elsewhere, finding their data and the library.
    cd "$scratch"
    site=$(dirname "$(find "$scratch/prefix" -path '*-packages/orvalisx' -type d)")
    env -u LD_LIBRARY_PATH "$examples/ctypes_host.py" >/dev/null
    if [ -d "$site" ]; then
      PYTHONPATH="$site" "$examples/plots.py" --out "$scratch/plots" >/dev/null
      [ "$(find "$scratch/plots" -name '*.png' -size +10k | wc -l)" = 4 ] || { ls -l "$scratch/plots"; exit 1; }
      if /usr/bin/python3 -c 'import dask.distributed' 2>/dev/null; then
        PYTHONPATH="$site" "$examples/dask_batch.py" --workers 2 --series 50 --chunks 2 --chunk 1024 >"$scratch/dask.txt" ||
          { cat "$scratch/dask.txt"; exit 1; }
      fi
    fi
    ;;
  deb)
    (cd "$scratch" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/debs" >"$scratch/cpack.log" 2>&1) ||
      { cat "$scratch/cpack.log"; exit 1; }
    shopt -s nullglob
    debs=("$scratch"/debs/*.deb)
    names=$(for deb in "${debs[@]}"; do dpkg-deb -f "$deb" Package; done | sort | tr '\n' ' ')
    # The runtime package is named after liborvalisx's SONAME.
    runtime=$(sed -n 's/^set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
    for wanted in "$runtime" liborvalisx-dev orvalisx-tools; do
      [[ " $names" == *" $wanted "* ]] || { echo "no $wanted package among: $names"; exit 1; }
    done
    # The runtime package names the Debian libraries libkestrum needs (FFTW among them).
    depends=$(dpkg-deb -f "$scratch/debs/${runtime}"_*.deb Depends)
    [[ $depends == *libfftw3* ]] || { echo "$runtime depends on: $depends"; exit 1; }
    if command -v lintian >/dev/null; then
      lintian --tag-display-limit 0 "${debs[@]}" >"$scratch/lintian.txt" 2>&1 || true
      if grep -E '^[EW]: ' "$scratch/lintian.txt" | grep -vE ": ($known_tags)( |$)"; then
        echo "lintian reports the tags above"
        exit 1
      fi
      # The known warnings are still there to be known: a fixed one is taken off the list.
      for tag in ${known_tags//|/ }; do
        grep -q ": $tag" "$scratch/lintian.txt" || { echo "lintian no longer reports $tag"; exit 1; }
      done
    else
      echo "lintian is not installed (scripts/install-deps installs it): the packages were not checked"
    fi
    # dpkg -i into an empty root of its own: the packages' dependencies are the host's (so not checked
    # there), their scripts run outside the root, with an ldconfig that only notes it was called.
    root=$scratch/root
    mkdir -p "$root/var/lib/dpkg/updates" "$root/var/lib/dpkg/info" "$scratch/tools"
    touch "$root/var/lib/dpkg/status" "$root/var/lib/dpkg/available"
    printf '#!/bin/sh\ntouch "%s/ldconfig-ran"\n' "$scratch" >"$scratch/tools/ldconfig"
    chmod +x "$scratch/tools/ldconfig"
    PATH="$scratch/tools:$PATH" dpkg --root="$root" --force-not-root --force-depends --force-script-chrootless \
      --log=/dev/null -i "${debs[@]}" >"$scratch/dpkg.log" 2>&1 || { cat "$scratch/dpkg.log"; exit 1; }
    [ -e "$scratch/ldconfig-ran" ] || { echo "installing $runtime ran no ldconfig"; exit 1; }
    for wanted in "$runtime" liborvalisx-dev orvalisx-tools; do
      status=$(dpkg --root="$root" -s "$wanted" | sed -n 's/^Status: //p')
      [ "$status" = "install ok installed" ] || { echo "$wanted: $status"; exit 1; }
    done
    # No environment variable: the program finds liborvalisx, which finds libkestrum, beside it.
    version=$(env -u ORVALISX_KESTRUM -u LD_LIBRARY_PATH "$root/usr/bin/orvalisx" --version)
    [ "$version" = "orvalisx $(project_version)" ] || { echo "orvalisx --version says: $version"; exit 1; }
    echo '3 1 2' | env -u ORVALISX_KESTRUM -u LD_LIBRARY_PATH "$root/usr/bin/orvalisx" sort >/dev/null
    pcdir=$(dirname "$(find "$root" -name orvalisx.pc)")
    build_c_hosts "$pcdir" "$scratch/hosts"
    # The Python package, when the build has the module, imports from where Debian's Python looks.
    if [[ " $names" == *" python3-orvalisx "* ]]; then
      [ -d "$root/usr/lib/python3/dist-packages/orvalisx" ] || { echo "the module is not in dist-packages"; exit 1; }
      PYTHONPATH="$root/usr/lib/python3/dist-packages" env -u LD_LIBRARY_PATH /usr/bin/python3 -c \
        'import numpy, orvalisx; assert list(orvalisx.sort(numpy.array([3.0, 1.0, 2.0]))) == [1, 2, 3]'
    fi
    ;;
  *)
    echo "usage: $0 prefix|deb BUILD SOURCE" >&2
    exit 2
    ;;
esac
