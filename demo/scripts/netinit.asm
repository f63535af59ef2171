; netinit.int: the lobby's start script, run each time the network window opens.
.entry
    push "netinit: the lobby is open"
    debug
    halt
