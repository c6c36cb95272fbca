#!/usr/bin/env bash
# Installs the Debian packages that the build, the tests and the demo need,
# only those missing. Works as root; uses sudo otherwise.
# `deps.sh fuzz` installs what the fuzz targets need instead.
set -euo pipefail
packages=(cmake ninja-build g++ pkg-config qt6-base-dev libqt6opengl6-dev libgl1-mesa-dev libglu1-mesa-dev
          libgtest-dev libbenchmark-dev libgdal-dev xvfb xauth gdal-bin povray imagemagick fonts-liberation2
          help2man desktop-file-utils libxml2-utils shared-mime-info dpkg-dev file
          openbox x11-utils xdotool time lintian appstream slurm-wlm munge clang-format python3)
# `deps.sh fuzz`: what the fuzz targets need instead (clang and its runtime
# with libFuzzer and the sanitizers).
if [ "${1:-}" = "fuzz" ]; then
  packages=(cmake ninja-build clang libclang-rt-dev time)
fi
missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -eq 0 ]; then
  echo "deps: all packages present"
  exit 0
fi
sudo=()
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo > /dev/null; then
    echo "deps: missing packages: ${missing[*]}" >&2
    echo "deps: not root and sudo is not installed; install them as root (apt-get install ${missing[*]})" >&2
    exit 1
  fi
  sudo=(sudo)
fi
echo "deps: installing ${missing[*]}"
# env puts the variable on apt-get itself: sudo drops the caller's environment.
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
