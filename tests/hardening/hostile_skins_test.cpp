// A skins folder is outside input: whatever lies there, the game must start, run its frames
// and leave the slots of files it cannot take empty, exactly as if those files were missing.
// Each case puts broken things in place of pictures and runs kelmo-replay in a child process,
// so that a hang, a crash or a huge allocation shows in that child only.
#include "core/catalogue.h"
#include "tests/hardening/bmp_parts.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace kelmo::hardening {
namespace {

namespace fs = std::filesystem;

// Menus, the start click, walking, all four farm keys, the shop and the in-game menu, with a
// dump after each stage. With the real pictures every stage changes the state.
constexpr std::string_view play = R"(clock 09:05:03
pointer 300 300
frames 3
pointer 226 271
frames 2 lmb
frames 1
pointer 226 341
frames 2 lmb
frames 1
pointer 226 201
frames 1 lmb
frames 2
dump
frames 1 a
frames 1
frames 30 right
frames 1 a
frames 1
frames 30 left
frames 2 s
frames 2 w
frames 2 e
frames 1
dump
frames 20 left
pointer 1176 121
frames 3 lmb
frames 1
pointer 1176 191
frames 3 lmb
frames 1
pointer 1176 261
frames 5 lmb
dump
frames 1 esc
frames 1
pointer 626 386
frames 1 lmb
pointer 626 661
frames 1 lmb
pointer 626 456
frames 1 lmb
pointer 626 661
frames 1 lmb
pointer 626 526
frames 1 lmb
dump
pointer 226 201
frames 1 lmb
frames 40 up
frames 30 down right
focus out
frames 3 left
focus in
frames 60 left
)";

// Sanitizer builds run several times slower; a run that takes this long has hung.
constexpr auto run_deadline = std::chrono::seconds(240);
// Above the peak of a run on a good folder. A picture allocated for a lying header takes a
// gigabyte or more; the margin leaves room for the sanitizer build, whose allocator keeps
// freed blocks of every size resident.
constexpr long allowed_extra_peak_kib = 512 * 1024;

struct replay_run {
    std::string out;
    std::string err;
    bool exited = false;
    int exit_status = -1;
    bool timed_out = false;
    long peak_rss_kib = 0;
};

