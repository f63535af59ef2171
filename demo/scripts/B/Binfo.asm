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
; The lobby cuts the description by characters into the set-up page's 180-pixel lines (three at
; most) and the campaign page's 300-pixel list: it is worded so that every cut falls after a blank.
.proc mscenarioGetDesc 0
    push_base
    push "Two wings clash at the border, with a raider pair in support. The last wing flying wins."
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
