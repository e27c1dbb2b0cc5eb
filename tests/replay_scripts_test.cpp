// Every script under tests/replays/ is run by kelmo-replay; its output must match the .expected
// file beside it line for line. A mismatch names the first differing line and the frame it
// belongs to.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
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
// found, faults reported with the script's name) is the same in every checkout.
std::string run_replay(const fs::path& script) {
    const std::string command = "cd '" + std::string(KELMO_SOURCE_DIR) + "' && '" +
                                KELMO_REPLAY_EXE + "' '" +
                                fs::relative(script, KELMO_SOURCE_DIR).string() + "' 2>&1";
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        std::array<char, 4096> buffer{};
        std::size_t got = 0;
        while ((got = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) {
            output.append(buffer.data(), got);
        }
        pclose(pipe);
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

class replay_script : public testing::TestWithParam<fs::path> {};

TEST_P(replay_script, output_matches_expected) {
    const fs::path script = GetParam();
    fs::path expected_file = script;
    expected_file.replace_extension(".expected");
    ASSERT_TRUE(fs::exists(expected_file)) << "no " << expected_file;

    const auto actual = lines_of(run_replay(script));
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
