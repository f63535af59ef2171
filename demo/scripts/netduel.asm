; netduel.int: the start script of the demo's network scenarios. It enters space in the demo
; system with the local player's warship; the network mission itself is separate work.
.entry
    push "netduel: into space"
    debug
    enterspace
    push "TVS Vanguard"
    loadship
    dup
    shipsetplayer
    dup
    push "TVS Vanguard"
    shipname
    shipshowview
    halt
