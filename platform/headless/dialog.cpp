/*
 * Prints message boxes on the machine's output stream.
 */
#include "platform/dialog.h"

#include "platform/headless/control.h"

namespace kelmo {

// Printed, and answered at once.
void show_message(std::string_view title, std::string_view text) {
    // A string_view need not end in a zero, so the lengths are passed.
    std::fprintf(headless::the_machine().out, "message: %.*s | %.*s\n",
                 static_cast<int>(title.size()), title.data(), static_cast<int>(text.size()),
                 text.data());
}

} // namespace kelmo
