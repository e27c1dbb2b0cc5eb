/*
 * Sound and movies open nothing here: start-up only reports whether the facility is set to fail.
 */
#include "platform/facilities.h"

#include "platform/headless/control.h"

namespace kelmo {

bool init_sound() {
    return !headless::facility_fails(headless::facility::sound);
}
bool init_movie() {
    return !headless::facility_fails(headless::facility::movie);
}
void release_sound() {}
void release_movie() {}

} // namespace kelmo
