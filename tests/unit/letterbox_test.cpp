/*
 * Checks how a 1400 x 1050 picture is fitted into windows of other sizes and how points are
 * carried between the two. fit_picture yields the centred box and its scale as a fraction, and the
 * point functions work from that box: picture_point goes from window to picture, window_point the
 * other way. The sizes cover equal, wider, taller, doubled, uneven and smaller windows, with
 * points on the bars as well as on the picture.
 */
#include "platform/software/letterbox.h"

#include <gtest/gtest.h>

#include <utility>

namespace kelmo {
namespace {

TEST(Letterbox, WindowOfThePicturesSizeMapsOneToOne) {
    const letterbox box = fit_picture(1400, 1050);
    EXPECT_EQ(box.x, 0);
    EXPECT_EQ(box.y, 0);
    EXPECT_EQ(box.width, 1400);
    EXPECT_EQ(box.height, 1050);
    EXPECT_EQ(picture_point(box, 0, 0).x, 0);
    EXPECT_EQ(picture_point(box, 1399, 1049).x, 1399);
    EXPECT_EQ(picture_point(box, 1399, 1049).y, 1049);
}

TEST(Letterbox, WideScreenGetsBarsLeftAndRight) {
    // 1200 rows for 1050: scale 8/7, the picture 1600 wide, centred at x 160.
    const letterbox box = fit_picture(1920, 1200);
    EXPECT_EQ(box.x, 160);
    EXPECT_EQ(box.y, 0);
    EXPECT_EQ(box.width, 1600);
    EXPECT_EQ(box.height, 1200);

    EXPECT_EQ(picture_point(box, 160, 0).x, 0);
    // 168 is 8 window pixels into the box, and 8 * 7 / 8 gives 7.
    EXPECT_EQ(picture_point(box, 168, 8).x, 7);
    EXPECT_EQ(picture_point(box, 168, 8).y, 7);
    EXPECT_EQ(picture_point(box, 1759, 1199).x, 1399);
    EXPECT_EQ(picture_point(box, 1759, 1199).y, 1049);
    // On the bars: rounded down, not towards zero, and not clamped.
    EXPECT_EQ(picture_point(box, 159, 0).x, -1);
    // The left bar continues the same scale below zero: -160 * 7 / 8 is -140. A caller can
    // therefore tell a point on a bar from one on the picture.
    EXPECT_EQ(picture_point(box, 0, 0).x, -140);
    EXPECT_EQ(picture_point(box, 1760, 0).x, 1400);
    EXPECT_EQ(picture_point(box, 1919, 0).x, 1539);
}

TEST(Letterbox, TallScreenGetsBarsAboveAndBelow) {
    const letterbox box = fit_picture(1400, 1400);
    EXPECT_EQ(box.x, 0);
    // The width limits the scale to 1, which leaves 1400 - 1050 = 350 rows, half of them above the
    // picture.
    EXPECT_EQ(box.y, 175);
    EXPECT_EQ(box.width, 1400);
    EXPECT_EQ(box.height, 1050);
    EXPECT_EQ(picture_point(box, 10, 175).y, 0);
    EXPECT_EQ(picture_point(box, 10, 174).y, -1);
    EXPECT_EQ(picture_point(box, 10, 1225).y, 1050);
}

TEST(Letterbox, WholeScaleKeepsPixelsWhole) {
    const letterbox box = fit_picture(2800, 2100);
    // The remainder is tested and not the denominator, so the fraction need not be in lowest
    // terms.
    EXPECT_EQ(box.scale_num % box.scale_den, 0);
    EXPECT_EQ(picture_point(box, 2, 3).x, 1);
    EXPECT_EQ(picture_point(box, 2, 3).y, 1);
    EXPECT_EQ(picture_point(box, 2799, 2099).x, 1399);
}

TEST(Letterbox, OddSizesStayInsideTheWindow) {
    for (const auto& [w, h] :
         {std::pair{1366, 768}, std::pair{1280, 1024}, std::pair{3441, 1439}}) {
        const letterbox box = fit_picture(w, h);
        EXPECT_GE(box.x, 0);
        EXPECT_GE(box.y, 0);
        EXPECT_LE(box.x + box.width, w);
        EXPECT_LE(box.y + box.height, h);
        // At least one side fills the window, or the picture could have been larger. At 3441 x
        // 1439 the height does, and the exact width of 1918.67 has to be rounded, still without
        // leaving the window.
        EXPECT_TRUE(box.width == w || box.height == h) << w << "x" << h;
        // The picture's last pixel is still inside the picture, the one past it outside.
        const point last = picture_point(box, box.x + box.width - 1, box.y + box.height - 1);
        EXPECT_LE(last.x, 1399);
        EXPECT_LE(last.y, 1049);
        EXPECT_EQ(picture_point(box, box.x, box.y).x, 0);
    }
}

TEST(Letterbox, WindowPointIsTheFirstWindowPixelOfAPicturePixel) {
    // Scaled up, one to one, and down (a laptop's 1366 x 768, where some pixels are left out).
    for (const auto& [w, h] : {std::pair{1920, 1200}, std::pair{1400, 1050}, std::pair{1366, 768},
                               std::pair{1024, 768}}) {
        const letterbox box = fit_picture(w, h);
        for (int p = 0; p < screen_width; ++p) {
            // One loop serves both axes: the row runs from 0 to 1049 and then starts again while
            // the column goes on to 1399.
            const point at = window_point(box, {p, p % screen_height});
            const point back = picture_point(box, at.x, at.y);
            const point before = picture_point(box, at.x - 1, at.y - 1);
            // In a smaller window a picture pixel may have no window pixel, and the next one shown
            // is taken. At 1024 x 768, window columns 2 and 3 show picture columns 2 and 4, so
            // column 3 leads to window column 3 and back to 4, while the window column before it
            // still lies below 3.
            ASSERT_GE(back.x, p) << w << "x" << h << " pixel " << p;
            ASSERT_LT(before.x, p) << w << "x" << h << " pixel " << p;
            ASSERT_GE(back.y, p % screen_height);
            ASSERT_LT(before.y, p % screen_height);
            // At scale 1 or more no picture pixel is left out, so the way back must be exact.
            if (box.scale_num >= box.scale_den) {
                ASSERT_EQ(back.x, p) << w << "x" << h;
                ASSERT_EQ(back.y, p % screen_height) << w << "x" << h;
            }
        }
    }
}

} // namespace
} // namespace kelmo
