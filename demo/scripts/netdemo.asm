; netdemo.int: the demo's network mission script. It registers a handler for callback 1 and the
; disconnect, late-join and switch-ship handlers, then sends callback 1 to every player a second
; later; each handler posts a chat line. The program stays so that its handlers stay.
.entry
    push 1
    push %callback
    setNetCallbackHandler
    push %disconnected
    shipdisconnecthandler
    push %latejoined
    latejoinhandler
    push %switched
    setSwitchShipHandler
    push 65535
    push 1
    push 1.0
    push "netdemo: callback from player "
    netCallback
idle:
    push 1
    wait
    push @idle
    jmp

; Callback 1 (id, player, sent, due, text): its text followed by the sending player, as a chat
; line.
.proc callback 5
    push_base
    dup
    push 4
    fetch
    swap
    push 1
    fetch
    op_add
    postChatMessage
    push 0
    leave

; A lost connection between players a and b.
.proc disconnected 2
    push_base
    push "netdemo: a player disconnected"
    postChatMessage
    push 0
    leave

; A player joined the running game.
.proc latejoined 1
    push_base
    push "netdemo: a player joined late"
    postChatMessage
    push 0
    leave

; A player took another ship (old slot, old id, new slot, new id).
.proc switched 4
    push_base
    push "netdemo: a player switched ship"
    postChatMessage
    push 0
    leave
