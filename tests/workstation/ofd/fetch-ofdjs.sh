#!/usr/bin/env bash
# Fetches the independent OFD reader the peer test renders our packages with (npm package ofd.js,
# version 0.2.6) into a cache outside the tree, once. Only the package's own tarball is fetched,
# checked against its pinned checksum, and unpacked; nothing of it runs outside the test's browser.
#   fetch-ofdjs.sh [cache folder]   (default $VORN_OFDJS_CACHE, else ~/.cache/vorn-ofdjs)
set -euo pipefail
cache="${1:-${VORN_OFDJS_CACHE:-$HOME/.cache/vorn-ofdjs}}"
version=0.2.6
sha512=a810b86c3e5f0b67bea968366a9ea96a3014d5197f1bafa5e8d53131581d7174ed8d671d452603e9eeb758682628012e1387e39a7b732176703836b08d6990bb
lib="$cache/ofd.js-$version/package/lib/ofd.umd.min.js"
if [ -f "$lib" ] && [ -f "$cache/ofd.js-$version/checked" ]; then
  exit 0
fi
if ! command -v npm >/dev/null 2>&1; then
  echo "fetch-ofdjs: npm is missing (scripts/install-deps.sh installs it)" >&2
  exit 1
fi
mkdir -p "$cache"
work="$(mktemp -d "$cache/fetch.XXXXXX")"
trap 'rm -rf "$work"' EXIT
(cd "$work" && npm pack --silent --ignore-scripts "ofd.js@$version" >/dev/null)
tarball="$work/ofd.js-$version.tgz"
actual="$(sha512sum "$tarball" | cut -d' ' -f1)"
if [ "$actual" != "$sha512" ]; then
  echo "fetch-ofdjs: ofd.js $version has an unexpected checksum $actual" >&2
  exit 1
fi
rm -rf "$cache/ofd.js-$version"
mkdir -p "$work/unpacked"
tar -xzf "$tarball" -C "$work/unpacked"
mv "$work/unpacked" "$cache/ofd.js-$version"
touch "$cache/ofd.js-$version/checked"
echo "fetch-ofdjs: ofd.js $version in $cache/ofd.js-$version"
