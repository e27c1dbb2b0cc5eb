// Where the 1400 x 1050 picture sits in a window of another size: as large as fits with its
// aspect kept, centred, with black bars on the two other sides.
#pragma once

#include "platform/types.h"

#include <cstdint>

namespace kelmo {

struct letterbox {
    int x = 0;
    int y = 0;
    int width = screen_width;
    int height = screen_height;
    // Window pixels per picture pixel, as the exact fraction scale_num / scale_den.
    std::int64_t scale_num = 1;
    std::int64_t scale_den = 1;
};

constexpr letterbox fit_picture(int window_width, int window_height) {
    letterbox box;
    if (window_width <= 0 || window_height <= 0) {
        return box;
    }
    if (std::int64_t{window_width} * screen_height <= std::int64_t{window_height} * screen_width) {
        box.scale_num = window_width;
        box.scale_den = screen_width;
        box.width = window_width;
        box.height = static_cast<int>(std::int64_t{screen_height} * window_width / screen_width);
    } else {
        box.scale_num = window_height;
        box.scale_den = screen_height;
        box.height = window_height;
        box.width = static_cast<int>(std::int64_t{screen_width} * window_height / screen_height);
    }
    box.x = (window_width - box.width) / 2;
    box.y = (window_height - box.height) / 2;
    return box;
}

constexpr std::int64_t floor_div(std::int64_t a, std::int64_t b) {
    const std::int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// The picture pixel under a window pixel. Points on the bars fall outside 0..1399 x 0..1049 and
// are passed on as they are, never clamped.
constexpr point picture_point(const letterbox& box, int x, int y) {
    return {static_cast<std::int32_t>(floor_div((x - box.x) * box.scale_den, box.scale_num)),
            static_cast<std::int32_t>(floor_div((y - box.y) * box.scale_den, box.scale_num))};
}

// The first window pixel that shows this picture pixel, for moving the system pointer to it. A
// picture scaled down leaves some pixels out; for those it is the window pixel of the next one.
constexpr point window_point(const letterbox& box, point at) {
    return {static_cast<std::int32_t>(
                box.x - floor_div(-std::int64_t{at.x} * box.scale_num, box.scale_den)),
            static_cast<std::int32_t>(
                box.y - floor_div(-std::int64_t{at.y} * box.scale_num, box.scale_den))};
}

} // namespace kelmo
