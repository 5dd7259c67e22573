#!/usr/bin/env bash
# ./dev package APP_DIR OUT_DIR [CERT KEY]
# From a folder of application files makes OUT_DIR/tarna_package, a 7z
# archive of those files with the installer's setup.exe and the two file
# lists added, and OUT_DIR/TarnaSetup.exe, the installer host carrying that
# archive. Programs and resource packs the folder lacks come from the sample
# application. With a certificate and key (PEM), the setup.exe inside the
# archive and TarnaSetup.exe are signed.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out="$root/out"
host="$out/setup.exe"
sample="$out/sample"

usage() {
  sed -n 2p "$0" | sed 's/^# //' >&2
  exit 2
}
[ $# -eq 2 ] || [ $# -eq 4 ] || usage
app_dir=$1
out_dir=$2
cert=${3:-}
key=${4:-}
[ -d "$app_dir" ] || { echo "package: $app_dir is not a folder" >&2; exit 2; }
[ -f "$host" ] || { echo "package: $host is missing; run ./dev build" >&2; exit 1; }
for f in "$cert" "$key"; do
  [ -z "$f" ] || [ -f "$f" ] || { echo "package: $f is missing" >&2; exit 2; }
done

# Kept out of "files_list": the lists themselves, the starter (copied to the
# installation folder by a step of its own) and the taskbar helpers (of which
# the installer keeps the one that fits the machine).
not_listed=(files_list root_files_list starter.exe setup_helper.exe setup_helper_64.exe)
sample_programs=(tarna.exe starter.exe setup_helper.exe setup_helper_64.exe)

sign() {
  local file=$1
  [ -n "$cert" ] || return 0
  osslsigncode sign -certs "$cert" -key "$key" -h sha256 -in "$file" -out "$file.signed" >/dev/null
  mv "$file.signed" "$file"
}

mkdir -p "$out_dir"
out_dir=$(cd "$out_dir" && pwd)
staging=$(mktemp -d)
trap 'rm -rf "$staging"' EXIT

echo "package: gathering $app_dir"
cp -a "$app_dir/." "$staging/"
for program in "${sample_programs[@]}"; do
  if [ ! -e "$staging/$program" ]; then
    echo "package: using the sample's $program"
    cp "$sample/$program" "$staging/"
  fi
done
if [ ! -e "$staging/tarna_100_percent.pak" ]; then
  echo "package: using the sample's resource packs"
  (cd "$sample" && find . -name '*.pak' -o -name '*.pak.info' | sed 's|^\./||' |
     while read -r pack; do
       mkdir -p "$staging/$(dirname "$pack")"
       cp "$pack" "$staging/$pack"
     done)
fi
cp "$host" "$staging/setup.exe"
sign "$staging/setup.exe"

# One relative path a line, '/' between folders, each line ended by CRLF.
# Nothing of the sample goes to the installation folder's root, so the root
# list stays empty.
(cd "$staging" && find . -type f | sed 's|^\./||' | LC_ALL=C sort) |
  while read -r file; do
    skip=
    for name in "${not_listed[@]}"; do [ "$file" = "$name" ] && skip=1; done
    [ -n "$skip" ] || printf '%s\r\n' "$file"
  done > "$staging/files_list"
: > "$staging/root_files_list"

echo "package: packing $out_dir/tarna_package"
# 7-Zip adds ".7z" to a name without an extension, so the archive is made
# under that name and then renamed. One solid block per file extension: the
# installer's version check takes setup.exe alone out of the package, and a
# reader of a solid block decodes everything before the file it wants.
archive="$out_dir/tarna_package.7z"
rm -f "$out_dir/tarna_package" "$archive"
(cd "$staging" && 7zz a -t7z -mx=5 -ms=e -bd -bso0 "$archive" .)
mv "$archive" "$out_dir/tarna_package"

echo "package: writing $out_dir/TarnaSetup.exe"
/usr/bin/python3 "$root/tools/append_payload.py" "$host" "$out_dir/tarna_package" \
  "$out_dir/TarnaSetup.exe"
sign "$out_dir/TarnaSetup.exe"
[ -z "$cert" ] || echo "package: signed setup.exe and TarnaSetup.exe"
echo "package: done"
