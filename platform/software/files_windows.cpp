// Reading data files and finding their folder the Windows way: the wide file API, so that the
// "ä" names open whatever the system's code page, and the folder beside kelmo.exe first.
#include "platform/software/files.h"

#include <windows.h>

#include <new>
#include <string>

namespace kelmo {

namespace {

class file_handle {
  public:
    explicit file_handle(HANDLE handle) : handle_(handle) {}
    file_handle(const file_handle&) = delete;
    file_handle& operator=(const file_handle&) = delete;
    ~file_handle() {
        if (handle_ != INVALID_HANDLE_VALUE) {
            CloseHandle(handle_);
        }
    }
    HANDLE get() const { return handle_; }

  private:
    HANDLE handle_;
};

std::optional<std::vector<std::uint8_t>> read_open_file(HANDLE file, std::uintmax_t max_bytes) {
    LARGE_INTEGER size{};
    // Pipes and devices are refused; a folder never opens without backup semantics.
    if (GetFileType(file) != FILE_TYPE_DISK || GetFileSizeEx(file, &size) == 0 ||
        size.QuadPart < 0 || static_cast<std::uintmax_t>(size.QuadPart) > max_bytes) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> bytes;
    bytes.reserve(static_cast<std::size_t>(size.QuadPart));
    // Read to the end rather than trusting the size: the file may change under us.
    std::uint8_t chunk[65536];
    for (;;) {
        DWORD got = 0;
        if (ReadFile(file, chunk, sizeof chunk, &got, nullptr) == 0) {
            return std::nullopt;
        }
        if (got == 0) {
            return bytes;
        }
        if (std::uintmax_t{got} > max_bytes - bytes.size()) {
            return std::nullopt;
        }
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
}

std::filesystem::path executable_folder() {
    std::wstring name(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
        if (length == 0) {
            return {};
        }
        if (length < name.size()) {
            name.resize(length);
            return std::filesystem::path(name).parent_path();
        }
        name.resize(name.size() * 2);
    }
}

} // namespace

std::optional<std::vector<std::uint8_t>> read_regular_file(const std::filesystem::path& path,
                                                           std::uintmax_t max_bytes) {
    const file_handle file(CreateFileW(path.c_str(), GENERIC_READ,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                       nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file.get() == INVALID_HANDLE_VALUE) {
        return std::nullopt;
    }
    try {
        return read_open_file(file.get(), max_bytes);
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

// A program's files lie beside it on Windows, wherever it was started from.
std::vector<std::filesystem::path> data_folder_candidates(std::string_view name) {
    std::vector<std::filesystem::path> places;
    const std::filesystem::path beside = executable_folder();
    if (!beside.empty()) {
        places.push_back(beside / name);
    }
    places.emplace_back(name);
    return places;
}

// Every byte of a catalogue name is its own code point: ASCII, and 0xE4 for "ä".
std::filesystem::path name_as_written(const std::string& name) {
    std::wstring wide;
    for (const char c : name) {
        wide += static_cast<wchar_t>(static_cast<unsigned char>(c));
    }
    return wide;
}

} // namespace kelmo
