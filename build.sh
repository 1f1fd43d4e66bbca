#!/usr/bin/env bash
# Set-up, build and run on a Debian 12 machine.
#   ./build.sh run [intro options]   install what is missing, build (release), run the presentation
#   ./build.sh test                  install what is missing, build (ci preset), run every test, then a
#                                    short smoke run of every fuzz target (clang, fuzz preset)
#   ./build.sh build [preset]        only build
#   ./build.sh web [--serve [PORT]]  build the browser version into build/web/site (and serve it on
#                                    127.0.0.1)
set -euo pipefail
cd "$(dirname "$0")"

PACKAGES=(build-essential cmake ninja-build pkg-config git
  libsdl2-dev libpng-dev zlib1g-dev libfreetype-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  libxmp-dev libopenmpt-dev
  fonts-dejavu-core fonts-dejavu-extra console-setup-linux
  ffmpeg sox openmpt123 xmp xvfb xauth time
  emscripten chromium python3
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

# The browser version: the generators run natively (in the native build `native`), then
# emscripten builds the program and the machine with the browser host.
build_web() {
  local native=$1
  export NODE_PATH=/usr/share/nodejs  # Debian's emscripten finds Debian's node-acorn there
  cmake --preset "$native" >/dev/null
  cmake --build --preset "$native" --target art_tables objects_tables console_font kalvor_module effect_sample
  cmake --preset web -DKALVOR_NATIVE_BUILD="$PWD/build/$native" >/dev/null
  cmake --build --preset web
}

# The browser tests (tests/web): headless Chromium against the site and the native binaries.
web_tests() {
  local native=$1
  command -v npm >/dev/null || { echo "npm is missing (install Debian's npm package)" >&2; exit 1; }
  (cd tests/web && npm ci --no-audit --no-fund --loglevel=error)
  # One native export for every test file to hold the pages against.
  local exported
  exported=$(mktemp -d)
  env -i "$PWD/build/$native/bin/intro" --render "$exported" >/dev/null
  local status=0
  KALVOR_NATIVE_BIN="$PWD/build/$native/bin" KALVOR_SITE="$PWD/build/web/site" KALVOR_NATIVE_EXPORT="$exported" \
    node --test --test-concurrency=1 tests/web/ || status=$?
  rm -rf "$exported"
  return $status
}

serve_site() {
  local port=${1:-8070}
  echo "Serving the browser version at http://127.0.0.1:$port/ (player: http://127.0.0.1:$port/player.html); Ctrl+C stops" >&2
  exec python3 -m http.server --bind 127.0.0.1 --directory build/web/site "$port"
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
    build_web ci
    web_tests ci
    fuzz/smoke.sh
    ;;
  web)
    install_packages
    build_web release
    echo "The browser version is in build/web/site" >&2
    if [ "${1:-}" = "--serve" ]; then serve_site "${2:-}"; fi
    ;;
  build)
    install_packages
    build "${1:-release}"
    ;;
  *)
    echo "usage: $0 run [intro options] | test | build [preset] | web [--serve [PORT]]" >&2
    exit 2
    ;;
esac
