#!/usr/bin/env bash
# The winning recording replayed by the optimised build players run, on the stepped clock, with no
# audio device and no display: it must reach the same victory as the tests' build does. It is then
# replayed again in the same folder, after the first replay left its files there (the ships' learned
# memory, the macros, the options) and with one render worker instead of the machine's count: the
# second game must show the same pictures at the same requests and win as well.
#
#   release_replay.sh SOURCE_DIR TEST_BUILD_DIR PLAYSHOT WORK_DIR
#
# PLAYSHOT is the optimised playshot the test build's release sub-build made (scripts/run's
# flags); the demo data is laid out by the test build's tools, which write the same files
# whatever their optimisation.
set -euo pipefail
source_dir="$1"
test_build="$2"
playshot="$3"
work="$4"
game="$work/game"
rm -rf "$game"
"$source_dir/scripts/demo" "$test_build" "$game" >/dev/null
cp -f "$playshot" "$game/playshot"
cp -f "$source_dir/tests/data/recordings/victory.rec" "$game/"
mkdir -p "$work/run"
chmod 700 "$work/run"
cd "$game"
# The first fight, the arrival in Vesk Reach, the navigation screen and the wait there.
requests=(1000 3000 5550 7000)
# Replay NAME [ENV...]: one replay, its pictures named after NAME; fails without the victory.
replay() {
  local name="$1"
  shift
  local shots=() status=0
  for at in "${requests[@]}"; do
    shots+=(--shot-at "$at:$name-$at.bmp")
  done
  # No audio driver at all: the game's sounds then play silently on the clock's steps.
  env "$@" XDG_RUNTIME_DIR="$work/run" SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=none \
    ./playshot --step 25 --play victory.rec --frames 13500 "${shots[@]}" \
    >"$work/$name.out.txt" 2>"$work/$name.err.txt" || status=$?
  if ! grep -q "^playshot: debriefing: Mission complete$" "$work/$name.err.txt"; then
    echo "release_replay: the optimised build did not win the recorded game ($name, playshot status $status)" >&2
    grep "^playshot: debriefing" "$work/$name.err.txt" >&2 || true
    return 1
  fi
}
replay first
replay again VH_WORKER_THREADS=1
for at in "${requests[@]}"; do
  if ! cmp -s "first-$at.bmp" "again-$at.bmp"; then
    echo "release_replay: the second replay in the same folder shows another picture at request $at" >&2
    exit 1
  fi
done
