#!/usr/bin/env bash
# Installs what is missing on a Debian 12 machine, then configures and builds
# the tree into build/. Sourced by run.sh and test.sh.
#
# QUORVA_SANITIZE=1 selects the build CI tests: clang with AddressSanitizer
# and UndefinedBehaviorSanitizer, with the fuzz targets built beside the
# tests (fuzz/CMakeLists.txt gives the libraries they exercise the fuzzer's
# coverage hooks), into build-san/.
set -euo pipefail

QUORVA_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
QUORVA_SANITIZE=${QUORVA_SANITIZE:-0}
if [ "$QUORVA_SANITIZE" = 1 ]; then
  QUORVA_BUILD=${QUORVA_BUILD:-$QUORVA_ROOT/build-san}
else
  QUORVA_BUILD=${QUORVA_BUILD:-$QUORVA_ROOT/build}
fi

QUORVA_PACKAGES=(
  cmake ninja-build g++ ccache pkg-config lld
  qt6-base-dev libgl-dev
  libjpeg62-turbo-dev libjpeg-turbo-progs zlib1g-dev libpng-dev pngcheck
  libgtest-dev libgmock-dev libbenchmark-dev
  # The only fonts the tests draw with (tests/support/fonts.conf.in names their folders).
  fonts-liberation fonts-dejavu-core
  clang libclang-rt-14-dev poppler-utils libchm-bin
  qt6-translations-l10n
  # Help: the viewer of the compiled manual, and the desktop's opener, which
  # starts the program the user associates with a file (without it, the
  # workbench starts the viewer itself).
  xchm xdg-utils
  python3-html5lib
)
# What the desktop test (tests/desktop) drives the programs with: a virtual
# X display, a window manager, X input and screenshots. Installed by CI; the
# test is skipped where they are missing.
QUORVA_DESKTOP_PACKAGES=(xvfb xauth openbox x11-xkb-utils x11-utils xdotool xclip imagemagick)

quorva_install() {
  local missing=()
  for p in "${QUORVA_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Instalando: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
}

quorva_build() {
  local config=()
  command -v ccache >/dev/null && config+=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  if [ "$QUORVA_SANITIZE" = 1 ]; then
    # Line tables only: stack traces keep file and line at a fraction of the
    # cost of full debug information.
    config+=(-DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -gline-tables-only"
             -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_CXX_FLAGS=
             -DQUORVA_SANITIZE=ON -DQUORVA_FUZZ=ON -DQUORVA_BENCH=OFF)
  else
    config+=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
  fi
  cmake -S "$QUORVA_ROOT" -B "$QUORVA_BUILD" -G Ninja "${config[@]}" "$@"
  cmake --build "$QUORVA_BUILD"
}

# What the tests need from the environment: no display, and under the
# sanitizers their options (a caller's own settings win).
quorva_test_env() {
  export QT_QPA_PLATFORM=offscreen
  if [ "$QUORVA_SANITIZE" = 1 ]; then
    export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1}
    export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$QUORVA_ROOT/.ci/lsan.supp:print_suppressions=0}
    export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
  fi
}
