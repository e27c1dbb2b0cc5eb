// Names and sizes shared by the benchmarks and their report.
#pragma once

namespace kelmo::bench {

namespace names {
inline constexpr const char* frame_copy_limit = "FrameCopyLimit";
inline constexpr const char* main_menu_frame = "MainMenuFrame";
inline constexpr const char* farm_frame_quiet = "FarmFrameQuiet";
inline constexpr const char* farm_frame_busy = "FarmFrameBusy";
inline constexpr const char* farm_frame_grown_field = "FarmFrameGrownField";
inline constexpr const char* farm_frame_scroll = "FarmFrameScroll";
inline constexpr const char* farm_frame_still = "FarmFrameStill";
inline constexpr const char* text_pass = "TextPass";
inline constexpr const char* scaled_present_still = "ScaledPresentStill";
inline constexpr const char* scaled_present_walking = "ScaledPresentWalking";
inline constexpr const char* scaled_present_whole = "ScaledPresentWhole";
inline constexpr const char* steady_farm_allocations = "SteadyFarmAllocations";
inline constexpr const char* replay_quiet_farm = "ReplayQuietFarm";
inline constexpr const char* record_busy_frame = "RecordBusyFrame";
inline constexpr const char* recording_one_hour = "RecordingOneHour";
inline constexpr const char* bytes_counter = "bytes";
inline constexpr const char* allocations_counter = "allocations";
inline constexpr const char* frames_counter = "frames";
} // namespace names

inline constexpr int steady_frame_count = 10'000;
// The window of the scaled presents: a 4K desktop, where the page is scaled by 2160 / 1050.
inline constexpr int scaled_window_width = 3840;
inline constexpr int scaled_window_height = 2160;

} // namespace kelmo::bench
