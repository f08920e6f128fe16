// The picture the terminal demo draws, shared with the tests that check what a real
// terminal shows of it: every byte, every colour pair, blinking, all 25 rows.
#pragma once

#include "console/screen.h"

namespace kelpo::testing_support {

void drawPattern(Screen& screen);

}  // namespace kelpo::testing_support
