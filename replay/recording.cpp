/*
 * Turns what the game reads from the platform into a replay script, plays such a script back and
 * compares final states. While attached as the platform's observer, the writer gets each frame's
 * readings, writes changed ones as lines of their own and folds frames with equal input into one
 * frames line. Lines gather in a buffer that is flushed regularly, and finish adds the final state
 * as comments. For playback, recording_player drives a script_player with settings that point into
 * itself. recorded_final_state reads those comments back, and final_state_difference holds them
 * against a replay's output.
 */
#include "replay/recording.h"

#include "platform/common/control.h"
#include "platform/input.h"
#include "replay/player.h"
#include "replay/script.h"

#include <algorithm>
#include <bitset>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#ifndef KELMO_VERSION
#error "KELMO_VERSION must name the game's version"
#endif

namespace kelmo::replay {

namespace {

// Written by finish and searched for by recorded_final_state, so both depend on the same text. The
// leading # makes it a comment to the script parser.
constexpr std::string_view final_state_heading = "# final state of the recorded game";

// Written at least this often, so that a cut recording loses at most this much: a second, or
// 60 frames, one second at the game's pace (the same split of runs however fast frames go).
constexpr auto flush_interval = std::chrono::seconds(1);
// Splitting a run does not change how it plays: 150 frames of equal input that pass quickly become
// frames 60, frames 60 and frames 30.
constexpr std::int64_t flush_frames = 60;
// Written at once beyond this; the buffer is reserved twice as large, so it never grows.
constexpr std::size_t flush_bytes = 32 * 1024;

void append_number(std::string& out, std::int64_t value) {
    // The longest 64-bit value, with its sign, takes 20 characters, so to_chars cannot run out of
    // room. It adds no zero byte; its end pointer bounds the append.
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, end);
}

void append_two_digits(std::string& out, int value) {
    // Gives 7 as "07" and 45 as "45"; a value above 99 would keep just its last two digits.
    out += static_cast<char>('0' + value / 10 % 10);
    out += static_cast<char>('0' + value % 10);
}

// Compares exactly the parts a clock line writes, so a new line appears only when its text would
// differ.
bool same_time_of_day(const local_time& a, const local_time& b) {
    return a.hour == b.hour && a.minute == b.minute && a.second == b.second;
}

// The file a recording goes to, replaced. Binary, so that its lines end in LF on every system
// and a recording made on one plays on all; on Windows through the wide API, for any name.
int open_for_recording(const std::filesystem::path& file) {
#ifdef _WIN32
    return ::_wopen(file.c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY | _O_NOINHERIT,
                    _S_IREAD | _S_IWRITE);
#else
    return ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
#endif
}

// Writes some of the bytes; how many, or -1.
long write_some(int fd, const char* bytes, std::size_t size) {
#ifdef _WIN32
    // _write takes an unsigned count, so a larger size is capped before the cast. The rest is left
    // to flush, which loops until all bytes are out.
    return ::_write(fd, bytes, static_cast<unsigned>(std::min<std::size_t>(size, 1u << 30)));
#else
    return static_cast<long>(::write(fd, bytes, size));
#endif
}

std::string today() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // Stays as it is when the time cannot be converted, so the header line is still complete.
    char text[32] = "unknown date";
    if (localtime_r(&now, &local) != nullptr) {
        std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    }
    return text;
}

} // namespace

// An open fd means recording is on. It is -1 if the file could not be made, after a write fault
// and after finish, and the callbacks then do nothing. Flushing expects whole lines in the buffer,
// so the pending run is closed first.
struct recorder::writer final : platform_control::observer {
    std::string path; // the file's name in UTF-8, for messages
    std::FILE* err;
    int fd = -1;
    std::string buffer;
    // Grows only after a complete flush, which makes it the point to which stop_with can cut the
    // file back.
    std::uint64_t written = 0; // bytes in the file, always whole lines

    std::int64_t frames = 0;
    std::int64_t frames_since_flush = 0;
    std::chrono::steady_clock::time_point last_flush = std::chrono::steady_clock::now();

    // The run of frames not yet written: same keys, nothing else between them.
    std::int64_t run_count = 0;
    // Meaningful only while run_count is above 0; close_run leaves the old keys here.
    std::bitset<256> run_keys;
    bool run_button = false;
    // What a replay holds now: its pointer starts at 0 0, its clock is unset.
    point pointer{};
    // Being empty at first, it makes the first clock reading write a line whatever the time is.
    std::optional<local_time> clock;
    bool end_written = false; // the desktop's request to end stays: told once

