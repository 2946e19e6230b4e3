#!/usr/bin/env bash
# Installs every Debian package that the build and the tests need. Idempotent: packages already present are left
# alone and nothing is fetched when all are there. Runs as root or through sudo; nothing is downloaded outside apt.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config git
  # The data generators' --check runs and the scripts that write data.
  python3
  nlohmann-json3-dev
  libcurl4-openssl-dev
  libboost-dev
  libenet-dev
  libbullet-dev
  librecast-dev
  libsqlite3-dev
  libssl-dev
  googletest libgtest-dev libgmock-dev
  libbenchmark-dev
  # UI text: FreeType measures (and the window draws) with the Latin and Thai fonts the localisation needs.
  libfreetype-dev fonts-dejavu-core fonts-thai-tlwg
  # UI atlases: stb_image decodes PNG pages in one call with no further dependency (SDL2_image would pull in
  # the whole SDL stack for headless builds that never open a window).
  libstb-dev
  # The game window: SDL2 for the window, input and the audio device; libepoxy resolves the OpenGL 3.3 core
  # functions at run time (no generated loader in the tree); Mesa's software GL and Xvfb draw the window's
  # screenshots in CI without a screen (xvfb-run needs xauth). Screenshots are PNGs through stb_image_write.
  libsdl2-dev libepoxy-dev libgl1-mesa-dri xvfb xauth
  clang libclang-rt-14-dev
  nodejs
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
# Some node builds carry npm inside the nodejs package and conflict with Debian's npm package: ask for it only
# when no npm command is there.
if ! command -v npm >/dev/null 2>&1; then
  missing+=(npm)
fi

# The push hub's peer check runs the official SignalR JavaScript client, pinned by the lock file in its folder.
install_hub_peer() {
  local peer
  peer="$(cd "$(dirname "$0")/.." && pwd)/tests/hub/peer"
  if [ -f "$peer/package-lock.json" ] && [ ! -d "$peer/node_modules/@microsoft/signalr" ] &&
     command -v npm >/dev/null 2>&1; then
    (cd "$peer" && npm ci --no-audit --no-fund) || echo "install-deps: npm ci failed in $peer" >&2
  fi
}

if [ ${#missing[@]} -eq 0 ]; then
  install_hub_peer
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
  as_root=()
elif command -v sudo >/dev/null 2>&1; then
  as_root=(sudo)
else
  echo "install-deps: need root or sudo to install: ${missing[*]}" >&2
  exit 1
fi

export DEBIAN_FRONTEND=noninteractive
if ! "${as_root[@]}" apt-get install -y --no-install-recommends "${missing[@]}"; then
  "${as_root[@]}" apt-get update
  "${as_root[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
fi
install_hub_peer
