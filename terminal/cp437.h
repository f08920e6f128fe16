// The glyph tables moved down to the console layer; this name stays until the renderer
// and the key decoder include them from there.
#pragma once

#include "console/cp437.h"
