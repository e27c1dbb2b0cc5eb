// Message boxes, the local time, the random seed, the console and the texts' encoding on
// Windows.
#include "platform/backend.h"
#include "platform/win32/face.h"

#include <bcrypt.h>
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstdlib>

namespace kelmo {

namespace win32_face {

namespace {

UINT console_code_page_before = 0;

void restore_console_code_page() {
    SetConsoleOutputCP(console_code_page_before);
}

bool leads_somewhere(DWORD which) {
    const HANDLE handle = GetStdHandle(which);
    return handle != nullptr && handle != INVALID_HANDLE_VALUE &&
           GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

} // namespace

std::wstring wide(std::string_view utf8) {
    if (utf8.empty()) {
        return {};
    }
    const int size = static_cast<int>(utf8.size());
    const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
    std::wstring text(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, text.data(), length);
    return text;
}

std::string narrow(std::wstring_view utf16) {
    if (utf16.empty()) {
        return {};
    }
    const int size = static_cast<int>(utf16.size());
    const int length =
        WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size, nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size, text.data(), length, nullptr, nullptr);
    return text;
}

bool use_parent_console() {
    const bool out = leads_somewhere(STD_OUTPUT_HANDLE);
    const bool err = leads_somewhere(STD_ERROR_HANDLE);
    if ((!out || !err) && AttachConsole(ATTACH_PARENT_PROCESS) != 0) {
        if (!out) {
            std::freopen("CONOUT$", "w", stdout);
        }
        if (!err) {
            std::freopen("CONOUT$", "w", stderr);
        }
        // The texts are UTF-8; the console shows them so while we write, and as before after.
        console_code_page_before = GetConsoleOutputCP();
        SetConsoleOutputCP(CP_UTF8);
        std::atexit(restore_console_code_page);
    }
    // Lines end in LF, as on every other face; a console shows them as it shows CR LF.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    return leads_somewhere(STD_OUTPUT_HANDLE) || out;
}

void say_why(std::string_view what) {
    const std::string line = "kelmo: cannot start: " + std::string(what) + "\n";
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
    OutputDebugStringW(wide(line).c_str());
}

} // namespace win32_face

namespace backend {

namespace {

VOID CALLBACK close_box_when_ending(HWND, UINT, UINT_PTR, DWORD) {
    if (win32_face::the_face().end_requested) {
        win32_face::close_message_boxes();
    }
}

} // namespace

void show_message(std::string_view title, std::string_view text) {
    // Asked to end already: there is nobody to wait for.
    if (win32_face::the_face().end_requested) {
        return;
    }
    // The end of the session may come while the box is still being made, before it can be
    // closed: a timer in its loop closes it as soon as there is one to close.
    const UINT_PTR watch = SetTimer(nullptr, 0, 50, close_box_when_ending);
    // No icon flag: the box carries only the words and its OK button.
    MessageBoxW(nullptr, win32_face::wide(text).c_str(), win32_face::wide(title).c_str(),
                MB_OK | MB_SETFOREGROUND);
    KillTimer(nullptr, watch);
}

local_time local_time_now() {
    SYSTEMTIME now{};
    GetLocalTime(&now);
    return {now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond};
}

std::uint32_t random_seed() {
    std::uint32_t seed = 0;
    if (BCryptGenRandom(nullptr, reinterpret_cast<PUCHAR>(&seed), sizeof seed,
                        BCRYPT_USE_SYSTEM_PREFERRED_RNG) != 0) {
        // No random source: the counter at the first planting, different in every game.
        LARGE_INTEGER count{};
        QueryPerformanceCounter(&count);
        seed = static_cast<std::uint32_t>(count.QuadPart);
    }
    return seed;
}

} // namespace backend

} // namespace kelmo
