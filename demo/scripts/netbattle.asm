; netbattle.int: the start script of the network scenario "Border Skirmish". Two wings fight at the
; border: Blue (jam team 0) and Red (jam team 1). A player flies for the wing of the team picked in
; the lobby: the teams the players are on, in letter order, go to Blue and Red by turns, so two
; teams always meet each other (and as the lobby starts every slot on a team of its own, the
; players of even id are Blue and those of odd id Red unless they pick otherwise). Every copy enters
; space and makes its own player's ship from the slot's choice, named after its player: the wings
; stand 3000 apart nose to nose, Blue at z -9000 facing Red at z -6000, each wing's first player on
; the line x 0 and the next ones 400 apart beside it, so each player starts with an enemy player
; straight ahead and nearer than any other enemy (the chat names them). The field lies well away
; from the system's sun (z 4500) and the asteroid belt round it (3800 at most from the sun), so no
; ship's way to an enemy leads through the rocks. The host alone makes the raiders, a pair behind
; each wing's flanks, and sends each to follow and shoot a ship of the other wing (its players'
; ships first) whenever the one it was sent at is gone: the same order for both wings, which flies
; the pair straight at its target whichever machine owns that ship.
;
; The host keeps the score: a raider's death is seen there (the host owns it), a player's ship's
; death is told by its own machine (callback 2), and a player whose connection is lost, or who
; left the game (callback 4), counts as a lost ship; every copy takes that player's ship out of
; its space (nobody flies it any more). Each loss goes to every copy as callback 1
; ("Blue B Red R", the enemy ships each wing destroyed). A wing whose players' ships are all gone
; is beaten (its raiders cannot hold the border alone); the host orders the players' losses by the
; network time they happened on their own machines, not by when it heard of them, and gives the
; result 1.5 s after the first wing was beaten: two wings beaten within half a second of each other
; (one volley) draw ("each wing has no players left"). With the kills goal of the game's settings
; the first wing to destroy that many enemy ships wins, and with the time limit the score when the
; time is up decides. The host sends the result, why, and the final score (callback 3 Blue won, 5
; Red won, 6 a draw); every copy shows it in the HUD as the game's end, leaves space five seconds
; later and the program ends, back to the menu.
;
; Escape (the exit program) asks first, then leaves the game: the other copies are told
; (callback 4); when the host leaves, the game is over for everyone.
;
; Globals (slots from the global base, set first thing):
;   0 the local player id        1 the local player's ship     2, 3 players' ships alive, Blue and Red
;   4, 5 ships lost, Blue and Red 6 over (1 once the result came, or the host was lost)
;   7 1 on the host              8 1 once the host sent the result
;   9 1 once the local player chose to leave the game
;   10..24 1 + the player's wing while the player of that id has a ship in the fight (host)
;   25..28 the raiders (host)      29 the slot looked at (ready, host)
;   30..33 the targets the raiders were sent at (host)
;   34 the local player's wing (0 Blue, 1 Red)
;   35, 36 the teams counted and the team looked at (wing)    37 the slot looked at (inuse)
;   38 the network time of the start, ms (host)     39, 40 the players counted and the slot looked at (rank, enemies)
;   41 the enemy players' names (enemies)  42, 43 the raider looked at and its pick (orders, host)
;   44 the network time the raiders were made, ms (host)
;   45, 46 the network time Blue's and Red's last player's ship was lost, ms, 0 while it has one (host)
;   47 the time the first wing was beaten (settle, host)     48 the time of the local ship's loss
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
    push 0
    push 0
    push 0
    push 0
    push 0
    getLocalPlayerId
    push 0
    store_global
    push 0
    fetch_global
    push 1
    callproc wing
    push 34
    store_global
    isHostMachine
    push 7
    store_global
    ; The host counts the wings' players before anything can take one out of the game (a lost
    ; connection while the ships load is a loss of that player's wing); the game's time is counted
    ; on the network clock from here: the script's own waits may run long.
    push @wingscounted
    push 7
    fetch_global
    jump_if_zero
    getNetTime
    push 38
    store_global
    push 0
    callproc count
    pop
