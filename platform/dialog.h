#pragma once

#include <string_view>

namespace kelmo {

// A modal box with one OK button; returns when the player has closed it.
void show_message(std::string_view title, std::string_view text);

} // namespace kelmo
