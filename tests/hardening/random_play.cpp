/*
 * Turns a seed into the text of a replay script. The writer holds the text, the random numbers,
 * the frames still to spend and a reckoned position of the farmer, and the helpers draw from it
 * and write into it. After the start click, random_play_script draws one action after another
 * until the frame budget is used up. Frames spent from the budget go through writer::frames, which
 * trims them to what is left and puts in the dumps. Each draw moves the generator on, so adding,
 * removing or reordering draws changes the rest of the script for a given seed.
 */
#include "tests/hardening/random_play.h"

#include "tests/hardening/screen_spots.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <random>
#include <string_view>

namespace kelmo::hardening {
namespace {

// Where the farmer is put: at the house, on the usual plot spots, anywhere on the screen.
constexpr std::array<spot, 4> farmer_spots = {{{640, 525}, {700, 525}, {850, 525}, {550, 600}}};

class writer {
  public:
    writer(std::uint32_t seed, std::int64_t frames, std::int64_t dump_every)
        : random_(seed), left_(frames), dump_every_(dump_every) {}

    // Gives 0 to n, both included, so n must be below the largest 32-bit value. The generator's
    // sequence is fixed by the standard while the library's distributions are not, hence the plain
    // remainder.
    std::uint32_t upto(std::uint32_t n) { return static_cast<std::uint32_t>(random_() % (n + 1)); }
    std::int32_t between(std::int32_t low, std::int32_t high) {
        // Both ends can come up, and low must not exceed high: between(-60, 1460) draws from 0 to
        // 1520 and shifts the result down by 60.
        return low + static_cast<std::int32_t>(upto(static_cast<std::uint32_t>(high - low)));
    }
    bool done() const { return left_ == 0; }

    void line(std::string_view text) {
        script_ += text;
        script_ += '\n';
    }

    // Splits at every dump point, so dumps land exactly on multiples of dump_every.
    void frames(std::int64_t count, std::string_view keys) {
        // The count is trimmed first, so the reckoned position follows only frames that are really
        // written. With nothing left the call writes nothing.
        count = std::min(count, left_);
        follow_farmer(count, keys);
        while (count > 0) {
            // With 990 frames run, a dump every 1000 and 30 frames asked for, this writes "frames
            // 10", the dump, and then "frames 20" with the same keys. dump_every must be above
            // zero.
            const std::int64_t to_dump = dump_every_ - run_ % dump_every_;
            const std::int64_t now = std::min(count, to_dump);
            script_ += "frames " + std::to_string(now);
            if (!keys.empty()) {
                script_ += ' ';
                script_ += keys;
            }
            script_ += '\n';
            run_ += now;
            left_ -= now;
            count -= now;
            if (run_ % dump_every_ == 0) {
                line("dump");
            }
        }
    }

    void pointer(std::int32_t x, std::int32_t y) {
        line("pointer " + std::to_string(x) + ' ' + std::to_string(y));
    }

    // Moves the text out, so this is the last call on a writer.
    std::string take() { return std::move(script_); }

    // Where the farmer would be if every frame so far had been a farm frame in the foreground.
    spot farmer() const { return farmer_; }

  private:
    void follow_farmer(std::int64_t count, std::string_view keys) {
        // The farmer goes five units a frame. The cap keeps the product at 500000 at most, well
        // inside 32 bits.
        const auto step = static_cast<std::int32_t>(std::min<std::int64_t>(count, 100000) * 5);
        std::size_t at = 0;
        while (at < keys.size()) {
            // After the last key find returns npos, which min turns into the end of the text. Keys
            // other than the arrows add nothing, and opposite arrows held together cancel out.
            const std::size_t end = std::min(keys.find(' ', at), keys.size());
            const std::string_view key = keys.substr(at, end - at);
            farmer_.x += key == "right" ? step : key == "left" ? -step : 0;
            farmer_.y += key == "down" ? step : key == "up" ? -step : 0;
            at = end + 1;
        }
    }

