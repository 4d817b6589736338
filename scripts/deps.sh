#!/usr/bin/env bash
# Installs the build dependencies with apt when one is missing and we are root.
set -euo pipefail
need=()
command -v g++ >/dev/null || need+=(g++)
command -v cmake >/dev/null || need+=(cmake)
command -v make >/dev/null || need+=(make)
[ -f /usr/include/gtest/gtest.h ] || need+=(libgtest-dev)
[ -n "$(find /usr/lib /usr/lib64 -name 'libgomp.so*' 2>/dev/null | head -n 1)" ] || need+=(libgomp1)
if [ ${#need[@]} -gt 0 ]; then
  if [ "$(id -u)" = 0 ]; then
    apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${need[@]}"
  else
    echo "missing build dependencies: ${need[*]} (install them, or run as root)" >&2
    exit 1
  fi
fi