std::string read_all(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void write_all(const fs::path& file, std::span<const std::uint8_t> bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// The name a catalogue file has on a Linux disk: "ä" in UTF-8.
std::string disk_name(std::string_view catalogue_file) {
    std::string name;
    for (const char c : catalogue_file.substr(catalogue_file.find('/') + 1)) {
        if (c == '\xE4') {
            name += "\xC3\xA4";
        } else {
            name += c;
        }
    }
    return name;
}

std::vector<std::string> all_skin_names() {
    std::vector<std::string> names;
    for (const catalogue_entry& entry : asset_catalogue) {
        names.push_back(disk_name(entry.file));
    }
    return names;
}

fs::path real_skins() {
    return fs::path(KELMO_SOURCE_DIR) / "skins";
}

std::vector<std::uint8_t> real_bytes(const std::string& name) {
    const std::string text = read_all(real_skins() / name);
    return {text.begin(), text.end()};
}

// The child's own high-water mark. The peak that wait4 reports is no good here: Linux carries
// the parent's peak over into a forked child, and this test process grows as it goes.
long peak_rss_kib_of(pid_t child) {
    std::ifstream status("/proc/" + std::to_string(child) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("VmHWM:")) {
            return std::stol(line.substr(6));
        }
    }
    return 0;
}

// Runs kelmo-replay on the play script with the given folder. As root the child may drop to
// the user nobody, so that a file without read permission is really unreadable to it.
replay_run run_replay(const fs::path& skins, const fs::path& work, bool as_nobody) {
    const fs::path script = work / "play.txt";
    {
        std::ofstream out(script, std::ios::trunc);
        out << "skins " << skins.string() << '\n' << play;
    }
    fs::permissions(script, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                fs::perms::others_read);
    const fs::path out_file = work / "out.txt";
    const fs::path err_file = work / "err.txt";
    const int out_fd = ::open(out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const int err_fd = ::open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    replay_run result;
    if (out_fd < 0 || err_fd < 0) {
        ADD_FAILURE() << "cannot create the output files in " << work;
        return result;
    }
    const pid_t child = ::fork();
    if (child == 0) {
        // Freed memory held back by AddressSanitizer would count as resident; the game's
        // own peak is what is measured.
        const char* options = std::getenv("ASAN_OPTIONS");
        const std::string asan_options =
            std::string(options != nullptr ? options : "") + ":quarantine_size_mb=4";
        ::setenv("ASAN_OPTIONS", asan_options.c_str(), 1);
        ::dup2(out_fd, STDOUT_FILENO);
        ::dup2(err_fd, STDERR_FILENO);
        if (as_nobody && ::geteuid() == 0) {
            const gid_t nobody = 65534;
            if (::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0) {
                ::_exit(125);
            }
        }
        ::execl(KELMO_REPLAY_EXE, KELMO_REPLAY_EXE, script.c_str(), static_cast<char*>(nullptr));
        ::_exit(126);
    }
    ::close(out_fd);
    ::close(err_fd);
    if (child < 0) {
        ADD_FAILURE() << "fork failed";
        return result;
    }
    const auto deadline = std::chrono::steady_clock::now() + run_deadline;
    int status = 0;
    for (;;) {
        result.peak_rss_kib = std::max(result.peak_rss_kib, peak_rss_kib_of(child));
        const pid_t done = ::waitpid(child, &status, WNOHANG);
        if (done == child) {
            break;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            result.timed_out = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    result.exited = WIFEXITED(status);
    result.exit_status = result.exited ? WEXITSTATUS(status) : -1;
    result.out = read_all(out_file);
    result.err = read_all(err_file);
    return result;
}

// What stands at one picture's path in place of the real file.
using plant_fn = std::function<void(const fs::path& at, const std::vector<std::uint8_t>& real)>;

struct hostile_case {
    const char* name;
    plant_fn plant;
    bool needs_unreadable = false;
};

std::int32_t real_width(const std::vector<std::uint8_t>& real) {
    return static_cast<std::int32_t>(get_le(real, 18, 4));
}

std::int32_t real_height(const std::vector<std::uint8_t>& real) {
    return static_cast<std::int32_t>(get_le(real, 22, 4));
}

std::vector<std::uint8_t> cut(const std::vector<std::uint8_t>& bytes, std::size_t size) {
    return {bytes.begin(), bytes.begin() + static_cast<long>(std::min(size, bytes.size()))};
}

plant_fn bytes_of(std::function<std::vector<std::uint8_t>(const std::vector<std::uint8_t>&)> make) {
    return [make](const fs::path& at, const std::vector<std::uint8_t>& real) {
        write_all(at, make(real));
    };
}

// Run-length data that moves right to column x of the bottom row with deltas.
std::vector<std::uint8_t> rle_move_right(std::int32_t x) {
    std::vector<std::uint8_t> data;
    for (; x > 0; x -= std::min(x, 255)) {
        data.insert(data.end(), {0, 2, static_cast<std::uint8_t>(std::min(x, 255)), 0});
    }
    return data;
}

std::vector<std::uint8_t> rle_picture(const std::vector<std::uint8_t>& real,
                                      std::vector<std::uint8_t> data) {
    data.insert(data.end(), {0, 1});
    return bmp_bytes({real_width(real),
                      real_height(real),
                      8,
                      bmp_rle8,
                      2,
                      {0x00ff00, 0x0000ff},
                      {},
                      std::move(data)});
}

// An uncompressed picture of the real size, every stored byte set to fill.
std::vector<std::uint8_t> filled_picture(const std::vector<std::uint8_t>& real, std::uint16_t bits,
                                         std::uint32_t compression, std::uint32_t colours,
                                         std::vector<std::uint32_t> masks, std::uint8_t fill) {
    const std::int32_t w = real_width(real), h = real_height(real);
    std::vector<std::uint32_t> palette(colours, 0x808080);
    return bmp_bytes(
        {w, h, bits, compression, colours, std::move(palette), std::move(masks),
         std::vector<std::uint8_t>(bmp_stride(w, bits) * static_cast<std::size_t>(h), fill)});
}

// A header that declares w x h at the given depth, padded with zeros to 100 bytes.
std::vector<std::uint8_t> lying_header(std::int32_t w, std::int32_t h, std::uint16_t bits,
                                       std::uint32_t compression) {
    const std::vector<std::uint32_t> palette =
        bits <= 8 ? std::vector<std::uint32_t>{0x112233, 0x445566} : std::vector<std::uint32_t>{};
    std::vector<std::uint8_t> data = {10, 1, 0, 1}; // a run, then the end of the picture
    data.resize(100 - 54 - 4 * palette.size(), 0);
    return bmp_bytes(
        {w, h, bits, compression, static_cast<std::uint32_t>(palette.size()), palette, {}, data});
}

std::vector<hostile_case> hostile_cases() {
    using bytes = std::vector<std::uint8_t>;
    return {
        {"zero_bytes", bytes_of([](const bytes&) { return bytes{}; })},
        {"cut_in_file_header", bytes_of([](const bytes& r) { return cut(r, 9); })},
        {"cut_in_info_header", bytes_of([](const bytes& r) { return cut(r, 30); })},
        {"cut_in_palette", bytes_of([](const bytes& r) { return cut(r, 54 + 6); })},
        {"cut_in_pixels", bytes_of([](const bytes& r) {
             const std::size_t pixels_at = get_le(r, 10, 4);
             return cut(r, pixels_at + (r.size() - pixels_at) / 2);
         })},
        {"cut_before_last_two_bytes",
         bytes_of([](const bytes& r) { return cut(r, r.size() - 2); })},
        {"uncompressed_cut_in_pixels", bytes_of([](const bytes& r) {
             const bytes whole = filled_picture(r, 24, bmp_rgb, 0, {}, 0x40);
             return cut(whole, whole.size() - 1);
         })},
        {"pixel_offset_past_the_end", bytes_of([](const bytes& r) {
             bytes changed = r;
             put_le(changed, 10, static_cast<std::uint32_t>(r.size() + 1), 4);
             return changed;
         })},
        {"zero_width", bytes_of([](const bytes& r) {
             bytes changed = r;
             put_le(changed, 18, 0, 4);
             return changed;
         })},
        {"rle_run_past_the_row_end", bytes_of([](const bytes& r) {
             bytes data = rle_move_right(real_width(r) - 1);
             data.insert(data.end(), {2, 1});
             return rle_picture(r, data);
         })},
        {"rle_literal_past_the_row_end", bytes_of([](const bytes& r) {
             bytes data = rle_move_right(real_width(r) - 2);
             data.insert(data.end(), {0, 3, 1, 1, 1, 0});
             return rle_picture(r, data);
         })},
        {"rle_delta_past_the_top", bytes_of([](const bytes& r) {
             bytes data;
             for (std::int32_t y = 0; y <= real_height(r); y += 255) {
                 data.insert(data.end(), {0, 2, 0, 255});
             }
             data.insert(data.end(), {1, 1});
             return rle_picture(r, data);
         })},
        {"rle_lines_past_the_top", bytes_of([](const bytes& r) {
             bytes data;
             for (std::int32_t y = 0; y <= real_height(r); ++y) {
                 data.insert(data.end(), {0, 0});
             }
             data.insert(data.end(), {1, 1});
             return rle_picture(r, data);
         })},
        {"rle_index_past_the_palette", bytes_of([](const bytes& r) {
             return rle_picture(r, {1, 9});
         })},
        {"rle_without_end_mark", bytes_of([](const bytes& r) {
             bytes whole = rle_picture(r, {1, 1});
             whole.resize(whole.size() - 2);
             return whole;
         })},
        {"index_past_palette_8_bits",
         bytes_of([](const bytes& r) { return filled_picture(r, 8, bmp_rgb, 2, {}, 5); })},
        {"index_past_palette_4_bits",
         bytes_of([](const bytes& r) { return filled_picture(r, 4, bmp_rgb, 3, {}, 0xff); })},
        {"index_past_palette_1_bit",
         bytes_of([](const bytes& r) { return filled_picture(r, 1, bmp_rgb, 1, {}, 0xff); })},
        {"mask_zero", bytes_of([](const bytes& r) {
             return filled_picture(r, 32, bmp_bitfields, 0, {0, 0x00ff00, 0x0000ff}, 0x7f);
         })},
        {"masks_overlapping", bytes_of([](const bytes& r) {
             return filled_picture(r, 16, bmp_bitfields, 0, {0xf800, 0x0fe0, 0x001f}, 0x7f);
         })},
        {"mask_wider_than_the_pixel", bytes_of([](const bytes& r) {
             return filled_picture(r, 16, bmp_bitfields, 0, {0x1f0000, 0x07e0, 0x001f}, 0x7f);
         })},
        {"mask_with_a_gap", bytes_of([](const bytes& r) {
             return filled_picture(r, 32, bmp_bitfields, 0, {0xff00ff00, 0x00ff0000, 0x000000ff},
                                   0x7f);
         })},
        {"masks_past_the_end_of_the_file", bytes_of([](const bytes& r) {
             return cut(filled_picture(r, 32, bmp_bitfields, 0, {0xff0000, 0xff00, 0xff}, 0x7f),
                        54 + 6);
         })},
        {"30000_square_in_100_bytes",
         bytes_of([](const bytes&) { return lying_header(30000, 30000, 24, bmp_rgb); })},
        {"30000_square_run_length_in_100_bytes",
         bytes_of([](const bytes&) { return lying_header(30000, 30000, 8, bmp_rle8); })},
        {"16384_square_run_length_in_100_bytes",
         bytes_of([](const bytes&) { return lying_header(16384, 16384, 8, bmp_rle8); })},
        {"sparse_file_of_a_gigabyte",
         [](const fs::path& at, const bytes&) {
             write_all(at, lying_header(16384, 16384, 32, bmp_rgb));
             fs::resize_file(at, std::uintmax_t{16384} * 16384 * 4 + 100);
         }},
        {"directory", [](const fs::path& at, const bytes&) { fs::create_directory(at); }},
        {"fifo",
         [](const fs::path& at, const bytes&) { ASSERT_EQ(::mkfifo(at.c_str(), 0644), 0); }},
        {"dangling_link",
         [](const fs::path& at, const bytes&) { fs::create_symlink(at.string() + ".gone", at); }},
        {"link_loop", [](const fs::path& at, const bytes&) { fs::create_symlink(at, at); }},
        {"link_to_a_device",
         [](const fs::path& at, const bytes&) { fs::create_symlink("/dev/zero", at); }},
        {"unreadable",
         [](const fs::path& at, const bytes& real) {
             write_all(at, real);
             fs::permissions(at, fs::perms::none);
         },
         true},
    };
}

// Pictures whose presence the play script shows in the state: without them no watering, no
// harvest, no seed purchase and no way back from a menu page; the rest only draw.
const std::vector<std::string> some_names = {
    "acker_voll.bmp",
    "acker_voll_bew\xC3\xA4ssert.bmp",
    "button_samen_kaufen_over.bmp",
    "button_back_over.bmp",
    "gueter.bmp",
    "titel.bmp",
    "zaun.bmp",
    "haubtmenue_bg.bmp",
};

class hostile_skins : public testing::TestWithParam<hostile_case> {
  protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(fs::is_regular_file(real_skins() / "land.bmp"))
            << "the game's pictures are missing from " << real_skins();
        root_ = fs::temp_directory_path() / ("kelmo-hostile-" + std::to_string(::getpid()));
        fs::remove_all(root_);
        fs::create_directories(root_);
        fs::permissions(root_, fs::perms::all & ~fs::perms::group_write & ~fs::perms::others_write);
        baselines_.clear();
    }

    static void TearDownTestSuite() {
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }

    // A folder with the real pictures except those named, for which plant decides; or, with
    // no plant, simply without them.
    static fs::path make_folder(const std::string& label, const std::vector<std::string>& names,
                                const plant_fn* plant, bool with_the_rest) {
        const fs::path folder = root_ / label / "skins";
        fs::create_directories(folder);
        for (const std::string& name : all_skin_names()) {
            const bool named = std::find(names.begin(), names.end(), name) != names.end();
            if (named && plant != nullptr) {
                (*plant)(folder / name, real_bytes(name));
            } else if (!named && with_the_rest) {
                fs::copy_file(real_skins() / name, folder / name);
            }
        }
        return folder;
    }

    // The run on a folder where the named files are missing, made once per process.
    static const replay_run& missing(const std::string& label,
                                     const std::vector<std::string>& names, bool with_the_rest) {
        auto found = baselines_.find(label);
        if (found == baselines_.end()) {
            const fs::path folder = make_folder("missing-" + label, names, nullptr, with_the_rest);
            found =
                baselines_.emplace(label, run_replay(folder, folder.parent_path(), false)).first;
        }
        return found->second;
    }

    static void expect_like_missing(const replay_run& hostile, const replay_run& expected) {
        ASSERT_FALSE(hostile.timed_out) << "the run did not end within the deadline";
        ASSERT_TRUE(hostile.exited) << hostile.err;
        ASSERT_EQ(hostile.exit_status, 0) << hostile.err;
        EXPECT_EQ(hostile.err, "");
        EXPECT_NE(hostile.out.find("end=script"), std::string::npos) << hostile.out;
        EXPECT_EQ(hostile.out, expected.out);
        EXPECT_LE(hostile.peak_rss_kib, expected.peak_rss_kib + allowed_extra_peak_kib)
            << "peak resident KiB of the run on the good folder: " << expected.peak_rss_kib;
    }

    static inline fs::path root_;
    static inline std::map<std::string, replay_run> baselines_;
};

// Unreadable to whom: root reads any file, so as root the child runs as nobody, and the case
// says so when even that cannot make the file unreadable.
bool can_make_unreadable(const fs::path& folder) {
    const fs::path probe = folder / "probe";
    write_all(probe, std::vector<std::uint8_t>{1});
    fs::permissions(probe, fs::perms::none);
    const pid_t child = ::fork();
    if (child == 0) {
        if (::geteuid() == 0 &&
            (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)) {
            ::_exit(2);
        }
        const bool runner_usable = ::access(KELMO_REPLAY_EXE, X_OK) == 0;
        ::_exit(runner_usable && ::access(probe.c_str(), R_OK) != 0 ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    fs::remove(probe);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST_P(hostile_skins, every_file_is_like_an_empty_folder) {
    const hostile_case& c = GetParam();
    const fs::path folder =
        make_folder(std::string("all-") + c.name, all_skin_names(), &c.plant, false);
    if (c.needs_unreadable && !can_make_unreadable(folder.parent_path())) {
        GTEST_SKIP() << "no user here for whom a file without permissions is unreadable";
    }
    const replay_run expected = missing("all", all_skin_names(), false);
    expect_like_missing(run_replay(folder, folder.parent_path(), c.needs_unreadable), expected);
}

TEST_P(hostile_skins, some_files_are_like_those_files_missing) {
    const hostile_case& c = GetParam();
    const fs::path folder = make_folder(std::string("some-") + c.name, some_names, &c.plant, true);
    if (c.needs_unreadable && !can_make_unreadable(folder.parent_path())) {
        GTEST_SKIP() << "no user here for whom a file without permissions is unreadable";
    }
    const replay_run expected = missing("some", some_names, true);
    expect_like_missing(run_replay(folder, folder.parent_path(), c.needs_unreadable), expected);
}

INSTANTIATE_TEST_SUITE_P(skins, hostile_skins, testing::ValuesIn(hostile_cases()),
                         [](const testing::TestParamInfo<hostile_case>& param_info) {
                             return std::string(param_info.param.name);
                         });

// The comparison means something only if the files left out change the play.
TEST_F(hostile_skins, the_chosen_files_matter_to_the_play) {
    const fs::path folder = make_folder("complete", {}, nullptr, true);
    const replay_run complete = run_replay(folder, folder.parent_path(), false);
    ASSERT_TRUE(complete.exited && complete.exit_status == 0) << complete.err;
    EXPECT_NE(complete.out, missing("some", some_names, true).out);
    EXPECT_NE(missing("some", some_names, true).out, missing("all", all_skin_names(), false).out);
}

} // namespace
} // namespace kelmo::hardening
