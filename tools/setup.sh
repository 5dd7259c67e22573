#!/usr/bin/env bash
# Installs what building and testing need, once. Quick when all is there.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
deps="$root/out/deps"

packages=(wine wine32:i386 wine64 g++-mingw-w64-i686 libz-mingw-w64-dev cmake ninja-build
          nasm googletest nlohmann-json3-dev 7zip osslsigncode xvfb xauth xdotool imagemagick
          fonts-liberation fonts-noto-cjk fonts-tlwg-loma-ttf fonts-lohit-deva fonts-lohit-telu
          fonts-freefont-ttf dpkg-dev python3-avro python3-pytest python3-pytest-xdist
          python3-pefile python3-cryptography iproute2 util-linux ccache clang-format)

sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    "${sudo_cmd[@]}" dpkg --add-architecture i386
  fi
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq \
    --no-install-recommends "${missing[@]}" >/dev/null
fi

mkdir -p "$deps"
for src in 7zip android-platform-external-boringssl; do
  if ! compgen -G "$deps/$src-[0-9]*/" >/dev/null; then
    echo "setup: fetching the source of $src"
    "$root/tools/fetch_sources.sh" "$src" "$deps" 2>/dev/null
  fi
done
