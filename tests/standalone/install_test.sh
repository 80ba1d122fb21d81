#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks that the VST3 bundle, the application
# and its desktop entry land where Linux hosts and desktops look for them.
set -euo pipefail
build_dir="$1"
prefix="$(mktemp -d)"
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build_dir" --prefix "$prefix" >/dev/null

fail() { echo "FAIL: $*" >&2; exit 1; }
[ -f "$prefix/lib/vst3/Tolvakor.vst3/Contents/x86_64-linux/Tolvakor.so" ] \
    || fail "no VST3 bundle in lib/vst3"
[ -x "$prefix/bin/Tolvakor" ] || fail "no application in bin"
desktop="$prefix/share/applications/tolvakor.desktop"
[ -f "$desktop" ] || fail "no desktop entry in share/applications"
grep -qx "Exec=$prefix/bin/Tolvakor" "$desktop" || fail "the desktop entry does not start the installed application"
grep -qx "Type=Application" "$desktop" || fail "the desktop entry is not an application"
# The list of installed files is what packagers and uninstall scripts go by: it must name every
# file put into the prefix, and nothing else.
manifest="$build_dir/install_manifest.txt"
[ -f "$manifest" ] || fail "no install_manifest.txt"
grep -qx "$desktop" "$manifest" || fail "install_manifest.txt does not list the desktop entry"
diff <(sort "$manifest") <(find "$prefix" -type f -o -type l | sort) >&2 \
    || fail "install_manifest.txt and the installed files differ"
echo "installed into $prefix: lib/vst3, bin and share/applications"
