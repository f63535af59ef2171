; The info script of the multiplayer scenario "Gate Duel": the lobby asks it for its kind, names,
; start script, default settings and the ships that may be bought.
.entry
    halt
.proc mscenarioGetType 0
    push_base
    push 1
    leave
.proc mscenarioGetName 0
    push_base
    push "Gate Duel"
    leave
; The set-up page shows the description on one 180-pixel line: it is kept that short.
.proc mscenarioGetDesc 0
    push_base
    push "Two ships, one gate: one wins."
    leave
.proc mscenarioGetStartScript 0
    push_base
    push "netduel.int"
    leave
.proc mscenarioGetDefaultDiff 0
    push_base
    push 2
    leave
.proc mscenarioGetDefaultVictoryCondition 0
    push_base
    push 1
    leave
.proc mscenarioGetDefaultKills 0
    push_base
    push 5
    leave
.proc mscenarioGetDefaultTimeLimit 0
    push_base
    push 30
    leave
; The ships that may be bought (catalogue names): the demo warship and its escort, for race 0.
.proc mscenarioGetShips 0
    push_base
    push 0
    push "TVS Vanguard"
    addShipToScenario
    pop
    push 0
    push "TVS Kite"
    addShipToScenario
    pop
    push 1
    leave
