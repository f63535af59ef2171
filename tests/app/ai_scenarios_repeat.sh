#!/usr/bin/env bash
# Every AI scenario of the showcase, counted, twice, each run in a fresh game folder of its own
# (the second at another path): the two lines of figures must be the same. A counted run steps a
# clock of its own from 0, so nothing of the machine (its uptime, how long start-up took, the
# folder) may reach the figures.
#
#   ai_scenarios_repeat.sh SOURCE_DIR TEST_BUILD_DIR SHOWCASE WORK_DIR
#
# SHOWCASE is the optimised showcase the test build's release sub-build made (scripts/run's flags);
# the demo data is laid out by the test build's tools, which write the same files whatever their
# optimisation.
set -euo pipefail
source_dir="$1"
test_build="$2"
showcase="$3"
work="$4"
rm -rf "$work"
mkdir -p "$work"
layout="$work/layout"
"$source_dir/scripts/demo" "$test_build" "$layout" >/dev/null
# The frames of each run: long enough for the ships to meet the belts' rocks, the planets and each
# other, short enough for two runs of all of them in a few minutes on two cores.
scenarios=(
  "crossing 1800" "duel 1800" "battle 1500" "attackruns 1800" "environment 900" "boarding 1200" "hold 1200"
  "warp 1200" "defend 1200" "orders 1200" "escort 900" "patrol 1200" "terrain 900"
)

# run NAME FRAMES FOLDER: one counted run in a fresh copy of the game folder; its line of figures
# (or what went wrong) is left in FOLDER.txt.
run() {
  local name="$1" frames="$2" folder="$3" status=0
  mkdir -p "$folder" "$folder.run"
  chmod 700 "$folder.run"
  for f in "$layout"/*; do
    case "$(basename "$f")" in
      # Only read: a link will do. The settings the game may write back are copied.
      data.dat | music.dat) ln -f "$f" "$folder/" 2>/dev/null || cp -f "$f" "$folder/" ;;
      vornhall) ;;
      *) cp -a "$f" "$folder/" ;;
    esac
  done
  cp -f "$showcase" "$folder/showcase"
  (cd "$folder" && XDG_RUNTIME_DIR="$folder.run" SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=none \
    ./showcase --ai "$name" --frames "$frames" --shot shot.bmp >out.txt 2>err.txt) || status=$?
  if ! grep -m1 "^ai $name: frames $frames " "$folder/out.txt" >"$folder.txt"; then
    echo "no figures (showcase status $status): $(tail -n 3 "$folder/err.txt" | tr '\n' ' ')" >"$folder.txt"
  fi
  rm -rf "$folder" "$folder.run"
}

# Two runs at a time, a scenario's two side by side.
for entry in "${scenarios[@]}"; do
  read -r name frames <<<"$entry"
  run "$name" "$frames" "$work/first/$name" &
  run "$name" "$frames" "$work/then/from/another/folder/$name" &
  wait
done

failed=0
for entry in "${scenarios[@]}"; do
  read -r name frames <<<"$entry"
  first="$(cat "$work/first/$name.txt")"
  again="$(cat "$work/then/from/another/folder/$name.txt")"
  if [ "${first#ai }" = "$first" ] || [ "$first" != "$again" ]; then
    echo "ai_scenarios_repeat: $name differs from run to run (or gave no figures):" >&2
    echo "  $first" >&2
    echo "  $again" >&2
    failed=1
  fi
done
exit "$failed"
