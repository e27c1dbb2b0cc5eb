/*
 * Checks how files and skins are read from disk: whole files within a size limit, refusal of what
 * is not a readable regular file, and the names and folders under which skins are looked for.
 * Tests that touch files get a fresh folder from a shared fixture, write small files there, call
 * the reader and compare the bytes or the missing result; the folder is deleted afterwards. The
 * last test has no fixture, as it looks only at the order of candidate places. Cases that depend
 * on the system are split or skipped by _WIN32.
 */
#include "platform/software/files.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <future>
#include <string>
#include <vector>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace kelmo {
namespace {

namespace fs = std::filesystem;
using bytes = std::vector<std::uint8_t>;

class files : public ::testing::Test {
  protected:
    void SetUp() override {
        // A folder no other run uses: the test's name and the clock.
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        for (int attempt = 0; attempt < 100 && dir.empty(); ++attempt) {
            const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
            const fs::path candidate = fs::path(::testing::TempDir()) /
                                       ("kelmo_files_" + std::string(test->name()) + "_" +
                                        std::to_string(now) + "_" + std::to_string(attempt));
            // create_directory gives false when the folder already exists, so a clash moves on to
            // the next attempt. Only a folder made here becomes dir, which matters because
            // TearDown deletes dir with all its content.
            if (fs::create_directory(candidate)) {
                dir = candidate;
            }
        }
        ASSERT_FALSE(dir.empty());
    }
    void TearDown() override {
        std::error_code error;
        // One test leaves this file without permissions; they are given back before the delete.
        // Elsewhere the file does not exist, and the error code takes that failure instead of an
        // exception.
        fs::permissions(dir / "locked.bmp", fs::perms::owner_all, error);
        fs::remove_all(dir, error);
    }

    static void write(const fs::path& path, const std::string& content) {
        // The temporary stream closes at the end of the statement, so the content is on file
        // before the caller reads it.
        std::ofstream(path, std::ios::binary) << content;
    }

    fs::path dir;
};

bytes as_bytes(const std::string& text) {
    return bytes(text.begin(), text.end());
}

TEST_F(files, reads_a_regular_file_whole) {
    std::string content(200000, 'x');
    // Distinct first and last bytes show a lost beginning or end, which a run of equal bytes would
    // hide.
    content[0] = 'B';
    content.back() = 'M';
    write(dir / "a.bmp", content);
    EXPECT_EQ(read_regular_file(dir / "a.bmp", 1 << 20), as_bytes(content));
}

TEST_F(files, reads_through_a_link_to_a_regular_file) {
#ifdef _WIN32
    GTEST_SKIP() << "mingw's C++ library makes no symbolic links";
#endif
    write(dir / "a.bmp", "BM");
    fs::create_symlink(dir / "a.bmp", dir / "link.bmp");
    EXPECT_EQ(read_regular_file(dir / "link.bmp", 10), as_bytes("BM"));
}

TEST_F(files, size_limit_is_inclusive) {
    write(dir / "empty.bmp", "");
    write(dir / "four.bmp", "1234");
    // An empty file gives a result with no bytes, which is not the same as no result.
    EXPECT_EQ(read_regular_file(dir / "empty.bmp", 0), bytes{});
    EXPECT_EQ(read_regular_file(dir / "four.bmp", 4), as_bytes("1234"));
    EXPECT_FALSE(read_regular_file(dir / "four.bmp", 3));
}

// Each of these must give nothing, and promptly: a read that hangs is unblocked by
// opening the path for writing, so a blocking FIFO fails the test instead of stalling it.
TEST_F(files, refuses_what_is_not_a_readable_regular_file) {
    fs::create_directory(dir / "folder.bmp");
    std::vector<fs::path> cases{dir / "folder.bmp", dir / "missing.bmp"};
#ifdef _WIN32
    cases.emplace_back("NUL");
#else
    fs::create_symlink(dir / "nowhere.bmp", dir / "dangling.bmp");
    cases.emplace_back(dir / "dangling.bmp");
    ASSERT_EQ(::mkfifo((dir / "fifo.bmp").c_str(), 0600), 0);
    cases.emplace_back(dir / "fifo.bmp");
    cases.emplace_back("/dev/null");
#endif
    for (const fs::path& path : cases) {
        // The read runs on its own thread so that the wait can time out. The lambda may refer to
        // path because result.get() ends the read within this turn of the loop.
        auto result = std::async(std::launch::async, [&] { return read_regular_file(path, 1000); });
        if (result.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
#ifndef _WIN32
            // With O_NONBLOCK this open fails at once if no reader holds the FIFO. If one is
            // waiting, it succeeds, and the close gives the reader its end of file.
            const int writer = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0) {
                ::close(writer);
            }
#endif
            ADD_FAILURE() << path << " blocked";
        }
        EXPECT_FALSE(result.get()) << path;
    }
}

