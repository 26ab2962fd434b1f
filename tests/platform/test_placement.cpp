// Where the small windows open: beside what they concern, or in the corner
// of the main window's area that hides the least.
#include <gtest/gtest.h>

#include "gui/Placement.h"

using namespace orv;

TEST(Placement, BesideATargetOnTheFirstSideWithRoom) {
    const QRect screen(0, 0, 1920, 1080);
    const QSize cal(300, 220);
    struct Case {
        const char* what;
        QRect target;
        QPoint want;
    };
    const Case cases[] = {
        {"room on the right", QRect(600, 300, 560, 480), QPoint(1168, 300)},
        {"right edge: on the left", QRect(1300, 300, 560, 480), QPoint(992, 300)},
        {"whole width: below", QRect(0, 100, 1920, 480), QPoint(0, 588)},
        {"whole width, low: above", QRect(0, 700, 1920, 300), QPoint(0, 472)},
        // the right side has room but the tops would leave the screen: kept inside
        {"near the bottom", QRect(600, 950, 560, 100), QPoint(1168, 860)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QPoint p = placeBeside(c.target, cal, screen);
        EXPECT_EQ(p, c.want);
        EXPECT_FALSE(QRect(p, cal).intersects(c.target));
        EXPECT_TRUE(screen.contains(QRect(p, cal)));
    }
    // No side has room: inside the screen, over as little of the target as can be.
    const QRect big(10, 10, 1900, 1060);
    const QPoint p = placeBeside(big, cal, screen);
    EXPECT_TRUE(screen.contains(QRect(p, cal)));
}

TEST(Placement, TheCornerThatHidesTheLeast) {
    const QRect area(0, 30, 1920, 1000);
    const QSize call(345, 247);
    const QRect panel(0, 30, 1920, 380);
    struct Case {
        const char* what;
        QList<QRect> drawn;
        QPoint want;
    };
    const Case cases[] = {
        {"nothing drawn: bottom right", {}, QPoint(1567, 775)},
        {"desk buttons at the bottom right: top right", {QRect(1500, 700, 400, 300)}, QPoint(1567, 38)},
        {"panel on top, desk buttons bottom right: bottom left", {panel, QRect(1500, 700, 400, 300)}, QPoint(8, 775)},
        {"everything but the top left corner", {QRect(400, 30, 1520, 1000), QRect(0, 300, 400, 730)}, QPoint(8, 38)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(placeInCorner(area, call, c.drawn), c.want);
    }
}
