/*
 * Collects one figure per benchmark as runs arrive, then prints how the figures compare with their
 * targets. ReportRuns fills figures_, keyed by function name, with CPU time in nanoseconds and the
 * counters; Finalize looks figures up there and divides them, so it has to come after the last
 * ReportRuns. A benchmark without a measured run has no entry, and the result lines that need it
 * are left out.
 */
#include "benchmarks/ratio_report.h"

#include "benchmarks/frame_benchmarks.h"

#include <cstdio>

namespace kelmo::bench {
namespace {

// Google Benchmark from 1.8 on marks a run that measured nothing as skipped, before that as
// error_occurred: Debian 13 has the one, Debian 12 the other.
template <typename BenchmarkRun> bool measured(const BenchmarkRun& run) {
    // The test depends on the template parameter, so the branch naming a member this library lacks
    // is discarded instead of failing to compile.
    if constexpr (requires { run.skipped; }) {
        return run.skipped == decltype(run.skipped)::NotSkipped;
    } else {
        return !run.error_occurred;
    }
}

} // namespace

void ratio_report::ReportRuns(const std::vector<Run>& runs) {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
        if (!measured(run)) {
            continue;
        }
        // Other aggregates, such as mean and standard deviation, are neither median nor single and
        // are dropped below.
        const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
        const bool single = run.run_type == Run::RT_Iteration;
        if (!median && !single) {
            continue;
        }
        // Arguments are not part of function_name, so variants of one benchmark share an entry and
        // the later one overwrites the earlier.
        figure& f = figures_[run.run_name.function_name];
        // A median, once there is one, outranks any single repetition.
        if (f.from_median && !median) {
            continue;
        }
        f.from_median = median;
        // The adjusted time is per iteration in the run's own unit; dividing by units per second
        // gives seconds. 2.5 ms becomes 2.5 / 1e3 * 1e9 = 2,500,000 ns.
        f.cpu_ns = run.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(run.time_unit) * 1e9;
        // Counters must come from the same run as the time, so none may linger from an earlier
        // repetition.
        f.counters.clear();
        for (const auto& [name, counter] : run.counters) {
            f.counters[name] = counter.value;
        }
    }
}

void ratio_report::Finalize() {
    ConsoleReporter::Finalize();
    std::FILE* out = stdout;
    std::fflush(out);
    const auto find = [&](const char* name) -> const figure* {
        // Uses find, not operator[], so that asking for an absent benchmark creates no empty
        // figure. The returned pointers stay valid because nothing is inserted during Finalize.
        const auto it = figures_.find(name);
        return it == figures_.end() ? nullptr : &it->second;
    };
    const auto verdict = [](bool met) { return met ? "met" : "MISSED"; };

    const figure* floor = find(names::frame_copy_limit);
    const figure* quiet = find(names::farm_frame_quiet);
    std::fprintf(out, "\n%-22s %12s %10s  %-28s %s\n", "figure", "median CPU", "ratio", "target",
                 "");
    if (floor != nullptr) {
        std::fprintf(out, "%-22s %9.1f us %10.3f  %-28s\n", names::frame_copy_limit,
                     floor->cpu_ns / 1e3, 1.0, "the floor");
    }
    struct against_floor {
        const char* name;
        double limit;
    };
    // Each limit is the largest allowed share of the floor's CPU time. With a floor of 400 us, a
    // limit of 0.05 allows 20 us.
    const against_floor budgets[] = {{names::main_menu_frame, 0.05},
                                     {names::farm_frame_quiet, 0.05},
                                     {names::farm_frame_busy, 0.2},
                                     {names::farm_frame_scroll, 1.2},
                                     {names::text_pass, 0.05},
                                     {names::farm_frame_still, 0.05},
                                     {names::scaled_present_still, 0.05},
                                     {names::scaled_present_walking, 0.3},
                                     {names::record_busy_frame, 0.01}};
    for (const auto& [name, limit] : budgets) {
        const figure* f = find(name);
        if (f == nullptr || floor == nullptr) {
            continue;
        }
        const double ratio = f->cpu_ns / floor->cpu_ns;
        char target[64];
        std::snprintf(target, sizeof target, "<= %.2f x %s", limit, names::frame_copy_limit);
        // The verdict uses the unrounded ratio: 0.0504 prints as 0.050 and still misses a limit of
        // 0.05.
        std::fprintf(out, "%-22s %9.1f us %10.3f  %-28s %s\n", name, f->cpu_ns / 1e3, ratio, target,
                     verdict(ratio <= limit));
    }
    if (const figure* grown = find(names::farm_frame_grown_field);
        grown != nullptr && quiet != nullptr && floor != nullptr) {
        // The ratio column here is against the quiet farm, not the floor; the share of the floor
        // follows in brackets. Quiet at 20 us and grown at 20.8 us give 1.040, which is met.
        const double ratio = grown->cpu_ns / quiet->cpu_ns;
        char target[64];
        std::snprintf(target, sizeof target, "<= 1.05 x %s", names::farm_frame_quiet);
        std::fprintf(out, "%-22s %9.1f us %10.3f  %-28s %s  (%.3f x %s)\n",
                     names::farm_frame_grown_field, grown->cpu_ns / 1e3, ratio, target,
                     verdict(ratio <= 1.05), grown->cpu_ns / floor->cpu_ns,
                     names::frame_copy_limit);
    }
    if (const figure* steady = find(names::steady_farm_allocations); steady != nullptr) {
        const auto it = steady->counters.find(names::allocations_counter);
        if (it != steady->counters.end()) {
            // Only an exact zero passes; a value of 0.4 would print as 0 and be marked MISSED.
            std::fprintf(out, "heap allocations in %d steady farm frames: %.0f (target 0) %s\n",
                         steady_frame_count, it->second, verdict(it->second == 0));
        }
    }
    // The script's frames are still ones, so the runner is held against the same frames.
    const figure* still = find(names::farm_frame_still);
    if (const figure* replay = find(names::replay_quiet_farm);
        replay != nullptr && still != nullptr) {
        const auto it = replay->counters.find(names::frames_counter);
        // A missing counter counts as zero frames, which skips the line and keeps the division
        // below from having a zero frame count.
        const double frames = it == replay->counters.end() ? 0 : it->second;
        if (frames > 0) {
            // One iteration's whole time is set against the same number of single frames, so the
            // counter must hold frames per iteration. 10,000 frames at 20 us make 0.2 s; a replay
            // of 0.21 s gives 1.050.
            const double ratio = replay->cpu_ns / (frames * still->cpu_ns);
            std::fprintf(out,
                         "kelmo-replay, %.0f quiet farm frames: %.2f s CPU = %.3f x (%.0f x %s), "
                         "target <= 1.10 %s\n",
                         frames, replay->cpu_ns / 1e9, ratio, frames, names::farm_frame_still,
                         verdict(ratio <= 1.10));
        }
    }
    if (const figure* hour = find(names::recording_one_hour); hour != nullptr) {
        const auto it = hour->counters.find(names::bytes_counter);
        if (it != hour->counters.end()) {
            // A megabyte is 1,000,000 bytes here, and exactly that many already misses.
            std::fprintf(out, "one hour of random play recorded: %.0f bytes, target < 1 MB %s\n",
                         it->second, verdict(it->second < 1e6));
        }
    }
    std::fflush(out);
}

} // namespace kelmo::bench