TEST_F(files, refuses_an_unreadable_file) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows keeps who may read a file in its access lists, not in its mode";
#else
    if (::geteuid() == 0) {
        GTEST_SKIP() << "root reads files whatever their permissions";
    }
    write(dir / "locked.bmp", "BM");
    fs::permissions(dir / "locked.bmp", fs::perms::none);
    EXPECT_FALSE(read_regular_file(dir / "locked.bmp", 10));
#endif
}

TEST_F(files, skin_path_is_read_from_the_folder_without_its_prefix) {
    write(dir / "haus.bmp", "house");
    EXPECT_EQ(read_skin_file(dir, "skins/haus.bmp"), as_bytes("house"));
    // The file lies in the folder under this very name, yet without the prefix it is not a skin
    // path.
    EXPECT_FALSE(read_skin_file(dir, "haus.bmp"));
    EXPECT_FALSE(read_skin_file(dir, "skins/zaun.bmp"));
}

TEST_F(files, windows_umlaut_falls_back_to_utf8_name) {
    write(dir / path_from_utf8("acker_voll_bew\xC3\xA4ssert.bmp"), "utf8");
    // The byte E4 is the umlaut in Latin-1, C3 A4 the same letter in UTF-8. Only the UTF-8 name is
    // on disk.
    EXPECT_EQ(read_skin_file(dir, "skins/acker_voll_bew\xE4ssert.bmp"), as_bytes("utf8"));
}

TEST_F(files, windows_umlaut_name_as_written_comes_first) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows names files in UTF-16: both spellings name the same file there";
#endif
    write(dir / "acker_voll_bew\xC3\xA4ssert.bmp", "utf8");
    write(dir / "acker_voll_bew\xE4ssert.bmp", "latin");
    EXPECT_EQ(read_skin_file(dir, "skins/acker_voll_bew\xE4ssert.bmp"), as_bytes("latin"));
}

TEST_F(files, skins_folder_in_working_directory_comes_first) {
    fs::create_directory(dir / "skins");
    const fs::path before = fs::current_path();
    fs::current_path(dir);
    const fs::path found = find_skins_folder();
    // The working directory belongs to the whole process, so it is put back before anything is
    // checked. A relative result is then joined to dir; an absolute one replaces dir in the join.
    fs::current_path(before);
    std::error_code error;
    EXPECT_TRUE(fs::equivalent(dir / "skins", dir / found, error)) << found;
}

// Linux looks in the working folder first, Windows beside the program first.
TEST(data_folders, are_looked_for_in_the_systems_order) {
    const std::vector<fs::path> places = data_folder_candidates("skins");
    ASSERT_GE(places.size(), 2U);
#ifdef _WIN32
    EXPECT_EQ(places[0].filename(), "skins");
    EXPECT_TRUE(places[0].is_absolute()) << places[0];
    EXPECT_EQ(places[1], fs::path("skins"));
#else
    EXPECT_EQ(places[0], fs::path("skins"));
    EXPECT_TRUE(places[1].is_absolute()) << places[1];
#endif
}

} // namespace
} // namespace kelmo
