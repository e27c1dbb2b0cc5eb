// Pictures for looking at the skins: the contact sheet and screens put together from them.
#pragma once

#include "tools/skingen/pictures.h"

#include <string>
#include <vector>

namespace kelmo::skingen {

// All skins with slot, name and size, on one PNG. Returns "" or what went wrong.
std::string write_contact_sheet(const std::vector<skin>& skins, const std::string& file);

// The main menu and the farm screens as the game lays them out, one PNG each, into folder.
std::string write_mock_screens(const std::vector<skin>& skins, const std::string& folder);

} // namespace kelmo::skingen
