// The console a Windows program was started from, if any. kelmo.exe is a window program: it has
// no console of its own, and standard output and error lead nowhere unless it was started from
// a console or with its output redirected.
#pragma once

namespace kelmo::win32_face {

// Connects standard output and error to the console the program was started from, when they
// lead nowhere and there is one; true when they lead somewhere now. Called once, first thing.
bool use_parent_console();

} // namespace kelmo::win32_face
