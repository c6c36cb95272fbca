#include "common/qt/fontpolicy.h"
#include "qtapp.h"

#include <QApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <gtest/gtest.h>

namespace {

QApplication& app() {
    return suitetest::qtApp();
}

TEST(FontPolicy, PointsBecomeThePixelsOfTheLayoutScreen) {
    EXPECT_EQ(common::layoutPixelSize(8), 11); // 10.67
    EXPECT_EQ(common::layoutPixelSize(9), 12);
    EXPECT_EQ(common::layoutPixelSize(10), 13); // 13.33
    EXPECT_EQ(common::layoutPixelSize(15), 20);
    EXPECT_EQ(common::layoutPixelSize(0), 0);
}

TEST(FontPolicy, LayoutFacesMapToTheirKindAtThePixelSize) {
    app();
    struct Case {
        const char* face;
        int px;
        bool bold;
        bool mono;
    };
    const Case cases[] = {{"MS Sans Serif", 11, false, false}, {"Tahoma", 11, true, false},
                          {"Small Fonts", 9, false, false},    {"Arial", 16, false, false},
                          {"Verdana", 12, false, false},       {"Courier New", 13, false, true},
                          {"courier new", 13, true, true},     {"Fixedsys", 15, false, true},
                          {"No Such Face", 11, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.face);
        const QFont f = common::layoutFont(c.face, c.px, c.bold);
        const QFontInfo info(f);
        EXPECT_EQ(f.pixelSize(), c.px);
        EXPECT_EQ(info.pixelSize(), c.px);
        EXPECT_EQ(info.bold(), c.bold);
        EXPECT_EQ(info.fixedPitch(), c.mono) << info.family().toStdString();
        EXPECT_EQ(common::isMonospaceLayoutFace(c.face), c.mono);
    }
    // All proportional faces share one family, so windows look alike.
    EXPECT_EQ(QFontInfo(common::layoutFont("Tahoma", 11)).family(),
              QFontInfo(common::layoutFont("MS Sans Serif", 11)).family());
}

TEST(FontPolicy, ApplicationFontIsTheCompactSansAt11Pixels) {
    common::applyFontPolicy(app());
    const QFont f = QApplication::font();
    EXPECT_EQ(QFontInfo(f).pixelSize(), common::kApplicationFontPixels);
    EXPECT_FALSE(QFontInfo(f).fixedPitch());
    // Compact: a typical label of the layouts stays about as wide as in the
    // layout's own face (Arial widths), not the 20 % more of a wide sans.
    const QFontMetrics fm(f);
    EXPECT_LE(fm.horizontalAdvance("Height: 10000 - Width: 100"), 140);
    // A face named by a layout alone lands on the policy's family.
    EXPECT_EQ(QFontInfo(QFont("MS Sans Serif")).family(), QFontInfo(f).family());
}

} // namespace
