// Voice lines as the shell stops them. No voice queue exists yet, so nothing is ever speaking.
#pragma once

void voiceStop();
