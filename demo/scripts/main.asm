; main.int: the front end. Shows the main menu; new game plays the demo mission and comes back
; to the menu when it ends; load game reads a saved game and shows the crew ranking, where
; RESUME flies a mission saved in flight on from where it was saved; a network game runs the
; start script the lobby agreed on; the simulator plays the mission or the quick battle chosen
; there; quit ends the game.
;
; What a saved game keeps is the exported variables declared here (when a game starts or is
; loaded): the crew ranking and the demo mission's state (see demo.asm). They are declared by this
; program so that they outlive each mission and come back from a saved game before the mission
; starts again.
.entry
    push "fullscreen"
    push 0
    push 0
    push 640
    push 480
    createwin
    ; Every mission of the simulator's list is available (the first call makes them so).
    push "demo.int"
    push 1
    setmissionavalible
    ; The menu starts at the first scheduler pass, inside the main loop.
    push 1
    wait
menu:
    push %newgame       ; new game and load game
    push %play          ; the simulator's mission or quick battle
    push 0              ; no saving from the title
    push %leavemenu     ; quit and leave
    push %netgame       ; network game
    push 0              ; button page 0
    mainmenu
    push @menu
    jmp

; The exported variables a saved game keeps, declared by this program (see the top).
.proc declare 0
    push_base
    push $captain
    export_var
    push $captinScore
    export_var
    push $scienceofficer
    export_var
    push $scienceofficerScore
    export_var
    push $engineer
    export_var
    push $engineerScore
    export_var
    push $weaponsofficer
    export_var
    push $weaponsOfficerScore
    export_var
    push $helmsman
    export_var
    push $helmsmanScore
    export_var
    push $commofficer
    export_var
    push $commofficerScore
    export_var
    push $dmSaved
    export_var
    push $dmWave
    export_var
    push $dmKills
    export_var
    push $dmClock
    export_var
    push $dmPX
    export_var
    push $dmPY
    export_var
    push $dmPZ
    export_var
    push $dmPHull
    export_var
    push $dmEAlive
    export_var
    push $dmEX
    export_var
    push $dmEY
    export_var
    push $dmEZ
    export_var
    push $dmEHull
    export_var
    push $dmR1
    export_var
    push $dmR1X
    export_var
    push $dmR1Y
    export_var
    push $dmR1Z
    export_var
    push $dmR1Hull
    export_var
    push $dmR2
    export_var
    push $dmR2X
    export_var
    push $dmR2Y
    export_var
    push $dmR2Z
    export_var
    push $dmR2Hull
    export_var
    push $dmR3
    export_var
    push $dmR3X
    export_var
    push $dmR3Y
    export_var
    push $dmR3Z
    export_var
    push $dmR3Hull
    export_var
    push $dmR4
    export_var
    push $dmR4X
    export_var
    push $dmR4Y
    export_var
    push $dmR4Z
    export_var
    push $dmR4Hull
    export_var
    ; The second act as far as it went, the flagship's crew and its systems' damage.
    push $dmHail
    export_var
    push $dmAnswer
    export_var
    push $dmParty
    export_var
    push $dmDealt
    export_var
    push $dmAboard
    export_var
    push $dmOrbit
    export_var
    push $dmMet
    export_var
    push $dmUnknown
    export_var
    push $dmUX
    export_var
    push $dmUY
    export_var
    push $dmUZ
    export_var
    push $dmUHull
    export_var
    push $dmOrbiter
    export_var
    push $dmOX
    export_var
    push $dmOY
    export_var
    push $dmOZ
    export_var
    push $dmOHull
    export_var
    push $dmCrew
    export_var
    push $dmDImpulse
    export_var
    push $dmDWarp
    export_var
    push $dmDSensors
    export_var
    push $dmDShields
    export_var
    push $dmDComm
    export_var
    push $dmDLife
    export_var
    push $dmWounded
    export_var
    push $dmCritical
    export_var
    push $dmDead
    export_var
    push $dmShieldsOff
    export_var
    push $dmDMedical
    export_var
    push 0
    leave

; New game (-1) or a saved game (its slot in the load list: 0 the autosave, k the k-th save).
.proc newgame 1
    push_base
    push 0
    callproc declare
    pop
    push @load
    push 0
    fetch
    push -1
    op_equal
    jump_if_zero
    push 0
    push $dmSaved
    store_external
    push 0
    callproc mission
    pop
    push 0
    leave
load:
    ; A game saved before the crew's casualties, sick bay's damage and the lowered shields were
    ; kept has none of them: none come back, whatever an earlier game of this run left in them.
    push 0
    push $dmWounded
    store_external
    push 0
    push $dmCritical
    store_external
    push 0
    push $dmDead
    store_external
    push 0
    push $dmShieldsOff
    store_external
    push 0
    push $dmDMedical
    store_external
    push 0
    fetch
    loadexports
    ; The crew ranking of the saved game, on the in-game menu's buttons: RESUME plays on.
    push 0
    push 0
    push %savegame
    push %afterload
    push 0
    push 4
    push 4
    mainmenubutton
    push 0
    leave

; The demo mission, to its end; then the title with the after-mission buttons (DEBRIEF, STATS,
; OBJECTIVES, SAVE, the way back to the title's own buttons, QUIT). Escape there goes back to the
; title's own buttons; Escape on DEBRIEF, STATS or OBJECTIVES goes back to these buttons.
; MENU on the briefing leaves the crew unnamed (a flight names it as it ends, is left or is
; saved): nothing was flown, and the title's own buttons come back instead.
.proc mission 0
    push_base
    push "demo.int"
    callstart
    push @flown
    push $captain
    fetch_external
    push 0
    op_equal
    jump_if_zero
    push 0
    leave
flown:
    push 0
    push 0
    push %savegame
    push %leavemenu
    push 0
    push 2              ; button page 2
    push 0              ; the title screen
    mainmenubutton
    push 0
    leave

; The save screen's slot i: the exported variables into save file i + 1 (0 is the autosave's).
.proc savegame 1
    push_base
    push 0
    fetch
    push 1
    op_add
    saveexports
    push 0
    leave

; After a load: RESUME (2) flies a mission saved in flight on, or starts it when the save was
; made after it; BACK (0) goes back to the title; QUIT (1) ends the game.
.proc afterload 1
    push_base
    push @notresume
    push 0
    fetch
    push 2
    op_equal
    jump_if_zero
    push 0
    callproc mission
    pop
    push 0
    leave
notresume:
    push 0
    fetch
    callproc leavemenu
    pop
    push 0
    leave

; The simulator's choice: its script ("demo.int", "quick.int"), to its end.
.proc play 1
    push_base
    push 0
    callproc declare
    pop
    push 0
    push $dmSaved
    store_external
    push 0
    fetch
    callstart
    push 0
    leave

; A network game: the agreed scenario's start script, to its end.
.proc netgame 1
    push_base
    push 0
    fetch
    callstart
    push 0
    leave

; 1 quits; 0 and 2 leave the menu, which shows again.
.proc leavemenu 1
    push_base
    push @stay
    push 0
    fetch
    push 1
    op_equal
    jump_if_zero
    quitgame
    halt
stay:
    push 0
    leave
