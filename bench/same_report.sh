#!/usr/bin/env bash
# Checks that two builds of tavrel-report write the same page, byte for byte,
# for every project folder given:
#   bench/same_report.sh OLD/tavrel-report NEW/tavrel-report FOLDER...
set -uo pipefail
if (($# < 3)); then
    echo "usage: $0 OLD_TAVREL_REPORT NEW_TAVREL_REPORT FOLDER..." >&2
    exit 1
fi
old=$1 new=$2
shift 2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
for folder in "$@"; do
    "$old" "$folder" >"$work/old.html" 2>"$work/old.err"; old_code=$?
    "$new" "$folder" >"$work/new.html" 2>"$work/new.err"; new_code=$?
    if [ "$old_code" = "$new_code" ] && cmp -s "$work/old.html" "$work/new.html"; then
        echo "same: $folder ($(wc -c <"$work/new.html") bytes, exit $new_code)"
    else
        echo "DIFFERENT: $folder (exit $old_code / $new_code)"
        cmp "$work/old.html" "$work/new.html" | head -n 1
        status=1
    fi
done
exit $status
