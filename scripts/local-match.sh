#!/usr/bin/env bash
# One whole match on this machine with one command: starts the local service stack, then N headless game clients
# (separate processes over real UDP) that sign in as guests, quick-match into one room, get ready, start and
# wander through the match until its end, each writing a report of JSON lines.
#
#   scripts/local-match.sh [N] [--full] [--build DIR] [--keep]
#
#   N          players, 2 to 8 (default 4); the stack's rooms hold N, so matchmaking groups them at once
#   --full     the game data's own phase lengths (about four minutes); by default the phases are a few seconds
#   --build    the build folder holding apps/ (default build/dev, else build/release)
#   --keep     keep the run's folder (scripts, reports, logs) and print its path
#
# Exit 0 when every client reached the match's end; 1 otherwise (the failing client's report says why).
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)

players=4
full=0
keep=0
build=""
while [[ $# -gt 0 ]]; do
    case "$1" in
        --full) full=1 ;;
        --keep) keep=1 ;;
        --build) build="$2"; shift ;;
        [0-9]*) players="$1" ;;
        *) echo "local-match.sh: unknown argument '$1' (usage: local-match.sh [N] [--full] [--build DIR] [--keep])" >&2
           exit 2 ;;
    esac
    shift
done
if ! [[ "$players" =~ ^[0-9]+$ ]] || (( players < 2 || players > 8 )); then
    echo "local-match.sh: N must be a number of players from 2 to 8, not '$players'" >&2
    exit 2
fi
if [[ -z "$build" ]]; then
    for candidate in build/dev build/release; do
        if [[ -x "$candidate/apps/hushling/hushling" && -x "$candidate/apps/hushling-services/hushling-services" ]]; then
            build="$candidate"
            break
        fi
    done
fi
game="$build/apps/hushling/hushling"
services="$build/apps/hushling-services/hushling-services"
if [[ -z "$build" || ! -x "$game" || ! -x "$services" ]]; then
    echo "local-match.sh: no built hushling and hushling-services (build them: cmake --build --preset dev" \
         "--target hushling hushling-services)" >&2
    exit 2
fi

run=$(mktemp -d "${TMPDIR:-/tmp}/hushling-match.XXXXXX")
stack_pid=""
client_pids=()
cleanup() {
    for pid in "${client_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    if [[ -n "$stack_pid" ]]; then kill "$stack_pid" 2>/dev/null || true; wait "$stack_pid" 2>/dev/null || true; fi
    if (( keep )); then echo "run folder: $run"; else rm -rf "$run"; fi
}
trap cleanup EXIT

# The stack's game data: rooms of N, and (unless --full) short phases.
mkdir -p "$run/stack"
python3 - "$ROOT/data/hushling-gamedata.json" "$run/stack/hushling-gamedata.json" "$players" "$full" <<'EOF'
import json, sys
source, target, players, full = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4] == "1"
with open(source) as f:
    data = json.load(f)
info = data["game_info"]
info["max_player_per_room"] = players
info["min_player_per_room"] = min(info.get("min_player_per_room", 2), players)
info["start_match_countdown_duration"] = 3.0
if not full:
    data["gameplay_phase_config"].update({"phase_pre_day1": 4, "phase_play_day1": 6, "phase_pre_night1": 3,
                                          "phase_play_night1": 6, "phase_play_day2": 6, "phase_transition": 1})
with open(target, "w") as f:
    json.dump(data, f)
EOF

HUSHLING_DATA="$run/stack" "$services" >"$run/stack/out.txt" 2>"$run/stack/log.txt" &
stack_pid=$!
address=""
for _ in $(seq 100); do
    address=$(sed -n 's/^services \(http:\/\/127\.0\.0\.1:[0-9]*\)$/\1/p' "$run/stack/out.txt")
    [[ -n "$address" ]] && break
    kill -0 "$stack_pid" 2>/dev/null || break
    sleep 0.1
done
if [[ -z "$address" ]]; then
    echo "local-match.sh: the service stack did not start:" >&2
    cat "$run/stack/log.txt" >&2
    exit 1
fi
echo "services $address"

for ((i = 0; i < players; i++)); do
    mkdir -p "$run/client-$i/home"
    cat >"$run/client-$i/script.json" <<EOF
{
  "steps": [
    {"step": "signIn", "name": "Player$((i + 1))"},
    {"step": "quickMatch", "timeout": 60},
    {"step": "ready"},
    {"step": "start", "players": $players},
    {"step": "waitFor", "event": "matchStarted", "timeout": 60},
    {"step": "waitFor", "event": "matchEnd", "timeout": 600},
    {"step": "wait", "seconds": 2},
    {"step": "quit"}
  ],
  "match": [
    {"step": "wander", "seed": $((i + 1)), "seconds": 600}
  ]
}
EOF
    XDG_DATA_HOME="$run/client-$i/home" "$game" --headless --services "$address" \
        --script "$run/client-$i/script.json" --report "$run/client-$i/report.jsonl" \
        >"$run/client-$i/log.txt" 2>&1 &
    client_pids+=($!)
done

failed=0
for ((i = 0; i < players; i++)); do
    if wait "${client_pids[$i]}"; then
        status="reached the end"
    else
        status="FAILED ($(grep -o '"reason":"[^"]*"' "$run/client-$i/report.jsonl" | tail -1))"
        failed=1
    fi
    room=$(grep -o '"event":"room","code":"[A-Za-z0-9]*"' "$run/client-$i/report.jsonl" | tail -1 | sed 's/.*"code":"//;s/"//')
    results=$(grep -c '"event":"result"' "$run/client-$i/report.jsonl" || true)
    last=$(grep -o '"event":"gameplayState","state":[0-9]*' "$run/client-$i/report.jsonl" | tail -1 | sed 's/.*://')
    echo "client $((i + 1)): room ${room:-none}, last match state ${last:-none}, result tables $results, $status"
done
client_pids=()
exit $failed
