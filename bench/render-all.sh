#!/bin/bash
# Renders every factory preset and the heaviest settings at 44.1, 48, 96 and 192 kHz on every
# instruction-set target into one folder, to compare the sound before and after a change:
#   bench/render-all.sh BUILD_DIR OUT_DIR [SECONDS]     (JOBS=n renders in parallel, default 4)
#   bench/render-all.sh --compare BEFORE AFTER          lists the renders that differ
set -euo pipefail

if [ "${1:-}" = "--compare" ]; then
    before=$2 after=$3 differ=0 same=0
    for f in "$before"/*.wav; do
        name=$(basename "$f")
        if cmp -s "$f" "$after/$name"; then
            same=$((same + 1))
        else
            echo "differs: $name"
            differ=$((differ + 1))
        fi
    done
    echo "$same identical, $differ differ"
    [ "$differ" -eq 0 ]
    exit
fi

build=$1 out=$2 seconds=${3:-4}
# The built-in phrase is made of whole 4 s riffs: anything shorter renders silence.
if ! awk -v s="$seconds" 'BEGIN { exit !(s >= 4) }'; then
    echo "render-all.sh: SECONDS must be at least 4 (one riff of the phrase), not $seconds" >&2
    exit 2
fi
here=$(cd "$(dirname "$0")/.." && pwd)
render=$(cd "$build" && pwd)/tolvakor_render
mkdir -p "$out"

presets=()
while IFS= read -r -d '' p; do presets+=("$p"); done \
    < <(find "$here/presets/factory" -name '*.tolvakor' -print0 | sort -z)

for rate in 44100 48000 96000 192000; do
    for target in baseline avx2 avx512 reference; do
        printf '%s\0' "$rate" "$target" "worst-case" "--worst-case"
        for p in "${presets[@]}"; do
            name=$(basename "$p" .tolvakor)
            printf '%s\0' "$rate" "$target" "${name// /_}" "--preset=$p"
        done
    done
done | xargs -0 -n 4 -P "${JOBS:-4}" bash -c '
    choice=$4
    [ "$choice" = --worst-case ] && set -- "$1" "$2" "$3" --worst-case || set -- "$1" "$2" "$3" --preset "${choice#--preset=}"
    "$0" --rate "$1" --target "$2" --seconds '"$seconds"' "$4" ${5:+"$5"} --out "'"$out"'/$3-$1-$2.wav" > /dev/null' "$render"