wingscounted:
    ; The two wings are enemies of each other.
    push 0
    push 1
    push 2
    setTeamRelationship
    push 1
    push 0
    push 2
    setTeamRelationship
    enterspace
    push 1
    push %scored
    setNetCallbackHandler
    push 2
    push %playerlost
    setNetCallbackHandler
    push 3
    push %result
    setNetCallbackHandler
    push 4
    push %leftgame
    setNetCallbackHandler
    push 5
    push %result
    setNetCallbackHandler
    push 6
    push %result
    setNetCallbackHandler
    push %disconnected
    shipdisconnecthandler
    ; Escape asks before leaving the game.
    push %askleave
    SetExitMissionCallback
    ; The local player's ship: the slot's choice, in its wing's line (Red's turned about to face
    ; Blue), 400 along it for each player of the wing before it.
    push 0
    fetch_global
    getSlotShipClassName
    push 0
    fetch_global
    push 1
    callproc rank
    push 400
    op_mul
    push 0
    push 34
    fetch_global
    push 3000
    op_mul
    push 9000
    op_sub
    loadshipat
    dup
    push 1
    store_global
    dup
    push 34
    fetch_global
    push 2
    callproc turnabout
    pop
    ; The slot flies it, on every copy: the host's raiders find it there.
    push 0
    fetch_global
    push 1
    fetch_global
    push 1
    op_msSetSlotInfo
    pop
    push 0
    fetch_global
    op_msSendSlotInfo
    pop
    dup
    shipsetplayer
    dup
    push 34
    fetch_global
    shipSetJamTeam
    dup
    push %ownlost
    shipdeathhandler
    ; Named after its player: the enemy's target panel shows who it is.
    dup
    push 0
    fetch_global
    getSlotName
    shipname
    shipshowview
    ; The crew name the enemy players ahead.
    push 34
    fetch_global
    push 1
    callproc enemies
    pop
    push 1
    push 34
    fetch_global
    op_sub
    push 1
    callproc wingname
    push " ahead: "
    op_add
    push 41
    fetch_global
    op_add
    push ". Keypad * targets the nearest enemy."
    op_add
    postChatMessage
    push "netbattle: player "
    push 0
    fetch_global
    op_add
    push " in "
    op_add
    push 0
    fetch_global
    getSlotShipClassName
    op_add
    push " for "
    op_add
    push 34
    fetch_global
    push 1
    callproc wingname
    op_add
    debug
    push "netbattle: goal "
    push 0
    callproc goalname
    op_add
    debug
    push @flying
    push 7
    fetch_global
    jump_if_zero
    push 0
    callproc host
    pop
flying:
    push 1000
    wait
    push @ordered
    push 7
    fetch_global
    jump_if_zero
    push 0
    callproc orders
    pop
    push 0
    callproc settle
    pop
    ; The goals wait while a beaten wing's result settles: its end came first.
    push @ordered
    push 45
    fetch_global
    push 46
    fetch_global
    op_add
    op_not
    jump_if_zero
    push 0
    callproc goal
    pop
ordered:
    push @flying
    push 6
    fetch_global
    push 9
    fetch_global
    op_add
    jump_if_zero
    ; Left by the player: out of space at once (the others were told a second ago).
    push @over
    push 9
    fetch_global
    jump_if_zero
    leavespace
    push "netbattle: left the game"
    debug
    exit_program
over:
    ; Over: five seconds to see the result, then out of space and back to the menu.
    push 5000
    wait
    leavespace
    push "netbattle: left space"
    debug
    exit_program

; wing ID: the wing of the player of that id, 0 (Blue) or 1 (Red): the number of teams that
; players are on below the player's own team, taken by its parity.
.proc wing 1
    push_base
    push 0
    push 35
    store_global
    push 0
    push 36
    store_global
wteams:
    push @wdone
    push 36
    fetch_global
    push 0
    fetch
    getSlotTeam
    op_less_than
    jump_if_zero
    push 36
    fetch_global
    push 1
    callproc inuse
    push 35
    fetch_global
    op_add
    push 35
    store_global
    push 36
    fetch_global
    push 1
    op_add
    push 36
    store_global
    push @wteams
    jmp
wdone:
    push 35
    fetch_global
    push 1
    op_bwand
    leave

; inuse TEAM: 1 when a player's slot is on that team, else 0.
.proc inuse 1
    push_base
    push 0
    push 37
    store_global
