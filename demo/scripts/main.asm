; main.int: the front end. Shows the main menu; new game plays the demo mission and comes back
; to the menu when it ends; a network game runs the start script the lobby agreed on; quit ends
; the game.
.entry
    push "fullscreen"
    push 0
    push 0
    push 640
    push 480
    createwin
    ; The menu starts at the first scheduler pass, inside the main loop.
    push 1
    wait
menu:
    push %newgame       ; new game and load game
    push 0              ; no mission simulator
    push 0              ; no saving
    push %leavemenu     ; quit and leave
    push %netgame       ; network game
    push 0              ; button page 0
    mainmenu
    push @menu
    jmp

; New game (-1) or a saved game: the demo mission, to its end.
.proc newgame 1
    push_base
    push "demo.int"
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
