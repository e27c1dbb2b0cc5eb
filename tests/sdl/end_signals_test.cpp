// SIGTERM and SIGINT against the processes SDL forks for a message box. SDL takes a box process
// that exited with a status for one that ran: zenity answers through its status. So a box process
// forked after the end was asked for has to die killed, as the handler kills a box that is up,
// while children forked at any other time run their own course.
#include "platform/sdl/face.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <ostream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace kelmo {
namespace {

constexpr int own_course_status = 7;
// How a child ended, as one exit status for the test's own process to report.
constexpr int killed_by(int signal_number) {
    return 100 + signal_number;
}

struct fork_case {
    const char* name;
    bool box_up;
    bool end_first;
    int expected;
};

std::ostream& operator<<(std::ostream& out, const fork_case& tried) {
    return out << tried.name;
}

// Runs in a process of its own (the death test's): the handler and the fork hook stay there.
[[noreturn]] void fork_and_report(const fork_case& tried) {
    sdl_face::catch_end_signals();
    sdl_face::message_box_up(tried.box_up);
    if (tried.end_first) {
        std::raise(SIGTERM);
    }
    const pid_t child = fork();
    if (child == 0) {
        _exit(own_course_status);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child) {
        std::exit(1);
    }
    std::exit(WIFSIGNALED(status) ? killed_by(WTERMSIG(status)) : WEXITSTATUS(status));
}

class EndSignalsDeathTest : public testing::TestWithParam<fork_case> {};

TEST_P(EndSignalsDeathTest, ChildEndsAsExpected) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(fork_and_report(GetParam()), testing::ExitedWithCode(GetParam().expected), "");
}

INSTANTIATE_TEST_SUITE_P(
    Forks, EndSignalsDeathTest,
    testing::Values(
        // SDL's next way to show a box after the first was ended: it must not pass for an answer.
        fork_case{"box_forked_after_the_end", true, true, killed_by(SIGKILL)},
        fork_case{"box_forked_before_the_end", true, false, own_course_status},
        fork_case{"other_child_after_the_end", false, true, own_course_status},
        fork_case{"other_child_before_the_end", false, false, own_course_status}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

} // namespace
} // namespace kelmo
