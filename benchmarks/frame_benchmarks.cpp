// What a frame costs, measured on the headless face with the real skins, against the cost of
// copying one whole page: a frame should cost little more than the pixels it has to move.
#include "benchmarks/frame_benchmarks.h"
#include "benchmarks/allocation_counter.h"
#include "benchmarks/ratio_report.h"

#include "core/catalogue.h"
#include "core/startup.h"
#include "core/time_format.h"
#include "farm/hud.h"
#include "game/frame_loop.h"
#include "platform/common/control.h"
#include "platform/display.h"
#include "platform/headless/control.h"
#include "platform/input.h"
#include "platform/random.h"
#include "platform/software/scaler.h"
#include "platform/text.h"
#include "replay/recording.h"
#include "replay/runner.h"
#include "replay/script.h"
#include "tests/hardening/random_play.h"

#include <benchmark/benchmark.h>

#include <array>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include <unistd.h>

namespace kelmo::bench {

namespace {

namespace fs = std::filesystem;

const fs::path source_dir = KELMO_SOURCE_DIR;

std::FILE* nowhere() {
    static std::FILE* const sink = std::fopen("/dev/null", "w");
    return sink;
}

// A fresh machine and a started game, as after the welcome box. False (with the benchmark
// marked failed) unless every picture of the real skins folder loaded.
bool start_game(benchmark::State& bench, game_state& state) {
    headless::reset_machine();
    platform_control::use_skins_folder(source_dir / "skins");
    platform_control::use_glyph_atlas(source_dir / "font" / "glyphs.bmp");
    headless::the_machine().messages = nowhere();
    if (!startup(state)) {
        bench.SkipWithError("the game did not start");
        return false;
    }
    for (sprite_id slot = 0; slot < sprite_slot_count; ++slot) {
        if (sprite_size(slot).width == 0) {
            bench.SkipWithError("a picture is missing from skins/");
            return false;
        }
    }
    if (!begin_text()) {
        bench.SkipWithError("no glyph atlas for the texts");
        return false;
    }
    end_text();
    return true;
}

void quiet_farm(game_state& state) {
    // The same farm as quiet_farm.replay sets up.
    input_events& input = platform_control::pending_input();
    input.pointer = {200, 400};
    input.keys_held.reset();
    input.left_button = false;
    state.main_menu_active = 0;
    state.game_running = 1;
    state.plot1.x = 300;
    state.plot1.y = 300;
    state.plot1.plowed = 1;
    state.plot2.x = 900;
    state.plot2.y = 600;
    state.plot2.plowed = 1;
}

void busy_farm(game_state& state) {
    quiet_farm(state);
    auto& menu = state.ingame_menu_state;
    menu.menu_open = 1;
    menu.keys_page_shown = 1;
    // Both plots watered: the ripe pictures are drawn in every frame.
    state.plot1.plowed = 0;
    state.plot1.watered = 1;
    state.plot1.crop_sprite = sprite::tomaten_acker_voll;
    state.plot2.plowed = 0;
    state.plot2.watered = 1;
    state.plot2.crop_sprite = sprite::salat_acker_voll;
    // At the house, so the shop is open, with the pointer on the first button.
    state.player.x = house_position.x + 40;
    state.player.y = house_position.y + 10;
    const position buy_water = state.shop_panel.buy_water;
    input_events& input = platform_control::pending_input();
    input.pointer = {buy_water.x + 20, buy_water.y + 20};
    input.keys_held.set(key_arrow_right);
}

// A frame that repeats the one before last costs only the comparison, so every measured frame
// is made to differ from it: something moves through three places in turn.
int next_phase() {
    static int phase = 0;
    phase = (phase + 1) % 3;
    return phase;
}

// The farmer walks a step at the house, then is put back: three places, over and over.
void keep_walking(game_state& state) {
    state.player.x = house_position.x + 40 + 5 * next_phase();
}

// The pointer moves by a pixel; it stays on whatever it was over.
void move_pointer(game_state&) {
    platform_control::pending_input().pointer.x += next_phase() == 0 ? -2 : 1;
}

// Under the open page the farmer is hidden, so the pointer moves on the shop button as well.
void walk_and_point(game_state& state) {
    const int phase = next_phase();
    state.player.x = house_position.x + 40 + 5 * phase;
    platform_control::pending_input().pointer.x = state.shop_panel.buy_water.x + 20 + phase;
}

// The farmer steps at the house in the open field, the shop open beside him.
void walking_farm(game_state& state) {
    quiet_farm(state);
    state.player.x = house_position.x + 40;
    state.player.y = house_position.y + 10;
    platform_control::pending_input().keys_held.set(key_arrow_right);
}

void grown_field(game_state& state) {
    quiet_farm(state);
    state.world_bounds.top = std::numeric_limits<std::int32_t>::min();
    state.world_bounds.right = std::numeric_limits<std::int32_t>::max();
    state.world_bounds.bottom = std::numeric_limits<std::int32_t>::max();
}

// The farmer walks up with the top edge: the edge is pushed out every frame, and the whole field
// moves down by a step.
void walk_up(game_state& state) {
    state.player.y = state.world_bounds.top;
}

void scrolling_field(game_state& state) {
    quiet_farm(state);
    platform_control::pending_input().keys_held.set(key_arrow_up);
}

void main_menu_with_panel(game_state& state) {
    state.main_menu_active = 1;
    state.game_running = 0;
    state.main_menu_layout.keys_panel_shown = 1;
    const position start = state.main_menu_layout.start_button;
    input_events& input = platform_control::pending_input();
    input.pointer = {start.x + 20, start.y + 20};
    input.keys_held.reset();
    input.left_button = false;
}

// A few frames first, so that every page and picture has been touched once.
constexpr int warm_up_frames = 8;

// A started game, set up for one benchmark and past its first few frames; false (with the
// benchmark marked failed) when the game did not start.
template <void (*set_up)(game_state&), void (*each_frame)(game_state&)>
bool warmed_up_game(benchmark::State& bench, game_state& state) {
    if (!start_game(bench, state)) {
        return false;
    }
    set_up(state);
    for (int i = 0; i < warm_up_frames; ++i) {
        if (each_frame != nullptr) {
            each_frame(state);
        }
        run_frame(state);
    }
    return true;
}

template <void (*set_up)(game_state&), void (*each_frame)(game_state&) = nullptr>
void frame_benchmark(benchmark::State& bench) {
    game_state state;
    if (!warmed_up_game<set_up, each_frame>(bench, state)) {
        return;
    }
    const game_state before = state;
    const std::uint64_t allocations_before = allocations_so_far();
    for (auto _ : bench) {
        if (each_frame != nullptr) {
            each_frame(state);
        }
        benchmark::DoNotOptimize(run_frame(state));
    }
    const auto allocations = double(allocations_so_far() - allocations_before);
    bench.counters[names::allocations_counter] =
        benchmark::Counter(allocations, benchmark::Counter::kAvgIterations);
    // A frame that changed the screen or the stock would no longer measure what it claims.
    if (state.main_menu_active != before.main_menu_active ||
        state.game_running != before.game_running ||
        state.ingame_menu_state.keys_page_shown != before.ingame_menu_state.keys_page_shown ||
        state.inventory.gold != before.inventory.gold) {
        bench.SkipWithError("the measured frames changed the game's state");
    }
}

// What the software presenter does for the frames of a screen in a 4K window: scale the page's
// damage into the window. The frames are made first (a whole cycle of them: three places of
// what moves, two pages), so that only the scaling is measured.
template <void (*set_up)(game_state&), void (*each_frame)(game_state&)>
void scaled_present(benchmark::State& bench) {
    game_state state;
    if (!warmed_up_game<set_up, each_frame>(bench, state)) {
        return;
    }
    constexpr int cycle = 6;
    const headless::machine& machine = headless::the_machine();
    std::vector<std::vector<std::uint32_t>> pages;
    std::vector<std::vector<pixel_rect>> damage;
    for (int i = 0; i < cycle; ++i) {
        each_frame(state);
        run_frame(state);
        pages.emplace_back(machine.shown,
                           machine.shown + std::size_t(screen_width) * screen_height);
        damage.push_back(machine.damage);
    }
    prepared_scale scale = prepare_scale(scaled_window_width, scaled_window_height);
    std::vector<std::uint32_t> window(std::size_t(scaled_window_width) * scaled_window_height);
    std::size_t frame = 0;
    double window_pixels = 0;
    const std::uint64_t allocations_before = allocations_so_far();
    for (auto _ : bench) {
        const auto written = scale_rects(scale, pages[frame].data(), damage[frame], window.data(),
                                         scaled_window_width);
        for (const pixel_rect& r : written) {
            window_pixels += double(r.right - r.left) * (r.bottom - r.top);
        }
        frame = (frame + 1) % cycle;
        benchmark::ClobberMemory();
    }
    bench.counters[names::allocations_counter] = benchmark::Counter(
        double(allocations_so_far() - allocations_before), benchmark::Counter::kAvgIterations);
    bench.counters["window_pixels"] =
        benchmark::Counter(window_pixels, benchmark::Counter::kAvgIterations);
}

// The whole page scaled into the 4K window, as after a scroll of the field or the first frame.
void scaled_present_whole(benchmark::State& bench) {
    std::vector<std::uint32_t> page(std::size_t(screen_width) * screen_height);
    for (std::size_t i = 0; i < page.size(); ++i) {
        page[i] = static_cast<std::uint32_t>((i / 7) * 2654435761u) & 0xFFFFFFu;
    }
    prepared_scale scale = prepare_scale(scaled_window_width, scaled_window_height);
    std::vector<std::uint32_t> window(std::size_t(scaled_window_width) * scaled_window_height);
    const pixel_rect whole{0, 0, screen_width, screen_height};
    for (auto _ : bench) {
        scale_rects(scale, page.data(), std::span(&whole, 1), window.data(), scaled_window_width);
        benchmark::ClobberMemory();
    }
}

void frame_copy_limit(benchmark::State& bench) {
    const std::size_t pixels = std::size_t(screen_width) * screen_height;
    std::vector<std::uint32_t> from(pixels, 0x00336699u);
    std::vector<std::uint32_t> to(pixels, 0);
    for (auto _ : bench) {
        std::memcpy(to.data(), from.data(), pixels * sizeof(std::uint32_t));
        benchmark::ClobberMemory();
    }
    bench.SetBytesProcessed(std::int64_t(bench.iterations()) * std::int64_t(pixels) * 4);
}

// The five texts of the top bar, as the status bar writes them each farm frame.
void text_pass(benchmark::State& bench) {
    game_state state;
    if (!start_game(bench, state)) {
        return;
    }
    quiet_farm(state);
    run_frame(state);
    const auto& hud = state.hud_layout;
    const auto& stock = state.inventory;
    const std::array<std::pair<position, std::int32_t>, 4> counters{{
        {hud.gold_text, stock.gold},
        {hud.seeds_text, stock.seeds},
        {hud.water_text, stock.water},
        {hud.goods_text, stock.goods},
    }};
    constexpr rgb ink{0, 0, 0};
    const std::uint64_t allocations_before = allocations_so_far();
    for (auto _ : bench) {
        if (!begin_text()) {
            bench.SkipWithError("the text pass did not begin");
            break;
        }
        set_text_background_transparent();
        for (const auto& [at, value] : counters) {
            std::array<char, 16> digits{};
            const char* end =
                std::to_chars(digits.data(), digits.data() + digits.size(), value).ptr;
            draw_text(at.x, at.y, std::string_view(digits.data(), std::size_t(end - digits.data())),
                      ink);
        }
        std::array<char, 32> line{};
        clock_label.copy(line.data(), clock_label.size());
        const std::size_t length =
            clock_label.size() + format_time(clock_pattern, local_time_now(),
                                             std::span(line).subspan(clock_label.size()));
        draw_text(hud.clock.x, hud.clock.y, std::string_view(line.data(), length), ink);
        end_text();
    }
    bench.counters[names::allocations_counter] = benchmark::Counter(
        double(allocations_so_far() - allocations_before), benchmark::Counter::kAvgIterations);
}

// Steady farm frames of every kind, counted for heap allocations.
void steady_farm_allocations(benchmark::State& bench) {
    game_state state;
    if (!start_game(bench, state)) {
        return;
    }
    std::uint64_t allocations = 0;
    for (auto _ : bench) {
        allocations = 0;
        constexpr int kinds = 3;
        for (int kind = 0; kind < kinds; ++kind) {
            if (kind == 0) {
                quiet_farm(state);
            } else if (kind == 1) {
                busy_farm(state);
            } else {
                grown_field(state);
            }
            for (int i = 0; i < warm_up_frames; ++i) {
                run_frame(state);
            }
            const int frames =
                steady_frame_count / kinds + (kind == 0 ? steady_frame_count % kinds : 0);
            const std::uint64_t before = allocations_so_far();
            for (int i = 0; i < frames; ++i) {
                if (kind == 1) {
                    keep_walking(state);
                }
                run_frame(state);
            }
            allocations += allocations_so_far() - before;
        }
    }
    bench.counters[names::allocations_counter] = double(allocations);
    bench.counters[names::frames_counter] = steady_frame_count;
}

// The replay runner on the quiet farm script, exactly as kelmo-replay runs it, output discarded.
void replay_quiet_farm(benchmark::State& bench) {
    const fs::path script_file = source_dir / "benchmarks" / "quiet_farm.replay";
    std::ifstream file(script_file, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(file), {}};
    std::int64_t frames = 0;
    for (auto _ : bench) {
        auto parsed = replay::parse_script(text);
        auto* commands = std::get_if<replay::script>(&parsed);
        if (commands == nullptr) {
            bench.SkipWithError("quiet_farm.replay does not parse");
            break;
        }
        // The script finds skins/ from the repository root; here it is told where they are.
        commands->lines.insert(commands->lines.begin(),
                               {0, replay::use_skins{(source_dir / "skins").string()}});
        frames = 0;
        for (const auto& line : commands->lines) {
            if (const auto* run = std::get_if<replay::run_frames>(&line.what)) {
                frames += run->count;
            }
        }
        replay::run_script(*commands, script_file.string(), nowhere(), stderr);
    }
    bench.counters[names::frames_counter] = double(frames);
}

// A scratch file, removed with the object.
struct scratch_file {
    fs::path path = fs::temp_directory_path() / ("kelmo-bench-" + std::to_string(::getpid()));
    ~scratch_file() {
        std::error_code ignored;
        fs::remove(path, ignored);
    }
};

// What recording adds to a busy frame, and an upper bound of it: the reads of a busy farm frame
// (its key, button, pointer, clock and random calls, but none of its drawing) with a recorder
// taking them. Every frame the pointer moves, so each writes lines; the walking keys change
// every 7 frames, the clock every 60 and a crop is drawn every 30. The recording goes to a
// file, written once every 60 frames as in play.
void record_busy_frame(benchmark::State& bench) {
    game_state state;
    if (!start_game(bench, state)) {
        return;
    }
    busy_farm(state);
    const scratch_file file;
    replay::recorder recorder(file.path, stderr);
    input_events& input = platform_control::pending_input();
    local_time clock{2026, 1, 1, 9, 0, 0};
    std::int64_t frame = 0;
    const std::uint64_t allocations_before = allocations_so_far();
    for (auto _ : bench) {
        ++frame;
        input.pointer.x = 1100 + static_cast<std::int32_t>(frame % 50);
        if (frame % 7 == 0) {
            input.keys_held.flip(key_arrow_up);
        }
        if (frame % 60 == 0) {
            clock.second = (clock.second + 1) % 60;
            platform_control::set_clock(clock);
        }
        poll_keyboard();
        poll_mouse();
        // As many reads of each kind as a busy farm frame makes, at the least.
        for (const int key : {key_arrow_up, key_arrow_down, key_arrow_left, key_arrow_right, key_a,
                              key_s, key_w, key_e, key_esc, key_s, key_a, key_w, key_esc, key_0}) {
            benchmark::DoNotOptimize(key_down(key));
        }
        for (int i = 0; i < 20; ++i) {
            benchmark::DoNotOptimize(cursor_position());
        }
        benchmark::DoNotOptimize(mouse_button_down(left_mouse_button));
        benchmark::DoNotOptimize(mouse_button_down(left_mouse_button));
        benchmark::DoNotOptimize(local_time_now());
        if (frame % 30 == 0) {
            benchmark::DoNotOptimize(random_upto(2));
        }
    }
    bench.counters[names::allocations_counter] = benchmark::Counter(
        double(allocations_so_far() - allocations_before), benchmark::Counter::kAvgIterations);
    recorder.finish(state, run_end::script);
    std::error_code error;
    bench.counters[names::bytes_counter] = benchmark::Counter(
        double(fs::file_size(file.path, error)), benchmark::Counter::kAvgIterations);
}

// The clock shown moves on by a second every 60 frames, as in an hour of play.
void tick_clock(replay::script& commands) {
    std::vector<replay::script_line> lines;
    std::int64_t frame = 0;
    int second = 0;
    for (const replay::script_line& line : commands.lines) {
        const auto* frames = std::get_if<replay::run_frames>(&line.what);
        if (frames == nullptr) {
            lines.push_back(line);
            continue;
        }
        for (std::int64_t left = frames->count; left > 0;) {
            const std::int64_t count = std::min(left, 60 - frame % 60);
            lines.push_back(line);
            std::get<replay::run_frames>(lines.back().what).count = count;
            frame += count;
            left -= count;
            if (frame % 60 == 0) {
                ++second;
                local_time time;
                time.hour = 8 + second / 3600;
                time.minute = second / 60 % 60;
                time.second = second % 60;
                lines.push_back(line);
                lines.back().what = replay::set_clock{time};
            }
        }
    }
    commands.lines = std::move(lines);
}

// One hour of random play at 60 frames a second, recorded: how large the file grows. Random
// play presses, clicks and moves the pointer far more often than a person does.
void recording_one_hour(benchmark::State& bench) {
    constexpr std::int64_t frames = 60 * 60 * 60;
    const std::string text =
        hardening::random_play_script(20260101, frames, frames + 1, (source_dir / "skins").string(),
                                      hardening::session_kind::player_only);
    auto parsed = replay::parse_script(text);
    auto* commands = std::get_if<replay::script>(&parsed);
    if (commands == nullptr) {
        bench.SkipWithError("the random play does not parse");
        return;
    }
    tick_clock(*commands);
    const scratch_file file;
    for (auto _ : bench) {
        replay::recorder recorder(file.path, stderr);
        replay::run_settings settings;
        settings.record = &recorder;
        replay::run_script(*commands, "one hour", nowhere(), stderr, settings);
    }
    std::error_code error;
    bench.counters[names::bytes_counter] = double(fs::file_size(file.path, error));
    bench.counters[names::frames_counter] = double(frames);
}

} // namespace

} // namespace kelmo::bench

