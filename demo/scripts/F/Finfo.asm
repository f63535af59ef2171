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
; The lobby cuts the description by characters into the set-up page's 180-pixel lines (three at
; most) and the campaign page's 300-pixel list: it is worded so that every cut falls after a blank.
.proc mscenarioGetDesc 0
    push_base
    push "Hold the frontier together and keep the raiders out."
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
