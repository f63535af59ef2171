// Special weapon objects (mines, probes, decoys) as the shell frees them. None is ever launched yet.
#pragma once

void specialObjectsFree();
