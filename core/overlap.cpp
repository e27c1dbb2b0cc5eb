#include "core/overlap.h"

namespace kelmo {

bool rectangles_overlap(std::int32_t x1, std::int32_t y1, picture_size size1, std::int32_t x2,
                        std::int32_t y2, picture_size size2) {
    if (size1.width <= 0 || size1.height <= 0 || size2.width <= 0 || size2.height <= 0) {
        return false;
    }
    // 64-bit sums: a position near the 32-bit limit plus a width must not wrap.
    return std::int64_t{x2} < std::int64_t{x1} + size1.width &&
           std::int64_t{x1} < std::int64_t{x2} + size2.width &&
           std::int64_t{y1} < std::int64_t{y2} + size2.height &&
           std::int64_t{y2} < std::int64_t{y1} + size1.height;
}

bool sprites_overlap(sprite_id s1, std::int32_t x1, std::int32_t y1, sprite_id s2, std::int32_t x2,
                     std::int32_t y2) {
    return rectangles_overlap(x1, y1, sprite_size(s1), x2, y2, sprite_size(s2));
}

} // namespace kelmo
