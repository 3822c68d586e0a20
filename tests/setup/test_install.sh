#!/bin/bash
# The README's install command, into a temporary folder: every installed file is there.
#   test_install.sh BUILD_DIR PREFIX
set -euo pipefail
build=${1:?usage: test_install.sh BUILD_DIR PREFIX}
prefix=${2:?usage: test_install.sh BUILD_DIR PREFIX}
dest=$(mktemp -d "${TMPDIR:-/tmp}/sectorix-install.XXXXXX")
trap 'rm -rf "$dest"' EXIT

DESTDIR=$dest cmake --install "$build" >"$dest.log" 2>&1 || {
  cat "$dest.log" >&2
  rm -f "$dest.log"
  exit 1
}
rm -f "$dest.log"

root=$dest$prefix
status=0
for file in bin/sectorix share/applications/sectorix.desktop \
  share/icons/hicolor/32x32/apps/sectorix.png share/man/man1/sectorix.1 \
  share/doc/sectorix/help/index.html; do
  if [ ! -s "$root/$file" ]; then
    echo "FAIL: $prefix/$file was not installed" >&2
    status=1
  fi
done
[ -x "$root/bin/sectorix" ] || { echo "FAIL: the installed program is not executable" >&2; status=1; }
# The installed program runs and the icon is a PNG picture of 32 x 32 pixels.
"$root/bin/sectorix" --version | grep -q '^sectorix ' || { echo "FAIL: --version" >&2; status=1; }
file_info=$(python3 -c 'import struct, sys
d = open(sys.argv[1], "rb").read(24)
print(d[:8] == b"\x89PNG\r\n\x1a\n", *struct.unpack(">II", d[16:24]))' \
  "$root/share/icons/hicolor/32x32/apps/sectorix.png")
[ "$file_info" = "True 32 32" ] || { echo "FAIL: icon is not a 32x32 PNG ($file_info)" >&2; status=1; }
exit $status
