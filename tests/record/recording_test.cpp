// What a recording holds, how it is written, and the faults it may meet: a file that cannot be
// made, a disk that fills up, a recording cut short or spoilt, and kelmo-replay --check.
#include "platform/headless/control.h"
#include "replay/recording.h"
#include "tests/record/runs.h"

#include <gtest/gtest.h>

#include <array>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kelmo::record_tests {
namespace {

const std::string skins_folder = KELMO_SOURCE_DIR "/skins";

// The recording's lines after its two header lines, with runs of frames that a flush split
// joined again: where a flush falls depends on how fast the machine ran.
std::vector<std::string> body_of(const std::string& recording) {
    std::vector<std::string> body;
    std::int64_t run = 0;
    std::string run_keys;
    // Writes the frames gathered so far as one line, or nothing if there are none. It is called
    // when the keys change, when another command comes and at the end.
    const auto close_run = [&] {
        if (run > 0) {
            body.push_back("frames " + std::to_string(run) + run_keys);
        }
        run = 0;
    };
    const auto lines = lines_of(recording);
    // The two header lines are skipped because they hold the version and the time of recording,
    // which no test can know beforehand.
    for (std::size_t i = 2; i < lines.size(); ++i) {
        const std::string line(lines[i]);
        if (line.starts_with("frames ")) {
            // The search starts after "frames ", which is seven characters long. For "frames 12
            // right 42" it finds the space after 12, so the keys are " right 42" with their
            // leading space and can be put straight behind the joined count. Without keys the npos
            // makes substr take the rest of the line.
            const std::size_t keys = line.find(' ', 7);
            const std::string these = keys == std::string::npos ? "" : line.substr(keys);
            // Only neighbouring runs with the same keys are joined: "frames 3 right" and "frames 2
            // right" become "frames 5 right", while a pointer line between them would keep them
            // apart.
            if (run > 0 && these != run_keys) {
                close_run();
            }
            run += std::stoll(line.substr(7, keys - 7));
            run_keys = these;
            continue;
        }
        close_run();
        body.push_back(line);
    }
    close_run();
    return body;
}

// Frames a script runs, counted from its frames lines.
std::int64_t frames_in(const replay::script& commands) {
    std::int64_t frames = 0;
    for (const auto& line : commands.lines) {
        // Lines of other kinds run no frames and are passed over.
        if (const auto* run = std::get_if<replay::run_frames>(&line.what)) {
            frames += run->count;
        }
    }
    return frames;
}

// The recorder's own messages are kept apart from what the run writes, so a test can ask for
// silence from the recorder alone.
struct recorded_run {
    run_result run;
    std::string recording;
    std::string recorder_errors;
};

recorded_run record(const std::string& script_text, const std::filesystem::path& file,
                    replay::run_settings settings = {}) {
    recorded_run result;
    char* text = nullptr;
    std::size_t size = 0;
    std::FILE* errors = ::open_memstream(&text, &size);
    {
        // The recorder lives in a block of its own. It is gone before its error stream is closed
        // and the file is read back, so whatever it writes on its way out is included.
        replay::recorder recorder(file, errors);
        settings.record = &recorder;
        result.run = run(parsed(script_text), settings);
    }
    std::fclose(errors);
    result.recorder_errors.assign(text, size);
    std::free(text);
    std::error_code error;
    // The recording stays empty when there is no ordinary file at the path. That covers a path
    // that could not be made and a device such as /dev/full, which would never stop giving bytes
    // when read. The error code keeps the question from throwing.
    if (std::filesystem::is_regular_file(file, error)) {
        result.recording = read_file(file);
    }
    return result;
}

TEST(recording, holds_what_the_game_read_frame_by_frame) {
    scratch_folder folder;
    // The script mixes what the game reads with what it does not. Key 42 has to vanish, so its two
    // frames join the three before it as "frames 5 right", and the keys held while the focus is
    // away leave a bare "frames 2". All in all 1 + 3 + 2 + 2 + 1 + 1 + 1 + 1 = 12 frames run, the
    // count the final state must show.
    const std::string script = "skins " + skins_folder +
                               "\n"
                               "pointer 226 201\n"
                               "frames 1 lmb\n" // the start click
                               "pointer 700 700\n"
                               "clock 09:05:03\n"
                               "frames 3 right\n"
                               "frames 2 right 42\n" // left Shift: never read
                               "focus out\n"
                               "frames 2 right\n" // away, no key is seen
                               "focus in\n"
                               "clock 09:05:04\n"
                               "frames 1 a\n" // lays out plot 1 where he stands
                               "frames 1\n"
                               "random 2\n"
                               "frames 1 s\n"      // sows it: one value drawn
                               "pointer 700 700\n" // not moved: nothing to write
                               "frames 1 0\n";
    const recorded_run recorded = record(script, folder / "game.replay");
    EXPECT_EQ(recorded.recorder_errors, "");

    const auto lines = lines_of(recorded.recording);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_TRUE(std::regex_match(std::string(lines[0]), std::regex("# Der Kelmo [0-9.]+, recorded "
                                                                   "[0-9]{4}-[0-9]{2}-[0-9]{2} "
                                                                   "[0-9]{2}:[0-9]{2}:[0-9]{2}")))
        << lines[0];
    EXPECT_TRUE(lines[1].starts_with("# Play it with kelmo --play")) << lines[1];

    const std::vector<std::string> expected = {
        "skins " + skins_folder,
        "pointer 226 201",
        "clock 12:00:00", // the start click's frame is a farm frame too
        "frames 1 lmb",
        "pointer 700 700",
        "clock 09:05:03",
        "frames 5 right",
        "focus out",
        "frames 2",
        "focus in",
        "clock 09:05:04",
        "frames 1 a",
        "frames 1",
        "random 2",
        "frames 1 s",
        "frames 1 0",
        "# final state of the recorded game",
    };
    const auto body = body_of(recorded.recording);
    // The size is checked first, because the comparison takes as many lines from the front of the
    // body as are expected and would otherwise run past its end.
    ASSERT_GE(body.size(), expected.size()) << recorded.recording;
    EXPECT_EQ(std::vector<std::string>(body.begin(), body.begin() + expected.size()), expected)
        << recorded.recording;

    // The final state is the dump kelmo-replay ends with, line for line, as comments.
    const std::string final_dump = recorded.run.out.substr(recorded.run.out.rfind("frame="));
    // The expected comments are made from the run's own last dump: each line gets "# " in front,
    // and an empty one becomes a lone "#". In the recording they stay separate lines, since
    // body_of joins only lines that start with "frames ".
    std::vector<std::string> commented;
    for (const std::string_view line : lines_of(final_dump)) {
        commented.push_back(line.empty() ? "#" : "# " + std::string(line));
    }
    EXPECT_EQ(std::vector<std::string>(body.begin() + expected.size(), body.end()), commented);
    EXPECT_EQ(commented.front(), "# frame=12");
    EXPECT_EQ(commented.back(), "# exit_code=0");
    EXPECT_EQ(commented[commented.size() - 2], "# end=program");
}

// The desktop asks the game to end (SIGTERM): the frame whose flip saw it is the last, and the
// recording says so with an end line before it, so that the replay ends there too.
TEST(recording, holds_the_desktops_request_to_end) {
    scratch_folder folder;
    // Four more frames are asked for after the end line, but just one of them runs: 3 + 1 gives
    // the final frame=4, and the recording holds "frames 1" after its end line.
    const recorded_run recorded =
        record("skins " + skins_folder + "\nframes 3\nend\nframes 4\n", folder / "game.replay");
    EXPECT_EQ(recorded.recorder_errors, "");
    const auto body = body_of(recorded.recording);
    const std::vector<std::string> expected = {"skins " + skins_folder, "frames 3", "end",
                                               "frames 1", "# final state of the recorded game"};
    ASSERT_GE(body.size(), expected.size()) << recorded.recording;
    EXPECT_EQ(std::vector<std::string>(body.begin(), body.begin() + expected.size()), expected)
        << recorded.recording;
    const auto final_state = replay::recorded_final_state(recorded.recording);
    ASSERT_TRUE(final_state.has_value());
    EXPECT_EQ(final_state->front(), "frame=4");
    EXPECT_EQ((*final_state)[final_state->size() - 2], "end=program");

    // The recording is played as a script, and its last dump has to match the recorded final state
    // line for line. The recorded lines come back without their comment signs, so the two lists
    // can be compared directly.
    const run_result replayed = run(parsed(recorded.recording));
    EXPECT_EQ(replayed.status, 0) << replayed.err;
    const std::string final_dump = replayed.out.substr(replayed.out.rfind("frame="));
    const auto final_lines = lines_of(final_dump);
    EXPECT_EQ(std::vector<std::string>(final_lines.begin(), final_lines.end()), *final_state);
}

TEST(recording, leaves_the_usual_pictures_unnamed) {
    scratch_folder folder;
    // This script has no skins line, in contrast to the tests that name a folder and find it again
    // in the recording. The search covers the whole text, final state included.
    const recorded_run recorded = record("frames 2\n", folder / "game.replay");
    EXPECT_EQ(recorded.recording.find("skins"), std::string::npos) << recorded.recording;
}

TEST(recording, of_a_failed_start_names_the_facility_and_replays_the_failure) {
    scratch_folder folder;
    // The script fails the sound before the mouse, but the recording lists the mouse first, so the
    // order of the fail lines does not follow the script. No frame is run, hence frame=0, and the
    // exit code is 1.
    const recorded_run recorded =
        record("fail sound\nfail mouse\nframes 5\n", folder / "game.replay");
    const auto body = body_of(recorded.recording);
    ASSERT_GE(body.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(body.begin(), body.begin() + 3),
              (std::vector<std::string>{"fail mouse", "fail sound",
                                        "# final state of the recorded game"}));
    EXPECT_EQ(body[3], "# frame=0");
    EXPECT_EQ(body.back(), "# exit_code=1");

    const run_result replayed = run(parsed(recorded.recording));
    const std::string final_dump = replayed.out.substr(replayed.out.rfind("frame="));
    const auto final_lines = lines_of(final_dump);
    // The right side is an optional: a recording without a final state would hold nothing and so
    // be unequal to any list of lines.
    EXPECT_EQ(std::vector<std::string>(final_lines.begin(), final_lines.end()),
              replay::recorded_final_state(recorded.recording));
}

// What a crash leaves behind: at every frame the file holds whole lines that play, and at most
// the last second of play (60 frames) is missing from it.
TEST(recording, is_on_disk_up_to_its_last_second_at_every_frame) {
    scratch_folder folder;
    const auto file = folder / "game.replay";
    const std::string script = player_session(7, 3000, 3001);
    std::int64_t frames_run = 0;
    std::int64_t looked = 0;
    replay::run_settings settings;
    // The stop question serves as a hook into the running game. It counts the frames and looks at
    // the file from time to time, and it answers false on every path so that the session is never
    // cut short.
    settings.stop = [&] {
        ++frames_run;
        // 37 and 60 have no common divisor, so the looks fall at ever different points of a second
        // instead of always at the same distance from a flush.
        if (frames_run % 37 == 0) {
            ++looked;
            const std::string on_disk = read_file(file);
            EXPECT_TRUE(on_disk.ends_with('\n')) << "after frame " << frames_run;
            auto commands = replay::parse_script(on_disk);
            if (const auto* error = std::get_if<replay::parse_error>(&commands)) {
                ADD_FAILURE() << "after frame " << frames_run << ", line " << error->line << ": "
                              << error->message;
                // Leaves early because the result holds an error, and asking it for the script
                // below would throw.
                return false;
            }
            // The frame just run is told when the next one starts.
            EXPECT_GE(frames_in(std::get<replay::script>(commands)), frames_run - 1 - 60)
                << "after frame " << frames_run;
        }
        return false;
    };
    const recorded_run recorded = record(script, file, settings);
    EXPECT_EQ(recorded.recorder_errors, "");
    // Guards against a test that passes without looking: more than 50 looks mean that at least 51
    // * 37 = 1887 frames were run.
    EXPECT_GT(looked, 50);
}

TEST(recording, at_a_path_that_cannot_be_made_says_so_once_and_the_game_goes_on) {
    scratch_folder folder;
    const std::string script = player_session(11, 600, 50);
    // The same session without a recorder is the yardstick. Equal output shows that a recorder
    // which fails does not change the game.
    const run_result unrecorded = run(parsed(script));
    // Three ways for a path to be unusable: its folder does not exist, the file system takes no
    // new files there, and the path names a folder instead of a file.
    for (const std::filesystem::path& file :
         {folder / "no-such-folder" / "game.replay", std::filesystem::path("/proc/kelmo.replay"),
          folder / ""}) {
        SCOPED_TRACE(file.string());
        const recorded_run recorded = record(script, file);
        EXPECT_EQ(recorded.run.out, unrecorded.out);
        EXPECT_EQ(recorded.run.status, 0);
        const auto errors = lines_of(recorded.recorder_errors);
        // Exactly one line, however many frames follow the failure.
        ASSERT_EQ(errors.size(), 1u) << recorded.recorder_errors;
        EXPECT_TRUE(errors[0].starts_with(file.string() + ": cannot record: ")) << errors[0];
        EXPECT_TRUE(errors[0].ends_with("; the game goes on unrecorded")) << errors[0];
    }
}

TEST(recording, on_a_full_disk_says_so_once_and_the_game_goes_on) {
    const std::string script = player_session(12, 600, 50);
    const run_result unrecorded = run(parsed(script));
    // /dev/full can be opened, but writing to it fails for lack of space. So the message is that
    // the recording stopped, not that it could not be made.
    const recorded_run recorded = record(script, "/dev/full");
    EXPECT_EQ(recorded.run.out, unrecorded.out);
    EXPECT_EQ(recorded.recorder_errors,
              "/dev/full: recording stopped: No space left on device; the game goes on "
              "unrecorded\n");
}

// The disk fills up in the middle of a line: the file keeps the whole lines before it, which
// play, and the game is not disturbed. The limit is set in a child process of its own.
TEST(recording, cut_by_a_full_disk_keeps_the_whole_lines_written) {
    scratch_folder folder;
    const auto file = folder / "game.replay";
    const auto errors_file = folder / "errors.txt";
    const std::string script = player_session(13, 2000, 100);
    const run_result unrecorded = run(parsed(script));
    // Small enough for the session's recording to run into it, so the file ends at or shortly
    // below 1500 bytes.
    constexpr rlim_t limit = 1500;

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // By default the signal for passing the file size limit kills the process. Once it is
        // ignored, the write fails with "File too large" instead, and the recorder gets to handle
        // it.
        std::signal(SIGXFSZ, SIG_IGN);
        // The limit holds for every file the child writes, the error file included; the single
        // message expected there is far shorter than 1500 bytes.
        const rlimit small{limit, limit};
        ::setrlimit(RLIMIT_FSIZE, &small);
        std::FILE* errors = std::fopen(errors_file.c_str(), "w");
        // A failed expectation in the child would not reach the test in the parent, so the child
        // only notes whether the output was the same and reports it through its exit status, 0 or
        // 3.
        bool same = false;
        {
            replay::recorder recorder(file, errors);
            replay::run_settings settings;
            settings.record = &recorder;
            same = run(parsed(script), settings).out == unrecorded.out;
        }
        // The stream is closed by hand because _exit flushes nothing. _exit is used so that the
        // child neither writes out buffers copied from the parent nor runs the parent's exit
        // handlers.
        std::fclose(errors);
        ::_exit(same ? 0 : 3);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A child killed by a signal has no exit status to read, so this is settled first.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the recorded game played differently";

    EXPECT_EQ(read_file(errors_file), file.string() +
                                          ": recording stopped: File too large; the game goes "
                                          "on unrecorded\n");
    const std::string kept = read_file(file);
    EXPECT_LE(kept.size(), limit);
    // The lower bound shows that only the unfinished line was given up: the file keeps more than
    // 1400 of the 1500 bytes, not just what some earlier flush left.
    EXPECT_GT(kept.size(), limit - 100);
    EXPECT_TRUE(kept.ends_with('\n'));
    // What is left has no end of its own, so the replay runs until the lines are used up and
    // reports end=script.
    const run_result replayed = run(parsed(kept));
    EXPECT_EQ(replayed.status, 0) << replayed.err;
    EXPECT_NE(replayed.out.find("end=script"), std::string::npos);
}

// A recording cut anywhere in its last lines is either a shorter script that plays, or
// refused with the fault on its last line; everything before the cut is kept as it was.
TEST(recording, cut_anywhere_is_refused_at_its_last_line_or_plays) {
    scratch_folder folder;
    const recorded_run recorded = record(player_session(21, 400, 500), folder / "game.replay");
    const std::string& full = recorded.recording;
    const std::size_t final_state = full.find("# final state");
    ASSERT_NE(final_state, std::string::npos);
    int refused = 0;
    // Tries every cut in the last 600 bytes before the final state, or from the start if there are
    // fewer. Some cuts still play: "frames 12" cut to "frames 1" is a valid, shorter run.
    for (std::size_t cut = final_state > 600 ? final_state - 600 : 0; cut < final_state; ++cut) {
        const std::string_view part = std::string_view(full).substr(0, cut);
        const auto commands = replay::parse_script(part);
        if (const auto* error = std::get_if<replay::parse_error>(&commands)) {
            ++refused;
            const auto whole_lines = static_cast<int>(std::count(part.begin(), part.end(), '\n'));
            EXPECT_EQ(error->line, whole_lines + 1) << "cut at " << cut << ": " << error->message;
        }
    }
    // Without a single refusal the check on the line number would never have been made.
    EXPECT_GT(refused, 0);
}

// The programs themselves, on files a recording may turn into.
struct program_run {
    // Stays -1 when the program did not exit by itself, for example when a signal ended it, so it
    // cannot be mistaken for a real exit status.
    int status = -1;
    std::string out;
    std::string err;
};

program_run run_program(const std::string& command_line, const scratch_folder& folder) {
    const auto out_file = folder / "out.txt";
    const auto err_file = folder / "err.txt";
    // No display: kelmo --play must refuse a bad file before it starts anything.
    const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY " + command_line + " >'" +
                                out_file.string() + "' 2>'" + err_file.string() + "'";
    program_run result;
    const int status = std::system(command.c_str());
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.out = read_file(out_file);
    result.err = read_file(err_file);
    return result;
}

void write_file(const std::filesystem::path& file, std::string_view text) {
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // before a program is started on it.
    std::ofstream(file, std::ios::binary) << text;
}

TEST(spoilt_recording, is_refused_by_both_programs_before_anything_runs) {
    scratch_folder folder;
    const recorded_run recorded = record(player_session(31, 300, 400), folder / "game.replay");
    const std::string& full = recorded.recording;
    const auto lines = lines_of(full);
    std::size_t frames_line = 0;
    // Looks for a frames line from the eleventh line on, so that the fault comes after a good
    // stretch of valid lines. Those are what must not run before the fault is found.
    for (std::size_t i = 10; i < lines.size(); ++i) {
        if (lines[i].starts_with("frames ")) {
            frames_line = i;
            break;
        }
    }
    // Zero means that none was found, as the search starts at 10.
    ASSERT_GT(frames_line, 0u);
    std::string before; // the lines up to the frames line
    for (std::size_t i = 0; i < frames_line; ++i) {
        before += std::string(lines[i]) + "\n";
    }
    // Lines are counted from one in messages and from zero here. The spoilt line takes the place
    // of the frames line, so the number is the same for all cases.
    const std::string line_number = std::to_string(frames_line + 1);

    struct spoilt {
        const char* name;
        std::string text;
        std::string fault;
    };
    // The first four end without a newline, as a file cut short does. The last one is followed by
    // a valid line, to show that a fault in the middle is refused as well.
    const std::vector<spoilt> cases = {
        {"cut in a command", before + "fra", "unknown command 'fra'"},
        {"cut after a command", before + "frames", "wrong number of arguments to frames"},
        {"cut in a position", before + "pointer 12", "wrong number of arguments to pointer"},
        {"cut in a time", before + "clock 09:0", "bad time '09:0'"},
        {"an unknown command", before + "teleport 3 4\n" + std::string(lines[frames_line]) + "\n",
         "unknown command 'teleport'"},
    };
    for (const spoilt& bad : cases) {
        SCOPED_TRACE(bad.name);
        const auto file = folder / "spoilt.replay";
        write_file(file, bad.text);
        const std::string expected_error =
            file.string() + ":" + line_number + ": " + bad.fault + "\n";
        const program_run replayed =
            run_program(std::string("'") + KELMO_REPLAY_EXE + "' '" + file.string() + "'", folder);
        // Status 2 and an empty standard output mean that the file was refused before a single
        // dump was written. Both programs have to give the same message, down to the line number.
        EXPECT_EQ(replayed.status, 2);
        EXPECT_EQ(replayed.err, expected_error);
        EXPECT_EQ(replayed.out, "");
        const program_run played =
            run_program(std::string("'") + KELMO_EXE + "' --play '" + file.string() + "'", folder);
        EXPECT_EQ(played.status, 2);
        EXPECT_EQ(played.err, expected_error);
        EXPECT_EQ(played.out, "");
    }
}

TEST(playing, passes_over_shot_and_skins_lines_and_says_so_once) {
    scratch_folder folder;
    const auto file = folder / "shots.replay";
    // A shot names a plain file; played from the scratch folder, that is where it would land.
    const auto shot = folder / "a.png";
    write_file(file, "skins /nowhere\nshot a.png\nshot a.png\nframes 1\n");
    const std::filesystem::path before = std::filesystem::current_path();
    // The started program inherits the current folder, so a shot with a plain name would land in
    // the scratch folder. The old folder is restored right after the run, before the expectations,
    // so that later tests do not start from a folder that may be gone.
    std::filesystem::current_path(folder / "");
    const program_run played =
        run_program(std::string("'") + KELMO_EXE + "' --play '" + file.string() + "'", folder);
    std::filesystem::current_path(before);
    const std::string note = file.string() + ": shot and skins lines are passed over";
    // The second search starts one character after the first find and has to come up empty: three
    // lines are passed over, but the note is written once.
    const std::size_t first = played.err.find(note);
    EXPECT_NE(first, std::string::npos) << played.err;
    EXPECT_EQ(played.err.find(note, first + 1), std::string::npos) << played.err;
    EXPECT_FALSE(std::filesystem::exists(shot));
    // No display here: the game cannot start, and says so as always.
    EXPECT_EQ(played.status, 1);
    EXPECT_NE(played.out.find("end=failed"), std::string::npos) << played.out;
}

// As a page drives it: a frame a call, ending where the runner ends, in the same state.
TEST(playing, a_frame_at_a_time_runs_one_frame_a_call_to_the_runners_end) {
    scratch_folder folder;
    // Ended by the key 0 after 300 frames, and then by the script running out.
    for (const std::string ending : {"frames 1 0\n", "frames 0\n"}) {
        SCOPED_TRACE(ending);
        const std::string script = player_session(7, 300) + "dump\n" + ending;
        const recorded_run recorded = record(script, folder / "game.replay");
        const run_result replayed = run(parsed(recorded.recording));
        ASSERT_EQ(replayed.status, 0) << replayed.err;

        std::vector<std::int64_t> frames_after_call;
        // The headless machine is shared and lives outside the player. It is reset before the
        // player is made, so that nothing from the recorded run or the replay above carries over.
        headless::reset_machine();
        const run_result stepped = capture_output([&](std::FILE* out, std::FILE* err) {
            // The machine's messages go into the captured stream, where they take part in the
            // comparison with the replay's output below.
            headless::the_machine().messages = out;
            replay::recording_player player(parsed(recorded.recording), "game.replay", out, err);
            // The count is noted only after calls that return true. The call that returns false
            // ends the playback, and finish is called after that.
            while (player.frame()) {
                frames_after_call.push_back(player.played().frames_run());
            }
            EXPECT_FALSE(player.frame()) << "a playback that is over stays over";
            return player.finish();
        });
        EXPECT_EQ(stepped.status, 0) << stepped.err;
        EXPECT_EQ(stepped.out, replayed.out);
        ASSERT_FALSE(frames_after_call.empty());
        for (std::size_t i = 0; i < frames_after_call.size(); ++i) {
            // The first call has to leave 1 frame run, the second 2 and so on, so no call may skip
            // a frame or run two.
            ASSERT_EQ(frames_after_call[i], static_cast<std::int64_t>(i + 1));
        }
    }
}

TEST(check, passes_a_recording_and_names_the_first_member_that_differs) {
    scratch_folder folder;
    const recorded_run recorded = record(player_session(41, 400, 500), folder / "game.replay");
    const std::string& good = recorded.recording;
    // Replaces the last occurrence, which lies in the final state at the end of the file. If the
    // text is missing, the test fails and gets the recording unchanged, since replacing at npos
    // would throw.
    const auto replace = [&](std::string_view from, std::string_view to) {
        std::string text = good;
        const std::size_t at = text.rfind(from);
        EXPECT_NE(at, std::string::npos) << from;
        return at == std::string::npos ? text : text.replace(at, from.size(), to);
    };
    const std::string final_x = "# player.x=";
    const std::size_t x_at = good.rfind(final_x);
    ASSERT_NE(x_at, std::string::npos);
    // Takes the whole line up to its newline, so that the value is replaced with its name,
    // whatever number of digits it has. The expected message shows it without the "# " in front,
    // hence substr(2).
    const std::string x_line = good.substr(x_at, good.find('\n', x_at) - x_at);
    const std::string frame_at = good.substr(good.rfind("# frame="));
    const std::string frame_line = frame_at.substr(0, frame_at.find('\n'));

    struct check_case {
        const char* name;
        std::string text;
        int status;
        std::string says; // on standard error; empty: nothing
    };
    // The statuses tell three outcomes apart: 0 for a match, 1 for a difference and 2 for a file
    // that has nothing to check against. The end is swapped for the one the session did not have,
    // because a session may end by the program or by the script.
    const std::vector<check_case> cases = {
        {"the recording as made", good, 0, ""},
        {"another place", replace(x_line, "# player.x=-7"), 1,
         "player.x differs: the replay has " + x_line.substr(2) + ", the recording player.x=-7"},
        {"another frame count", replace(frame_line, "# frame=1"), 1, "frame differs"},
        {"another end",
         good.find("# end=script") != std::string::npos ? replace("# end=script", "# end=program")
                                                        : replace("# end=program", "# end=script"),
         1, "end differs"},
        {"cut before its final state", good.substr(0, good.find("# final state")), 2,
         "no final state to check against"},
    };
    for (const check_case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto file = folder / "check.replay";
        write_file(file, c.text);
        const program_run checked = run_program(
            std::string("'") + KELMO_REPLAY_EXE + "' --check '" + file.string() + "'", folder);
        EXPECT_EQ(checked.status, c.status) << checked.err;
        if (c.says.empty()) {
            EXPECT_EQ(checked.err, "");
        } else {
            // The message is searched for the expected part, as some cases give only its
            // beginning, but it must start with the file's name in each case that reports
            // something.
            EXPECT_NE(checked.err.find(c.says), std::string::npos) << checked.err;
            EXPECT_TRUE(checked.err.starts_with(file.string() + ": ")) << checked.err;
        }
    }
}

} // namespace
} // namespace kelmo::record_tests
