// The contact sheet, for looking at all the skins at once.
#pragma once

#include "tools/skingen/pictures.h"

#include <string>
#include <vector>

namespace kelmo::skingen {

// All skins with slot, name and size, on one PNG. Returns "" or what went wrong.
std::string write_contact_sheet(const std::vector<skin>& skins, const std::string& file);

} // namespace kelmo::skingen
