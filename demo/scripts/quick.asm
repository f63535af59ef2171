; quick.int: the quick battle. The front end's quick-battle screen chose up to four ships a side
; and a place in Tarvos; this program reads the choice back (qbGetShip, qbGetSystem,
; qbGetSystemCoords), enters space and lets the two sides fight. The first ship of the player's
; side is the player's, the others follow it; every enemy attacks the player. The six numbers of
; the place are the player's side's centre (x, y, z) and the enemy side's; the ships of a side
; stand 40 apart along x from there.
;   Victory: every enemy destroyed. Defeat: the player's ship destroyed. Undecided: no enemy ship
;   within 6000 of the player's (the longest reach of any ship's weapons) for 10 seconds, as when a
;   faster enemy runs, or the player flies away from a slower one, and neither can ever be caught.
;   Each shows its message on the HUD, and five seconds later the program's own loop leaves space,
;   back to the front end. Escape asks before it leaves.
;
; Globals: 0 the player's ship, 1 enemies still alive, 2 the ending (0 fighting, 1 won, 2 lost,
;          3 undecided), 3 enemies destroyed, 4..7 the enemy ships in the order they came (0 for
;          none), 8 quarter seconds with every enemy out of reach, 9 the global looked at by reach,
;          10 enemies in reach.
.entry
    set_global_base
    push 0
    push 0
    push 0
    push 0
    push 0
    push 0
    push 0
    push 0
    push 0
    push 0
    push 0
    push 1
    wait
    ; The sun and the planets stand on team 16, neutral to both sides.
    push 16
    setNeutralTeam
    push 0
    push 16
    push 1
    setTeamRelationship
    push 16
    push 0
    push 1
    setTeamRelationship
    push 1
    push 16
    push 1
    setTeamRelationship
    push 16
    push 1
    push 1
    setTeamRelationship
    push 72000
    getStarDate
    enterspace
    push "Quick Battle: "
    qbGetSystem
    op_add
    setDebriefTitle
    ; The player's side is team 0, the enemies team 1: enemies of each other.
    push 0
    push 1
    push 2
    setTeamRelationship
    push 1
    push 0
    push 2
    setTeamRelationship
    push 1
    push 1
    push 0.0
    push 3
    callproc place
    pop
    push 1
    push 2
    push 40.0
    push 3
    callproc place
    pop
    push 1
    push 3
    push 80.0
    push 3
    callproc place
    pop
    push 1
    push 4
    push 120.0
    push 3
    callproc place
    pop
    push 2
    push 1
    push 0.0
    push 3
    callproc place
    pop
    push 2
    push 2
    push 40.0
    push 3
    callproc place
    pop
    push 2
    push 3
    push 80.0
    push 3
    callproc place
    pop
    push 2
    push 4
    push 120.0
    push 3
    callproc place
    pop
    ; Escape (and the exit-mission key) asks before the battle is left.
    push %askleave
    SetExitMissionCallback
    push "Quick battle"
    push "Destroy every enemy ship."
    push ""
    push 5.0
    push 0
    push 0
    scriptAddHudDialog
    ; The fight song from the start. Whatever still plays (the front end's song, fading out since
    ; space was entered) stops first, so that the request starts the song at once.
    musicstop
    push 0
    musicSetSong
    pop
    ; The death handlers decide the battle and put up its message; this program's own loop, not
    ; a handler called in the middle of the game's frame, gives the player five seconds to read
    ; it and then leaves.
fight:
    push 250
    wait
    push @battleover
    push 2
    fetch_global
    push 0
    op_equal
    jump_if_zero
    push 0
    callproc reach
    pop
    push @fight
    jmp
battleover:
    push 5000
    wait
    push 0
    callproc leavebattle
    pop
    halt

