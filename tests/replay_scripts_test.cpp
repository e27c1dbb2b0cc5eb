// Every script under tests/replays/ is run by kelmo-replay; its output must match the .expected
// file beside it line for line. A mismatch names the first differing line and the frame it
// belongs to. Each picture a script takes with `shot NAME` must match the golden picture NAME
// beside the script pixel for pixel; a mismatch names the first differing pixel and leaves the
// picture taken and a difference image in the build folder.
#include <gtest/gtest.h>

// The Windows build has no libpng: it checks the output, and leaves the pictures to Linux.
#if __has_include(<png.h>)
#include <png.h>
#define KELMO_COMPARES_PICTURES 1
#else
#define KELMO_COMPARES_PICTURES 0
#endif

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path replay_folder = fs::path(KELMO_SOURCE_DIR) / "tests" / "replays";

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) {
        lines.push_back(line);
    }
    return lines;
}

std::string read_file(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

// Runs the replay in the source tree, named by its path from there, so that the output (skins
// found, faults reported with the script's name) is the same in every checkout. tools/bless
// runs it the same way.
// The command is one that both sh and Windows' cmd read alike: double quotes, no cd.
std::string run_replay(const fs::path& script, const std::optional<fs::path>& shots) {
    std::string command = "\"" + std::string(KELMO_REPLAY_EXE) + "\"";
    if (shots) {
        command += " --shots \"" + shots->string() + "\"";
    }
    command += " \"" + fs::relative(script, KELMO_SOURCE_DIR).generic_string() + "\" 2>&1";
    const fs::path before = fs::current_path();
    fs::current_path(KELMO_SOURCE_DIR);
    std::string output;
#ifdef _WIN32
    // cmd takes off the outermost quotes of a command that begins with one.
    command.insert(command.begin(), '"');
    command.push_back('"');
    FILE* pipe = _popen(command.c_str(), "rb");
#else
    FILE* pipe = popen(command.c_str(), "r");
#endif
    fs::current_path(before);
    if (pipe != nullptr) {
        std::array<char, 4096> buffer{};
        std::size_t got = 0;
        while ((got = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) {
            output.append(buffer.data(), got);
        }
#ifdef _WIN32
        _pclose(pipe);
#else
        pclose(pipe);
#endif
    }
    return output;
}

std::vector<fs::path> all_scripts() {
    std::vector<fs::path> scripts;
    if (fs::is_directory(replay_folder)) {
        for (const auto& entry : fs::recursive_directory_iterator(replay_folder)) {
            if (entry.path().extension() == ".replay") {
                scripts.push_back(entry.path());
            }
        }
    }
    std::sort(scripts.begin(), scripts.end());
    return scripts;
}

// The names of the script's shots, in order.
std::vector<std::string> shots_of(const fs::path& script) {
    std::vector<std::string> names;
    std::istringstream lines(read_file(script));
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line.substr(0, line.find('#')));
        std::string command, name;
        if (words >> command >> name && command == "shot") {
            names.push_back(name);
        }
    }
    return names;
}

#if KELMO_COMPARES_PICTURES
struct picture {
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    std::vector<png_byte> rgb;

    std::array<png_byte, 3> at(std::size_t pixel) const {
        return {rgb[pixel * 3], rgb[pixel * 3 + 1], rgb[pixel * 3 + 2]};
    }
};

// The decoded pixels, whatever the file's own format and compression.
std::optional<picture> read_png(const fs::path& file) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, file.c_str()) == 0) {
        return std::nullopt;
    }
    image.format = PNG_FORMAT_RGB;
    picture result{image.width, image.height, std::vector<png_byte>(PNG_IMAGE_SIZE(image))};
    if (png_image_finish_read(&image, nullptr, result.rgb.data(), 0, nullptr) == 0) {
        png_image_free(&image);
        return std::nullopt;
    }
    return result;
}

void write_png(const fs::path& file, const picture& pixels) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = pixels.width;
    image.height = pixels.height;
    image.format = PNG_FORMAT_RGB;
    png_image_write_to_file(&image, file.c_str(), 0, pixels.rgb.data(), 0, nullptr);
    png_image_free(&image);
}

std::string colour(const std::array<png_byte, 3>& rgb) {
    std::array<char, 8> text{};
    std::snprintf(text.data(), text.size(), "#%02x%02x%02x", rgb[0], rgb[1], rgb[2]);
    return text.data();
}

