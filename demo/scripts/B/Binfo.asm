; The info script of the multiplayer scenario "Border Skirmish": the lobby asks it for its kind,
; names, start script, default settings and the ships that may be bought.
.entry
    halt
.proc mscenarioGetType 0
    push_base
    push 0
    leave
.proc mscenarioGetName 0
    push_base
    push "Border Skirmish"
    leave
.proc mscenarioGetDesc 0
    push_base
    push "Two wings meet at the border, the players' ships and a pair of raiders on each side. The wing whose players' ships are all gone loses the skirmish."
    leave
.proc mscenarioGetStartScript 0
    push_base
    push "netbattle.int"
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
; The ships that may be bought (catalogue names), for race 0: the escort, quick and lightly
; built, comes first, so that a player who picks nothing flies it; the warship is the other.
.proc mscenarioGetShips 0
    push_base
    push 0
    push "TVS Kite"
    addShipToScenario
    pop
    push 0
    push "TVS Vanguard"
    addShipToScenario
    pop
    push 1
    leave
