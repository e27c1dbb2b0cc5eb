// What a Windows program's entry takes from the face. kelmo.exe is a window program: it has no
// console of its own, and standard output and error lead nowhere unless it was started from a
// console or with its output redirected. Its texts cross the Win32 API in UTF-16.
#pragma once

#include <string>
#include <string_view>

namespace kelmo::win32_face {

// Connects standard output and error to the console the program was started from, when they
// lead nowhere and there is one; true when they lead somewhere now. Called once, first thing.
bool use_parent_console();

// UTF-8 to UTF-16 and back.
std::wstring wide(std::string_view utf8);
std::string narrow(std::wstring_view utf16);

} // namespace kelmo::win32_face
