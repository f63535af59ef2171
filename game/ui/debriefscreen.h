// The after-mission screens of the main menu: DEBRIEF (row 25), STATS (row 26) and OBJECTIVES
// (row 27), each an option page with the mission's debriefing title on top. The debriefing
// screen also prints the debriefing blocks and speaks their speech one block after another; the
// objectives screen prints the objective blocks with their outcome. The blocks and the title are
// the shell's debriefing store, which mission scripts fill. The speech state is this module's.
#pragma once

struct Sound;

int debriefScreenEnter();
int debriefScreenFrame(int code);
int debriefScreenLeave();
int statsScreenEnter();
int statsScreenFrame(int code);
int statsScreenLeave();
int objectivesScreenEnter();
int objectivesScreenFrame(int code);
int objectivesScreenLeave();

// The sound of the block whose speech plays, null when none plays; for tests.
Sound* debriefScreenSpeech();
