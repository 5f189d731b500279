#!/usr/bin/env bash
# Installs what is missing on a Debian 12 machine, then configures and builds
# the tree into build/. Sourced by run.sh and test.sh.
set -euo pipefail

QUORVA_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
QUORVA_BUILD=${QUORVA_BUILD:-$QUORVA_ROOT/build}

QUORVA_PACKAGES=(
  cmake ninja-build g++ ccache pkg-config
  qt6-base-dev libgl-dev
  libjpeg62-turbo-dev libjpeg-turbo-progs zlib1g-dev libpng-dev pngcheck
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-liberation fonts-dejavu-core
  clang libclang-rt-14-dev poppler-utils libchm-bin
  qt6-translations-l10n xchm
  python3-html5lib
)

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
  local launcher=()
  command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  cmake -S "$QUORVA_ROOT" -B "$QUORVA_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" "$@"
  cmake --build "$QUORVA_BUILD"
}
