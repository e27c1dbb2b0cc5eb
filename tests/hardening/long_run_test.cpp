// A long session of random play must neither fail nor keep taking memory. The game runs in
// this process, so that its resident memory can be read at every dump of the script.
#include "replay/runner.h"
#include "replay/script.h"
#include "tests/hardening/random_play.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
// GCC announces AddressSanitizer with a macro, Clang through __has_feature. The inner test stands
// on its own lines because a compiler without __has_feature could not even read it as part of the
// same condition.
#define KELMO_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KELMO_ASAN 1
#endif
#endif
#ifdef KELMO_ASAN
#include <sanitizer/allocator_interface.h>
#endif

namespace kelmo::hardening {
namespace {

// The session gives 200 regular dumps, 200000 / 1000. The settled frame must be a multiple of
// dump_every, because it is looked up by equality later; 10000 is the tenth dump. Growth after it
// may reach 1 MiB.
constexpr std::int64_t session_frames = 200000;
constexpr std::int64_t dump_every = 1000;
constexpr std::int64_t settled_after = 10000;
constexpr long allowed_growth_bytes = 1L << 20;

long resident_bytes() {
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    // The first two fields of statm are the total and the resident size, both in pages, hence the
    // multiplication. If the file cannot be read, the result is 0.
    statm >> size >> resident;
    return resident * ::sysconf(_SC_PAGESIZE);
}

// Under AddressSanitizer the resident size also holds the sanitizer's own records, which grow
// with every new allocation stack it meets; there the heap in use is what the game keeps.
long kept_bytes() {
#ifdef KELMO_ASAN
    return static_cast<long>(__sanitizer_get_current_allocated_bytes());
#else
    return resident_bytes();
#endif
}

// What the dumps of a run showed, kept small so that watching does not itself take memory.
struct watch {
    std::vector<std::pair<std::int64_t, long>> resident_at; // frame, bytes
    std::set<std::string> seen;
    std::string line;
    std::int64_t last_frame = -1;
    std::string end;

    // Handles one complete line. Memory is measured when the frame line of a dump arrives, so each
    // sample belongs to the frame it is stored with. Clearing the line at the end keeps its
    // capacity for the next one.
    void take_line() {
        if (line.starts_with("frame=")) {
            last_frame = std::stoll(line.substr(6));
            resident_at.emplace_back(last_frame, kept_bytes());
        } else if (line.starts_with("end=")) {
            end = line.substr(4);
        } else {
            // Built once and kept, so that the set itself adds no memory from dump to dump. Lines
            // are compared whole; a place added here must also be named in the list at the end of
            // the test, or nobody asks for it.
            static const std::set<std::string> worth_seeing = {
                "main_menu_active=1",
                "game_running=1",
                "ingame_menu_state.menu_open=1",
                "ingame_menu_state.keys_page_shown=1",
                "ingame_menu_state.intro_page_shown=1",
                "main_menu_layout.keys_panel_shown=1",
                "main_menu_layout.intro_panel_shown=1",
                "shop_panel.visible=1",
                "plot1.plowed=1",
                "plot2.plowed=1",
                "plot1.planted=1",
            };
            if (worth_seeing.contains(line)) {
                seen.insert(line);
            }
            if (line.starts_with("inventory.goods=") && line != "inventory.goods=0") {
                seen.insert("goods");
            }
            if (line.starts_with("world_bounds.top=") && line != "world_bounds.top=0") {
                seen.insert("top pushed");
            }
        }
        line.clear();
    }
};

ssize_t watch_write(void* cookie, const char* data, std::size_t size) {
    // The stream may hand over part of a line or several lines at once, so unfinished text stays
    // in the watch until its newline comes. Returning the full size tells the stream that
    // everything was taken.
    auto& w = *static_cast<watch*>(cookie);
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == '\n') {
            w.take_line();
        } else {
            w.line += data[i];
        }
    }
    return static_cast<ssize_t>(size);
}

TEST(long_run, random_play_keeps_its_memory) {
    const std::string script_text = random_play_script(20260101, session_frames, dump_every,
                                                       std::string(KELMO_SOURCE_DIR) + "/skins");
    auto parsed = replay::parse_script(script_text);
    // The error is read out of the result only when the assertion fails, which is exactly when the
    // result holds one.
    ASSERT_TRUE(std::holds_alternative<replay::script>(parsed))
        << std::get<replay::parse_error>(parsed).line << ": "
        << std::get<replay::parse_error>(parsed).message;

    watch w;
    // Room for 202 samples is taken before the run, 200000 / 1000 + 2, so the growing list does
    // not show up in the memory it measures.
    w.resident_at.reserve(session_frames / dump_every + 2);
    w.line.reserve(256);
    cookie_io_functions_t io{};
    io.write = watch_write;
    std::FILE* out = ::fopencookie(&w, "w", io);
    ASSERT_NE(out, nullptr);
    // Without a buffer each piece of a dump reaches the watch as it is written. Buffered, a sample
    // could be taken well after the frame it is stored under.
    std::setvbuf(out, nullptr, _IONBF, 0);
    const int status =
        replay::run_script(std::get<replay::script>(parsed), "random play", out, stderr);
    std::fclose(out);

    ASSERT_EQ(status, 0);
    EXPECT_EQ(w.end, "script");
    EXPECT_EQ(w.last_frame, session_frames);

    // The settled dump counts towards the highest value too, so the difference is never negative.
    // If no dump falls on that frame, settled stays -1 and the assertion below stops the test.
    long settled = -1, highest = 0;
    for (const auto& [frame, bytes] : w.resident_at) {
        if (frame == settled_after) {
            settled = bytes;
        }
        if (frame >= settled_after) {
            highest = std::max(highest, bytes);
        }
    }
    ASSERT_GT(settled, 0) << "no dump at frame " << settled_after;
    std::printf("kept at frame %lld: %ld KiB, highest after it: %ld KiB; resident at the end: "
                "%ld KiB\n",
                static_cast<long long>(settled_after), settled / 1024, highest / 1024,
                resident_bytes() / 1024);
    EXPECT_LE(highest - settled, allowed_growth_bytes)
        << "kept at frame " << settled_after << ": " << settled
        << " bytes, highest after: " << highest;

    // The play went everywhere it is meant to go.
    for (const char* place :
         {"main_menu_active=1", "game_running=1", "ingame_menu_state.menu_open=1",
          "ingame_menu_state.keys_page_shown=1", "ingame_menu_state.intro_page_shown=1",
          "main_menu_layout.keys_panel_shown=1", "main_menu_layout.intro_panel_shown=1",
          "shop_panel.visible=1", "plot1.plowed=1", "plot2.plowed=1", "plot1.planted=1", "goods",
          "top pushed"}) {
        EXPECT_TRUE(w.seen.contains(place)) << "never seen in a dump: " << place;
    }
}

} // namespace
} // namespace kelmo::hardening
