#!/usr/bin/env bash
# The winning recording replayed by the optimised build players run, on the stepped clock, with no
# audio device and no display: it must reach the same victory as the tests' build does.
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
# No audio driver at all: the game's sounds then play silently on the clock's steps.
status=0
XDG_RUNTIME_DIR="$work/run" SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=none \
  ./playshot --step 25 --play victory.rec --frames 12000 >"$work/out.txt" 2>"$work/err.txt" || status=$?
if ! grep -q "^playshot: debriefing: Mission complete$" "$work/err.txt"; then
  echo "release_replay: the optimised build did not win the recorded game (playshot status $status)" >&2
  grep "^playshot: debriefing" "$work/err.txt" >&2 || true
  exit 1
fi
