#!/usr/bin/env bash
# Set-up, build and run on a Debian 12 machine.
#   ./build.sh run [intro options]   install what is missing, build (release), run the presentation
#   ./build.sh test                  install what is missing, build (ci preset), run every test, then a
#                                    short smoke run of every fuzz target (clang, fuzz preset)
#   ./build.sh build [preset]        only build
set -euo pipefail
cd "$(dirname "$0")"

PACKAGES=(build-essential cmake ninja-build pkg-config git
  libsdl2-dev libpng-dev zlib1g-dev libfreetype-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  libxmp-dev libopenmpt-dev
  fonts-dejavu-core fonts-dejavu-extra console-setup-linux
  ffmpeg sox openmpt123 xmp xvfb xauth time
  clang libclang-rt-dev
  tecnoballz-data freedroid-data ironseed-data tomatoes-data)

install_packages() {
  local missing=()
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -eq 0 ]; then
    echo "Installing: ${missing[*]}" >&2
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >&2
  else
    echo "Missing packages. Run as root, or install them with:" >&2
    echo "  sudo apt-get install -y ${missing[*]}" >&2
    exit 1
  fi
}

build() {
  local preset=$1
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
}

command=${1:-run}
[ $# -gt 0 ] && shift
case "$command" in
  run)
    install_packages
    build release
    exec build/release/bin/intro "$@"
    ;;
  test)
    install_packages
    build ci
    ctest --preset ci -j "$(nproc)"
    fuzz/smoke.sh
    ;;
  build)
    install_packages
    build "${1:-release}"
    ;;
  *)
    echo "usage: $0 run [intro options] | test | build [preset]" >&2
    exit 2
    ;;
esac
