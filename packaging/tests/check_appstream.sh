#!/usr/bin/env bash
# Validates the AppStream entries of a built package, as a distribution's tools would see them:
# unpacked, with their desktop entries and icons beside them. Errors fail; warnings are shown.
#   check_appstream.sh PACKAGE.deb
set -u
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
dpkg-deb -x "$1" "$tree" || exit 1
out=$(appstreamcli validate-tree --no-net "$tree" 2>&1)
echo "$out"
if grep -q '^ *E:' <<< "$out"; then
    echo "AppStream: errors in the package's entries"
    exit 1
fi
echo "AppStream: no errors ($(ls "$tree/usr/share/metainfo" | wc -l) entries)"