// Where the two differ: red on a darkened copy of the golden picture.
picture difference(const picture& golden, const picture& taken) {
    picture marked = golden;
    for (std::size_t pixel = 0; pixel < std::size_t(golden.width) * golden.height; ++pixel) {
        const bool differs = golden.at(pixel) != taken.at(pixel);
        for (std::size_t channel = 0; channel < 3; ++channel) {
            png_byte& value = marked.rgb[pixel * 3 + channel];
            value = differs ? (channel == 0 ? 255 : 0) : static_cast<png_byte>(value / 4);
        }
    }
    return marked;
}

void expect_same_picture(const fs::path& golden_file, const fs::path& taken_file,
                         const std::string& blessing) {
    const auto taken = read_png(taken_file);
    ASSERT_TRUE(taken) << "the script took no picture " << taken_file;
    const auto golden = read_png(golden_file);
    ASSERT_TRUE(golden) << "no golden picture " << golden_file << "; " << blessing;
    ASSERT_EQ(std::make_pair(taken->width, taken->height),
              std::make_pair(golden->width, golden->height))
        << taken_file;
    std::size_t first = 0, differing = 0;
    for (std::size_t pixel = 0; pixel < std::size_t(golden->width) * golden->height; ++pixel) {
        if (golden->at(pixel) != taken->at(pixel)) {
            first = differing == 0 ? pixel : first;
            ++differing;
        }
    }
    if (differing > 0) {
        fs::path marked = taken_file;
        marked.replace_extension(".difference.png");
        write_png(marked, difference(*golden, *taken));
        ADD_FAILURE() << golden_file.filename().string() << ": " << differing
                      << " pixels differ, the first at (" << first % golden->width << ", "
                      << first / golden->width << "): " << colour(golden->at(first))
                      << " expected, " << colour(taken->at(first))
                      << " taken.\n  taken: " << taken_file.string()
                      << "\n  difference: " << marked.string()
                      << "\n  after an intended change: " << blessing;
    }
}

#endif

class replay_script : public testing::TestWithParam<fs::path> {};

TEST_P(replay_script, output_matches_expected) {
    const fs::path script = GetParam();
    fs::path expected_file = script;
    expected_file.replace_extension(".expected");
    ASSERT_TRUE(fs::exists(expected_file)) << "no " << expected_file;

    const fs::path name = fs::relative(script, replay_folder).replace_extension();
    [[maybe_unused]] const std::string blessing = "tools/bless " + name.string();
    std::optional<fs::path> shots;
    if (!shots_of(script).empty()) {
        if (!KELMO_COMPARES_PICTURES) {
            GTEST_SKIP() << "takes pictures, which only the Linux build writes and compares";
        }
        shots = fs::path(KELMO_BINARY_DIR) / "replay_shots" / name;
        fs::remove_all(*shots);
        fs::create_directories(*shots);
    }

    const auto actual = lines_of(run_replay(script, shots));
    const auto expected = lines_of(read_file(expected_file));
    std::string frame = "frame=0";
    for (std::size_t i = 0; i < std::max(actual.size(), expected.size()); ++i) {
        const std::string got = i < actual.size() ? actual[i] : "<end of output>";
        const std::string want = i < expected.size() ? expected[i] : "<end of output>";
        if (want.rfind("frame=", 0) == 0) {
            frame = want;
        }
        ASSERT_EQ(got, want) << script.filename() << ", output line " << i + 1 << " (dump after "
                             << frame << ")";
    }
#if KELMO_COMPARES_PICTURES
    for (const std::string& shot : shots_of(script)) {
        expect_same_picture(script.parent_path() / shot, *shots / shot, blessing);
    }
#endif
}

// A golden picture that no script takes any more would never be looked at again.
TEST(golden_pictures, each_is_taken_by_a_script) {
    std::set<fs::path> taken;
    for (const fs::path& script : all_scripts()) {
        for (const std::string& shot : shots_of(script)) {
            EXPECT_TRUE(taken.insert(script.parent_path() / shot).second)
                << shot << " is taken by two scripts in " << script.parent_path();
        }
    }
    for (const auto& entry : fs::recursive_directory_iterator(replay_folder)) {
        if (entry.path().extension() == ".png") {
            EXPECT_TRUE(taken.count(entry.path()) == 1) << entry.path() << " is taken by no script";
        }
    }
}

std::string test_name(const testing::TestParamInfo<fs::path>& info) {
    std::string name = fs::relative(info.param, replay_folder).replace_extension().string();
    for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) {
            c = '_';
        }
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(all, replay_script, testing::ValuesIn(all_scripts()), test_name);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(replay_script);

} // namespace