    writer(const std::filesystem::path& file, std::FILE* error_stream) : err(error_stream) {
        const std::u8string name = file.u8string();
        path.assign(name.begin(), name.end());
        buffer.reserve(2 * flush_bytes);
        // A signal can interrupt the open without the file being at fault, so that case is tried
        // again.
        do {
            fd = open_for_recording(file);
        } while (fd < 0 && errno == EINTR);
        if (fd < 0) {
            std::fprintf(err, "%s: cannot record: %s; the game goes on unrecorded\n", path.c_str(),
                         std::strerror(errno));
            return;
        }
        buffer += "# Der Kelmo " KELMO_VERSION ", recorded ";
        buffer += today();
        buffer += "\n# Play it with kelmo --play FILE or kelmo-replay FILE; kelmo-replay --check "
                  "FILE also compares the final state.\n";
        // Flushed at once, so a disk that takes no data is reported at the start, and a crash
        // before the first regular flush still leaves the header.
        flush();
    }

    // Covers a recording that was never finished: the held frames are written, but no final state
    // follows.
    ~writer() {
        if (fd >= 0) {
            close_run();
            flush();
            ::close(fd);
        }
    }

    bool recording() const { return fd >= 0; }

    // reached counts the buffer's bytes that got into the file. If 12 bytes of "frames 5\nfocus
    // in\n" did, the last newline among them is at index 8, so 9 bytes are kept and "foc" is cut
    // off. With reached at 0 there is no search, as reached - 1 would wrap round and find a
    // newline that was never written.
    void stop_with(int error, std::size_t reached) {
        // Keep the whole lines that reached the file, so that it still plays.
        const std::size_t last_newline =
            reached == 0 ? std::string::npos : buffer.rfind('\n', reached - 1);
        const std::uint64_t keep =
            written + (last_newline == std::string::npos ? 0 : last_newline + 1);
        if (::ftruncate(fd, static_cast<off_t>(keep)) != 0) {
            // Then a broken last line stays, which the runner refuses by its line number.
        }
        std::fprintf(err, "%s: recording stopped: %s; the game goes on unrecorded\n", path.c_str(),
                     std::strerror(error));
        ::close(fd);
        fd = -1;
        buffer.clear();
        platform_control::observe(nullptr);
    }

    void flush() {
        std::size_t done = 0;
        while (done < buffer.size()) {
            const long wrote = write_some(fd, buffer.data() + done, buffer.size() - done);
            // Nothing was written in this case, so the same bytes are offered again.
            if (wrote < 0 && errno == EINTR) {
                continue;
            }
            if (wrote <= 0) {
                // A write of 0 bytes sets no errno, so it is reported as a full disk. Without this
                // exit the loop would never advance.
                stop_with(wrote == 0 ? ENOSPC : errno, done);
                return;
            }
            done += static_cast<std::size_t>(wrote);
        }
        written += buffer.size();
        buffer.clear();
        frames_since_flush = 0;
        last_flush = std::chrono::steady_clock::now();
    }

    // Writes the pending run as one frames line. It must come before any other line is added,
    // because a replay applies lines in order and the new line belongs to the frame after the run.
    void close_run() {
        if (run_count == 0) {
            return;
        }
        buffer += "frames ";
        append_number(buffer, run_count);
        if (run_keys.any()) {
            // Keys come out in ascending code order, by number where they have no name.
            // scancode_count must not exceed the bitset's 256, or test throws.
            for (int code = 0; code < scancode_count; ++code) {
                if (!run_keys.test(static_cast<std::size_t>(code))) {
                    continue;
                }
                buffer += ' ';
                const std::string_view name = key_name(code);
                if (name.empty()) {
                    append_number(buffer, code);
                } else {
                    buffer += name;
                }
            }
        }
        if (run_button) {
            buffer += " lmb";
        }
        buffer += '\n';
        run_count = 0;
    }

    // Called at the first frame, ahead of its frames line, so a replay picks the folder before its
    // start-up. The path is made absolute so that it does not depend on the directory the replay
    // is run from.
    void write_skins_folder() {
        const auto folder = platform_control::chosen_skins_folder();
        if (!folder) {
            return;
        }
        std::error_code error;
        const std::string name = std::filesystem::absolute(*folder, error).string();
        // A script names a folder with one token.
        const bool one_token = name.find_first_of(" \t\r\n#") == std::string::npos;
        buffer += one_token ? "skins " : "# the pictures came from a folder a script cannot name: ";
        buffer += name;
        buffer += '\n';
    }

