// Shots where there is no PNG encoder (the Windows build): none are written. The golden pictures
// are compared by the Linux build, which draws the same pages.
#include "platform/headless/control.h"

namespace kelmo::headless {

bool writes_shots() {
    return false;
}

bool write_shot(const std::filesystem::path&, std::string& reason) {
    reason = "this build writes no pictures";
    return false;
}

} // namespace kelmo::headless
