#!/usr/bin/env bash
# Fetches the source of a Debian package into a folder without touching the
# machine's apt configuration: deb-src entries are derived from the machine's
# own sources into a private state folder.
#   fetch_sources.sh PACKAGE DEST_DIR
set -euo pipefail
package=$1
dest=$2
state="$dest/.apt"
mkdir -p "$state/lists/partial" "$state/sources.list.d"

for f in /etc/apt/sources.list.d/*.sources; do
  [ -e "$f" ] || continue
  sed 's/^Types:.*/Types: deb-src/' "$f" >"$state/sources.list.d/$(basename "$f")"
done
if [ -s /etc/apt/sources.list ]; then
  grep -E '^deb ' /etc/apt/sources.list | sed 's/^deb /deb-src /' \
    >"$state/sources.list.d/main.list" || true
fi

opts=(-o "Dir::Etc::SourceParts=$state/sources.list.d" -o Dir::Etc::SourceList=/dev/null
      -o "Dir::State::Lists=$state/lists" -o Debug::NoLocking=1)
apt-get "${opts[@]}" -qq update
cd "$dest"
apt-get "${opts[@]}" -qq source --download-only "$package" >/dev/null
dpkg-source -x --no-check "$package"_*.dsc >/dev/null 2>&1 || true