    // A failure told before the first frame lands ahead of the first frames line, so a replay has
    // it in force when it starts the game up.
    void facility_failed(facility which) override {
        if (fd >= 0) {
            buffer += "fail ";
            buffer += facility_name(which);
            buffer += '\n';
        }
    }

    // Writes what changed for this frame first and counts the frame last, since a script's
    // settings precede the frames they apply to. If the pointer moves to 10 20 after five equal
    // frames, the result is a frames 5 line, then "pointer 10 20", then a new run starting at 1
    // even if the keys are unchanged.
    void frame_read(const platform_control::frame_reading& frame) override {
        if (fd < 0) {
            return;
        }
        if (frames == 0) {
            write_skins_folder();
        }
        ++frames;
        // One frame can bring several changes, such as out and in again, and each gets its line in
        // order.
        for (const bool foreground : frame.focus_changes) {
            close_run();
            buffer += foreground ? "focus in\n" : "focus out\n";
        }
        // A first reading of 0 0 writes nothing, because a replay already starts there.
        if (frame.pointer && (frame.pointer->x != pointer.x || frame.pointer->y != pointer.y)) {
            close_run();
            pointer = *frame.pointer;
            buffer += "pointer ";
            append_number(buffer, pointer.x);
            buffer += ' ';
            append_number(buffer, pointer.y);
            buffer += '\n';
        }
        if (frame.clock && !(clock && same_time_of_day(*clock, *frame.clock))) {
            close_run();
            clock = frame.clock;
            buffer += "clock ";
            append_two_digits(buffer, clock->hour);
            buffer += ':';
            append_two_digits(buffer, clock->minute);
            buffer += ':';
            append_two_digits(buffer, clock->second);
            buffer += '\n';
        }
        // Drawn values belong to this frame alone, so they are written even when they equal the
        // last ones, and the frame cannot join the run before it.
        if (!frame.random.empty()) {
            close_run();
            buffer += "random";
            for (const int value : frame.random) {
                buffer += ' ';
                append_number(buffer, value);
            }
            buffer += '\n';
        }
        if (frame.end_requested && !end_written) {
            // Seen at the frame's flip; a replay that asks before the frame has it seen there too.
            close_run();
            end_written = true;
            buffer += "end\n";
        }
        // run_count is 0 after any line above was written or after a flush, which forces a new run
        // here.
        if (run_count > 0 && frame.keys == run_keys && frame.left_button == run_button) {
            ++run_count;
        } else {
            close_run();
            run_count = 1;
            run_keys = frame.keys;
            run_button = frame.left_button;
        }
        ++frames_since_flush;
        if (frames_since_flush >= flush_frames || buffer.size() >= flush_bytes ||
            std::chrono::steady_clock::now() - last_flush >= flush_interval) {
            // The run is closed first so that its frames reach the file too; the next frame then
            // starts a new one.
            close_run();
            flush();
        }
    }

    // Each line of the dump becomes "# " and its text, and an empty line a bare "#", which
    // recorded_final_state undoes. The dump must end in a newline: otherwise find gives npos, end
    // + 1 wraps to 0 and the loop starts over.
    void finish(const game_state& state, run_end how) {
        close_run();
        buffer += final_state_heading;
        buffer += '\n';
        const std::string lines = dump_text(state, frames) + end_text(how);
        std::size_t at = 0;
        while (at < lines.size()) {
            const std::size_t end = lines.find('\n', at);
            const std::string_view line(lines.data() + at, end - at);
            buffer += line.empty() ? "#" : "# ";
            buffer += line;
            buffer += '\n';
            at = end + 1;
        }
        flush();
        // The flush may have failed and closed the file already, so fd is tested again.
        if (fd >= 0) {
            ::close(fd);
            fd = -1;
            platform_control::observe(nullptr);
        }
    }
};

recorder::recorder(const std::filesystem::path& file, std::FILE* err)
    : writer_(std::make_unique<writer>(file, err)) {
    attach();
}

// The platform holds a bare pointer to the writer, so it is detached before the writer is
// destroyed.
recorder::~recorder() {
    if (writer_->recording()) {
        platform_control::observe(nullptr);
    }
}

// Does nothing once recording has stopped, so attaching again cannot revive a failed or finished
// recording.
void recorder::attach() {
    if (writer_->recording()) {
        platform_control::observe(writer_.get());
    }
}