; place SIDE POSITION OFFSET: the ship chosen at POSITION (1..4) of SIDE (1 the player's, 2 the
; enemy's), OFFSET along x from its side's centre; nothing for an empty position.
.proc place 3
    push_base
    push @done
    push 1
    fetch
    push 0
    fetch
    qbGetShip
    push ""
    op_not_equal
    jump_if_zero
    push @enemy
    push 0
    fetch
    push 1
    op_equal
    jump_if_zero
    push 1
    fetch
    push 0
    fetch
    qbGetShip
    push 0
    qbGetSystemCoords
    push 2
    fetch
    op_add
    push 1
    qbGetSystemCoords
    push 2
    qbGetSystemCoords
    loadshipat
    dup
    push 0
    shipSetJamTeam
    push @follower
    push 1
    fetch
    push 1
    op_equal
    jump_if_zero
    dup
    push 0
    store_global
    dup
    shipsetplayer
    dup
    shipshowview
    dup
    push "Impulse"
    push 100.0
    push 0
    push 0
    throttleResource
    push %playerlost
    shipdeathhandler
    push 0
    leave
follower:
    push "follow"
    push 0
    fetch_global
    push 0
    shipaction
    push 0
    leave
enemy:
    push 1
    fetch
    push 0
    fetch
    qbGetShip
    push 3
    qbGetSystemCoords
    push 2
    fetch
    op_add
    push 4
    qbGetSystemCoords
    push 5
    qbGetSystemCoords
    loadshipat
    dup
    push 1
    shipSetJamTeam
    dup
    push 0
    fetch_global
    push 0.0
    shipsetaim
    dup
    push %enemydown
    shipdeathhandler
    dup
    push 1
    fetch_global
    push 4
    op_add
    store_global
    push "attack"
    push 0
    fetch_global
    push 0
    shipaction
    push 1
    fetch_global
    push 1
    op_add
    push 1
    store_global
done:
    push 0
    leave

; An enemy is destroyed: the last one wins the battle.
.proc enemydown 1
    push_base
    push 3
    fetch_global
    push 1
    op_add
    push 3
    store_global
    push 1
    fetch_global
    push 1
    op_sub
    push 1
    store_global
    push @still
    push 1
    fetch_global
    push 0
    op_equal
    jump_if_zero
    push 1
    push "Victory"
    push "Every enemy ship is destroyed."
    push 3
    callproc ending
    pop
still:
    push 0
    leave

; reach: a quarter second of the fight. While no enemy ship is within 6000 of the player's, the
; clock of global 8 runs; an enemy in reach sets it back to 0. At 10 seconds the battle ends
; undecided. The pass runs whole in one frame (critical): at the few instructions a frame a program
; is given, its loop over the enemies would otherwise stretch each quarter second to over half a
; second, and the 10 seconds to half a minute.
.proc reach 0
    push_base
    critical_start
    push 4
    push 9
    store_global
    push 0
    push 10
    store_global
reach_next:
    push @reach_counted
    push 9
    fetch_global
    push 8
    op_less_than
    jump_if_zero
    push 9
    fetch_global
    push 1
    callproc inreach
    push 10
    fetch_global
    op_add
    push 10
    store_global
    push 9
    fetch_global
    push 1
    op_add
    push 9
    store_global
    push @reach_next
    jmp
reach_counted:
    push @reach_away
    push 10
    fetch_global
    push 0
    op_equal
    jump_if_zero
    push 8
    fetch_global
    push 1
    op_add
    push 8
    store_global
    push @reach_done
    push 8
    fetch_global
    push 40
    op_less_than
    op_not
    jump_if_zero
    push 3
    push "Out of reach"
    push "The enemy is out of reach: the battle ends undecided."
    push 3
    callproc ending
    pop
    push @reach_done
    jmp
reach_away:
    push 0
    push 8
    store_global
reach_done:
    critical_done
    push 0
    leave

; inreach GLOBAL: 1 when the enemy ship kept in GLOBAL still flies within 6000 of the player's.
.proc inreach 1
    push_base
    push @inreach_no
    push 0
    fetch
    fetch_global
    validShipHandle
    jump_if_zero
    push @inreach_no
    push 0
    fetch_global
    push 0
    fetch
    fetch_global
    getShipDistance
    push 6000.0
    op_less_than
    jump_if_zero
    push 1
    leave
inreach_no:
    push 0
    leave

; The player's ship is destroyed.
.proc playerlost 1
    push_base
    push 2
    push "Defeat"
    push "Your ship is destroyed."
    push 3
    callproc ending
    pop
    push 0
    leave

; ending RESULT TITLE TEXT: once only, the ending and its message on the HUD; the program's own
; loop leaves space five seconds later.
.proc ending 3
    push_base
    push @over
    push 2
    fetch_global
    push 0
    op_equal
    jump_if_zero
    push 0
    fetch
    push 2
    store_global
    ; The ending's song from the fight's next section end: the victory's fanfare, the lost fight's
    ; song or the undecided fight's.
    push 2
    push @endsong
    push 0
    fetch
    push 2
    op_equal
    op_not
    jump_if_zero
    pop
    push 3
    push @endsong
    push 0
    fetch
    push 1
    op_equal
    jump_if_zero
    pop
    push 4
endsong:
    musicSetSong
    pop
    push 1
    fetch
    push 2
    fetch
    push ""
    push 5.0
    push 0
    push 0
    scriptAddHudDialog
    ; A station screen over the view would hide the box for the five seconds it stands: the
    ; player is brought back to the view to read it.
    requestLeaveStation
over:
    push 0
    leave

; Out of space, back to the front end.
.proc leavebattle 0
    push_base
    push 27
    deletekey
    leavespace
    exit_program
    push 0
    leave

; Escape in flight: asked first. "No" fights on, "Yes" leaves the battle.
.proc askleave 0
    push_base
    push 100
    push 120
    push 440
    push 0
    push "dlg3x3.gfx"
    sayreplywindow
    push 0
    push 0
    push 0
    push 0
    push "dlg3x3.gfx"
    sayoptionwindow
    push 105
    setfont
    sayStart
    push "Quick battle"
    sayTitle
    push 0
    push "Leave the battle? It ends here, neither won nor lost."
    sayReply
    push "No, fight on."
    push %fighton
    sayOption
    push "Yes, leave."
    push %leavebattle
    sayOption
    sayEnd
    ; The windows' places go back to the defaults for any later conversation.
    push 0
    push 0
    push 0
    push 0
    push "dlg3x3.gfx"
    sayreplywindow
    push 0
    leave

; The answer that leaves nothing: the battle goes on.
.proc fighton 0
    push_base
    push 0
    leave
