// kelmo-replay meeting a script from a stranger: what it refuses before anything runs, how it
// reports a shot it cannot write, and how Ctrl+C ends a run of any length.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A fresh folder, removed with all it holds.
struct scratch_folder {
    fs::path path;

    scratch_folder() {
        std::string name = (fs::temp_directory_path() / "kelmo-replay-test-XXXXXX").string();
        if (::mkdtemp(name.data()) != nullptr) {
            path = name;
            // Open to the unprivileged user that the read-only test runs as.
            fs::permissions(path, fs::perms::owner_all | fs::perms::group_read |
                                      fs::perms::group_exec | fs::perms::others_read |
                                      fs::perms::others_exec);
        }
    }
    ~scratch_folder() {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
};

std::string read_file(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

void write_file(const fs::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary) << text;
}

struct launch_options {
    bool as_nobody = false;                  // when root: run without root's rights
    std::optional<rlim_t> file_size_limit{}; // bytes any one file may grow to
};

// The child could not give up root's rights: the test that needs it is skipped.
constexpr int cannot_drop_rights = 125;

// Starts kelmo-replay ARGS script.replay in folder, with standard output and error going to
// the files "out" and "err" there.
pid_t launch(const fs::path& folder, const std::vector<std::string>& args,
             const launch_options& options = {}) {
    std::vector<std::string> words{KELMO_REPLAY_EXE};
    // The texts' glyphs, found in the working folder as the game finds them.
    const fs::path glyphs = fs::path(KELMO_SOURCE_DIR) / "font";
    std::error_code ignored;
    if (options.as_nobody) {
        // The checkout may lie below a folder that nobody cannot enter (one made by mktemp -d,
        // root's home): the runner and the glyphs are copied into the working folder and named
        // from there, which needs no right on the folders above it.
        fs::copy_file(KELMO_REPLAY_EXE, folder / "kelmo-replay", ignored);
        fs::create_directory(folder / "font", ignored);
        fs::copy_file(glyphs / "glyphs.bmp", folder / "font" / "glyphs.bmp", ignored);
        words.front() = "./kelmo-replay";
    } else {
        fs::create_directory_symlink(glyphs, folder / "font", ignored);
    }
    words.insert(words.end(), args.begin(), args.end());
    words.emplace_back("script.replay");
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    const std::string out = (folder / "out").string();
    const std::string err = (folder / "err").string();

    const pid_t pid = ::fork();
    if (pid != 0) {
        return pid;
    }
    const int out_fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err_fd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out_fd < 0 || err_fd < 0 || ::dup2(out_fd, 1) < 0 || ::dup2(err_fd, 2) < 0 ||
        ::chdir(folder.c_str()) != 0) {
        ::_exit(127);
    }
    if (options.as_nobody && ::geteuid() == 0) {
        constexpr uid_t nobody = 65534;
        if (::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0 ||
            ::geteuid() == 0) {
            ::_exit(cannot_drop_rights);
        }
    }
    if (options.file_size_limit) {
        const rlimit limit{*options.file_size_limit, *options.file_size_limit};
        // Past the limit a write fails with EFBIG instead of killing the process.
        ::signal(SIGXFSZ, SIG_IGN);
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ::execv(argv[0], argv.data());
    ::_exit(127);
}

struct outcome {
    int status = -1; // the exit status, or 128 + the signal that ended it
    std::string out;
    std::string err;
};

outcome wait_for(pid_t pid, const fs::path& folder) {
    int how = 0;
    outcome result;
    if (::waitpid(pid, &how, 0) == pid) {
        result.status = WIFEXITED(how) ? WEXITSTATUS(how) : 128 + WTERMSIG(how);
    }
    result.out = read_file(folder / "out");
    result.err = read_file(folder / "err");
    return result;
}

outcome replay(const fs::path& folder, const std::string& script,
               const std::vector<std::string>& args, const launch_options& options = {}) {
    write_file(folder / "script.replay", script);
    return wait_for(launch(folder, args, options), folder);
}

std::string repeated(const std::string& part, std::size_t times) {
    std::string whole;
    for (std::size_t i = 0; i < times; ++i) {
        whole += part;
    }
    return whole;
}

const std::string end_of_run = "\nend=script\nexit_code=0\n";

struct script_case {
    const char* what;
    std::string script;
    std::vector<std::string> args; // before the script's name
    std::string message;           // on standard error; "" when the script is accepted
    int status;
};

// Refused scripts are refused before anything runs, so their standard output stays empty.
// The bounds themselves are allowed.
TEST(replay_runner, refuses_what_a_stranger_could_abuse_before_anything_runs) {
    const std::vector<std::string> shots{"--shots", "shots"};
    const std::string million_values =
        repeated("random " + repeated(" 0", 31'250) + "\n", 32); // each line under 64 KiB
    const script_case cases[] = {
        {"a shot without a folder",
         "frames 1\nshot a.png\n",
         {},
         "script.replay:2: shot needs a folder: --shots DIR\n",
         2},
        {"a shot named by a path", "frames 1\nshot /tmp/owned.txt\n", shots,
         "script.replay:2: a shot is a plain file name, not '/tmp/owned.txt'\n", 2},
        {"a shot into a sub-folder", "shot sub/a.png\n", shots,
         "script.replay:1: a shot is a plain file name, not 'sub/a.png'\n", 2},
        {"a shot into the parent folder", "shot ../a.png\n", shots,
         "script.replay:1: a shot is a plain file name, not '../a.png'\n", 2},
        {"a shot named ..", "shot ..\n", shots,
         "script.replay:1: a shot is a plain file name, not '..'\n", 2},
        {"a shot named .", "shot .\n", shots,
         "script.replay:1: a shot is a plain file name, not '.'\n", 2},
        {"a shots folder that is not there",
         "frames 1\n",
         {"--shots", "missing"},
         "kelmo-replay: --shots missing: not a folder\n",
         2},
        {"a line of 64 KiB and one byte",
         "frames 1\n#" + std::string(64 * 1024, 'x') + "\n",
         {},
         "script.replay:2: line longer than 65536 bytes\n",
         2},
        {"a line of 64 KiB", "#" + std::string(64 * 1024 - 1, 'x') + "\nframes 1\n", {}, "", 0},
        {"4097 keys",
         "frames 1" + repeated(" a", 4097) + "\n",
         {},
         "script.replay:1: more than 4096 keys\n",
         2},
        {"4096 keys", "frames 1" + repeated(" a", 4095) + " lmb\n", {}, "", 0},
        {"a million and one random values",
         million_values + "frames 1\nrandom 0\n",
         {},
         "script.replay:34: more than 1000000 random values queued\n",
         2},
        {"a million random values", million_values + "frames 1\n", {}, "", 0},
    };
    for (const script_case& c : cases) {
        SCOPED_TRACE(c.what);
        scratch_folder folder;
        fs::create_directory(folder.path / "shots");
        const outcome run = replay(folder.path, c.script, c.args);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.err, c.message);
        if (c.status == 0) {
            EXPECT_NE(run.out.find(end_of_run), std::string::npos) << run.out;
        } else {
            EXPECT_EQ(run.out, "");
        }
        EXPECT_TRUE(fs::is_empty(folder.path / "shots"));
    }
}

TEST(replay_runner, writes_a_shot_into_the_folder_it_was_given) {
    scratch_folder folder;
    fs::create_directory(folder.path / "shots");
    write_file(folder.path / "shots" / "a.png", std::string(10'000'000, 'x')); // replaced
    const outcome run = replay(folder.path, "frames 1\nshot a.png\n", {"--shots", "shots"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    const std::string png = read_file(folder.path / "shots" / "a.png");
    EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n");
    EXPECT_LT(png.size(), 1'000'000u);
}

// A shot that cannot be written says why, leaves no partial file, and the run goes on to its
// end but exits with 1.
TEST(replay_runner, a_shot_that_cannot_be_written_fails_the_run) {
    const std::string script = "frames 1\nshot a.png\nframes 1\n";
    {
        SCOPED_TRACE("a file too large for the limit: written in part, then removed");
        scratch_folder folder;
        fs::create_directory(folder.path / "shots");
        launch_options small_files;
        small_files.file_size_limit = 1000;
        const outcome run = replay(folder.path, script, {"--shots", "shots"}, small_files);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "script.replay:2: cannot write a.png: File too large\n");
        EXPECT_NE(run.out.find("frame=2\n"), std::string::npos) << run.out;
        EXPECT_NE(run.out.find(end_of_run), std::string::npos) << run.out;
        EXPECT_FALSE(fs::exists(folder.path / "shots" / "a.png"));
    }
    {
        SCOPED_TRACE("a full disk");
        // A device of our own like /dev/full where we may make one, so that a fault here can
        // never take the system's.
        scratch_folder folder;
        fs::path devices = folder.path;
        if (::mknod((folder.path / "full").c_str(), S_IFCHR | 0666, ::makedev(1, 7)) != 0) {
            devices = "/dev";
        }
        const outcome run = replay(folder.path, "frames 1\nshot full\n", {"--shots", devices});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "script.replay:2: cannot write full: No space left on device\n");
        EXPECT_TRUE(fs::is_character_file(devices / "full"));
    }
    {
        SCOPED_TRACE("a read-only folder");
        scratch_folder folder;
        fs::create_directory(folder.path / "shots");
        fs::permissions(folder.path / "shots", fs::perms::all & ~fs::perms::owner_write &
                                                   ~fs::perms::group_write &
                                                   ~fs::perms::others_write);
        launch_options no_root;
        no_root.as_nobody = true;
        const outcome run = replay(folder.path, script, {"--shots", "shots"}, no_root);
        if (run.status == cannot_drop_rights) {
            GTEST_SKIP() << "running as root, and root's rights cannot be given up here";
        }
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "script.replay:2: cannot write a.png: Permission denied\n");
        EXPECT_FALSE(fs::exists(folder.path / "shots" / "a.png"));
    }
}

TEST(replay_runner, ctrl_c_ends_a_long_run_with_its_final_state) {
    scratch_folder folder;
    fs::create_directory(folder.path / "shots");
    write_file(folder.path / "script.replay",
               "pointer 226 201\nframes 1 lmb\nshot started.png\nframes 9223372036854775807 right\n"
               "dump\n");
    const pid_t pid = launch(folder.path, {"--shots", "shots"});
    // The shot shows the run is past start-up and into the long frames.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!fs::exists(folder.path / "shots" / "started.png") &&
           std::chrono::steady_clock::now() < give_up) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(pid, SIGINT);
    const outcome run = wait_for(pid, folder.path);
    EXPECT_EQ(run.status, 130);
    EXPECT_EQ(run.err, "");
    // One dump only, the final one: the rest of the script was skipped.
    EXPECT_EQ(run.out.find("frame="), run.out.rfind("frame=")) << run.out;
    const std::string ending = "\nend=interrupted\n";
    ASSERT_GE(run.out.size(), ending.size());
    EXPECT_EQ(run.out.substr(run.out.size() - ending.size()), ending) << run.out;
}

} // namespace