namespace {

using namespace kelmo;
using namespace kelmo::bench;

void register_benchmarks() {
    using benchmark::RegisterBenchmark;
    const auto frame = [](const char* name, void (*body)(benchmark::State&)) {
        RegisterBenchmark(name, body)->Unit(benchmark::kMicrosecond);
    };
    frame(names::frame_copy_limit, frame_copy_limit);
    frame(names::main_menu_frame, frame_benchmark<main_menu_with_panel, move_pointer>);
    frame(names::farm_frame_quiet, frame_benchmark<quiet_farm, move_pointer>);
    frame(names::farm_frame_busy, frame_benchmark<busy_farm, walk_and_point>);
    frame(names::farm_frame_grown_field, frame_benchmark<grown_field, move_pointer>);
    frame(names::farm_frame_scroll, frame_benchmark<scrolling_field, walk_up>);
    frame(names::farm_frame_still, frame_benchmark<quiet_farm>);
    frame(names::text_pass, text_pass);
    frame(names::scaled_present_still, scaled_present<quiet_farm, move_pointer>);
    frame(names::scaled_present_walking, scaled_present<walking_farm, keep_walking>);
    frame(names::scaled_present_whole, scaled_present_whole);
    // One pass of each is the figure; repeating them would only lengthen the run.
    RegisterBenchmark(names::steady_farm_allocations, steady_farm_allocations)
        ->Iterations(1)
        ->Repetitions(1)
        ->Unit(benchmark::kMillisecond);
    RegisterBenchmark(names::replay_quiet_farm, replay_quiet_farm)
        ->Iterations(1)
        ->Repetitions(1)
        ->Unit(benchmark::kMillisecond);
    frame(names::record_busy_frame, record_busy_frame);
    RegisterBenchmark(names::recording_one_hour, recording_one_hour)
        ->Iterations(1)
        ->Repetitions(1)
        ->Unit(benchmark::kMillisecond);
}

} // namespace

int main(int argc, char** argv) {
    // Medians of nine short repetitions, shuffled among the benchmarks so that every figure sees
    // the same share of whatever else the machine is doing. Flags given on the command line come
    // later and win.
    std::vector<std::string> defaults{"--benchmark_repetitions=9", "--benchmark_min_time=0.2",
                                      "--benchmark_enable_random_interleaving=true",
                                      "--benchmark_report_aggregates_only=true"};
    std::vector<char*> args{argv[0]};
    for (std::string& flag : defaults) {
        args.push_back(flag.data());
    }
    for (int i = 1; i < argc; ++i) {
        args.push_back(argv[i]);
    }
    int count = static_cast<int>(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) {
        return 1;
    }
    register_benchmarks();
    const bool colour = isatty(STDOUT_FILENO) != 0;
    ratio_report report(colour ? benchmark::ConsoleReporter::OO_ColorTabular
                               : benchmark::ConsoleReporter::OO_Tabular);
    benchmark::RunSpecifiedBenchmarks(&report);
    benchmark::Shutdown();
    return 0;
}
