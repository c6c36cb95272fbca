/*
 * Checks where a window reappears. placeWindow keeps the remembered top-left corner only when the
 * whole title-bar strip, 24 pixels high and as wide as the frame, lies inside the known screens.
 * Otherwise it centres the frame on the primary screen.
 */
#include "common/qt/windowplace.h"

#include <gtest/gtest.h>

namespace {

TEST(WindowPlace, RememberedCornerOnlyWhenTheWholeTitleBarIsOnAScreen) {
    const QRect primary(0, 0, 1600, 1200);
    const QRect right(1600, 0, 1280, 1024); // a second screen to the right
    const QSize frame(608, 420);
    // (1600 - 608) / 2 = 496 and (1200 - 420) / 2 = 390.
    const QPoint centred(496, 390);
    struct Case {
        const char* what;
        QPoint remembered;
        std::vector<QRect> screens;
        QPoint expected;
    };
    // At (992, 1176) the strip ends at 1600 by 1200, exactly the screen's corner, so it is kept;
    // 993 pushes it one pixel out. The strip at 1300 spans both screens and is accepted as a
    // whole, while 1010 + 24 runs past the second screen's 1024 rows.
    const Case cases[] = {
        {"inside", {100, 50}, {primary}, {100, 50}},
        {"touching the bottom-right corner", {992, 1176}, {primary}, {992, 1176}},
        {"far right and above", {5000, -300}, {primary}, centred},
        {"title bar one pixel above the top", {100, -1}, {primary}, centred},
        {"title bar one pixel past the right edge", {993, 100}, {primary}, centred},
        {"below the screen", {100, 1190}, {primary}, centred},
        {"on the second screen", {1700, 100}, {primary, right}, {1700, 100}},
        {"across both screens", {1300, 100}, {primary, right}, {1300, 100}},
        {"below the shorter second screen", {1700, 1010}, {primary, right}, centred},
        {"no screens known", {100, 50}, {}, centred},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(common::placeWindow(c.remembered, frame, 24, c.screens, primary), c.expected);
    }
}

TEST(WindowPlace, AWindowLargerThanTheScreenKeepsItsTitleBarOnIt) {
    const QRect primary(0, 20, 800, 600);
    // A frame larger than the screen goes to the screen's top-left corner, so the title bar stays
    // reachable.
    EXPECT_EQ(common::placeWindow({-50, -50}, {1000, 700}, 24, {primary}, primary), QPoint(0, 20));
}

} // namespace
