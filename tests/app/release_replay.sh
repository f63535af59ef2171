#!/usr/bin/env bash
# The winning recording replayed by the optimised build players run, on the stepped clock, with no
# audio device and no display: it must reach the same victory as the tests' build does.
#
#   release_replay.sh SOURCE_DIR TEST_BUILD_DIR WORK_DIR
#
# Only playshot is built optimised, in WORK_DIR/release (the flags of scripts/run's build, so the
# compiler cache shares its objects with it); the demo data is laid out by the test build's tools,
# which write the same files whatever their optimisation.
set -euo pipefail
source_dir="$1"
test_build="$2"
work="$3"
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$source_dir}" CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
release="$work/release"
cmake -S "$source_dir" -B "$release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVH_TESTS=OFF -DVH_BENCH=OFF \
  -DVH_SANITIZE=OFF -DVH_SHARED_GAME=OFF >/dev/null
cmake --build "$release" --target playshot >/dev/null
game="$work/game"
rm -rf "$game"
"$source_dir/scripts/demo" "$test_build" "$game" >/dev/null
cp -f "$release/playshot" "$game/playshot"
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
