; demo.int: the demo mission. A briefing fades in and the commander talks it through; choosing
; to launch (or LAUNCH) enters space beside the escort TVS Kite and shows the mission window with
; the objectives, where Escape leaves and goes back to the front end and MENU (or the key `)
; opens the in-game menu.
;
; The mission, once the briefing conversation is over: a captain's log, then the first wave (two
; Vask Raiders) arrives ahead and attacks the player's TVS Vanguard; the escort is sent at the
; nearest raider each time one falls. When the first wave is destroyed the second wave (a Vask
; Marauder and a Vask Raider) arrives as a squadron: the marauder leads it to the flagship with the
; raider holding station on its right, and both break off to attack once the marauder is within
; 1500 of the flagship, thirty seconds after they came, or when the marauder falls. When the
; second wave is destroyed too, the commander sends the patrol on to Vesk Reach: the course is
; plotted for the helm (its star map, its out-system warp orders) and the escort follows the
; flagship into warp. The flagship comes out of warp short of the planet Vesk I, where a Vask
; raider circles the planet. A
; transmission plays in the mission window, the escort is set to defend the flagship, and an
; unknown ship waits, neutral, with the science officer's spoken report. The flagship's hail is
; answered by a conversation: the unknown ship yields (its shields come down for a boarding party)
; or fights (hostile; it flees once its hull is below half). The raider in orbit leaves it to
; attack the flagship once the flagship comes within 800 of it, once the unknown ship is dealt
; with, or two and a half minutes after the arrival, whichever comes first.
;   Victory: both waves destroyed, then the unknown ship hailed and, as the captain answered it,
;   boarded and taken or destroyed, and the raider from Vesk I's orbit destroyed. Nothing of it
;   happens without the captain's orders: left alone, the flagship waits.
;   Defeat: the player's ship TVS Vanguard destroyed, or the unknown ship lost (destroyed by any
;   hand, or wrecked) before the captain hailed it.
; Either ending shows its message on the HUD and in the mission window, leaves space five seconds
; later and opens the debriefing window: the result, the Vask ships destroyed and the commander's
; summary; its MAIN MENU button (or Enter) ends this program, back to the main menu.
; Input that plays it: NEW GAME, "We launch now.", Space skips the captain's log; then the usual
; flight keys (keypad * targets the nearest enemy, Space held fires the primary weapons), and
; the verbal orders' digit keys for the warp and the stations. The escort is the flagship's from
; the launch: Comm - Order All Escorts (or Order Escort) gives it the captain's orders, which the
; mission's own orders to it respect.
;
; Globals (slots from the global base, set first thing):
;   0 launched (1 once space is entered)   1 the player's ship     2 the escort
;   3 enemies still alive                  4 the wave (0 none yet, 1, 2; 3 bound for Vesk Reach,
;                                            4 there)
;   5 the ending (0 flying, 1 victory, 2 defeat)
;   6 enemies destroyed                  7..10 the raiders Kesh, Tor, Hrel, Ulm while they live
;   11 the unknown ship                  12 its hail (1 to answer, 2 answered, 3 boarded)
;   13 the unknown ship dealt with (1: taken, or destroyed once its hail was answered; 2 lost
;      before the captain hailed it)    14 the arrival's movie (1 to play, 2 played)
;   15 the mission clock's second (plus 1000000, never 0) the boarding party came aboard (while
;      global 12 is 3; 0 until the watch has seen it aboard)
;   16 quarter seconds the second wave has flown as a squadron (0 before, and once it broke up)
;   17 the raider in orbit of Vesk I while it lives
;   18 quarter seconds since the raider took its orbit (0 before, and once it left it)
;   19 the captain's own line of the log (L in flight), 0 until one is given
;   20 the boarding party: 1 ordered across once the flagship is within 1000 of the
;      yielding ship, 2 sent
;   21 the captain's answer to the unknown ship (1 board it, 2 surrender or be fired on)
;   22 the ships the crew reported firing on the flagship in Vesk Reach (1 the raider from
;      Vesk I's orbit, 2 the unknown ship, 4 any other)
;   23 the flagship's systems the crew reported knocked out (bits as systemword's callers give)
;   24 the mission clock's second (plus 1000000, never 0) since when every raider of the wave
;      still flying has kept out of the flagship's reach; 0 while one is within it
;   25 the captain's order to the escort that holds it (0 none; 1..6 as the Comm officer's escort
;      orders: break and attack, attack my target, capture it, form up, defend it, cease fire)
;   26 the flagship's target when the captain ordered the escort at it (0 none)
;
; B in flight shows the bridge picture (its viewscreen goes back to the view out of the ship), and
; B again looks out of the ship.
; L in flight asks for a line of the captain's log: the HUD shows it and the debriefing keeps it.
; Escape in flight asks before leaving the mission; MENU or ` opens the in-game menu: SAVE GAME keeps the
; flight in a saved game (the exported variables main.int declares: every ship's place and hull,
; the wave, the kills, the mission clock, the flagship's crew and damaged systems, and how far the
; second act went), RESUME flies on, BACK or Escape asks before leaving the mission, QUIT ends
; the game. A saved flight loaded from the front end starts this program with dmSaved set: it
; goes straight into space and puts the ships, the waves and the clock back as they were saved.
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
    ; The program that starts this one hands over its window after the first run: wait for it.
    push 1
    wait
    push "briefing"
    push 40
    push 40
    push 560
    push 400
    createwin
    ; A flight saved in the in-game menu goes on where it was saved.
    push @newflight
    push $dmSaved
    fetch_external
    push 1
    op_equal
    jump_if_zero
    push 0
    callproc resume
    pop
    halt
newflight:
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
    push 215
    push 480
    push 80
    push 0
    format
    push "LAUNCH"
    push 270
    push 360
    push "LAUNCH"
    push %launch
    push 5
    callproc button
    pop
    push "MENU"
    push 410
    push 360
    push "MENU"
    push %briefingmenu
    push 5
    callproc button
    pop
    refreshwin
    push 500
    fadein
    ; The briefing as a conversation: ask about the orders first, or launch at once. The
    ; commander's words stand across the window below its title, the orders below them and the
    ; choices between the orders and the buttons.
    push 80
    push 140
    push 480
    push 0
    push "dlg3x3.gfx"
    sayreplywindow
    push 0
    push 330
    push 0
    push 0
    push "dlg3x3.gfx"
    sayoptionwindow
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
    push "Not yet."
    push %staybriefed
    sayOption
    push "orders"
    push "Hold station by the beacon and report anything that moves. Do not fire first. Launch when ready."
    sayReply
    push "Understood. Launch."
    push %launch
    sayOption
    push "I'll read them over first."
    push %staybriefed
    sayOption
    sayEnd
    push 0
    push 0
    push 0
    push 0
    push "dlg3x3.gfx"
    sayreplywindow
    push 0
    push 0
    push 0
    push 0
    push "dlg3x3.gfx"
    sayoptionwindow
    ; The conversation is over. Without a launch the briefing waits on its buttons: LAUNCH enters
    ; space (and the mission goes on here), MENU ends this program.
briefingwait:
    push @briefingonly
    push 0
    fetch_global
    jump_if_zero
    push 0
    callproc mission
    pop
    halt
briefingonly:
    push 100
    wait
    push @briefingwait
    jmp

; LAUNCH: into space with the flagship, its escort and the patrol's landmarks, and the mission
; window in a corner. Runs once: a second press (the button after the conversation's option)
; does nothing.
.proc launch 0
    push_base
    push @first
    push 0
    fetch_global
    op_not
    jump_if_zero
    push "briefing"
    deletewin
    ; The sun and the planets stand on team 16, neutral to both sides, so that neither fires at
    ; them: set before the system is entered, which makes their ships.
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
    ; The patrol always begins on the same stardate, so that Tarvos's planets stand where they
    ; stood in every earlier game of the mission.
    push 72000
    getStarDate
    enterspace
    push 1
    push 0
    store_global
    push "Vornhall Patrol"
    setDebriefTitle
    ; Team 1 is the Vask raiders': they and the patrol (team 0) are enemies of each other.
    push 0
    push 1
    push 2
    setTeamRelationship
    push 1
    push 0
    push 2
    setTeamRelationship
    ; The flagship is the player's; the beacon, the depot and the gate stand ahead of it, and
    ; the escort forms up on the flagship.
    push "TVS Vanguard"
    loadship
    dup
    push 1
    store_global
    dup
    shipsetplayer
    ; The flagship's name goes on its hull, now that space is set up (entering it starts the
    ; engine glows afresh).
    dup
    push "TVS Vanguard"
    shipname
    dup
    shipshowview
    ; The engine room gives the impulse drive full power for the patrol: the flagship flies at
    ; its top speed (the ship comes out of the yard at a tenth of it).
    dup
    push "Impulse"
    push 100.0
    push 0
    push 0
    throttleResource
    push %playerlost
    shipdeathhandler
    ; The patrol's way on and its time: the next system is the flagship's objective, and the
    ; mission clock counts the patrol's time up from the launch (a warp's days of travel in it).
    push 1
    fetch_global
    push "Reach Vesk"
    push "Vesk Reach"
    AddSystemObjective
    push 0.0
    SetMissionDeadline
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
    dup
    push 2
    store_global
    dup
    push "follow"
    push 1
    fetch_global
    push 0
    shipaction
    push %shiplost
    shipdeathhandler
    ; The escort is the flagship's own: the Comm officer's escort orders reach it, and the
    ; mission hears of them (verbalorder).
    push "addWingman"
    push 1
    fetch_global
    push 2
    fetch_global
    op_AICommandWith2Arg
    push %verbalorder
    setverbalhandler
    push "mission"
    push 424
    push 8
    push 208
    push 104
    createwin
    push "mission"
    select
    push 0
    push 0
    push 0.25
    fillwin
    ; MENU stands in a window of its own under the ship's name and the clock, where it covers
    ; nothing: the transmission plays across the whole mission window.
    push "menu"
    push 4
    push 44
    push 131
    push 21
    createwin
    push "menu"
    select
    push "MENU"
    push 0
    push 0
    push "MENU"
    push %missionmenu
    push 5
    callproc button
    pop
    push "HOLD BY THE BEACON"
    push 1
    callproc showobjective
    pop
    ; ` (the key left of 1) opens the in-game menu, as MENU does.
    push 96
    push %missionmenu
    addkey
    ; B shows the bridge picture, whose viewscreen goes back to the view out of the ship.
    push 98
    push %bridgepicture
    addkey
    ; L asks the captain for a line of the log, which the HUD then shows and the debriefing keeps.
    push 108
    push %asklog
    addkey
    ; Escape (the exit-mission key) asks before the mission is left. A key of the script's own
    ; for it as well would ask twice for one press.
    push %askleave
    SetExitMissionCallback
    push %beforewarp
    prewarp
    ; Vesk Reach, the second act's system: the arrival there once the first fight is won.
    push "Vesk Reach"
    push %arrived
    reg.solarsystem
    ; The beacon answers hails from the flagship.
    push "TVS Vanguard"
    findobj
    push "Nav Beacon"
    findobj
    addhail
first:
    push 0
    leave

; button NAME X Y TEXT PROC: a button of the selected window in the front end's look, black text
; on its pictures, that runs PROC when pressed.
.proc button 5
    push_base
    push 0
    fetch
    push 1
    fetch
    push 2
    fetch
    push 131
    push 21
    addbutton
    push 0
    fetch
    push "bup.gfx"
    push "bdown.gfx"
    push "bover.gfx"
    addbuttongfx
    push 0.0
    push 0.0
    push 0.0
    settextcolor
    push 0
    fetch
    push 3
    fetch
    addbuttontext
    push 0
    fetch
    push 0
    push 0
    push 0
    push 4
    fetch
    addbuttonproc
    push 0
    leave

; The objectives in the mission window: the text given, in green over the window's blue.
; Every step that draws selects the window itself: the game may make another window current
; between two turns of this program (showing the bridge picture after a warp does), and `format`
; would draw into that one.
.proc showobjective 1
    push_base
    push "mission"
    select
    push 0
    push 0
    push 208
    push 72
    push 0.0
    push 0.0
    push 0.25
    fillrect
    push 1.0
    push 0.85
    push 0.3
    settextcolor
    push 8
    push 2
    gotoxy
    push "OBJECTIVES"
    push 192
    push 0
    printrect
    push 0.66
    push 1.0
    push 0.66
    settextcolor
    push 8
    push 22
    gotoxy
    push 0
    fetch
    push 192
    push 0
    printrect
    refreshwin
    push 0
    leave

; The flight itself, after the briefing conversation has closed: the captain's log, the first
; wave, then the watch for the waves' ends and the player's loss (see the top of this file).
.proc mission 0
    push_base
    ; The calm song while the patrol holds station, until the first wave brings the fight song.
    ; Whatever still plays (fading out since space was entered) stops first, so that the request
    ; starts the song at once instead of waiting on the fade.
    musicstop
    push 1
    musicSetSong
    pop
    ; The log holds this program until it closes: what the in-game menu hands back could not run
    ; before then, so the menu waits for the log.
    push 96
    deletekey
    push 1
    fetch_global
    push "Captain's log"
    ; The log's box stands at 320 of the 480 rows: five lines of text are what fits below it.
    push "Captain's log, TVS Vanguard. We hold station by the Nav Beacon. The gate is quiet. Too quiet."
    push "caplog"
    push 20
    push 0
    push 0.0
    docaptainslog
    push 96
    push %missionmenu
    addkey
    push "Tactical"
    push "Captain, two contacts coming round the gate. Vask raiders, shields up, closing fast."
    push "tacgate"
    push 3
    callproc crewline
    pop
    ; The fight song from the first wave on, through the second: it goes on section after section
    ; until the calm on the way to Vesk Reach takes over at a section's end.
    push 0
    musicSetSong
    pop
    push 1
    fetch_global
    push "raiders"
    push "Destroy the Vask raiders."
    push 1
    shipaddobjective
    push 1
    push 4
    store_global
    push "Vask Raider"
    push "Vask Raider Kesh"
    push -400.0
    push 60.0
    push 800.0
    push 7
    push 6
    callproc spawn
    pop
    push "Vask Raider"
    push "Vask Raider Tor"
    push 400.0
    push -60.0
    push 950.0
    push 8
    push 6
    callproc spawn
    pop
    push 0
    callproc enemieschanged
    pop
    push 0
    callproc watch
    pop
    push 0
    leave

; The watch over the flight, every quarter second, to its ending: the player's loss, a wave
; destroyed (the second arrives, or after it the way to Vesk Reach opens), a hail of the unknown
; ship answered, and the unknown ship dealt with (the victory).
.proc watch 0
    push_base
watch:
    push 250
    wait
    ; The player's ship is lost: the defeat.
    push @notlost
    push 5
    fetch_global
    push 2
    op_equal
    jump_if_zero
    push 0
    callproc defeat
    pop
    push 0
    leave
notlost:
    ; The crew's word in Vesk Reach when a system of the flagship is knocked out (in the first act
    ; the raiders are in sight and the tactical officer speaks of them).
    push @nowords
    push 4
    fetch_global
    push 4
    op_equal
    jump_if_zero
    push "Impulse"
    push 1
    push "Engineering"
    push "Impulse engines are knocked out, Captain! We drift as we go, and cannot turn or close on anyone until damage control has them back."
    push "engimp"
    push 5
    callproc systemword
    pop
    push "Sensors"
    push 2
    push "Science"
    push "Sensors are lost, Captain, past repair. The scanners still find targets, but read ships by their class until we close in."
    push "scisens"
    push 5
    callproc systemword
    pop
    push "Warp"
    push 4
    push "Engineering"
    push "The warp drive is knocked out, Captain."
    push "engwarp"
    push 5
    callproc systemword
    pop
    push "Comm"
    push 8
    push "Communications"
    push "Communications are knocked out, Captain. We cannot hail."
    push "comout"
    push 5
    callproc systemword
    pop
nowords:
    ; The second wave's squadron keeps together until the marauder is near the flagship or half a
    ; minute has passed.
    push @together
    push 16
    fetch_global
    jump_if_zero
    push 16
    fetch_global
    push 1
    op_add
    push 16
    store_global
    push @together
    push 16
    fetch_global
    push 120
    op_greater_than
    push 9
    fetch_global
    push 1
    fetch_global
    getShipDistance
    push 1500.0
    op_less_than
    op_or
    jump_if_zero
    push 0
    callproc breakformation
    pop
together:
    ; The raider in orbit of Vesk I leaves it when the flagship comes near, once the unknown ship
    ; is dealt with, or two and a half minutes after it took its orbit.
    push @orbiting
    push 18
    fetch_global
    jump_if_zero
    push 18
    fetch_global
    push 1
    op_add
    push 18
    store_global
    push @orbiting
    push 18
    fetch_global
    push 600
    op_greater_than
    push 13
    fetch_global
    op_or
    push 17
    fetch_global
    push 1
    fetch_global
    getShipDistance
    push 800.0
    op_less_than
    op_or
    jump_if_zero
    push 0
    callproc breakorbit
    pop
orbiting:
    ; The unknown ship hailed: its answer, as a conversation, from here.
    push @nohail
    push 12
    fetch_global
    push 1
    op_equal
    jump_if_zero
    push 2
    push 12
    store_global
    push 0
    callproc answer
    pop
nohail:
    ; The boarding party goes across once the flagship is within 1000 of the yielding ship as the
    ; HUD reads the range: from hull to hull (the distance of the centres less both radii). The
    ; radii come whole here, each up to one short: below 1002 the HUD reads 1000k or less.
    push @noparty
    push 20
    fetch_global
    push 1
    op_equal
    push 11
    fetch_global
    validShipHandle
    op_and
    jump_if_zero
    push @noparty
    push 1
    fetch_global
    push 11
    fetch_global
    getShipDistance
    push 1
    fetch_global
    getObjRadius
    op_sub
    push 11
    fetch_global
    getObjRadius
    op_sub
    push 1002.0
    op_less_than
    jump_if_zero
    push 2
    push 20
    store_global
    push 1
    fetch_global
    push "Security"
    push 11
    fetch_global
    DoThingToOtherShip
noparty:
    ; The boarding party aboard the yielding ship: twenty seconds of the mission clock to take it
    ; (the watch's turns come slower than four a second while the script runs a few steps a frame).
    push @noboarding
    push 12
    fetch_global
    push 3
    op_equal
    jump_if_zero
    push @boardingsince
    push 15
    fetch_global
    op_not
    jump_if_zero
    getTimePastDeadline
    push 1000000
    op_add
    push 15
    store_global
boardingsince:
    push @noboarding
    getTimePastDeadline
    push 1000000
    op_add
    push 15
    fetch_global
    op_sub
    push 20
    op_less_than
    op_not
    jump_if_zero
    push 0
    callproc taken
    pop
noboarding:
    ; Arrived in Vesk Reach: the long-range transmission plays in the mission window.
    push @nomovie
    push 14
    fetch_global
    push 1
    op_equal
    jump_if_zero
    push 2
    push 14
    store_global
    push "mission"
    select
    ; Played in the window with its subtitles, as the player's subtitle option has them.
    push 8
    setmovieflags
    push "varan.mve"
    playmovie
    ; The transmission brought its own colours: the game's come back with its end. Its last
    ; picture is cleared from the whole window (the objectives redraw only their own part).
    push 0
    push 0
    push 0.25
    fillwin
    push 0
    fadein
    push 0
    callproc meetunknown
    pop
nomovie:
    ; The unknown ship lost before it was hailed: the mission has failed.
    push @notmissed
    push 13
    fetch_global
    push 2
    op_equal
    jump_if_zero
    push 0
    callproc unknownlost
    pop
    push 0
    leave
notmissed:
    ; The unknown ship dealt with as the captain ordered and the raider from Vesk I's orbit
    ; destroyed: the mission is won.
    push @unresolved
    push 13
    fetch_global
    push 1
    op_equal
    push 17
    fetch_global
    validShipHandle
    op_not
    op_and
    jump_if_zero
    push 0
    callproc victory
    pop
    push 0
    leave
unresolved:
    ; In Vesk Reach the raider from Vesk I's orbit, once out of it, may keep away from the slower
    ; flagship as a raider of the waves may: out of reach for a minute, it leaves the system.
    push @nearvesk
    push 4
    fetch_global
    push 4
    op_equal
    push 18
    fetch_global
    op_not
    op_and
    push 17
    fetch_global
    validShipHandle
    op_and
    jump_if_zero
    push 0
    callproc outofreach
    pop
    push @watch
    jmp
nearvesk:
    push @wavefighting
    push 3
    fetch_global
    push 0
    op_equal
    jump_if_zero
    ; A wave is destroyed: the second arrives, or the way to Vesk Reach opens.
    push @notfirst
    push 4
    fetch_global
    push 1
    op_equal
    jump_if_zero
    push 0
    callproc secondwave
    pop
    push @watch
    jmp
notfirst:
    push @watch
    push 4
    fetch_global
    push 2
    op_equal
    jump_if_zero
    push 0
    callproc tovesk
    pop
    push @watch
    jmp
wavefighting:
    ; A wave still flying: its raiders all keeping out of the flagship's reach do not hold the act.
    push 0
    callproc outofreach
    pop
    push @watch
    jmp

; Both waves destroyed: the commander sends the patrol on to Vesk Reach. The course is plotted
; for the helm (the star map shows it), and the warp is the player's to engage.
.proc tovesk 0
    push_base
    push 3
    push 4
    store_global
    push "WARP TO VESK REACH"
    push 1
    callproc showobjective
    pop
    push "Commander Ilse Varan"
    push "Well fought, Captain. Long-range sensors hold an unknown ship in Vesk Reach. The course is on your star map: take the patrol there."
    push "cmdvesk"
    push 3
    callproc crewline
    pop
    push 0
    callproc veskcourse
    pop
    ; The calm song between the fights.
    push 1
    musicSetSong
    pop
    push 0
    leave

; The way to Vesk Reach, without a word (a game loaded there sets it again): the first act's
; objective met, the next one given, the course on the helm's star map and the escort formed up
; on the flagship for the warp.
.proc veskcourse 0
    push_base
    push 1
    fetch_global
    push "raiders"
    push 1
    setobjectivestate
    push 1
    fetch_global
    push "vesk"
    push "Warp to Vesk Reach."
    push 1
    shipaddobjective
    push 1
    fetch_global
    push "Vesk Reach"
    push 0
    setWarpName
    ; The warp to Vesk Reach comes out short of the planet Vesk I, the planet ahead.
    push "Vesk Reach"
    push ""
    push -1700.0
    push 250.0
    push 3650.0
    SetDefaultWarpLocation
    push @veskcourse_noescort
    push 2
    fetch_global
    validShipHandle
    jump_if_zero
    push 2
    fetch_global
    push "follow"
    push 1
    fetch_global
    push 0
    shipaction
veskcourse_noescort:
    push 0
    leave

; The flagship in Vesk Reach (once): the arrival's movie, the unknown ship ahead of it, the escort
; set to defend the flagship, and the science officer's report.
.proc arrived 0
    push_base
    push @arrived_first
    push 4
    fetch_global
    push 3
    op_equal
    jump_if_zero
    push 4
    push 4
    store_global
    push 1
    fetch_global
    push "vesk"
    push 1
    setobjectivestate
    ; The watch plays the arrival's movie.
    push 1
    push 14
    store_global
    ; The danger song while the unknown ship waits.
    push 5
    musicSetSong
    pop
    ; Team 2 is the unknown ship's: neutral to the patrol until the hail decides.
    push 0
    push 2
    push 1
    setTeamRelationship
    push 2
    push 0
    push 1
    setTeamRelationship
arrived_first:
    push 0
    leave

; After the arrival's transmission, with the flagship in its place: the unknown ship waits ahead
; of it, the escort defends the flagship, and the science officer reports.
.proc meetunknown 0
    push_base
    push 1
    fetch_global
    push 0
    getPos
    push 1
    fetch_global
    push 1
    getPos
    push 60.0
    op_add
    push 1
    fetch_global
    push 2
    getPos
    push 1500.0
    op_add
    push 3
    callproc unknownship
    pop
    push 0
    callproc orbiter
    pop
    push "HAIL THE UNKNOWN SHIP"
    push 1
    callproc showobjective
    pop
    ; The science officer's report is spoken: the demo has a voice file for it.
    push "Science"
    push "Unknown vessel dead ahead, Captain. Marauder hull, no transponder. Target it and hail it."
    push "sciunk"
    push 4.0
    push 0
    push 0
    scriptAddHudDialog
    ; Vesk's ion field reaches out here: engineering warns that it trips the warp drive.
    push "Engineering"
    push "We are inside Vesk's ion field, Captain. It trips the warp drive as soon as we bring it up: no warp until we are clear of it."
    push "engion"
    push 3
    callproc crewline
    pop
    push 1
    fetch_global
    push "unknown"
    push "Hail the unknown ship."
    push 1
    shipaddobjective
    ; Arrived in Vesk Reach: the flight is kept in the autosave (the load list's first line).
    push -1
    push 1
    callproc savegame
    pop
    push 0
    leave

; unknownship X Y Z: the unknown ship at the point, neutral, stopped, facing the flagship, which
; may hail it; the escort set to defend the flagship.
.proc unknownship 3
    push_base
    push "Vask Marauder"
    push 0
    fetch
    push 1
    fetch
    push 2
    fetch
    loadshipat
    dup
    push 11
    store_global
    dup
    push "Unknown Vessel"
    shipname
    dup
    push 2
    shipSetJamTeam
    dup
    push 1
    fetch_global
    push 0.0
    shipsetaim
    dup
    push %unknowndown
    shipdeathhandler
    dup
    push %unknownboarded
    boardedhandler
    push "stop"
    push 0
    push 0
    shipaction
    push 1
    fetch_global
    push 11
    fetch_global
    addhail
    push 1
    fetch_global
    push "Comm"
    push %hailed
    setusehandler
    push @meet_noescort
    push 2
    fetch_global
    validShipHandle
    push 25
    fetch_global
    op_not
    op_and
    jump_if_zero
    push 2
    fetch_global
    push "DefendShip"
    push 1
    fetch_global
    push 0
    shipaction
meet_noescort:
    ; Tactical names the ships that open fire on the flagship here.
    push 1
    fetch_global
    push %flagshiphit
    shipdamagehandler
    push 0
    leave

; The flagship's communications used (a hail; the use goes ahead): the unknown ship answers,
; once, from the watch.
.proc hailed 2
    push_base
    push @hailed_done
    push 12
    fetch_global
    push 0
    op_equal
    push 11
    fetch_global
    validShipHandle
    op_and
    jump_if_zero
    push 1
    push 12
    store_global
hailed_done:
    push 1
    leave

; The unknown ship's answer: it yields to a boarding party, or it fights and runs.
.proc answer 0
    push_base
    ; The conversation's windows are the game's framed ones, in their default places; the option
    ; window is wide enough for each answer to stand whole on its two lines in the flight's font.
    push 0
    push 0
    push 400
    push 0
    push "dlg3x3.gfx"
    sayoptionwindow
    push 1.0
    push 1.0
    push 0.75
    settextcolor
    sayStart
    push "Unknown Vessel"
    sayTitle
    push 0
    push "This is the free trader Orun Vel. We carry nothing of yours, patrol ship. Let us pass."
    sayReply
    push "Heave to and stand by to be boarded."
    push %yield
    sayOption
    push "You fly a raider's hull. Surrender or be fired on."
    push %resist
    sayOption
    sayEnd
    push 0
    push 0
    push 0
    push 0
    push "dlg3x3.gfx"
    sayoptionwindow
    push 0
    leave

; The trader yields: its shields come down, and the flagship's marines beam across once the
; captain has brought the flagship within 1000 of it (the watch sends them; the boarded handler
; follows them, and security reports the party away once it has gone across).
.proc yield 0
    push_base
    push 1
    push 21
    store_global
    push 1
    push 20
    store_global
    push 0
    callproc yielded
    pop
    push "Security"
    push "Their shields are coming down, Captain. Bring us within a thousand and the party goes across."
    push "secdown"
    push 3
    callproc crewline
    pop
    push 0
    leave

; What the trader's yielding set, given again to a loaded game: the hail met, its shields down,
; and the boarding to come. The HUD reads ranges in k, and so does the objective.
.proc yielded 0
    push_base
    push 1
    fetch_global
    push "unknown"
    push 1
    setobjectivestate
    push 1
    fetch_global
    push "board"
    push "Close to 1000k and board the unknown ship."
    push 1
    shipaddobjective
    push "CLOSE TO 1000k TO BOARD"
    push 1
    callproc showobjective
    pop
    push 11
    fetch_global
    push "Shields"
    shipDisableResource
    push 0
    leave

; The unknown ship dealt with as the captain ordered: its objective met, and the mission window
; names what is left (the raider from Vesk I's orbit while it lives), else TEXT.
.proc unknowndealt 1
    push_base
    push 1
    fetch_global
    push "board"
    push 1
    setobjectivestate
    push @unknowndealt_last
    push 17
    fetch_global
    validShipHandle
    jump_if_zero
    push "NOW DESTROY THE VESK I RAIDER"
    push 1
    callproc showobjective
    pop
    push 0
    leave
unknowndealt_last:
    push 0
    fetch
    push 1
    callproc showobjective
    pop
    push 0
    leave

; The boarding party holds the yielding ship (its crew gave up twenty seconds after the party
; came aboard, or the party took the bridge): it joins the patrol, and the mission is won.
.proc taken 0
    push_base
    push @taken_done
    push 13
    fetch_global
    push 0
    op_equal
    jump_if_zero
    push 11
    fetch_global
    push 0
    shipSetJamTeam
    push "Security"
    push "Boarding party reports the ship is ours, Captain."
    push "secours"
    push 3
    callproc crewline
    pop
    push 1
    push 13
    store_global
    push "UNKNOWN SHIP TAKEN"
    push 1
    callproc unknowndealt
    pop
taken_done:
    push 0
    leave

; The trader fights: hostile to the patrol, it attacks and flees once it is hurt.
.proc resist 0
    push_base
    push 2
    push 21
    store_global
    push 0
    callproc resisted
    pop
    push "Tactical"
    push "They are powering weapons! Torpedoes ready, Captain."
    push "tacpower"
    push 3
    callproc crewline
    pop
    push 0
    leave

; What the trader's fight set, given again to a loaded game: the hail met, the trader hostile and
; attacking, and the fight's song.
.proc resisted 0
    push_base
    push 1
    fetch_global
    push "unknown"
    push 1
    setobjectivestate
    push 1
    fetch_global
    push "board"
    push "Destroy the unknown ship."
    push 1
    shipaddobjective
    push "DESTROY THE UNKNOWN SHIP"
    push 1
    callproc showobjective
    pop
    push 0
    push 2
    push 2
    setTeamRelationship
    push 2
    push 0
    push 2
    setTeamRelationship
    push 11
    fetch_global
    push "attack"
    push 1
    fetch_global
    push 0
    shipaction
    push 11
    fetch_global
    push %unknownhurt
    shipdamagehandler
    push 0
    musicSetSong
    pop
    push 0
    leave

; The hostile trader hurt below half its hull: it breaks off and flees the flagship.
.proc unknownhurt 1
    push_base
    push @unknownhurt_stay
    push 11
    fetch_global
    push "Hull"
    getshipstat
    push 50
    op_less_than
    jump_if_zero
    push 11
    fetch_global
    push "FleeShip"
    push 1
    fetch_global
    push 0
    shipaction
unknownhurt_stay:
    push 0
    leave

; The unknown ship destroyed: dealt with once the captain has answered its hail, else lost. It is
; no Vask ship of the waves or the orbit, whatever hull it flies: the Vask ships destroyed (global
; 6, five at most) do not count it. Once dealt with (taken, say), its loss changes nothing.
.proc unknowndown 1
    push_base
    push 0
    fetch
    push 1
    callproc escortback
    pop
    push @unknowndown_open
    push 13
    fetch_global
    op_not
    jump_if_zero
    push 1
    push 12
    fetch_global
    push 2
    op_less_than
    op_add
    push 13
    store_global
    push @unknowndown_done
    push 21
    fetch_global
    jump_if_zero
    push "UNKNOWN SHIP DESTROYED"
    push 1
    callproc unknowndealt
    pop
unknowndown_done:
    push 0
    leave
unknowndown_open:
    push 0
    leave

; The unknown ship's boarded handler (the ship, the party's ship, the result word): the
; flagship's party came aboard (bit 0x40000000; the watch then gives them twenty seconds of the
; mission clock to the surrender) or took the bridge (bit 0x80000000).
.proc unknownboarded 3
    push_base
    push @boarded_done
    push 1
    fetch
    push 1
    fetch_global
    op_equal
    jump_if_zero
    push @boarded_notcaptured
    push 2
    fetch
    push -2147483648
    op_bwand
    jump_if_zero
    push 0
    callproc taken
    pop
    push 0
    leave
boarded_notcaptured:
    push @boarded_done
    push 2
    fetch
    push 1073741824
    op_bwand
    push 12
    fetch_global
    push 2
    op_equal
    op_and
    jump_if_zero
    push 3
    push 12
    store_global
    push "Security"
    push "Boarding party away. They are aboard, Captain, and their crew is giving up."
    push "secabrd"
    push 3
    callproc crewline
    pop
    push 0
    callproc aboard
    pop
boarded_done:
    push 0
    leave

; aboard: the boarding party is on the yielding ship: the closing in is done and the objective
; moves on to the party's work (given again to a loaded game).
.proc aboard 0
    push_base
    push 1
    fetch_global
    push "board"
    push "Boarding party aboard: stand by while they take the unknown ship."
    push 1
    shipaddobjective
    push "BOARDING PARTY ABOARD THE UNKNOWN SHIP"
    push 1
    callproc showobjective
    pop
    push 0
    leave

; systemword SYSTEM BIT SPEAKER TEXT CLIP: the crew's word, once, when the flagship's SYSTEM is
; knocked out (BIT of global 23 remembers it until the system works again).
.proc systemword 5
    push_base
    push @systemword_up
    push 1
    fetch_global
    push 0
    fetch
    getshipstat
    push 1
    op_less_than
    jump_if_zero
    push @systemword_done
    push 23
    fetch_global
    push 1
    fetch
    op_bwand
    op_not
    jump_if_zero
    push 23
    fetch_global
    push 1
    fetch
    op_bwor
    push 23
    store_global
    push 2
    fetch
    push 3
    fetch
    push 4
    fetch
    push 3
    callproc crewline
    pop
    push 0
    leave
systemword_up:
    push 23
    fetch_global
    push 23
    fetch_global
    push 1
    fetch
    op_bwand
    op_sub
    push 23
    store_global
systemword_done:
    push 0
    leave

; The flagship's damage handler from the meeting in Vesk Reach on (the ship, the amount, the kind,
; the ship that fired): tactical names each ship that opens fire on the flagship, once (global 22: 1 the raider
; of Vesk I's orbit, 2 the unknown ship, 4 any other).
.proc flagshiphit 4
    push_base
    push @flagshiphit_done
    push 4
    fetch_global
    push 4
    op_equal
    push 3
    fetch
    validShipHandle
    op_and
    jump_if_zero
    push 4
    push 3
    fetch
    push 17
    fetch_global
    op_equal
    push 3
    op_mul
    op_sub
    push 3
    fetch
    push 11
    fetch_global
    op_equal
    push 2
    op_mul
    op_sub
    push 1
    store
    push @flagshiphit_done
    push 22
    fetch_global
    push 1
    fetch
    op_bwand
    op_not
    jump_if_zero
    push 22
    fetch_global
    push 1
    fetch
    op_bwor
    push 22
    store_global
    push "Tactical"
    push "Captain, we are taking fire from the "
    push 3
    fetch
    getShipName
    op_add
    push "!"
    op_add
    push "tacfire"
    push 3
    callproc crewline
    pop
flagshiphit_done:
    push 0
    leave

; crewline SPEAKER TEXT CLIP: a crew member's line, spoken from "voice/CLIP.acm" while its text shows
; in the HUD's message box.
.proc crewline 3
    push_base
    push 0
    fetch
    push 1
    fetch
    push 2
    fetch
    push 4.0
    push 0
    push 0
    scriptAddHudDialog
    push 0
    leave

; The second wave: a marauder and a raider out of the depot's side.
.proc secondwave 0
    push_base
    push 2
    push 4
    store_global
    push "Tactical"
    push "New contacts to port, Captain. A Vask marauder and another raider."
    push "tacport"
    push 3
    callproc crewline
    pop
    push "Vask Marauder"
    push "Vask Marauder Hrel"
    push -1800.0
    push 100.0
    push 950.0
    push 9
    push 6
    callproc spawn
    pop
    push "Vask Raider"
    push "Vask Raider Ulm"
    push -1600.0
    push 100.0
    push 1250.0
    push 10
    push 6
    callproc spawn
    pop
    push 0
    callproc squadron
    pop
    push 0
    callproc enemieschanged
    pop
    push 0
    leave

; squadron: the second wave as one squadron, the marauder (global 9) leading it to the flagship
; and the raider (global 10) holding station on its right; the watch counts its time together.
.proc squadron 0
    push_base
    push @squadron_done
    push 9
    fetch_global
    validShipHandle
    push 10
    fetch_global
    validShipHandle
    op_and
    jump_if_zero
    push "createsquadron"
    push 9
    fetch_global
    push 10
    fetch_global
    op_AICommandWith2Arg
    push "fpr"
    push 10
    fetch_global
    push 9
    fetch_global
    op_AICommandWith2Arg
    push 9
    fetch_global
    push "FlyToShipThenAIOff"
    push 1
    fetch_global
    push 0
    shipaction
    push 1
    push 16
    store_global
squadron_done:
    push 0
    leave

; breakformation: the squadron's time is over; its marauder and its raider, while they fly, attack
; the flagship.
.proc breakformation 0
    push_base
    push 0
    push 16
    store_global
    push @breakformation_raider
    push 9
    fetch_global
    validShipHandle
    jump_if_zero
    push 9
    fetch_global
    push "attack"
    push 1
    fetch_global
    push 0
    shipaction
breakformation_raider:
    push @breakformation_done
    push 10
    fetch_global
    validShipHandle
    jump_if_zero
    push 10
    fetch_global
    push "attack"
    push 1
    fetch_global
    push 0
    shipaction
    push "Tactical"
    push "They are breaking formation, Captain. Both are coming for us."
    push "tacbreak"
    push 3
    callproc crewline
    pop
breakformation_done:
    push 0
    leave

; orbiter: a Vask raider in orbit of Vesk I (global 17), hostile to the patrol, while the planet is
; there; the watch counts its time in orbit.
.proc orbiter 0
    push_base
    push @orbiter_done
    push "Vesk I"
    findobj
    validShipHandle
    jump_if_zero
    push "Vask Raider"
    push "Vesk I"
    findobj
    push 0
    getPos
    push 700.0
    op_add
    push "Vesk I"
    findobj
    push 1
    getPos
    push "Vesk I"
    findobj
    push 2
    getPos
    loadshipat
    dup
    push 17
    store_global
    dup
    push "Vask Raider Sel"
    shipname
    dup
    push 1
    shipSetJamTeam
    dup
    push %orbiterdown
    shipdeathhandler
    ; A circle of 700 about the planet in its level plane, once a minute (1200 of the orbit's
    ; twentieths of a second), facing the planet: clear of the dusty air that grinds at a hull.
    push "ShipOrbitAndFaceShip"
    push 17
    fetch_global
    push "Vesk I"
    findobj
    push 0.0
    push 0.0
    push 700.0
    push 700.0
    push 0.0
    push 1200.0
    op_AICommandWith8Arg
    push 1
    push 18
    store_global
orbiter_done:
    push 0
    leave

; breakorbit: the raider leaves Vesk I's orbit and attacks the flagship.
.proc breakorbit 0
    push_base
    push 0
    push 18
    store_global
    push @breakorbit_done
    push 17
    fetch_global
    validShipHandle
    jump_if_zero
    push 17
    fetch_global
    push "attack"
    push 1
    fetch_global
    push 0
    shipaction
    push "Tactical"
    push "Captain, the raider is leaving its orbit of Vesk I. Weapons hot, coming at us."
    push "tacorbit"
    push 3
    callproc crewline
    pop
    push 0
    musicSetSong
    pop
breakorbit_done:
    push 0
    leave

; The raider from Vesk I's orbit destroyed (counted once: global 17 holds it until then).
.proc orbiterdown 1
    push_base
    push @orbiterdown_held
    push 17
    fetch_global
    push 0
    fetch
    op_equal
    op_not
    jump_if_zero
    push 0
    leave
orbiterdown_held:
    push 0
    fetch
    push 1
    callproc escortback
    pop
    push 0
    push 17
    store_global
    push 0
    push 18
    store_global
    push 6
    fetch_global
    push 1
    op_add
    push 6
    store_global
    push "Tactical"
    push "The raider is destroyed, Captain."
    push "tacraid"
    push 3
    callproc crewline
    pop
    push 0
    leave

; spawn CLASS NAME X Y Z SLOT: a hostile ship of the catalogue at the point, on the raiders' team,
; ordered to attack the player, its death counted by enemydown, its handle in global SLOT.
.proc spawn 6
    push_base
    push 0
    fetch
    push 2
    fetch
    push 3
    fetch
    push 4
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
    ; It arrives facing the player's ship.
    dup
    push 1
    fetch_global
    push 0.0
    shipsetaim
    dup
    push 1
    shipSetJamTeam
    dup
    push %enemydown
    shipdeathhandler
    dup
    push "attack"
    push 1
    fetch_global
    push 0
    shipaction
    pop
    push 3
    fetch_global
    push 1
    op_add
    push 3
    store_global
    push 0
    leave

; After a wave arrives or an enemy falls: the objective line with the enemies still alive, in
; the mission window and on the HUD, and the escort sent at the nearest of them.
.proc enemieschanged 0
    push_base
    push "DESTROY THE VASK RAIDERS: "
    push 3
    fetch_global
    op_add
    push " LEFT"
    op_add
    push 1
    callproc showobjective
    pop
    push 1
    fetch_global
    push "raiders"
    push "Destroy raiders: "
    push 3
    fetch_global
    op_add
    push " left."
    op_add
    push 1
    shipaddobjective
    push 0
    callproc sendescort
    pop
    push 0
    leave

; The escort goes for the enemy nearest to it, while it lives and no order of the captain's holds
; it (globals 25 and 26): break and attack, form up and cease fire hold it until he orders it
; otherwise; attack, capture or defend the captain's target while that ship flies.
.proc sendescort 0
    push_base
    push @done
    push 2
    fetch_global
    validShipHandle
    jump_if_zero
    push @sendescort_own
    push 25
    fetch_global
    jump_if_zero
    push @done
    push 26
    fetch_global
    validShipHandle
    op_not
    jump_if_zero
    push @done
    push 25
    fetch_global
    push 1
    op_equal
    push 25
    fetch_global
    push 4
    op_equal
    op_or
    push 25
    fetch_global
    push 6
    op_equal
    op_or
    op_not
    jump_if_zero
    push 0
    push 25
    store_global
sendescort_own:
    push 2
    fetch_global
    getNearestEnemy
    dup
    push @none
    swap
    jump_if_zero
    push 2
    fetch_global
    swap
    push "attack"
    swap
    push 0
    shipaction
    push @done
    jmp
none:
    pop
done:
    push 0
    leave

; A verbal order (its digits as a string), heard before it runs: every order goes ahead (1). An
; escort order puts the escort under the captain's (global 25 the order's place in the escort
; orders: 1 break and attack, 2 attack, 3 capture, 4 form up, 5 defend the target, 6 cease fire),
; from Comm - Order All Escorts (331 to 336) or Comm - Order Escort and the escort, the patrol's
; only one (3211 to 3216). Global 26 keeps the flagship's target for the orders that go for it.
.proc verbalorder 1
    push_base
    push 0
    fetch
    atoi
    push 0
    store
    ; The patrol's one escort ordered by name: as all escorts ordered.
    push @verbalorder_all
    push 0
    fetch
    push 3210
    op_greater_than
    push 0
    fetch
    push 3217
    op_less_than
    op_and
    jump_if_zero
    push 0
    fetch
    push 2880
    op_sub
    push 0
    store
verbalorder_all:
    push @verbalorder_go
    push 0
    fetch
    push 330
    op_greater_than
    push 0
    fetch
    push 337
    op_less_than
    op_and
    jump_if_zero
    push 0
    fetch
    push 330
    op_sub
    push 25
    store_global
    push 0
    push 26
    store_global
    push @verbalorder_go
    push 25
    fetch_global
    push 2
    op_equal
    push 25
    fetch_global
    push 3
    op_equal
    op_or
    push 25
    fetch_global
    push 5
    op_equal
    op_or
    jump_if_zero
    push 1
    fetch_global
    shipgettarget
    push 26
    store_global
verbalorder_go:
    push 1
    leave

; escortback SHIP: a ship fell. The captain's order that sent the escort at it is done, and the
; escort takes up its own duty again: in Vesk Reach it defends the flagship; in Tarvos it goes
; for the nearest enemy (sendescort, which the fall calls). Nothing while no order holds it.
.proc escortback 1
    push_base
    push @escortback_done
    push 25
    fetch_global
    push 26
    fetch_global
    push 0
    fetch
    op_equal
    op_and
    jump_if_zero
    push 0
    push 25
    store_global
    push 0
    push 26
    store_global
    push @escortback_done
    push 4
    fetch_global
    push 4
    op_equal
    push 2
    fetch_global
    validShipHandle
    op_and
    jump_if_zero
    push 2
    fetch_global
    push "DefendShip"
    push 1
    fetch_global
    push 0
    shipaction
escortback_done:
    push 0
    leave

; An enemy destroyed (its handle): one fewer alive, the objective and the escort follow. Each ship
; counts once, while a slot of the waves still holds it: one already counted, or gone from the
; system, is passed over.
.proc enemydown 1
    push_base
    push @enemydown_held
    push 7
    fetch_global
    push 0
    fetch
    op_equal
    push 8
    fetch_global
    push 0
    fetch
    op_equal
    op_or
    push 9
    fetch_global
    push 0
    fetch
    op_equal
    op_or
    push 10
    fetch_global
    push 0
    fetch
    op_equal
    op_or
    op_not
    jump_if_zero
    push 0
    leave
enemydown_held:
    push 0
    fetch
    push 1
    callproc escortback
    pop
    push @forget7
    push 7
    fetch_global
    push 0
    fetch
    op_equal
    jump_if_zero
    push 0
    push 7
    store_global
forget7:
    push @forget8
    push 8
    fetch_global
    push 0
    fetch
    op_equal
    jump_if_zero
    push 0
    push 8
    store_global
forget8:
    push @forget9
    push 9
    fetch_global
    push 0
    fetch
    op_equal
    jump_if_zero
    push 0
    push 9
    store_global
    ; The squadron's leader is gone: its raider breaks formation.
    push @forget9
    push 16
    fetch_global
    jump_if_zero
    push 0
    callproc breakformation
    pop
forget9:
    push @forget10
    push 10
    fetch_global
    push 0
    fetch
    op_equal
    jump_if_zero
    push 0
    push 10
    store_global
forget10:
    push 3
    fetch_global
    push 1
    op_sub
    push 3
    store_global
    push 6
    fetch_global
    push 1
    op_add
    push 6
    store_global
    push "Tactical"
    push "Enemy vessel destroyed."
    push "tackill"
    push 3
    callproc crewline
    pop
    push 0
    callproc enemieschanged
    pop
    push 0
    leave

; outofreach (while a wave flies, or the raider from Vesk I's orbit has left it): a raider faster
; than the flagship may keep away from it for as long as it likes. Once every raider still flying
; has kept farther than 6000 from the flagship (the nearest enemy that far or farther) for a
; minute of the mission clock (from global 24 on), those out there leave the system: the crew says
; so, and the wave counts them gone (the raider from the orbit no longer holds the mission).
.proc outofreach 0
    push_base
    push @outofreach_reset
    push 0
    callproc enemynear
    op_not
    jump_if_zero
    push @outofreach_since
    push 24
    fetch_global
    op_not
    jump_if_zero
    getTimePastDeadline
    push 1000000
    op_add
    push 24
    store_global
outofreach_since:
    push @outofreach_done
    getTimePastDeadline
    push 1000000
    op_add
    push 24
    fetch_global
    op_sub
    push 60
    op_less_than
    jump_if_zero
    push 0
    leave
outofreach_done:
    push 7
    push 1
    callproc leavesystem
    pop
    push 8
    push 1
    callproc leavesystem
    pop
    push 9
    push 1
    callproc leavesystem
    pop
    push 10
    push 1
    callproc leavesystem
    pop
    push 17
    push 1
    callproc leavesystem
    pop
outofreach_reset:
    push 0
    push 24
    store_global
    push 0
    leave

; enemynear: 1 when the enemy nearest the flagship flies within 6000 of it, else 0 (none, or
; farther). One look a turn of the watch: the script runs a few steps a frame.
.proc enemynear 0
    push_base
    push 1
    fetch_global
    getNearestEnemy
    dup
    push @enemynear_none
    swap
    jump_if_zero
    push 1
    fetch_global
    getShipDistance
    push 6000.0
    op_less_than
    leave
enemynear_none:
    pop
    push 0
    leave

; leavesystem SLOT: the raider of global SLOT, out of the flagship's reach, goes to warp and leaves
; the system: the tactical officer says so, it is one fewer of the wave (not destroyed; the raider
; from Vesk I's orbit, global 17, is of no wave), and a squadron it led breaks up.
.proc leavesystem 1
    push_base
    push @leavesystem_done
    push 0
    fetch
    fetch_global
    validShipHandle
    jump_if_zero
    push "Tactical"
    push "The "
    push 0
    fetch
    fetch_global
    getShipName
    op_add
    push " has gone to warp, Captain. It has left the system."
    op_add
    push "tacgone"
    push 3
    callproc crewline
    pop
    push 0
    fetch
    fetch_global
    push 0
    push 0
    fetch
    store_global
    deleteobject
    push @leavesystem_done
    push 0
    fetch
    push 17
    op_equal
    op_not
    jump_if_zero
    push @leavesystem_count
    push 0
    fetch
    push 9
    op_equal
    push 16
    fetch_global
    op_and
    jump_if_zero
    push 0
    callproc breakformation
    pop
leavesystem_count:
    push 3
    fetch_global
    push 1
    op_sub
    push 3
    store_global
    push 0
    callproc enemieschanged
    pop
leavesystem_done:
    push 0
    leave

; The player's ship destroyed: the watch in mission ends the flight as a defeat.
.proc playerlost 1
    push_base
    push 2
    push 5
    store_global
    push 0
    leave

; Victory: every raider destroyed. The commander's word, then the debriefing.
.proc victory 0
    push_base
    push 1
    push 5
    store_global
    push 1
    fetch_global
    push "raiders"
    push 1
    setobjectivestate
    ; The victory's fanfare from the fight's next section end.
    push 4
    musicSetSong
    pop
    push "ALL VASK SHIPS DESTROYED"
    push "Commander Ilse Varan"
    push "Well done, Captain. The frontier is clear. Stand by for debriefing."
    push "Mission complete"
    push "Both Vask waves were destroyed and the Vornhall frontier is clear. In Vesk Reach the unknown ship was dealt with, and the TVS Vanguard holds the gate."
    push "cmdwin"
    push 6
    callproc ending
    pop
    push 0
    leave

; Defeat: the player's ship is gone. The HUD says so, then the debriefing.
.proc defeat 0
    push_base
    ; The lost fight's song.
    push 2
    musicSetSong
    pop
    push "TVS VANGUARD LOST"
    push "Ship lost"
    push "The TVS Vanguard is destroyed."
    push "Mission failed"
    push "The TVS Vanguard was lost with all hands. The Vask raiders hold the gate, and the frontier is open to them."
    push "cmdlost"
    push 6
    callproc ending
    pop
    push 0
    leave

; The unknown ship lost before the captain hailed it: the mission has failed.
.proc unknownlost 0
    push_base
    push 2
    push 5
    store_global
    push 2
    musicSetSong
    pop
    push "UNKNOWN SHIP LOST"
    push "Commander Ilse Varan"
    push "The unknown ship is gone, Captain, and we never so much as hailed it. Stand by for debriefing."
    push "Mission failed"
    push "Both Vask waves were destroyed, but in Vesk Reach the unknown ship was lost before the TVS Vanguard hailed it. Who sent it, and what it carried, went with it."
    push ""
    push 6
    callproc ending
    pop
    push 0
    leave

; ending OBJECTIVE SPEAKER LINE TITLE SUMMARY CLIP: the ending's objective line in the mission
; window and its message in the HUD's box (spoken from CLIP when there is one: the commander's
; congratulations), five seconds to read them, then the debriefing.
.proc ending 6
    push_base
    push 0
    push $dmSaved
    store_external
    push 0
    fetch
    push 1
    callproc showobjective
    pop
    push 1
    fetch
    push 2
    fetch
    push 5
    fetch
    push 5.0
    push 0
    push 0
    scriptAddHudDialog
    push 5000
    wait
    ; What the front end keeps of the ending is taken as the debriefing opens, so a ship destroyed
    ; in the five seconds counts in both.
    push 0
    callproc ranking
    pop
    push 3
    fetch
    push 4
    fetch
    push 2
    callproc debriefstore
    pop
    push 3
    fetch
    push 4
    fetch
    push 2
    callproc debrief
    pop
    push 0
    leave

; debrief TITLE TEXT: out of space into the debriefing window, where the commander sums the
; mission up; its button closes it and ends the program, back to the main menu.
.proc debrief 2
    push_base
    push "mission"
    deletewin
    push "menu"
    deletewin
    leavespace
    ; No in-game menu out of space.
    push 27
    deletekey
    push 96
    deletekey
    push 98
    deletekey
    push "debrief"
    push 40
    push 40
    push 560
    push 400
    createwin
    ; Leaving space ended the flight's song: the debriefing plays the victory's fanfare or the
    ; lost fight's song.
    push @debriefwon
    push 5
    fetch_global
    push 2
    op_equal
    jump_if_zero
    push 2
    musicSetSong
    pop
    push @debriefsong
    jmp
debriefwon:
    push 4
    musicSetSong
    pop
debriefsong:
    push "debrief"
    select
    push "debrief.gfx"
    display
    push 105
    setfont
    ; The title in green for a victory, in red for a defeat.
    push @debrieftitlewon
    push 5
    fetch_global
    push 2
    op_equal
    jump_if_zero
    push 1.0
    push 0.25
    push 0.2
    settextcolor
    push @debrieftitle
    jmp
debrieftitlewon:
    push 0.22
    push 1.0
    push 0.22
    settextcolor
debrieftitle:
    push 0
    fetch
    push 40
    push 140
    push 480
    push 30
    push 0
    format
    push "Vask ships destroyed: "
    push 6
    fetch_global
    op_add
    push 40
    push 170
    push 480
    push 30
    push 0
    format
    push 1.0
    push 1.0
    push 0.75
    settextcolor
    push "Commander Ilse Varan: "
    push 1
    fetch
    op_add
    push 40
    push 210
    push 480
    push 120
    push 0
    format
    push "DONE"
    push 215
    push 350
    push "MAIN MENU"
    push %debriefdone
    push 5
    callproc button
    pop
    push 13
    push %debriefdone
    addkey
    refreshwin
    ; The flight leaves the pointer hidden: the button wants it back.
    showmouse
    push 500
    fadein
    ; The button's procedure runs while the program waits here, and ends it.
debriefwait:
    push 1000
    wait
    push @debriefwait
    jmp

; The debriefing's MAIN MENU (its button, or Enter): the window closes and the program ends, back
; to the main menu.
.proc debriefdone 0
    push_base
    ; The debriefing's song ends with it: the front end starts the title's again.
    musicstop
    push "debrief"
    deletewin
    exit_program
    push 0
    leave

; The escort is lost: the HUD says so.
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

; Before any warp (the ship about to warp): the patrol may go (1), but the flagship leaves Tarvos
; for another system only once the first act is over and the way to Vesk Reach open (global 4 at
; 3 or more). Before then the helm says why and the warp is called off (0); warps within the
; system go ahead.
.proc beforewarp 1
    push_base
    push @beforewarp_go
    push 0
    fetch
    push 1
    fetch_global
    op_equal
    push 4
    fetch_global
    push 3
    op_less_than
    op_and
    jump_if_zero
    push @beforewarp_go
    push 0
    fetch
    getWarpTargetName
    push 0
    fetch
    getSystemName
    op_equal
    op_not
    jump_if_zero
    push "Helm"
    push "We cannot leave Tarvos yet, Captain: the Vask raiders are still here. The warp waits until they are dealt with."
    push "helmstay"
    push 3
    callproc crewline
    pop
    push 0
    leave
beforewarp_go:
    push 1
    leave

; An answer that launches nothing: the conversation ends and the briefing's LAUNCH and MENU wait.
.proc staybriefed 0
    push_base
    push 0
    leave

; MENU on the briefing: back to the front end without flying. The crew left unnamed tells it
; that nothing was flown.
.proc briefingmenu 0
    push_base
    push 0
    push $captain
    store_external
    push "briefing"
    deletewin
    exit_program
    push 0
    leave

; MENU or ` in space: the in-game menu, the game paused behind it. Escape and ` are the
; menu's own while it is open.
.proc missionmenu 0
    push_base
    ; In flight the after-mission pages show the flight so far, filled in one frame (critical) so
    ; that the menu opens at once.
    critical_start
    push @menu_pages
    push 5
    fetch_global
    push 0
    op_equal
    jump_if_zero
    push 0
    callproc ranking
    pop
    push "Mission under way"
    push "The patrol flies on: these are its figures so far. The debriefing comes when the mission ends."
    push 2
    callproc debriefstore
    pop
menu_pages:
    critical_done
    push 27
    deletekey
    push 96
    deletekey
    push 0
    push 0
    push %savegame
    push %menuend
    push 0
    push 4
    push -1
    mainmenubutton
    push 96
    push %missionmenu
    addkey
    push 0
    leave

; asklog: the one-line prompt for a line of the captain's log; the answer goes to logline.
.proc asklog 0
    push_base
    push "Captain's log, supplemental:"
    push 60
    push %logline
    getStringFromUser
    push 0
    leave

; logline TEXT: the captain's answer. An empty answer adds nothing; a line is shown in the HUD's
; message box and becomes the debriefing's last block (global 19).
.proc logline 1
    push_base
    push @logged
    push 0
    fetch
    push ""
    op_equal
    op_not
    jump_if_zero
    push 0
    fetch
    push 19
    store_global
    push "Captain's log"
    push 0
    fetch
    push ""
    push 4.0
    push 0
    push 0
    scriptAddHudDialog
logged:
    push 0
    leave

; B: the bridge picture of the player's ship (the view out of the ship hides the pointer, which its
; hot spots need), or while it is up the view out of the ship again. What shows is read from the
; space window itself, where only the bridge picture puts its hot spots: B goes from what the
; player sees, however the picture was left (its viewscreen, a warp, a station).
.proc bridgepicture 0
    push_base
    push "fullscreen"
    select
    push @tobridge
    push "Viewscreen"
    checkregion
    jump_if_zero
    ; Shown: B again looks out of the ship.
    push 1
    fetch_global
    push "Fullview"
    shipsetbridgeview
    push @bridgedone
    jmp
tobridge:
    push 1
    fetch_global
    push "Bridge"
    shipsetbridgeview
bridgedone:
    push 0
    leave

; The in-game menu's end: BACK (0, and Escape there) asks as Escape in flight does, so that the
; flight is never thrown away unasked: "No" flies on, "Yes" leaves the mission. QUIT (1) ends the
; game, RESUME (2) flies on. A flagship lost while the menu was open, or an ending already come,
; asks nothing: the ending goes on to its debriefing.
.proc menuend 1
    push_base
    push @notback
    push 0
    fetch
    push 0
    op_equal
    push 5
    fetch_global
    push 0
    op_equal
    op_and
    push 1
    fetch_global
    validShipHandle
    op_and
    jump_if_zero
    push 0
    callproc askleave
    pop
notback:
    push @notquit
    push 0
    fetch
    push 1
    op_equal
    jump_if_zero
    quitgame
notquit:
    push 0
    leave

; Escape in flight: the commander asks before the flight is thrown away. "No" flies on, "Yes"
; leaves the mission.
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
    push "Leave the mission"
    sayTitle
    push 0
    push "Leave the mission? What was flown since the last save is lost."
    sayReply
    push "No, fly on."
    push %staybriefed
    sayOption
    push "Yes, leave the mission."
    push %leavemission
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

; Out of space, then back to the front end. A flight still going is left unfinished: the
; after-mission pages say so.
.proc leavemission 0
    push_base
    push @leave_ended
    push 5
    fetch_global
    push 0
    op_equal
    jump_if_zero
    push 0
    callproc ranking
    pop
    push "Mission abandoned"
    push "The patrol was called off before its work was done. The frontier waits for another captain."
    push 2
    callproc debriefstore
    pop
leave_ended:
    push 0
    push $dmSaved
    store_external
    leavespace
    push "mission"
    deletewin
    push "menu"
    deletewin
    exit_program
    push 0
    leave

; The crew ranking the front end shows: the captain and the weapons officer scored by the Vask
; ships destroyed (five in all, 20% each), the helm and engineering by how far the patrol came,
; science and communications by what became of the unknown ship.
.proc ranking 0
    push_base
    push "Aric Halden"
    push $captain
    store_external
    push 0
    callproc killshare
    push $captinScore
    store_external
    push "Tamsin Orr"
    push $scienceofficer
    store_external
    push 13
    fetch_global
    push 1
    op_equal
    push 50
    op_mul
    push $scienceofficerScore
    store_external
    push "Bren Halloway"
    push $engineer
    store_external
    push 4
    fetch_global
    push 25
    op_mul
    push $engineerScore
    store_external
    push "Kael Dorne"
    push $weaponsofficer
    store_external
    push 0
    callproc killshare
    push $weaponsOfficerScore
    store_external
    push "Mira Sato"
    push $helmsman
    store_external
    push 4
    fetch_global
    push 25
    op_mul
    push $helmsmanScore
    store_external
    push "Jonah Vale"
    push $commofficer
    store_external
    push 12
    fetch_global
    push 0
    op_greater_than
    push 50
    op_mul
    push $commofficerScore
    store_external
    push 0
    leave

; killshare: the Vask ships destroyed as a ranking, 20% each of the five the mission sends and
; never more than 100%.
.proc killshare 0
    push_base
    push @killshare_within
    push 6
    fetch_global
    push 5
    op_greater_than
    jump_if_zero
    push 100
    leave
killshare_within:
    push 6
    fetch_global
    push 20
    op_mul
    leave

; The save screen's slot i: the flight as it stands into the exported variables, then into save
; file i + 1. A flight that has ended (or not begun) is saved as no flight.
.proc savegame 1
    push_base
    push 1
    push $dmSaved
    store_external
    push @flying
    push 5
    fetch_global
    push 0
    op_equal
    push 0
    fetch_global
    op_and
    op_not
    jump_if_zero
    push 0
    push $dmSaved
    store_external
flying:
    push 4
    fetch_global
    push $dmWave
    store_external
    push 6
    fetch_global
    push $dmKills
    store_external
    ; The clock's reading taken from naught (the load sets it as a deadline that far off).
    push 0
    getTimePastDeadline
    op_sub
    push $dmClock
    store_external
    push 0
    callproc ranking
    pop
    push @saved
    push $dmSaved
    fetch_external
    jump_if_zero
    push 1
    fetch_global
    push 0
    getPos
    push $dmPX
    store_external
    push 1
    fetch_global
    push 1
    getPos
    push $dmPY
    store_external
    push 1
    fetch_global
    push 2
    getPos
    push $dmPZ
    store_external
    push 1
    fetch_global
    push "Hull"
    getshipstat
    push $dmPHull
    store_external
    push 2
    fetch_global
    validShipHandle
    push $dmEAlive
    store_external
    push @noescort
    push 2
    fetch_global
    validShipHandle
    jump_if_zero
    push 2
    fetch_global
    push 0
    getPos
    push $dmEX
    store_external
    push 2
    fetch_global
    push 1
    getPos
    push $dmEY
    store_external
    push 2
    fetch_global
    push 2
    getPos
    push $dmEZ
    store_external
    push 2
    fetch_global
    push "Hull"
    getshipstat
    push $dmEHull
    store_external
noescort:
    push 7
    fetch_global
    validShipHandle
    push $dmR1
    store_external
    push @noraider1
    push 7
    fetch_global
    validShipHandle
    jump_if_zero
    push 7
    fetch_global
    push 0
    getPos
    push $dmR1X
    store_external
    push 7
    fetch_global
    push 1
    getPos
    push $dmR1Y
    store_external
    push 7
    fetch_global
    push 2
    getPos
    push $dmR1Z
    store_external
    push 7
    fetch_global
    push "Hull"
    getshipstat
    push $dmR1Hull
    store_external
noraider1:
    push 8
    fetch_global
    validShipHandle
    push $dmR2
    store_external
    push @noraider2
    push 8
    fetch_global
    validShipHandle
    jump_if_zero
    push 8
    fetch_global
    push 0
    getPos
    push $dmR2X
    store_external
    push 8
    fetch_global
    push 1
    getPos
    push $dmR2Y
    store_external
    push 8
    fetch_global
    push 2
    getPos
    push $dmR2Z
    store_external
    push 8
    fetch_global
    push "Hull"
    getshipstat
    push $dmR2Hull
    store_external
noraider2:
    push 9
    fetch_global
    validShipHandle
    push $dmR3
    store_external
    push @noraider3
    push 9
    fetch_global
    validShipHandle
    jump_if_zero
    push 9
    fetch_global
    push 0
    getPos
    push $dmR3X
    store_external
    push 9
    fetch_global
    push 1
    getPos
    push $dmR3Y
    store_external
    push 9
    fetch_global
    push 2
    getPos
    push $dmR3Z
    store_external
    push 9
    fetch_global
    push "Hull"
    getshipstat
    push $dmR3Hull
    store_external
noraider3:
    push 10
    fetch_global
    validShipHandle
    push $dmR4
    store_external
    push @noraider4
    push 10
    fetch_global
    validShipHandle
    jump_if_zero
    push 10
    fetch_global
    push 0
    getPos
    push $dmR4X
    store_external
    push 10
    fetch_global
    push 1
    getPos
    push $dmR4Y
    store_external
    push 10
    fetch_global
    push 2
    getPos
    push $dmR4Z
    store_external
    push 10
    fetch_global
    push "Hull"
    getshipstat
    push $dmR4Hull
    store_external
noraider4:
    push 0
    callproc saveact
    pop
saved:
    push 0
    fetch
    push 1
    op_add
    saveexports
    push 0
    leave

; saveact: what the second act has reached (the hail, the captain's answer, the boarding, the
; unknown ship and the raider of Vesk I's orbit), the flagship's crew, the damage of its systems
; and its lowered shield facings, into the exported variables.
.proc saveact 0
    push_base
    push 12
    fetch_global
    push $dmHail
    store_external
    push 21
    fetch_global
    push $dmAnswer
    store_external
    push 20
    fetch_global
    push $dmParty
    store_external
    push 13
    fetch_global
    push $dmDealt
    store_external
    push 15
    fetch_global
    push $dmAboard
    store_external
    push 18
    fetch_global
    push $dmOrbit
    store_external
    push 14
    fetch_global
    push 2
    op_equal
    push $dmMet
    store_external
    push 11
    fetch_global
    validShipHandle
    push $dmUnknown
    store_external
    push @saveact_nounknown
    push 11
    fetch_global
    validShipHandle
    jump_if_zero
    push 11
    fetch_global
    push 0
    getPos
    push $dmUX
    store_external
    push 11
    fetch_global
    push 1
    getPos
    push $dmUY
    store_external
    push 11
    fetch_global
    push 2
    getPos
    push $dmUZ
    store_external
    push 11
    fetch_global
    push "Hull"
    getshipstat
    push $dmUHull
    store_external
saveact_nounknown:
    push 17
    fetch_global
    validShipHandle
    push $dmOrbiter
    store_external
    push @saveact_noorbiter
    push 17
    fetch_global
    validShipHandle
    jump_if_zero
    push 17
    fetch_global
    push 0
    getPos
    push $dmOX
    store_external
    push 17
    fetch_global
    push 1
    getPos
    push $dmOY
    store_external
    push 17
    fetch_global
    push 2
    getPos
    push $dmOZ
    store_external
    push 17
    fetch_global
    push "Hull"
    getshipstat
    push $dmOHull
    store_external
saveact_noorbiter:
    push 1
    fetch_global
    push 0
    push 0
    shipCountPeople
    push $dmCrew
    store_external
    push 1
    fetch_global
    push 0
    push 1
    shipCountPeople
    push $dmWounded
    store_external
    push 1
    fetch_global
    push 0
    push 2
    shipCountPeople
    push $dmCritical
    store_external
    push 1
    fetch_global
    push 0
    push 3
    shipCountPeople
    push $dmDead
    store_external
    ; The shield facings the captain had lowered, one bit each.
    push 0
    push 1
    fetch_global
    push "ShieldFore"
    getResState
    op_not
    push 1
    op_mul
    op_add
    push 1
    fetch_global
    push "ShieldAft"
    getResState
    op_not
    push 2
    op_mul
    op_add
    push 1
    fetch_global
    push "ShieldStarboard"
    getResState
    op_not
    push 4
    op_mul
    op_add
    push 1
    fetch_global
    push "ShieldPort"
    getResState
    op_not
    push 8
    op_mul
    op_add
    push 1
    fetch_global
    push "ShieldTop"
    getResState
    op_not
    push 16
    op_mul
    op_add
    push 1
    fetch_global
    push "ShieldBottom"
    getResState
    op_not
    push 32
    op_mul
    op_add
    push $dmShieldsOff
    store_external
    push 100
    push 1
    fetch_global
    push "Impulse"
    getshipstat
    op_sub
    push $dmDImpulse
    store_external
    push 100
    push 1
    fetch_global
    push "Warp"
    getshipstat
    op_sub
    push $dmDWarp
    store_external
    push 100
    push 1
    fetch_global
    push "Sensors"
    getshipstat
    op_sub
    push $dmDSensors
    store_external
    push 100
    push 1
    fetch_global
    push "Shields"
    getshipstat
    op_sub
    push $dmDShields
    store_external
    push 100
    push 1
    fetch_global
    push "Comm"
    getshipstat
    op_sub
    push $dmDComm
    store_external
    push 100
    push 1
    fetch_global
    push "Life Support"
    getshipstat
    op_sub
    push $dmDLife
    store_external
    push 100
    push 1
    fetch_global
    push "Medical"
    getshipstat
    op_sub
    push $dmDMedical
    store_external
    push 0
    leave

; resumeflagship: the flagship's crew (healthy, wounded, critical and dead; kept by games saved
; since the crew was), the damage of its systems and its lowered shield facings as they were saved.
.proc resumeflagship 0
    push_base
    push @resumeflagship_0
    push $dmDImpulse
    fetch_external
    push 0
    op_greater_than
    jump_if_zero
    push 1
    fetch_global
    push "Impulse"
    push $dmDImpulse
    fetch_external
    damageShipSys
resumeflagship_0:
    push @resumeflagship_1
    push $dmDWarp
    fetch_external
    push 0
    op_greater_than
    jump_if_zero
    push 1
    fetch_global
    push "Warp"
    push $dmDWarp
    fetch_external
    damageShipSys
resumeflagship_1:
    push @resumeflagship_2
    push $dmDSensors
    fetch_external
    push 0
    op_greater_than
    jump_if_zero
    push 1
    fetch_global
    push "Sensors"
    push $dmDSensors
    fetch_external
    damageShipSys
resumeflagship_2:
    push @resumeflagship_3
    push $dmDShields
    fetch_external
    push 0
    op_greater_than
    jump_if_zero
    push 1
    fetch_global
    push "Shields"
    push $dmDShields
    fetch_external
    damageShipSys
resumeflagship_3:
    push @resumeflagship_4
    push $dmDComm
    fetch_external
    push 0
    op_greater_than
    jump_if_zero
    push 1
    fetch_global
    push "Comm"
    push $dmDComm
    fetch_external
    damageShipSys
resumeflagship_4:
    push @resumeflagship_5
    push $dmDLife
    fetch_external
    push 0
    op_greater_than
    jump_if_zero
    push 1
    fetch_global
    push "Life Support"
    push $dmDLife
    fetch_external
    damageShipSys
resumeflagship_5:
    push @resumeflagship_6
    push $dmDMedical
    fetch_external
    push 0
    op_greater_than
    jump_if_zero
    push 1
    fetch_global
    push "Medical"
    push $dmDMedical
    fetch_external
    damageShipSys
resumeflagship_6:
    ; The crew once sick bay is as it was saved: a sick bay out of action heals no one.
    push @resumeflagship_crew
    push $dmCrew
    fetch_external
    jump_if_zero
    push 1
    fetch_global
    push 0
    push $dmCrew
    fetch_external
    shipSetLifeForms
    pop
    push 1
    fetch_global
    push 0
    push 1
    push $dmWounded
    fetch_external
    shipSetPeople
    push 1
    fetch_global
    push 0
    push 2
    push $dmCritical
    fetch_external
    shipSetPeople
    push 1
    fetch_global
    push 0
    push 3
    push $dmDead
    fetch_external
    shipSetPeople
resumeflagship_crew:
    ; The shield facings lowered when the game was saved stay lowered.
    push @resumeflagship_shieldfore
    push $dmShieldsOff
    fetch_external
    push 1
    op_bwand
    jump_if_zero
    push 1
    fetch_global
    push "ShieldFore"
    turnoff
resumeflagship_shieldfore:
    push @resumeflagship_shieldaft
    push $dmShieldsOff
    fetch_external
    push 2
    op_bwand
    jump_if_zero
    push 1
    fetch_global
    push "ShieldAft"
    turnoff
resumeflagship_shieldaft:
    push @resumeflagship_shieldstarboard
    push $dmShieldsOff
    fetch_external
    push 4
    op_bwand
    jump_if_zero
    push 1
    fetch_global
    push "ShieldStarboard"
    turnoff
resumeflagship_shieldstarboard:
    push @resumeflagship_shieldport
    push $dmShieldsOff
    fetch_external
    push 8
    op_bwand
    jump_if_zero
    push 1
    fetch_global
    push "ShieldPort"
    turnoff
resumeflagship_shieldport:
    push @resumeflagship_shieldtop
    push $dmShieldsOff
    fetch_external
    push 16
    op_bwand
    jump_if_zero
    push 1
    fetch_global
    push "ShieldTop"
    turnoff
resumeflagship_shieldtop:
    push @resumeflagship_shieldbottom
    push $dmShieldsOff
    fetch_external
    push 32
    op_bwand
    jump_if_zero
    push 1
    fetch_global
    push "ShieldBottom"
    turnoff
resumeflagship_shieldbottom:
    push 0
    leave

; resumeact: a game saved in Vesk Reach after the meeting goes on from it, without the arrival's
; transmission or the crew's first words: the unknown ship and the raider of Vesk I's orbit where
; and as they were, and the act where it stood. A boarding party on its way across when the game
; was saved goes across again; a hail whose answer was not given yet is answered again.
.proc resumeact 0
    push_base
    push 2
    push 14
    store_global
    push $dmHail
    fetch_external
    push 12
    store_global
    push $dmAnswer
    fetch_external
    push 21
    store_global
    push $dmParty
    fetch_external
    push 20
    store_global
    push $dmDealt
    fetch_external
    push 13
    store_global
    push $dmAboard
    fetch_external
    push 15
    store_global
    push @resumeact_party
    push 20
    fetch_global
    push 2
    op_equal
    push 12
    fetch_global
    push 2
    op_equal
    op_and
    jump_if_zero
    push 1
    push 20
    store_global
resumeact_party:
    push @resumeact_hail
    push 12
    fetch_global
    push 2
    op_equal
    push 21
    fetch_global
    op_not
    op_and
    jump_if_zero
    push 1
    push 12
    store_global
resumeact_hail:
    push 1
    fetch_global
    push "unknown"
    push "Hail the unknown ship."
    push 1
    shipaddobjective
    push "HAIL THE UNKNOWN SHIP"
    push 1
    callproc showobjective
    pop
    push @resumeact_unknown
    push $dmUnknown
    fetch_external
    jump_if_zero
    push $dmUX
    fetch_external
    push $dmUY
    fetch_external
    push $dmUZ
    fetch_external
    push 3
    callproc unknownship
    pop
    push 11
    fetch_global
    push "Hull"
    push 100
    push $dmUHull
    fetch_external
    op_sub
    damageShipSys
resumeact_unknown:
    ; The answer the captain gave, as it left the act.
    push @resumeact_noyield
    push 21
    fetch_global
    push 1
    op_equal
    push 11
    fetch_global
    validShipHandle
    op_and
    jump_if_zero
    push 0
    callproc yielded
    pop
    push @resumeact_noyield
    push 12
    fetch_global
    push 3
    op_equal
    push 13
    fetch_global
    op_not
    op_and
    jump_if_zero
    push 0
    callproc aboard
    pop
resumeact_noyield:
    push @resumeact_nofight
    push 21
    fetch_global
    push 2
    op_equal
    push 11
    fetch_global
    validShipHandle
    op_and
    jump_if_zero
    push 0
    callproc resisted
    pop
resumeact_nofight:
    push @resumeact_nottaken
    push 13
    fetch_global
    push 1
    op_equal
    jump_if_zero
    push @resumeact_wreck
    push 11
    fetch_global
    validShipHandle
    jump_if_zero
    push 11
    fetch_global
    push 0
    shipSetJamTeam
    push @resumeact_met
    jmp
resumeact_wreck:
    ; Gone once the captain had answered it: destroyed.
    push 1
    fetch_global
    push "unknown"
    push 1
    setobjectivestate
    push 1
    fetch_global
    push "board"
    push "Destroy the unknown ship."
    push 1
    shipaddobjective
resumeact_met:
    push 1
    fetch_global
    push "board"
    push 1
    setobjectivestate
resumeact_nottaken:
    ; The raider of Vesk I's orbit: in its orbit still, or out of it and at the flagship.
    push @resumeact_done
    push $dmOrbiter
    fetch_external
    jump_if_zero
    push 0
    callproc orbiter
    pop
    push 17
    fetch_global
    push "Hull"
    push 100
    push $dmOHull
    fetch_external
    op_sub
    damageShipSys
    push @resumeact_orbiting
    push $dmOrbit
    fetch_external
    jump_if_zero
    push $dmOrbit
    fetch_external
    push 18
    store_global
    push @resumeact_done
    jmp
resumeact_orbiting:
    push 0
    push 18
    store_global
    push 17
    fetch_global
    push $dmOX
    fetch_external
    push $dmOY
    fetch_external
    push $dmOZ
    fetch_external
    moveobject
    push 17
    fetch_global
    push "attack"
    push 1
    fetch_global
    push 0
    shipaction
resumeact_done:
    ; The mission window names what is left once the unknown ship was dealt with.
    push @resumeact_end
    push 13
    fetch_global
    push 1
    op_equal
    jump_if_zero
    push "UNKNOWN SHIP DEALT WITH"
    push 1
    callproc unknowndealt
    pop
resumeact_end:
    push 0
    leave

; A flight saved in the in-game menu, loaded: into space as at the launch, then every ship put
; where it was with its hull as it was, the waves and kills as they stood, and the mission clock
; reading the patrol's time it read; then the watch goes on. Saved before the first wave: the flight
; starts from the captain's log.
.proc resume 0
    push_base
    push 0
    callproc launch
    pop
    push 1
    fetch_global
    push $dmPX
    fetch_external
    push $dmPY
    fetch_external
    push $dmPZ
    fetch_external
    moveobject
    push 1
    fetch_global
    push "Hull"
    push 100
    push $dmPHull
    fetch_external
    op_sub
    damageShipSys
    push 0
    callproc resumeflagship
    pop
    push $dmClock
    fetch_external
    SetMissionDeadline
    push @escortlives
    push $dmEAlive
    fetch_external
    op_not
    jump_if_zero
    push 2
    fetch_global
    deleteobject
    push 0
    push 2
    store_global
    push @escortdone
    jmp
escortlives:
    push 2
    fetch_global
    push $dmEX
    fetch_external
    push $dmEY
    fetch_external
    push $dmEZ
    fetch_external
    moveobject
    push 2
    fetch_global
    push "Hull"
    push 100
    push $dmEHull
    fetch_external
    op_sub
    damageShipSys
escortdone:
    push $dmKills
    fetch_external
    push 6
    store_global
    push @waves
    push $dmWave
    fetch_external
    push 0
    op_equal
    jump_if_zero
    push 0
    callproc mission
    pop
    push 0
    leave
waves:
    push $dmWave
    fetch_external
    push 4
    store_global
    push @gone1
    push $dmR1
    fetch_external
    jump_if_zero
    push "Vask Raider"
    push "Vask Raider Kesh"
    push $dmR1X
    fetch_external
    push $dmR1Y
    fetch_external
    push $dmR1Z
    fetch_external
    push 7
    push 6
    callproc spawn
    pop
    push 7
    fetch_global
    push "Hull"
    push 100
    push $dmR1Hull
    fetch_external
    op_sub
    damageShipSys
gone1:
    push @gone2
    push $dmR2
    fetch_external
    jump_if_zero
    push "Vask Raider"
    push "Vask Raider Tor"
    push $dmR2X
    fetch_external
    push $dmR2Y
    fetch_external
    push $dmR2Z
    fetch_external
    push 8
    push 6
    callproc spawn
    pop
    push 8
    fetch_global
    push "Hull"
    push 100
    push $dmR2Hull
    fetch_external
    op_sub
    damageShipSys
gone2:
    push @gone3
    push $dmR3
    fetch_external
    jump_if_zero
    push "Vask Marauder"
    push "Vask Marauder Hrel"
    push $dmR3X
    fetch_external
    push $dmR3Y
    fetch_external
    push $dmR3Z
    fetch_external
    push 9
    push 6
    callproc spawn
    pop
    push 9
    fetch_global
    push "Hull"
    push 100
    push $dmR3Hull
    fetch_external
    op_sub
    damageShipSys
gone3:
    push @gone4
    push $dmR4
    fetch_external
    jump_if_zero
    push "Vask Raider"
    push "Vask Raider Ulm"
    push $dmR4X
    fetch_external
    push $dmR4Y
    fetch_external
    push $dmR4Z
    fetch_external
    push 10
    push 6
    callproc spawn
    pop
    push 10
    fetch_global
    push "Hull"
    push 100
    push $dmR4Hull
    fetch_external
    op_sub
    damageShipSys
gone4:
    push 1
    fetch_global
    push "raiders"
    push "Destroy the Vask raiders."
    push 1
    shipaddobjective
    ; During the waves the raiders left stand on the mission window. Past them the escort still
    ; goes for what is left, and the window shows the act the flight was saved in: the way to
    ; Vesk Reach sets its own; in Vesk Reach, the unknown ship.
    push @resumedpastwaves
    push 4
    fetch_global
    push 3
    op_less_than
    jump_if_zero
    push 0
    callproc enemieschanged
    pop
    push @resumedbanner
    jmp
resumedpastwaves:
    push 0
    callproc sendescort
    pop
    push @resumedbanner
    push 4
    fetch_global
    push 4
    op_equal
    jump_if_zero
    push "HAIL THE UNKNOWN SHIP"
    push 1
    callproc showobjective
    pop
resumedbanner:
    ; The song of the act the flight was saved in: the fight song during the waves, the calm on
    ; the way to Vesk Reach, the danger song there. Whatever still plays (fading out since space
    ; was entered) stops first: a request made during the fade would be lost with it.
    musicstop
    push 0
    push @loadedsong
    push 4
    fetch_global
    push 3
    op_less_than
    op_not
    jump_if_zero
    pop
    push 1
    push @loadedsong
    push 4
    fetch_global
    push 3
    op_equal
    op_not
    jump_if_zero
    pop
    push 5
loadedsong:
    musicSetSong
    pop
    ; Saved on the way to Vesk Reach: the way opens again from Tarvos, with the commander's word.
    ; Saved there: the course is set again without a word of the first act's end, the flagship
    ; and its escort are back in Vesk Reach where they were, and the arrival goes on.
    push @loadedtovesk
    push 4
    fetch_global
    push 3
    op_equal
    jump_if_zero
    push 0
    callproc tovesk
    pop
    push @loadedact1
    jmp
loadedtovesk:
    push @loadedact1
    push 4
    fetch_global
    push 4
    op_equal
    jump_if_zero
    push 3
    push 4
    store_global
    push 0
    callproc veskcourse
    pop
    push 1
    fetch_global
    push 1
    callproc invesk
    pop
    push @loadedescort
    push 2
    fetch_global
    validShipHandle
    jump_if_zero
    push 2
    fetch_global
    push 1
    callproc invesk
    pop
loadedescort:
    push 0
    callproc arrived
    pop
    push @loadedact1
    push $dmMet
    fetch_external
    jump_if_zero
    push 0
    callproc resumeact
    pop
loadedact1:
    push 0
    callproc watch
    pop
    push 0
    leave

; invesk SHIP: the ship moved to Vesk Reach (quadrant 0:0:0, sector 0:0:0, system 1:0:0), where
; it keeps its place; the flagship's move brings the system's bodies.
.proc invesk 1
    push_base
    push 0
    fetch
    push 0
    push 0
    push 0
    push 0
    push 0
    push 0
    push 1
    push 0
    push 0
    push -1
    movetoqss
    push 0
    leave

; debriefstore TITLE SUMMARY: what the front end's DEBRIEF, STATS and OBJECTIVES pages show of
; the ending (global 5: 1 victory, 2 defeat). The demo has no speech files for its blocks.
.proc debriefstore 2
    push_base
    clearDebriefBlocks
    push 0
    fetch
    push ""
    addDebriefBlock
    push 1
    fetch
    push ""
    addDebriefBlock
    push "Vask ships destroyed: "
    push 6
    fetch_global
    op_add
    push ""
    addDebriefBlock
    ; The captain's own line of the log, when one was given.
    push @nologline
    push 19
    fetch_global
    push 0
    op_equal
    op_not
    jump_if_zero
    push "Captain's log: "
    push 19
    fetch_global
    op_add
    push ""
    addDebriefBlock
nologline:
    ; The seven statistics: Vask ships destroyed, battles won and lost, the crew's and the
    ; boarding party's ranking, the dead of the crew and of the marines (all hands with the ship).
    clearStatStrings
    push 0
    push ""
    push 6
    fetch_global
    op_add
    setStatString
    push 1
    push ""
    push 5
    fetch_global
    push 1
    op_equal
    op_add
    setStatString
    push 2
    push ""
    push 5
    fetch_global
    push 2
    op_equal
    op_add
    setStatString
    push 3
    push ""
    push 0
    callproc killshare
    op_add
    push "%"
    op_add
    setStatString
    push 4
    push ""
    push 12
    fetch_global
    push 3
    op_equal
    push 100
    op_mul
    op_add
    push "%"
    op_add
    setStatString
    push 5
    push "0"
    setStatString
    push 6
    push "0"
    setStatString
    push @stats_alive
    push 5
    fetch_global
    push 2
    op_equal
    jump_if_zero
    push 5
    push "All hands"
    setStatString
    push 6
    push "All hands"
    setStatString
stats_alive:
    ; The objectives the patrol came to: passed when met, failed when the flagship was lost
    ; before, shown plain when the mission was left before they were met. Those of the acts not
    ; reached are not listed.
    clearObjectiveBlocks
    push "Hold station by the Nav Beacon."
    push 4
    fetch_global
    push 0
    op_greater_than
    push 2
    callproc objective
    pop
    push @objectives_done
    push 4
    fetch_global
    push 0
    op_greater_than
    jump_if_zero
    push "Destroy both waves of Vask raiders."
    push 4
    fetch_global
    push 2
    op_greater_than
    push 2
    callproc objective
    pop
    push @objectives_done
    push 4
    fetch_global
    push 2
    op_greater_than
    jump_if_zero
    push "Reach Vesk Reach."
    push 4
    fetch_global
    push 3
    op_greater_than
    push 2
    callproc objective
    pop
    push @objectives_done
    push 4
    fetch_global
    push 3
    op_greater_than
    jump_if_zero
    push "Deal with the unknown ship."
    push 13
    fetch_global
    push 1
    op_equal
    push 2
    callproc objective
    pop
    push "Destroy the raider in Vesk I's orbit."
    push 5
    fetch_global
    push 1
    op_equal
    push 2
    callproc objective
    pop
objectives_done:
    push 0
    leave

; objective TEXT MET: an objective block of the after-mission pages: passed (1) when met, else
; failed (4) after the flagship was lost, else plain (0).
.proc objective 2
    push_base
    push 0
    fetch
    push 1
    fetch
    push 5
    fetch_global
    push 2
    op_equal
    push 4
    op_mul
    push 1
    fetch
    op_not
    op_mul
    op_add
    addObjectiveBlock
    push 0
    leave
