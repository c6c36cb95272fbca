#!/usr/bin/env bash
# Installs the built suite into a temporary folder, as a package would, and checks what a user finds
# there: programs that run, language files, valid desktop entries, a valid file-type package, man pages.
set -u
build=$1
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

if ! DESTDIR="$root" cmake --install "$build" --prefix /usr > "$root/install.log" 2>&1; then
    cat "$root/install.log"
    echo "FAIL: cmake --install"
    exit 1
fi
usr=$root/usr
version=$(sed -n 's/.*kSuiteVersion = "\(.*\)";/\1/p' "$build/generated/common/suite_version.h")

for prog in bitrelief reliefbench vistaglide worldtuner routely bandloom; do
    exe=$usr/bin/$prog
    [ -x "$exe" ] || { fail "$prog is not installed in bin/"; continue; }
    out=$(QT_QPA_PLATFORM=offscreen "$exe" --version 2>&1); code=$?
    expected="$prog $version"
    [ "$prog" = worldtuner ] && expected="worldtuner 0.41 (version $version)"
    [ $code -eq 0 ] && [ "$out" = "$expected" ] || fail "$prog --version gave '$out' (exit $code)"
    QT_QPA_PLATFORM=offscreen "$exe" --help > /dev/null 2>&1 || fail "$prog --help failed"
    page=$usr/share/man/man1/$prog.1.gz
    if [ -f "$page" ]; then
        zcat "$page" | grep -q '^\.TH' || fail "$page is no man page"
    else
        fail "no man page for $prog"
    fi
done

for prog in reliefbench vistaglide worldtuner routely bandloom; do
    entry=$usr/share/applications/$prog.desktop
    if [ -f "$entry" ]; then
        desktop-file-validate "$entry" || fail "$entry is not valid"
        grep -q "^Exec=$prog %f$" "$entry" || fail "$entry does not start $prog with the file"
    else
        fail "no desktop entry for $prog"
    fi
    [ -f "$usr/share/icons/hicolor/scalable/apps/$prog.svg" ] || fail "no icon for $prog"
done

for lang in deutsch.bll english.bll; do
    [ -f "$usr/share/bandloom/language/$lang" ] || fail "bandloom language file $lang is not installed"
done

mime=$usr/share/mime/packages/landscape-toolkit.xml
if [ -f "$mime" ]; then
    xmllint --noout "$mime" || fail "$mime is not well-formed"
    if update-mime-database "$usr/share/mime" > /dev/null 2>&1; then
        for ext in ter tgw srf smr atm tap cpf bl2 tgs; do
            grep -q "\*\.$ext\$" "$usr/share/mime/globs" || fail "no file type for .$ext"
        done
        grep -q 'application/x-terragen-terrain' "$usr/share/mime/magic" 2>/dev/null ||
            grep -aq 'TERRAGENTERRAIN' "$usr/share/mime/magic" || fail "terrain magic missing"
    else
        fail "update-mime-database refused the file types"
    fi
else
    fail "file types not installed"
fi

[ -f "$usr/share/doc/vistaglide/index.html" ] || fail "vistaglide's help pages are not installed"
[ -f "$usr/share/doc/routely/routely.html" ] || fail "routely's help page is not installed"

[ -f "$usr/share/doc/landscape-toolkit/samples/hills.bmp" ] || fail "samples not installed"

if [ $failures -eq 0 ]; then echo "install layout: all checks passed"; fi
exit $((failures > 0))
