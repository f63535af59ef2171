; m30x.int: the mission builder's battle. Started from the simulator's list, it first shows the
; front end's mission builder (the menu's start screen 19), where the player puts ships into two
; teams; the builder's PLAY hands the teams back here as two script string arrays (queryengine
; "createHandles" 0 and 1: each team's ship names, then the line chosen in its list). Team 1 is
; the player's side near Tarvos' gate, team 2 the enemy 2000 ahead (far enough for the player to
; see it come and meet it); the first ship of team 1 is the player's, the others follow it, every
; enemy attacks the player.
;   Victory: every enemy destroyed. Defeat: the player's ship destroyed. Undecided: no enemy ship
;   within 6000 of the player's (the longest reach of any ship's weapons) for 10 seconds, as when a
;   faster enemy runs, or the player flies away from a slower one, and neither can ever be caught.
;   Five seconds after any of them the program leaves space, back to the front end. Escape asks
;   before it leaves. Leaving the builder any other way than PLAY goes back to the front end too
;   (QUIT still quits).
;
; Globals: 0 the player's ship, 1 enemies still alive, 2 the ending (0 fighting, 1 won, 2 lost,
;          3 undecided), 3 enemies destroyed, 4 the array being placed, 5 its next element, 6 its
;          ships, 7 the next ship's offset along x, 8..15 the enemy ships in the order they came
;          (0 for none), 16 quarter seconds with every enemy out of reach, 17 the global looked at
;          by reach, 18 enemies in reach.
.entry
    set_global_base
    push 0
    push 0
    push 0
    push 0
    push 0
    push 0
    push 0
    push 0.0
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
    push 0              ; no new game
    push %fly           ; the builder's PLAY
    push 0              ; no saving
    push %leavemenu     ; quit and leave
    push 0              ; no network game
    push 0              ; button page 0
    push 19             ; the mission builder
    mainmenubutton
    ; PLAY's call comes at the next pass and never returns; any other end of the menu is the end.
    push 1
    wait
    exit_program

; fly SCRIPT: the battle of the teams the builder made.
.proc fly 1
    push_base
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
    push 72000
    getStarDate
    enterspace
    push "Mission Builder"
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
    push 0
    push 1
    callproc side
    pop
    push 1
    push 1
    callproc side
    pop
    ; Escape (and the exit-mission key) asks before the battle is left.
    push %askleave
    SetExitMissionCallback
    push "Mission Builder"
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
    ; The death handlers decide the battle and put up its message; this procedure's own loop, not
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
    push 0
    leave

; side TEAM: every ship of the builder's team TEAM (0 the player's, 1 the enemy's), 40 apart along x.
.proc side 1
    push_base
    push "createHandles"
    push 0
    fetch
    queryengine
    push 4
    store_global
    push 4
    fetch_global
    arraygetnumelements
    push 1
    op_sub
    push 6
    store_global
    push 0
    push 5
    store_global
    push 0.0
    push 7
    store_global
next:
    push @done
    push 5
    fetch_global
    push 6
    fetch_global
    op_less_than
    jump_if_zero
    push 0
    fetch
    push 4
    fetch_global
    push 5
    fetch_global
    arrayquery
    push 7
    fetch_global
    push 3
    callproc place
    pop
    push 5
    fetch_global
    push 1
    op_add
    push 5
    store_global
    push 7
    fetch_global
    push 40.0
    op_add
    push 7
    store_global
    push @next
    jmp
done:
    push 0
    leave

; place TEAM SHIP OFFSET: the ship named SHIP for team TEAM, OFFSET along x from the team's place.
.proc place 3
    push_base
    push @enemy
    push 0
    fetch
    push 0
    op_equal
    jump_if_zero
    push 1
    fetch
    push 2
    fetch
    push 0.0
    push 300.0
    loadshipat
    dup
    push 0
    shipSetJamTeam
    ; The first ship of the player's side is the player's.
    push @follower
    push 5
    fetch_global
    push 0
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
    push 2
    fetch
    push 0.0
    push 2300.0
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
    push 8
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
; clock of global 16 runs; an enemy in reach sets it back to 0. At 10 seconds the battle ends
; undecided. The pass runs whole in one frame (critical), as the quick battle's does: spread over
; the few instructions a frame a program is given, it would stretch the 10 seconds to half a minute.
.proc reach 0
    push_base
    critical_start
    push 8
    push 17
    store_global
    push 0
    push 18
    store_global
reach_next:
    push @reach_counted
    push 17
    fetch_global
    push 16
    op_less_than
    jump_if_zero
    push 17
    fetch_global
    push 1
    callproc inreach
    push 18
    fetch_global
    op_add
    push 18
    store_global
    push 17
    fetch_global
    push 1
    op_add
    push 17
    store_global
    push @reach_next
    jmp
reach_counted:
    push @reach_away
    push 18
    fetch_global
    push 0
    op_equal
    jump_if_zero
    push 16
    fetch_global
    push 1
    op_add
    push 16
    store_global
    push @reach_done
    push 16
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
    push 16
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

; ending RESULT TITLE TEXT: once only, the ending and its message on the HUD; the battle's own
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

; The menu's other ends: 1 quits, the others go back to the front end.
.proc leavemenu 1
    push_base
    push @back
    push 0
    fetch
    push 1
    op_equal
    jump_if_zero
    quitgame
    halt
back:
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
    push "Mission Builder"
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
