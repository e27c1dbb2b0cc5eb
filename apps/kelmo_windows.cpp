// Der Kelmo on Windows: the same options and exit codes as on the other desktops. Help, version
// and usage errors go to the console it was started from, or into a message box without one.
#include "apps/kelmo_main.h"
#include "game/command_line.h"
#include "platform/win32/console.h"

#include <windows.h>

#include <shellapi.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

std::string utf8_of(const wchar_t* text) {
    const int length = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (length <= 1) {
        return {};
    }
    std::string result(static_cast<std::size_t>(length - 1), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, result.data(), length, nullptr, nullptr);
    return result;
}

std::wstring utf16_of(const std::string& text) {
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
    std::wstring result(static_cast<std::size_t>(length > 0 ? length : 1), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, result.data(), length);
    result.resize(result.size() - 1);
    return result;
}

// The program's arguments in UTF-8, as every other face passes them.
std::vector<std::string> arguments() {
    int count = 0;
    wchar_t** words = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> result;
    for (int at = 0; words != nullptr && at < count; ++at) {
        result.push_back(utf8_of(words[at]));
    }
    LocalFree(words);
    return result;
}

// What a request other than play prints, caught so that it can go into a box.
std::string answer_text(const kelmo::command_line& request, int& status) {
    std::FILE* out = std::tmpfile();
    if (out == nullptr) {
        status = kelmo::answer_command_line(request, stdout, stderr);
        return {};
    }
    status = kelmo::answer_command_line(request, out, out);
    std::string text(static_cast<std::size_t>(std::ftell(out)), '\0');
    std::rewind(out);
    text.resize(std::fread(text.data(), 1, text.size(), out));
    std::fclose(out);
    return text;
}

} // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    const bool console = kelmo::win32_face::use_parent_console();
    const std::vector<std::string> words = arguments();
    std::vector<const char*> argv;
    for (const std::string& word : words) {
        argv.push_back(word.c_str());
    }
    const kelmo::command_line request =
        kelmo::parse_command_line(static_cast<int>(argv.size()), argv.data());
    if (request.what != kelmo::command_line::action::play) {
        if (console) {
            return kelmo::answer_command_line(request, stdout, stderr);
        }
        int status = 0;
        const std::string text = answer_text(request, status);
        MessageBoxW(nullptr, utf16_of(text).c_str(), L"Der Kelmo",
                    MB_OK | (status == 0 ? 0 : MB_ICONERROR));
        return status;
    }
    return kelmo::run_game(request, stdout, stderr);
}
