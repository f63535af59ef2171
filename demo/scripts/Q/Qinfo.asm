; The info script of the multiplayer scenario "Gate Duel", the quick match: the lobby asks it for
; its kind, names, start script, default settings and the ships that may be bought. It plays the
; border fight of "netbattle.int" with the quick match's own ends, set on its page: the time
; limit (10 minutes unless changed), or the kills goal (two enemy ships unless changed).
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
    push "Kills or time decide the duel."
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
    push 2
    leave
.proc mscenarioGetDefaultKills 0
    push_base
    push 2
    leave
.proc mscenarioGetDefaultTimeLimit 0
    push_base
    push 10
    leave
; The ships that may be bought (catalogue names), for race 0: the escort first, as in the border
; skirmish (two escorts settle a duel in well under a minute), then the warship.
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
