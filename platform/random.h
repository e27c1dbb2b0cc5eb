#pragma once

namespace kelmo {

// A uniformly chosen integer from 0 to n inclusive (n >= 0).
int random_upto(int n);

} // namespace kelmo
