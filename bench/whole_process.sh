#!/usr/bin/env bash
# Whole processes as users run them, side by side: tavrel-report's GO
# (FOLDER > /dev/null), its --check --all, and the read floor (open, read and
# close the project's topic files from a list), pinned to two cores and
# interleaved run by run, on generated projects of 20,000 and 50,000 topics of
# both kinds. Prints medians of wall time and peak RSS, and the medians of the
# ratios of each run's round.
#
#   bench/whole_process.sh [--runs N] [--cores A,B] [--sizes "N..."] BUILD [BEFORE_BUILD]
#
# BUILD (and BEFORE_BUILD, whose tavrel-report then runs in the same rounds)
# is a build folder with src/tavrel-report and bench/tavrel-read-floor; the
# projects are generated with BUILD's tavrel-generate-project into
# $TAVREL_BENCH_PROJECTS/whole-process (default /tmp/tavrel-bench-projects).
set -euo pipefail

runs=11 cores=12,13 sizes="20000 50000"
while (($#)); do
    case $1 in
        --runs) runs=$2; shift 2 ;;
        --cores) cores=$2; shift 2 ;;
        --sizes) sizes=$2; shift 2 ;;
        *) break ;;
    esac
done
if (($# < 1 || $# > 2)); then
    sed -n '2,14p' "$0" >&2
    exit 1
fi
build=$1 before=${2:-}
report=$build/src/tavrel-report floor=$build/bench/tavrel-read-floor generate=$build/bench/tavrel-generate-project
for program in "$report" "$floor" "$generate" ${before:+"$before/src/tavrel-report"}; do
    [ -x "$program" ] || { echo "not found: $program" >&2; exit 1; }
done
[ -x /usr/bin/time ] || { echo "needs /usr/bin/time (apt-get install time)" >&2; exit 1; }

root=${TAVREL_BENCH_PROJECTS:-/tmp/tavrel-bench-projects}/whole-process
mkdir -p "$root"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# project SIZE KIND: the folder, generated once (the stamp is written last).
project() {
    local folder=$root/topics-$1${2:+-$2}
    if [ ! -e "$folder/complete.stamp" ]; then
        rm -rf "$folder"
        "$generate" ${2:+--well-kept} "$folder" "$1" >&2
        touch "$folder/complete.stamp"
    fi
    echo "$folder"
}

# measure NAME COMMAND...: one run, pinned; appends "wall_µs peak_KiB" to $work/NAME.
measure() {
    local name=$1
    shift
    local start=$EPOCHREALTIME
    taskset -c "$cores" /usr/bin/time -f '%M' -o "$work/rss" "$@" >/dev/null 2>"$work/err" \
        || { echo "failed: $*" >&2; cat "$work/err" >&2; exit 1; }
    local end=$EPOCHREALTIME
    echo "$((${end/./} - ${start/./})) $(tail -n 1 "$work/rss")" >>"$work/$name"
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
column_of() { awk -v c="$2" '{ print $c }' "$work/$1"; }
ms() { awk '{ printf "%.0f", $1 / 1000 }'; }
mb() { awk '{ printf "%.1f", $1 * 1024 / 1e6 }'; } # KiB to MB (10^6 bytes)
# The median over the rounds of A's wall time over B's, both of the same round.
ratio() { paste -d ' ' "$work/$1" "$work/$2" | awk '{ printf "%.3f\n", $1 / $3 }' | median; }

echo "cores $cores, $runs runs each, interleaved; wall times in ms and peak RSS in MB (10^6 bytes), medians"
header="| project | floor | GO | GO / floor | check --all | check / GO | GO peak RSS | page | RSS / page |"
[ -n "$before" ] && header+=" GO before | GO before / floor | check before | check / GO before | RSS before |"
echo "$header"
echo "$header" | sed 's/[^|]/-/g; s/-|/:|/g; s/^|-/|-/'
for size in $sizes; do
    for kind in "" well-kept; do
        folder=$(project "$size" "$kind")
        find "$folder/Topics" -type f -iname '*.xml' >"$work/list"
        "$report" "$folder" >"$work/page.html"
        page_bytes=$(wc -c <"$work/page.html")
        # Warm the page cache before the first timed run.
        "$floor" "$work/list" >/dev/null
        rm -f "$work"/{floor,go,check,go_before,check_before}
        for ((run = 0; run < runs; ++run)); do
            measure floor "$floor" "$work/list"
            measure go "$report" "$folder"
            measure check "$report" --check --all --fail-on never "$folder"
            if [ -n "$before" ]; then
                measure go_before "$before/src/tavrel-report" "$folder"
                measure check_before "$before/src/tavrel-report" --check --all --fail-on never "$folder"
            fi
        done
        go_rss=$(column_of go 2 | median)
        row="| $size ${kind:-as found} | $(column_of floor 1 | median | ms) | $(column_of go 1 | median | ms)"
        row+=" | $(ratio go floor)× | $(column_of check 1 | median | ms) | $(ratio check go)×"
        row+=" | $(echo "$go_rss" | mb) | $(awk -v b="$page_bytes" 'BEGIN { printf "%.1f", b / 1e6 }')"
        row+=" | $(awk -v r="$go_rss" -v b="$page_bytes" 'BEGIN { printf "%.2f", r * 1024 / b }')×"
        if [ -n "$before" ]; then
            row+=" | $(column_of go_before 1 | median | ms) | $(ratio go_before floor)× | $(column_of check_before 1 | median | ms)"
            row+=" | $(ratio check_before go_before)×"
            row+=" | $(column_of go_before 2 | median | mb) |"
        else
            row+=" |"
        fi
        echo "$row"
    done
done
