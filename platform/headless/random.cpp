/*
 * Hands out queued values in order, and turns to the machine's own generator once the queue is
 * empty.
 */
#include "platform/random.h"

#include "platform/headless/control.h"

#include <string>

namespace kelmo {

int random_upto(int n) {
    auto& m = headless::the_machine();
    if (m.random_queue.empty()) {
        return m.random.upto(n);
    }
    const int value = m.random_queue.front();
    m.random_queue.pop_front();
    // With n = 6, a queued 7 is used up and answered with 0; only the first such error is kept.
    if (value < 0 || value > n) {
        if (!m.random_error) {
            m.random_error =
                "random value " + std::to_string(value) + " is not in 0.." + std::to_string(n);
        }
        return 0;
    }
    return value;
}

} // namespace kelmo
