#!/usr/bin/env bash
# Installs what building and testing need on a Debian machine (skips what is already there).
set -euo pipefail
packages=(cmake ninja-build g++ pkg-config qt6-base-dev libgtest-dev libgmock-dev libbenchmark-dev
          ccache clang libclang-rt-14-dev liblua5.4-dev libgif-dev zlib1g-dev
          fonts-liberation fonts-dejavu-core poppler-utils cmark
          desktop-file-utils xdg-utils shared-mime-info libfile-mimeinfo-perl man-db)
missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
