; The info script of the multiplayer scenario "Frontier Patrol": the lobby asks it for its kind, names,
; start script, default settings and the ships that may be bought.
.entry
    halt
.proc mscenarioGetType 0
    push_base
    push 0
    leave
.proc mscenarioGetName 0
    push_base
    push "Frontier Patrol"
    leave
.proc mscenarioGetDesc 0
    push_base
    push "Hold the Vornhall frontier together against the raiders, one sector after another."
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
    push 0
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