    spot farmer_{700, 525};
    std::mt19937 random_;
    std::int64_t left_;
    std::int64_t dump_every_;
    std::int64_t run_ = 0;
    std::string script_;
};

std::string arrows(writer& w) {
    static constexpr std::array<std::string_view, 4> names = {"up", "down", "left", "right"};
    std::string held;
    const std::uint32_t set = 1 + w.upto(14); // a non-empty subset
    for (std::size_t i = 0; i < names.size(); ++i) {
        // Bit 0 stands for up, 1 for down, 2 for left and 3 for right: a set of 9 gives "up
        // right", a set of 15 all four.
        if ((set >> i & 1u) != 0) {
            held += held.empty() ? "" : " ";
            held += names[i];
        }
    }
    return held;
}

void free_pointer(writer& w) {
    std::int32_t x = 0, y = 0;
    // Both coordinates are drawn again until the point is outside both keep_out rectangles,
    // because the caller may hold the mouse button there.
    do {
        x = w.between(-60, 1460);
        y = w.between(-60, 1110);
    } while (std::any_of(keep_out.begin(), keep_out.end(),
                         [&](const rect& r) { return r.holds(x, y); }));
    w.pointer(x, y);
}

// Back towards the house by the arrow keys: across, then up or down.
void walk_home(writer& w) {
    const spot home = farmer_spots[w.upto(1)];
    const spot now = w.farmer();
    // The division drops the remainder, so the walk ends up to four units short: from 912 to 640
    // it takes 54 frames and stops at 642. A walk is cut at 400 frames a direction.
    const std::int32_t across = (home.x - now.x) / 5;
    const std::int32_t down = (home.y - now.y) / 5;
    if (across != 0) {
        w.frames(std::min(std::abs(across), 400), across > 0 ? "right" : "left");
    }
    if (down != 0) {
        w.frames(std::min(std::abs(down), 400), down > 0 ? "down" : "up");
    }
}

// Scancodes of keys the game never asks about: 1 2, Tab, left Shift, Space, F12, right Alt.
constexpr std::array<std::string_view, 7> unread_keys = {"2", "3", "15", "42", "57", "88", "184"};

} // namespace

std::string random_play_script(std::uint32_t seed, std::int64_t frames, std::int64_t dump_every,
                               const std::string& skins_folder, session_kind kind) {
    const bool player_only = kind == session_kind::player_only;
    writer w(seed, frames, dump_every);
    w.line("skins " + skins_folder);
    w.pointer(226, 201);
    w.frames(1, "lmb");
    // The budget may run out in the middle of an action. Its remaining frames then write nothing,
    // while its other lines, such as "focus in", are still written.
    while (!w.done()) {
        // Twelve equal draws: three walk, two use a farm key, two click a button, and the other
        // five have one each.
        switch (w.upto(11)) {
        case 0:
        case 1:
        case 2: {
            std::string keys = arrows(w);
            if (player_only && w.upto(3) == 0) {
                keys += ' ';
                keys += unread_keys[w.upto(unread_keys.size() - 1)];
            }
            w.frames(w.between(1, 60), keys);
            break;
        }
        case 3:
        case 4: {
            // A farm key on its own or while walking, then let go so its latch is released.
            static constexpr std::array<std::string_view, 4> farm_keys = {"a", "s", "w", "e"};
            std::string keys(farm_keys[w.upto(3)]);
            if (w.upto(2) == 0) {
                keys += ' ' + arrows(w);
            }
            w.frames(w.between(1, 4), keys);
            w.frames(1, "");
            break;
        }
        case 5:
        case 6: {
            const spot at = buttons[w.upto(buttons.size() - 1)];
            w.pointer(at.x, at.y);
            w.frames(w.between(1, 8), "lmb");
            // The button is let go for a frame, so that the next click starts as a new press.
            w.frames(1, "");
            break;
        }
        case 7:
            w.frames(w.between(1, 3), "esc");
            w.frames(1, "");
            break;
        case 8:
            free_pointer(w);
            w.frames(w.between(1, 20), w.upto(3) == 0 ? "lmb" : "");
            break;
        case 9: {
            // The farmer comes back near the house now and then, so trades keep happening.
            if (player_only) {
                walk_home(w);
                w.frames(1, "");
                break;
            }
            const spot at = w.upto(1) == 0 ? farmer_spots[w.upto(farmer_spots.size() - 1)]
                                           : spot{w.between(0, 1340), w.between(0, 970)};
            w.line("set player.x " + std::to_string(at.x));
            w.line("set player.y " + std::to_string(at.y));
            w.frames(1, "");
            break;
        }
        case 10:
            if (w.upto(3) == 0) {
                w.line("focus out");
                w.frames(w.between(1, 10), "");
                w.line("focus in");
            } else {
                // Hours from 10 and minutes and seconds from 10 always have two digits, so no
                // padding is needed.
                w.line("clock " + std::to_string(w.between(10, 23)) + ":" +
                       std::to_string(w.between(10, 59)) + ":" + std::to_string(w.between(10, 59)));
            }
            w.frames(1, "");
            break;
        default:
            // Stock runs low in long play; a top-up keeps the shop and the plots busy.
            if (!player_only && w.upto(7) == 0) {
                w.line("set inventory.gold " + std::to_string(w.between(0, 40)));
                w.line("set inventory.seeds " + std::to_string(w.between(0, 5)));
                w.line("set inventory.water " + std::to_string(w.between(0, 5)));
            }
            w.frames(w.between(1, 30), "");
            break;
        }
    }
    if (player_only && w.upto(2) == 0) {
        // Written directly, because the budget is spent by now and frames would trim it to
        // nothing. Such a session is one frame longer than asked for.
        w.line("frames 1 0");
    }
    return w.take();
}

} // namespace kelmo::hardening