iuslot:
    push @iuno
    push 37
    fetch_global
    push 15
    op_less_than
    jump_if_zero
    push @iunext
    push 37
    fetch_global
    getSlotState
    push 3
    op_equal
    push 37
    fetch_global
    getSlotTeam
    push 0
    fetch
    op_equal
    op_mul
    jump_if_zero
    push 1
    leave
iunext:
    push 37
    fetch_global
    push 1
    op_add
    push 37
    store_global
    push @iuslot
    jmp
iuno:
    push 0
    leave

; wingname WING: "Blue" or "Red".
.proc wingname 1
    push_base
    push @blue
    push 0
    fetch
    jump_if_zero
    push "Red"
    leave
blue:
    push "Blue"
    leave

; rank ID: the players of the same wing with a lower id (the place in the wing's line).
.proc rank 1
    push_base
    push 0
    push 39
    store_global
    push 0
    push 40
    store_global
rkslot:
    push @rkdone
    push 40
    fetch_global
    push 0
    fetch
    op_less_than
    jump_if_zero
    push @rknext
    push 40
    fetch_global
    getSlotState
    push 3
    op_equal
    jump_if_zero
    ; wing uses its own globals: 40 is kept across the call.
    push @rknext
    push 40
    fetch_global
    push 1
    callproc wing
    push 0
    fetch
    push 1
    callproc wing
    op_equal
    jump_if_zero
    push 39
    fetch_global
    push 1
    op_add
    push 39
    store_global
rknext:
    push 40
    fetch_global
    push 1
    op_add
    push 40
    store_global
    push @rkslot
    jmp
rkdone:
    push 39
    fetch_global
    leave

; enemies WING: the names of the players of the other wing, joined by ", ", into global 41.
.proc enemies 1
    push_base
    push ""
    push 41
    store_global
    push 0
    push 40
    store_global
enslot:
    push @endone
    push 40
    fetch_global
    push 15
    op_less_than
    jump_if_zero
    push @ennext
    push 40
    fetch_global
    getSlotState
    push 3
    op_equal
    jump_if_zero
    push @ennext
    push 40
    fetch_global
    push 1
    callproc wing
    push 0
    fetch
    op_equal
    op_not
    jump_if_zero
    push @enfirst
    push 41
    fetch_global
    push ""
    op_equal
    op_not
    jump_if_zero
    push 41
    fetch_global
    push ", "
    op_add
    push 41
    store_global
enfirst:
    push 41
    fetch_global
    push 40
    fetch_global
    getSlotName
    op_add
    push 41
    store_global
ennext:
    push 40
    fetch_global
    push 1
    op_add
    push 40
    store_global
    push @enslot
    jmp
endone:
    push 0
    leave

; turnabout SHIP WING: a ship of Red (wing 1) is turned half round to face Blue; Blue's face Red
; as they are made.
.proc turnabout 2
    push_base
    push @tadone
    push 1
    fetch
    jump_if_zero
    push 0
    fetch
    push 0.0
    push 3.14159
    push 0.0
    push 0.0
    shipsetrelv
tadone:
    push 0
    leave

; The host's part in space: the raiders.
.proc host 0
    push_base
    push "Vask Raider"
    push "Blue Raider 1"
    push -1500
    push -10500
    push 0
    push 25
    push 6
    callproc raider
    pop
    push "Vask Raider"
    push "Blue Raider 2"
    push 1500
    push -10500
    push 0
    push 26
    push 6
    callproc raider
    pop
    push "Vask Raider"
    push "Red Raider 1"
    push -1500
    push -4500
    push 1
    push 27
    push 6
    callproc raider
    pop
    push "Vask Raider"
    push "Red Raider 2"
    push 1500
    push -4500
    push 1
    push 28
    push 6
    callproc raider
    pop
    getNetTime
    push 44
    store_global
    push 0
    leave

; count (host): the players in the fight counted by wing: every human slot's player has a ship.
.proc count 0
    push_base
    push 0
slots:
    dup
    getSlotState
    push 3
    op_equal
    push @next
    swap
    jump_if_zero
    dup
    dup
    push 1
    callproc wing
    push 1
    op_add
    swap
    push 10
    op_add
    store_global
    dup
    push 1
    callproc wing
    push 2
    op_add
    dup
    fetch_global
    push 1
    op_add
    swap
    store_global
next:
    push 1
    op_add
    dup
    push 15
    op_less_than
    push @counted
    swap
    jump_if_zero
    push @slots
    jmp
counted:
    pop
    push "netbattle: Blue "
    push 2
    fetch_global
    op_add
    push " players, Red "
    op_add
    push 3
    fetch_global
    op_add
    push " players"
    op_add
    debug
    push 0
    leave

; raider CLASS NAME X Z WING SLOT: a raider of the wing at (X, 0, Z), facing the other wing, its
; handle in global SLOT; its death is a loss of its wing.
.proc raider 6
    push_base
    push 0
    fetch
    push 2
    fetch
    push 0
    push 3
    fetch
    loadshipat
    dup
    push 5
    fetch
    store_global
    dup
    push 1
    fetch
    shipname
    dup
    push 4
    fetch
    shipSetJamTeam
    dup
    push 4
    fetch
    push 2
    callproc turnabout
    pop
    push @red
    push 4
    fetch
    jump_if_zero
    push %reddown
    shipdeathhandler
    push 0
    leave
red:
    push %bluedown
    shipdeathhandler
    push 0
    leave

; A living raider goes for a ship of the other wing (see pick): a new one whenever the one it was
; sent at is gone, and an enemy player's ship as soon as there is one while it was sent at a raider
; (a player's ship reaches the host's copy a little after the game starts, and a raider pair that
; found none at first would fight the other pair while the other pair fights a player). The pass
; runs whole in one frame (critical): at the few instructions a frame a program is given, its picks
; (each counting the lobby's teams for every player) would spread the four orders over seconds, the
; pair sent last (Red's, with the host on a later team) setting off seconds behind the other.
.proc orders 0
    push_base
    critical_start
    push @odone
    push 0
    callproc ready
    jump_if_zero
    push 25
    push 42
    store_global
oeach:
    push @odone
    push 42
    fetch_global
    push 29
    op_less_than
    jump_if_zero
    push @onext
    push 42
    fetch_global
    fetch_global
    validShipHandle
    jump_if_zero
    ; The pick for the raider's wing (globals 27 and 28 hold Red's).
    push 42
    fetch_global
    push 27
    op_greater_equal
    push 1
    callproc pick
    push 43
    store_global
    push @onext
    push 43
    fetch_global
    jump_if_zero
    ; A target gone: the pick. A living one is kept unless it is a raider and the pick a player's
    ; ship.
    push @oorder
    push 42
    fetch_global
    push 5
    op_add
    fetch_global
    validShipHandle
    jump_if_zero
    push @onext
    push 42
    fetch_global
    push 5
    op_add
    fetch_global
    push 1
    callproc israider
    jump_if_zero
    push @onext
    push 43
    fetch_global
    push 1
    callproc israider
    op_not
    jump_if_zero
oorder:
    push 43
    fetch_global
    push 42
    fetch_global
    push 5
    op_add
    store_global
    push 42
    fetch_global
    fetch_global
    push "followandshoot"
    push 43
    fetch_global
    push 0
    shipaction
onext:
    push 42
    fetch_global
    push 1
    op_add
    push 42
    store_global
    push @oeach
    jmp
odone:
    critical_done
    push 0
    leave

; ready (host): 1 once the ship of every player in the fight has reached this copy, or ten seconds
; after the raiders were made, else 0. Until then no raider is sent: the other machines' ships reach the host
; a little after its own, and both wings' raiders set off together whoever's ship they go for.
.proc ready 0
    push_base
    push @rdall
    getNetTime
    push 44
    fetch_global
    op_sub
    push 10000
    op_less_than
    jump_if_zero
    push 0
    push 29
    store_global
rdslot:
    push @rdall
    push 29
    fetch_global
    push 15
    op_less_than
    jump_if_zero
    push @rdnext
    push 29
    fetch_global
    push 10
    op_add
    fetch_global
    jump_if_zero
    push @rdnext
    push 29
    fetch_global
    getShipFromSlot
    validShipHandle
    op_not
    jump_if_zero
    push 0
    leave
rdnext:
    push 29
    fetch_global
    push 1
    op_add
    push 29
    store_global
    push @rdslot
    jmp
rdall:
    push 1
    leave

; israider SHIP: 1 when the ship is one of the four raiders, else 0.
.proc israider 1
    push_base
    push 0
    fetch
    push 25
    fetch_global
    op_equal
    push 0
    fetch
    push 26
    fetch_global
    op_equal
    op_add
    push 0
    fetch
    push 27
    fetch_global
    op_equal
    op_add
    push 0
    fetch
    push 28
    fetch_global
    op_equal
    op_add
    leave

; pick WING: a living ship of the other wing, its players' ships first, then its raiders; 0 when
; there is none.
.proc pick 1
    push_base
    push 0
players:
    dup
    getSlotState
    push 3
    op_equal
    push @nextp
    swap
    jump_if_zero
    dup
    push 1
    callproc wing
    push 0
    fetch
    op_equal
    push 0
    op_equal
    push @nextp
    swap
    jump_if_zero
    dup
    getShipFromSlot
    dup
    validShipHandle
    push 0
    op_equal
    push @found
    swap
    jump_if_zero
    pop
nextp:
    push 1
    op_add
    dup
    push 15
    op_less_than
    push @raiders
    swap
    jump_if_zero
    push @players
    jmp
raiders:
    pop
    push 27
    push 0
    fetch
    push 2
    op_mul
    op_sub
    dup
    fetch_global
    dup
    validShipHandle
    push 0
    op_equal
    push @found
    swap
    jump_if_zero
    pop
    push 1
    op_add
    dup
    fetch_global
    dup
    validShipHandle
    push 0
    op_equal
    push @found
    swap
    jump_if_zero
    pop
    pop
    push 0
    leave
found:
    swap
    pop
    leave

.proc bluedown 1
    push_base
    push 0
    push 1
    callproc loss
    pop
    push 0
    leave

.proc reddown 1
    push_base
    push 1
    push 1
    callproc loss
    pop
    push 0
    leave

; The local player's ship is gone: every copy hears it, the host counts it. The callback's text
; is the network time of the loss (ms), the time the host orders the wings' ends by.
.proc ownlost 1
    push_base
    getNetTime
    push 48
    store_global
    push "netbattle: player "
    push 0
    fetch_global
    op_add
    push " lost its ship at "
    op_add
    push 48
    fetch_global
    op_add
    debug
    push 65535
    push 2
    push 0.0
    push ""
    push 48
    fetch_global
    op_add
    netCallback
    push 0
    leave

; Callback 2 (id, player, sent, due, text): a player's ship died, on the host a loss of its wing at
; the time the text gives (the time the callback was sent when the text is no time).
.proc playerlost 5
    push_base
    push 1
    fetch
    push 4
    fetch
    atoi
    dup
    push 0
    op_equal
    push @pltime
    swap
    jump_if_zero
    pop
    push 2
    fetch
pltime:
    push 2
    callproc drop
    pop
    push 0
    leave

; drop ID TIME: the player leaves the fight (its ship died or its connection is gone) at that
; network time (ms); counted once, and not after the result.
.proc drop 2
    push_base
    push @done
    push 7
    fetch_global
    jump_if_zero
    push @done
    push 8
    fetch_global
    push 0
    op_equal
    jump_if_zero
    push @done
    push 0
    fetch
    push 10
    op_add
    fetch_global
    jump_if_zero
    ; [wing]: the player's wing as counted, then the player is out of the fight.
    push 0
    fetch
    push 10
    op_add
    fetch_global
    push 1
    op_sub
    push 0
    push 0
    fetch
    push 10
    op_add
    store_global
    dup
    push 2
    op_add
    dup
    fetch_global
    push 1
    op_sub
    swap
    store_global
    dup
    push 1
    callproc loss
    pop
    push 1
    fetch
    push 2
    callproc beaten
    pop
done:
    push 0
    leave

; beaten WING TIME (host): a wing whose players' ships are all gone is beaten at that time, the
; loss of its last one. The result waits (see settle): the other wing may have lost its last one
; at the same moment on another machine, and that news is still on its way.
.proc beaten 2
    push_base
    push @bdone
    push 0
    fetch
    push 2
    op_add
    fetch_global
    push 0
    op_equal
    jump_if_zero
    push @bdone
    push 0
    fetch
    push 45
    op_add
    fetch_global
    push 0
    op_equal
    jump_if_zero
    push 1
    fetch
    push 0
    fetch
    push 45
    op_add
    store_global
    push "netbattle: "
    push 0
    fetch
    push 1
    callproc wingname
    op_add
    push " beaten at "
    op_add
    push 1
    fetch
    op_add
    debug
bdone:
    push 0
    leave

; settle (host, each pass of the flight loop): the result once the first wing was beaten 1.5 s
; ago on the network clock. Each machine tells of its own player's loss: the host knows of its own
; at once and of the others' a trip later, and a raider's hit lands a trip later on a ship of
; another machine than on the host's own, so the order of arrival would hand every close finish to
; the other machines' wings. Instead the losses are ordered by when they happened: the wing beaten
; first loses, and wings beaten within half a second of each other (the same volley) draw.
.proc settle 0
    push_base
    critical_start
    push @stdone
    push 8
    fetch_global
    op_not
    jump_if_zero
    ; [47]: the time the first wing was beaten, Red's when it is beaten and Blue's is not earlier.
    push 45
    fetch_global
    push 47
    store_global
    push @stfirst
    push 46
    fetch_global
    push 0
    op_equal
    op_not
    push 45
    fetch_global
    push 0
    op_equal
    push 46
    fetch_global
    push 45
    fetch_global
    op_less_than
    op_add
    op_mul
    jump_if_zero
    push 46
    fetch_global
    push 47
    store_global
stfirst:
    push @stdone
    push 47
    fetch_global
    jump_if_zero
    push @stdone
    getNetTime
    push 47
    fetch_global
    op_sub
    push 1500
    op_less_than
    op_not
    jump_if_zero
    push @stone
    push 45
    fetch_global
    push 0
    op_equal
    op_not
    push 46
    fetch_global
    push 0
    op_equal
    op_not
    op_mul
    push 45
    fetch_global
    push 46
    fetch_global
    op_sub
    push 500
    op_greater_than
    op_not
    op_mul
    push 46
    fetch_global
    push 45
    fetch_global
    op_sub
    push 500
    op_greater_than
    op_not
    op_mul
    jump_if_zero
    push 2
    push "each wing has no players left"
    push 2
    callproc finish
    pop
    push @stdone
    jmp
stone:
    push @stred
    push 47
    fetch_global
    push 45
    fetch_global
    op_equal
    jump_if_zero
    push 1
    push "Blue has no players left"
    push 2
    callproc finish
    pop
    push @stdone
    jmp
stred:
    push 0
    push "Red has no players left"
    push 2
    callproc finish
    pop
stdone:
    critical_done
    push 0
    leave

; A connection between players a and b is lost. On the host the player at the other end leaves
; the fight; on a client only its own link to the host (one end 0, the other this player) means
; the host is gone: a link between the host and another player is that player leaving.
.proc disconnected 2
    push_base
    push @client
    push 7
    fetch_global
    jump_if_zero
    push @second
    push 0
    fetch
    push 0
    fetch_global
    op_equal
    jump_if_zero
    push 1
    fetch
    getNetTime
    push 2
    callproc drop
    pop
    push 1
    fetch
    push 1
    callproc takeout
    pop
    push 0
    leave
second:
    push @other
    push 1
    fetch
    push 0
    fetch_global
    op_equal
    jump_if_zero
    push 0
    fetch
    getNetTime
    push 2
    callproc drop
    pop
    push 0
    fetch
    push 1
    callproc takeout
    pop
other:
    push 0
    leave
client:
    ; A link between the host and another player: that player is gone, and so is its ship.
    push @hostlink
    push 0
    fetch
    push 1
    fetch
    op_mul
    push 0
    op_equal
    push 0
    fetch
    push 1
    fetch
    op_add
    push 0
    fetch_global
    op_equal
    op_not
    op_mul
    jump_if_zero
    push 0
    fetch
    push 1
    fetch
    op_add
    push 1
    callproc takeout
    pop
    push 0
    leave
hostlink:
    push @notmine
    push 6
    fetch_global
    op_not
    jump_if_zero
    push @notmine
    push 0
    fetch
    push 1
    fetch
    op_mul
    push 0
    op_equal
    jump_if_zero
    push @notmine
    push 0
    fetch
    push 1
    fetch
    op_add
    push 0
    fetch_global
    op_equal
    jump_if_zero
    push "netbattle: the host is gone, the game is over"
    debug
    push "The host is gone: the game is over."
    postChatMessage
    push 1
    push 6
    store_global
    push 0
    leave
notmine:
    push 0
    leave

; loss WING (host): a ship of the wing lost; the score goes to every copy (a wing left without
; players is beaten by drop). Once the result went out the score stands: later losses (a raider
; still firing, a player leaving) change nothing.
.proc loss 1
    push_base
    push @sent
    push 8
    fetch_global
    push 0
    op_equal
    jump_if_zero
    push 0
    fetch
    push 4
    op_add
    dup
    fetch_global
    push 1
    op_add
    swap
    store_global
    push 65535
    push 1
    push 0.0
    push 0
    callproc score
    netCallback
sent:
    push 0
    leave

; finish WINNER WHY (host): the result to every copy, once: callback 3 when Blue (0) won, 5 when
; Red (1) won, 6 for a draw (2), with the winner, why ("Red has no players left", "each wing has no
; players left", "5 kills", "time is up") and the final score: "Blue wins (Red has no players left),
; Blue 1 Red 2".
.proc finish 2
    push_base
    push @fdone
    push 8
    fetch_global
    op_not
    jump_if_zero
    push 1
    push 8
    store_global
    push "netbattle: over after "
    push 0
    callproc flown
    push 1000
    DIV
    op_add
    push " s"
    op_add
    debug
    push 65535
    push @fnotblue
    push 0
    fetch
    push 0
    op_equal
    jump_if_zero
    push 3
    push 0.0
    push "Blue wins ("
    push @fsend
    jmp
fnotblue:
    push @fdraw
    push 0
    fetch
    push 1
    op_equal
    jump_if_zero
    push 5
    push 0.0
    push "Red wins ("
    push @fsend
    jmp
fdraw:
    push 6
    push 0.0
    push "Draw ("
fsend:
    push 1
    fetch
    op_add
    push "), "
    op_add
    push 0
    callproc score
    op_add
    netCallback
fdone:
    push 0
    leave

; goal (host, once a second): the game's other ends. With the kills goal (victory condition 1)
; the first wing to destroy that many enemy ships wins; with the time limit (condition 2, in
; minutes) the wing that destroyed more when the time is up wins, an even score is a draw.
.proc goal 0
    push_base
    push @gnotkills
    getVictoryCondition
    push 1
    op_equal
    jump_if_zero
    push @gredkills
    push 5
    fetch_global
    getKillGoal
    op_greater_equal
    jump_if_zero
    push 0
    getKillGoal
    push " kills"
    op_add
    push 2
    callproc finish
    pop
    push 0
    leave
gredkills:
    push @gdone
    push 4
    fetch_global
    getKillGoal
    op_greater_equal
    jump_if_zero
    push 1
    getKillGoal
    push " kills"
    op_add
    push 2
    callproc finish
    pop
    push 0
    leave
gnotkills:
    push @gdone
    getVictoryCondition
    push 2
    op_equal
    jump_if_zero
    push @gdone
    push 0
    callproc flown
    getTimeLimit
    push 60000
    op_mul
    op_greater_equal
    jump_if_zero
    ; Time is up: global 5 counts Red's losses (Blue's kills), global 4 Blue's.
    push @gnotblue
    push 5
    fetch_global
    push 4
    fetch_global
    op_greater_than
    jump_if_zero
    push 0
    push "time is up"
    push 2
    callproc finish
    pop
    push 0
    leave
gnotblue:
    push @gdraw
    push 4
    fetch_global
    push 5
    fetch_global
    op_greater_than
    jump_if_zero
    push 1
    push "time is up"
    push 2
    callproc finish
    pop
    push 0
    leave
gdraw:
    push 2
    push "time is up"
    push 2
    callproc finish
    pop
gdone:
    push 0
    leave

; flown (host): the milliseconds since the start, on the network clock.
.proc flown 0
    push_base
    getNetTime
    push 38
    fetch_global
    op_sub
    leave

; Escape in flight: the player is asked first; the answer goes to leaveanswer.
.proc askleave 0
    push_base
    push "Leave the game? Y and Enter to leave, Enter to fly on:"
    push 1
    push %leaveanswer
    getStringFromUser
    push 0
    leave

; leaveanswer TEXT: Y (either case) leaves the game: every other copy is told (callback 4), and
; the flight loop takes this copy out of space at its next pass.
.proc leaveanswer 1
    push_base
    push @lstay
    push 0
    fetch
    push "y"
    op_equal
    push 0
    fetch
    push "Y"
    op_equal
    op_add
    jump_if_zero
    push @lstay
    push 9
    fetch_global
    op_not
    jump_if_zero
    push 1
    push 9
    store_global
    push 65535
    push 4
    push 0.0
    push "left"
    netCallback
lstay:
    push 0
    leave

; Callback 4 (id, player, sent, due, text): a player left the game. The others are told; the
; host counts the player out of the fight; when the host itself left, the game is over.
.proc leftgame 5
    push_base
    push @lgdone
    push 1
    fetch
    push 0
    fetch_global
    op_equal
    op_not
    jump_if_zero
    push 1
    fetch
    getSlotName
    push " left the game."
    op_add
    postChatMessage
    push "netbattle: player "
    push 1
    fetch
    op_add
    push " left the game"
    op_add
    debug
    push 1
    fetch
    push 1
    callproc takeout
    pop
    push @lgguest
    push 1
    fetch
    push 0
    op_equal
    jump_if_zero
    push @lgdone
    push 6
    fetch_global
    op_not
    jump_if_zero
    push 1
    push 6
    store_global
    push "The game is over."
    push "The host left the game."
    push ""
    push 5.0
    push 0
    push 0
    scriptAddHudDialog
    push 0
    leave
lgguest:
    push @lgdone
    push 7
    fetch_global
    jump_if_zero
    push 1
    fetch
    push 2
    fetch
    push 2
    callproc drop
    pop
lgdone:
    push 0
    leave

; The score as "Blue B Red R": the enemies each wing destroyed.
.proc score 0
    push_base
    push "Blue "
    push 5
    fetch_global
    op_add
    push " Red "
    op_add
    push 4
    fetch_global
    op_add
    leave

; Callback 1 (id, player, sent, due, text): the score, in the chat and the debug output.
.proc scored 5
    push_base
    push @late
    push 6
    fetch_global
    push 0
    op_equal
    jump_if_zero
    push "netbattle: score "
    push 4
    fetch
    op_add
    debug
    push "Score: "
    push 4
    fetch
    op_add
    postChatMessage
late:
    push 0
    leave

; Callbacks 3, 5 and 6 (id, player, sent, due, text): the result; the game is over. The HUD
; shows it as a mission's end is shown, and the chat keeps it: the outcome for the local
; player's wing, the winner and the final score.
.proc result 5
    push_base
    push "netbattle: over: "
    push 4
    fetch
    op_add
    debug
    push @rnotdraw
    push 4
    fetch
    push 0
    getWord
    push "Draw"
    op_equal
    jump_if_zero
    push "DRAW"
    push @rshow
    jmp
rnotdraw:
    push @rlost
    push 4
    fetch
    push 0
    getWord
    push 34
    fetch_global
    push 1
    callproc wingname
    op_equal
    jump_if_zero
    push "VICTORY"
    push @rshow
    jmp
rlost:
    push "DEFEAT"
rshow:
    dup
    push ": "
    op_add
    push 4
    fetch
    op_add
    postChatMessage
    push 4
    fetch
    push ""
    push 5.0
    push 0
    push 0
    scriptAddHudDialog
    push 1
    push 6
    store_global
    push 0
    leave

; goalname: the game's goal as its settings give it: "none" (a beaten wing is the only end),
; "N kills" or "N minutes".
.proc goalname 0
    push_base
    push @gnnotkills
    getVictoryCondition
    push 1
    op_equal
    jump_if_zero
    getKillGoal
    push " kills"
    op_add
    leave
gnnotkills:
    push @gnnone
    getVictoryCondition
    push 2
    op_equal
    jump_if_zero
    getTimeLimit
    push " minutes"
    op_add
    leave
gnnone:
    push "none"
    leave

; takeout ID: the player of that id is out of the game (it left, or its connection is lost): its
; ship leaves this copy's space, as nobody flies it any more. The local player's own ship stays.
.proc takeout 1
    push_base
    push @todone
    push 0
    fetch
    push 0
    fetch_global
    op_equal
    op_not
    jump_if_zero
    push @todone
    push 0
    fetch
    getShipFromSlot
    validShipHandle
    jump_if_zero
    push 0
    fetch
    getShipFromSlot
    deleteobject
    push "netbattle: player "
    push 0
    fetch
    op_add
    push "'s ship taken out"
    op_add
    debug
todone:
    push 0
    leave
