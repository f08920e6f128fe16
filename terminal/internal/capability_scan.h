// A look at a terminfo string before the library expands it. Expansion trusts the
// string: %s takes a number for a pointer to text, and %p9 in a string given two
// numbers reads past them; an entry anyone can point TERMINFO at must not crash the
// program.
#pragma once

#include <string_view>

namespace kelpo {

// Whether the string takes only numbers, and only %p1 to %p<numbers>: no %s or %l (they
// take text), nothing the expansion language lacks. The %-free rest is plain bytes.
bool expandsSafely(std::string_view capability, int numbers);

}  // namespace kelpo
