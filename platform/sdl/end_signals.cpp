// SIGTERM and SIGINT end the game through its normal shutdown: the handler only notes the
// request, and the next flip hands it to the frame loop, which then ends as it does for the key 0.
//
// A message box cannot wait for a flip. SDL shows it from a child process of ours and waits for
// that child, retrying when a signal interrupts the wait; so while a box is up the handler also
// ends the box's process, the box call comes back and start-up goes on to its end.
//
// A box whose process was ended counts for SDL as one that failed, and it may then try its next
// way to show one, such as zenity, from another child process. Every box process of ours therefore
// ends the one way SDL never takes for an answer, killed: a child that exited with a status of its
// own would pass for a zenity that ran, and SDL would go on to read an answer that never came.
#include "platform/sdl/face.h"

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <pthread.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>

namespace kelmo::sdl_face {

namespace {

volatile std::sig_atomic_t end_signal = 0;
volatile std::sig_atomic_t box_up = 0;
// The kernel's list of the processes our main thread started ("/proc/PID/task/PID/children"),
// written before a box goes up: the handler may not format text.
char children_list[64] = "";

// Only calls that are safe in a signal handler.
void end_box_processes() {
    const int list = open(children_list, O_RDONLY | O_CLOEXEC);
    if (list < 0) {
        return;
    }
    char text[256];
    const ssize_t size = read(list, text, sizeof text);
    close(list);
    pid_t child = 0;
    for (ssize_t at = 0; at <= size; ++at) {
        if (at < size && text[at] >= '0' && text[at] <= '9') {
            child = child * 10 + (text[at] - '0');
        } else if (child > 0) {
            kill(child, SIGKILL);
            child = 0;
        }
    }
}

void on_end_signal(int) {
    const int saved_errno = errno;
    end_signal = 1;
    if (box_up != 0) {
        end_box_processes();
    }
    errno = saved_errno;
}

// Runs in every child forked from us; SDL forks one for each message box. A box whose end came
// before it was forked does not show, and a Ctrl+C in the terminal ends the box's process by
// itself.
void in_forked_child() {
    if (box_up == 0) {
        return;
    }
    if (end_signal != 0) {
        kill(getpid(), SIGKILL);
    }
    std::signal(SIGTERM, SIG_DFL);
    std::signal(SIGINT, SIG_DFL);
}

} // namespace

void catch_end_signals() {
    static bool caught = false;
    if (caught) {
        return;
    }
    caught = true;
    struct sigaction action {};
    action.sa_handler = on_end_signal;
    sigemptyset(&action.sa_mask);
    // A second signal ends the process at once, should the normal way out ever hang.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    pthread_atfork(nullptr, nullptr, in_forked_child);
}

bool end_signalled() {
    return end_signal != 0;
}

void message_box_up(bool up) {
    if (up) {
        const int pid = static_cast<int>(getpid());
        std::snprintf(children_list, sizeof children_list, "/proc/%d/task/%d/children", pid, pid);
    }
    box_up = up ? 1 : 0;
}

} // namespace kelmo::sdl_face
