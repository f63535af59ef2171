; demo.int: the demo mission. A briefing fades in and the commander talks it through; choosing
; to launch (or LAUNCH) enters space and shows the mission window, where Escape or MENU leaves and
; goes back to the front end.
.entry
    ; The program that starts this one hands over its window after the first run: wait for it.
    push 1
    wait
    push "briefing"
    push 40
    push 40
    push 560
    push 400
    createwin
    push "briefing"
    select
    push "brief.gfx"
    display
    push 105
    setfont
    push 0.22
    push 1.0
    push 0.22
    settextcolor
    push "Captain, a patrol of the Vornhall frontier is yours. Take the ship out past the gate, hold station by the beacon and report anything that moves. Launch when ready."
    push 40
    push 150
    push 480
    push 160
    push 0
    format
    push "LAUNCH"
    push 270
    push 360
    push 131
    push 21
    addbutton
    push "LAUNCH"
    push "bup.gfx"
    push "bdown.gfx"
    push "bover.gfx"
    addbuttongfx
    push 0.0
    push 0.0
    push 0.0
    settextcolor
    push "LAUNCH"
    push "LAUNCH"
    addbuttontext
    push "LAUNCH"
    push 0
    push 0
    push 0
    push %launch
    addbuttonproc
    push "MENU"
    push 410
    push 360
    push 131
    push 21
    addbutton
    push "MENU"
    push "bup.gfx"
    push "bdown.gfx"
    push "bover.gfx"
    addbuttongfx
    push 0.0
    push 0.0
    push 0.0
    settextcolor
    push "MENU"
    push "MENU"
    addbuttontext
    push "MENU"
    push 0
    push 0
    push 0
    push %briefingmenu
    addbuttonproc
    refreshwin
    push 500
    fadein
    ; The briefing as a conversation: ask about the orders first, or launch at once.
    push 1.0
    push 1.0
    push 0.75
    settextcolor
    sayStart
    push "Commander Ilse Varan"
    sayTitle
    push 0
    push "Captain, the frontier patrol is yours. The gate is quiet, but the beacon past it has gone silent twice this week."
    sayReply
    push "What are my orders?"
    push "orders"
    sayOption
    push "We launch now."
    push %launch
    sayOption
    push "orders"
    push "Hold station by the beacon and report anything that moves. Do not fire first. Launch when ready."
    sayReply
    push "Understood. Launch."
    push %launch
    sayOption
    sayEnd
    halt

; LAUNCH: into space with the flagship, its escort and the patrol's landmarks, and the mission
; window in a corner.
.proc launch 0
    push_base
    push "briefing"
    deletewin
    enterspace
    ; The flagship is the player's; the beacon, the depot and the gate stand ahead of it, and
    ; the escort forms up on the flagship.
    push "TVS Vanguard"
    loadship
    dup
    shipsetplayer
    dup
    shipshowview
    ; The flagship stays on the stack: the escort is ordered to follow it below.
    push "Nav Beacon"
    loadobject
    push 0.0
    push 20.0
    push 150.0
    moveobject
    push "Cargo Depot"
    loadobject
    push -60.0
    push 0.0
    push 200.0
    moveobject
    push "Jump Gate"
    loadobject
    push 0.0
    push -30.0
    push 450.0
    moveobject
    push "TVS Kite"
    push -30.0
    push 0.0
    push 75.0
    loadshipat
    swap
    push "follow"
    swap
    push 0
    shipaction
    push "mission"
    push 440
    push 8
    push 192
    push 72
    createwin
    push "mission"
    select
    push 0
    push 0
    push 0.25
    fillwin
    push 0.66
    push 1.0
    push 0.66
    settextcolor
    push "HOLD BY THE BEACON"
    push 8
    push 6
    push 176
    push 30
    push 0
    format
    push "MENU"
    push 30
    push 44
    push 131
    push 21
    addbutton
    push "MENU"
    push "bup.gfx"
    push "bdown.gfx"
    push "bover.gfx"
    addbuttongfx
    push 0.0
    push 0.0
    push 0.0
    settextcolor
    push "MENU"
    push "MENU"
    addbuttontext
    push "MENU"
    push 0
    push 0
    push 0
    push %missionmenu
    addbuttonproc
    refreshwin
    push 27
    push %missionmenu
    addkey
    ; The exit-mission key leaves the same way as MENU.
    push %missionmenu
    SetExitMissionCallback
    push %beforewarp
    prewarp
    ; The beacon answers hails from the flagship.
    push "TVS Vanguard"
    findobj
    push "Nav Beacon"
    findobj
    addhail
    push 0
    leave

; A ship of the patrol is lost: the HUD says so.
.proc shiplost 1
    push_base
    push "Ship lost"
    push "Contact with a ship of the patrol is gone."
    push "lost"
    push 4.0
    push 0
    push 0
    scriptAddHudDialog
    push 0
    leave

; Before any warp: the patrol may go (1).
.proc beforewarp 1
    push_base
    push 1
    leave

; MENU on the briefing: back to the front end without flying.
.proc briefingmenu 0
    push_base
    push "briefing"
    deletewin
    exit_program
    push 0
    leave

; MENU in space: leave space, then back to the front end.
.proc missionmenu 0
    push_base
    leavespace
    push "mission"
    deletewin
    exit_program
    push 0
    leave
