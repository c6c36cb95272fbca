#!/usr/bin/env bash
# Installs the built suite into a temporary folder, as a package would, and checks what a user finds
# there: programs that run and show their licence, language files, valid desktop entries, a valid
# file-type package, man pages, help pages, the copyright file and changelog, and valid AppStream
# entries.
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
    # Vistaglide and worldtuner keep their own version texts, with the package's beside them.
    [ "$prog" = vistaglide ] && expected="vistaglide v2.1.4 Beta (landscape-toolkit $version)"
    [ "$prog" = worldtuner ] && expected="worldtuner 0.41 (version $version)"
    [ $code -eq 0 ] && [ "$(head -n 1 <<< "$out")" = "$expected" ] || fail "$prog --version gave '$out' (exit $code)"
    grep -q 'MIT licence' <<< "$out" || fail "$prog --version shows no licence notice"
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
for page in reliefbench/index.html worldtuner/index.html bandloom/deutsch/index.html bandloom/english/index.html; do
    [ -f "$usr/share/doc/$page" ] || fail "help page $page is not installed"
done
# Every link between help pages leads to a page that is installed.
for page in $(find "$usr/share/doc/reliefbench" "$usr/share/doc/worldtuner" "$usr/share/doc/bandloom" -name '*.html' 2> /dev/null); do
    for link in $(grep -o 'href="[^"#:]*' "$page" | sed 's/^href="//'); do
        [ -f "$(dirname "$page")/$link" ] || fail "$page links to $link, which is not installed"
    done
done

# Licence and history where Debian's tools look for them.
doc=$usr/share/doc/landscape-toolkit
if [ -f "$doc/copyright" ]; then
    grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' "$doc/copyright" ||
        fail "$doc/copyright is not in the machine-readable format"
    grep -q '^License: Expat' "$doc/copyright" || fail "$doc/copyright names no licence"
else
    fail "no copyright file"
fi
if [ -f "$doc/changelog.gz" ]; then
    zcat "$doc/changelog.gz" | head -n 1 | grep -q "^landscape-toolkit ($version)" ||
        fail "the changelog's first entry is not version $version"
else
    fail "no changelog"
fi

# The software-centre entries: one per window program, valid, naming its desktop entry, file
# types and a screenshot.
for prog in reliefbench vistaglide worldtuner routely bandloom; do
    meta=$usr/share/metainfo/$prog.metainfo.xml
    if [ ! -f "$meta" ]; then
        fail "no AppStream entry for $prog"
        continue
    fi
    if command -v appstreamcli > /dev/null; then
        # Warnings are allowed (the component ids are the desktop file names, not reverse
        # domain names: see packaging/README.md); errors are not.
        out=$(appstreamcli validate --no-net "$meta" 2>&1)
        grep -q '^ *E:' <<< "$out" && fail "$meta is not valid: $(grep '^ *E:' <<< "$out" | head -n 3)"
    else
        fail "appstreamcli is missing (scripts/deps.sh installs it)"
    fi
    grep -q "<launchable type=\"desktop-id\">$prog.desktop</launchable>" "$meta" ||
        fail "$meta does not launch $prog.desktop"
    for type in $(sed -n 's/^MimeType=//p' "$usr/share/applications/$prog.desktop" | tr ';' ' '); do
        grep -q "<mediatype>$type</mediatype>" "$meta" || fail "$meta does not provide $type"
    done
    grep -q "<image>.*/$prog.png</image>" "$meta" || fail "$meta has no screenshot"
    [ -f "$(dirname "$0")/../../docs/screenshots/$prog.png" ] || fail "docs/screenshots/$prog.png is missing"
done

[ -f "$usr/share/doc/landscape-toolkit/samples/hills.bmp" ] || fail "samples not installed"

# Vistaglide: its default command store, and every sample project opening
# whole from where it is installed (its terrain found, nothing to warn of).
[ -f "$usr/share/vistaglide/Vistaglide.ini" ] || fail "vistaglide's default command store is not installed"
for tap in "$usr"/share/doc/landscape-toolkit/samples/vistaglide/*.tap; do
    err=$(cd / && HOME="$root" "$usr/bin/vistaglide" --length "$tap" 2>&1 >/dev/null); code=$?
    # Work that takes over a second shows its progress ("Calculating path length... 75%"), as it
    # may on a loaded machine; any other line is a warning.
    err=$(grep -vE '^[A-Z][A-Za-z ]*\.\.\. [0-9]+%$' <<< "$err")
    [ $code -eq 0 ] && [ -z "$err" ] || fail "installed sample $tap: exit $code: $err"
done

if [ $failures -eq 0 ]; then echo "install layout: all checks passed"; fi
exit $((failures > 0))
