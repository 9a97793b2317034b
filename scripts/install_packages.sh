#!/usr/bin/env bash
# Installs the Debian packages of the named lists in scripts/packages/ that are missing:
#   build  what compiling the game needs      run   what the game needs to run
#   test   what the tests and benchmarks need  fuzz  clang and its fuzzer and sanitizer runtimes
# Uses sudo when not run as root; installs nothing when all are there.
# Usage: scripts/install_packages.sh LIST...
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
wanted=()
for list in "$@"; do
  file="$here/scripts/packages/$list.txt"
  [ -f "$file" ] || { echo "install_packages: no list $file" >&2; exit 2; }
  mapfile -t -O "${#wanted[@]}" wanted < "$file"
done
missing=()
for pkg in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
done
if ((${#missing[@]})); then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  $sudo apt-get update -q
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi
