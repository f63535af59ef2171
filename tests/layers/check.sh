#!/usr/bin/env bash
# The layers host <- zwk <- engine <- game: fails, naming the lines, when a source of a layer
# includes a header of a higher layer or of what sits on top of them all (app, tools, tests,
# bench). The screen module's include of the render device is the one call upward. Inside the
# game, game/base sees no other game folder, and game/shell, the driver on top, is included by
# no other game folder.
set -u
cd "${1:-$(dirname "${BASH_SOURCE[0]}")/../..}" || exit 2
top="app|tools|tests|bench"
includes() # <folder> <names it must not include>
{
    grep -rnE --include='*.cpp' --include='*.c' --include='*.h' "^\s*#\s*include\s*[\"<]($2)/" "$1" 2>/dev/null
}
bad=$({
    includes host "zwk|engine|game|mve|acm|$top"
    includes zwk "engine|game|mve|acm|$top" | grep -v '^zwk/screen\.cpp:[0-9]*:#include "engine/d3d\.h"'
    includes engine "game|mve|acm|$top"
    for layer in game mve acm; do includes "$layer" "$top"; done
    includes game/base "mve|acm"
    grep -rnE --include='*.cpp' --include='*.h' '^\s*#\s*include\s*["<]game/' game/base 2>/dev/null |
        grep -vE '#\s*include\s*["<]game/base/'
    for folder in game/*/; do
        case "$folder" in game/shell/|game/base/) continue ;; esac
        includes "${folder%/}" "game/shell"
    done
})
if [ -n "$bad" ]; then
    echo "A lower layer includes a higher one (host <- zwk <- engine <- game; game/base <- game <- game/shell):"
    echo "$bad"
    exit 1
fi
echo "layers: no upward include"
