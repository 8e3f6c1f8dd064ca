#!/usr/bin/env bash
# Reads the report of a small project through AT-SPI, as a screen reader
# does: starts tavrel on a virtual screen with its own session and
# accessibility buses, runs GO, then reads rows, cells and a link's action,
# and the Contents tree that the View menu shows.
#   bench/atspi_check.sh path/to/tavrel
# Exits 77 (skipped) only when the buses or the virtual screen cannot start.
set -uo pipefail
if (($# != 1)); then
    echo "usage: $0 TAVREL" >&2
    exit 1
fi
python=/usr/bin/python3
for tool in dbus-run-session Xvfb "$python"; do
    if ! command -v "$tool" >/dev/null; then
        echo "SKIPPED: $tool is not installed" >&2
        exit 77
    fi
done
exec dbus-run-session -- "$python" "$(dirname "$0")/atspi_check.py" "$1"