void recorder::finish(const game_state& state, run_end how) {
    if (writer_->recording()) {
        writer_->finish(state, how);
    }
}

namespace {

// Keeps the pointer, so the string must outlive the settings. write_shot stays unset, which makes
// the player pass over shot lines.
play_settings playback_settings(std::string* final_state) {
    play_settings settings;
    settings.use_skins = false;
    // The key 0 ends the playback, and so does the desktop asking the game to end (SIGTERM).
    settings.stop = [] {
        // The live input is read here, not the pending input that the script's own lines fill, so
        // a script pressing 0 does not end its playback.
        const input_events& live = platform_control::live_input();
        return live.keys_held.test(key_0) || live.end_requested;
    };
    settings.final_state = final_state;
    return settings;
}

} // namespace

// player_ refers to commands_, name_ and settings_, so it must stay declared after them. settings_
// comes before final_state_ but takes only its address.
recording_player::recording_player(script commands, std::string name, std::FILE* out,
                                   std::FILE* err)
    : commands_(std::move(commands)), name_(std::move(name)),
      settings_(playback_settings(&final_state_)), player_(commands_, name_, out, err, settings_) {
    for (const script_line& line : commands_.lines) {
        if (std::holds_alternative<take_shot>(line.what) ||
            std::holds_alternative<use_skins>(line.what)) {
            std::fprintf(err,
                         "%s: shot and skins lines are passed over: a played file writes "
                         "nothing and shows the usual pictures\n",
                         name_.c_str());
            break;
        }
    }
    platform_control::ignore_live_input(true);
}

bool recording_player::frame() {
    return player_.step();
}

int recording_player::finish() {
    const int status = player_.finish();
    if (status != 0) {
        return status;
    }
    // The player returns 0 even when start-up failed, so that case is recognised by the end lines
    // of the final state and turned into 1.
    return final_state_.ends_with(end_text(run_end::failed)) ? 1 : 0;
}

int play_recording(const char* file, std::FILE* out, std::FILE* err) {
    // Loaded before the player exists, so a bad file leaves the platform and the game untouched.
    std::optional<script> commands = load_script(file, err);
    if (!commands) {
        return status_bad_script;
    }
    recording_player player(std::move(*commands), file, out, err);
    while (player.frame()) {
    }
    return player.finish();
}

std::optional<std::vector<std::string>> recorded_final_state(std::string_view text) {
    // The last heading counts, and only at the start of a line; the same words inside another line
    // give nullopt.
    std::size_t at = text.rfind(final_state_heading);
    if (at == std::string_view::npos || (at > 0 && text[at - 1] != '\n')) {
        return std::nullopt;
    }
    at = text.find('\n', at);
    std::vector<std::string> lines;
    // at stands on the newline before the next line. Reading ends at the first line without a #,
    // or at the end of the text, where a last line without a newline still counts.
    while (at != std::string_view::npos && at + 1 < text.size() && text[at + 1] == '#') {
        const std::size_t start = at + 1;
        at = text.find('\n', start);
        std::string_view line = text.substr(start, at == std::string_view::npos ? at : at - start);
        line.remove_prefix(line.starts_with("# ") ? 2 : 1);
        lines.emplace_back(line);
    }
    if (lines.empty()) {
        return std::nullopt;
    }
    return lines;
}

std::optional<std::string> final_state_difference(const std::vector<std::string>& recorded,
                                                  std::string_view replayed) {
    // Goes on until both sides are used up, so extra lines on either side show as a difference
    // against "(nothing)". For a recorded "a=1" and a replayed "a=2" the result is "a differs: the
    // replay has a=2, the recording a=1".
    for (std::size_t i = 0; i < recorded.size() || !replayed.empty(); ++i) {
        const std::size_t end = replayed.find('\n');
        const std::string_view here = replayed.empty() ? "(nothing)" : replayed.substr(0, end);
        // Dropping the newline with its line means a final newline does not count as one more
        // empty line.
        replayed.remove_prefix(end == std::string_view::npos ? replayed.size() : end + 1);
        const std::string_view there =
            i < recorded.size() ? std::string_view(recorded[i]) : "(nothing)";
        if (here != there) {
            const std::string_view line = i < recorded.size() ? there : here;
            return std::string(line.substr(0, line.find('='))) + " differs: the replay has " +
                   std::string(here) + ", the recording " + std::string(there);
        }
    }
    return std::nullopt;
}

} // namespace kelmo::replay
