#!/usr/bin/env bash
# tavrel-web-bench with the peers side by side, pinned to two cores.
#   bench/web_peers.sh BUILD_FOLDER [RUNS]
# Peers: Debian's linkchecker (apt-get install linkchecker) and npm's
# linkinator, installed outside the repository:
#   mkdir /tmp/linkinator && (cd /tmp/linkinator && npm install linkinator)
#   LINKINATOR=/tmp/linkinator/node_modules/.bin/linkinator bench/web_peers.sh build
# A peer that is not there is left out. CORES (default 2,3) pins the run.
set -euo pipefail
build=${1:?usage: bench/web_peers.sh BUILD_FOLDER [RUNS]}
runs=${2:-3}
report=$build/src/tavrel-report
peers=(-- "tavrel --web-total-limit 100" "$report" --check --web --web-total-limit 100 --web-max-age 0
       --web-cache {cache} --fail-on never {project})
linkinator=${LINKINATOR:-}
if [[ -n $linkinator && -x $linkinator ]]; then
    peers+=(-- "linkinator --concurrency 32" "$linkinator" {page} --concurrency 32
            -- "linkinator (default 100)" "$linkinator" {page})
fi
if command -v linkchecker >/dev/null; then
    # Its own per-host rate limit (10 a second by default) lifted, threads
    # as many as Tavrel's requests in all; it runs as nobody under root.
    config=$(mktemp -d)/linkcheckerrc
    printf '[checking]\nthreads=32\nmaxrequestspersecond=1000\n' >"$config"
    chmod -R a+rX "$(dirname "$config")"
    peers+=(-- "linkchecker -t 32" linkchecker -f "$config" --check-extern -r 1 --no-robots -o none --no-status {page}
            -- "linkchecker -t 100" linkchecker -f "$config" -t 100 --check-extern -r 1 --no-robots -o none
               --no-status {page})
fi
# The peers write their progress to standard error.
taskset -c "${CORES:-2,3}" "$build/bench/tavrel-web-bench" "$report" "$runs" "${peers[@]}" 2>/dev/null
