// The speaker through PIT channel 2: SPKRON, any number of TONE calls, SPKROFF.
#pragma once

namespace tk {

void TONE(float freq);
void SPKRON();
void SPKROFF();

}  // namespace tk
