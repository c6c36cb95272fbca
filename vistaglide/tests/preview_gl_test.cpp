// The preview window drawing with OpenGL on an X display (Xvfb with Mesa's
// software renderer under `make test`). Skipped when no display answers or
// it offers no OpenGL.
#include "common/testing/qtmain.h"
#include "fixtures.h"
#include "ui/previewform.h"

#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <cstdlib>
#include <gtest/gtest.h>

using namespace vistaglide;
using namespace vistaglide::ui;

namespace {

struct ColourCounts {
    double sky = 0, terrain = 0, water = 0, black = 0;
};

// Shares of the frame's pixels by colour: the light blue of the sky, the
// greys of the lit white terrain, the deep blue of the water.
ColourCounts classify(const QImage& frame) {
    ColourCounts c;
    const QImage img = frame.convertToFormat(QImage::Format_RGB32);
    const double total = static_cast<double>(img.width()) * img.height();
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QRgb p = img.pixel(x, y);
            const int r = qRed(p), g = qGreen(p), b = qBlue(p);
            if (r + g + b < 10)
                c.black += 1;
            else if (std::abs(r - g) < 12 && std::abs(g - b) < 12)
                c.terrain += 1;
            else if (b > r + 20 && g > r + 10 && 2 * g > b)
                c.sky += 1;
            else if (b > 2 * r + 40 && b > 2 * g + 40)
                c.water += 1;
        }
    c.sky /= total;
    c.terrain /= total;
    c.water /= total;
    c.black /= total;
    return c;
}

double differingShare(const QImage& a, const QImage& b) {
    const QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
    if (x.size() != y.size()) return 1;
    long long n = 0;
    for (int r = 0; r < x.height(); ++r)
        for (int c = 0; c < x.width(); ++c)
            if (x.pixel(c, r) != y.pixel(c, r)) ++n;
    return static_cast<double>(n) / (static_cast<double>(x.width()) * x.height());
}

class PreviewGL : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!suitetest::onDisplay()) GTEST_SKIP() << "no X display";
        if (!TPreviewForm::OpenGLAvailable()) GTEST_SKIP() << "no OpenGL on this display";
        vgtest::demoProject(pr, -8.0);
        preview = std::make_unique<TPreviewForm>(links);
        preview->resize(400, 330);
        preview->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(preview.get()));
        ASSERT_TRUE(preview->hasView());
    }
    QImage frame() {
        preview->Refresh(false);
        return preview->grabFrame();
    }

    common::ScriptedPrompter prompter;
    Project pr;
    ViewLinks links{pr, prompter};
    std::unique_ptr<TPreviewForm> preview;
};

} // namespace

TEST_F(PreviewGL, DemoFrameShowsSkyTerrainAndWater) {
    // Without a model only the clear colour shows, with a line that says so.
    ColourCounts c = classify(frame());
    EXPECT_GT(c.black, 0.99);
    auto* noModel = preview->findChild<QLabel*>("NoModelLabel");
    ASSERT_NE(noModel, nullptr);
    EXPECT_TRUE(noModel->isVisible());
    EXPECT_TRUE(noModel->text().contains("Create Model"));
    QTest::mouseClick(preview->CreateModelButton, Qt::LeftButton);
    ASSERT_TRUE(preview->hasModel());
    EXPECT_FALSE(noModel->isVisible());
    preview->SetPosition(1.5);
    const QImage img = frame();
    ASSERT_FALSE(img.isNull());
    c = classify(img);
    EXPECT_GT(c.sky, 0.05) << "sky share";
    EXPECT_GT(c.terrain, 0.05) << "terrain share";
    EXPECT_GT(c.water, 0.01) << "water share";
    // The sky is above the terrain: the top row is sky, the bottom row is not.
    const QImage rgb = img.convertToFormat(QImage::Format_RGB32);
    EXPECT_GT(classify(rgb.copy(0, 0, rgb.width(), 4)).sky, 0.9);
    EXPECT_LT(classify(rgb.copy(0, rgb.height() - 4, rgb.width(), 4)).sky, 0.1);
}

TEST_F(PreviewGL, PositionsBankAndPolySizeChangeTheFrame) {
    // PolySize is the uniform model's.
    EXPECT_FALSE(preview->PolySizeEdit->isEnabled());
    QTest::keyClick(preview->DetailCombo, Qt::Key_Up); // Adaptive -> Uniform
    ASSERT_EQ(preview->detail(), DetailMode::Uniform);
    EXPECT_TRUE(preview->PolySizeEdit->isEnabled());
    EXPECT_FALSE(preview->ErrorEdit->isEnabled());
    QTest::keyClick(preview->PolySizeEdit, Qt::Key_Down); // 4 -> 3
    QTest::mouseClick(preview->CreateModelButton, Qt::LeftButton);
    ASSERT_TRUE(preview->hasModel());
    const TerrainBlocks& m = preview->model()->terrain;
    EXPECT_EQ(m.cols, 86);
    EXPECT_EQ(m.rows, 86);
    EXPECT_EQ(m.at(85, 85)[3], 255.0f);

    preview->SetPosition(0);
    const QImage q0 = frame();
    QTest::mouseClick(preview->ForwardButton, Qt::LeftButton);
    EXPECT_EQ(preview->position(), 1.0);
    const QImage q1 = frame();
    EXPECT_GT(differingShare(q0, q1), 0.2);

    // The demo's "camb" command banks the view once the automatic bank is off.
    const int cambColumn = CommandColumn(pr, 1);
    ASSERT_EQ(pr.Commands[1].ScriptName, "camb");
    for (auto& p : pr.Paths[0].Points)
        p.Values[static_cast<std::size_t>(cambColumn)] = 0;
    pr.AutoBank = false;
    BuildCurves(pr);
    const QImage level = frame();
    EXPECT_EQ(preview->lastView().bank, 0.0);
    for (auto& p : pr.Paths[0].Points)
        p.Values[static_cast<std::size_t>(cambColumn)] = 25;
    BuildCurves(pr);
    const QImage banked = frame();
    EXPECT_DOUBLE_EQ(preview->lastView().bank, 25.0);
    EXPECT_GT(differingShare(level, banked), 0.2);
    // The roll turns the horizon: the sky reaches lower on one side of the
    // top half than on the other.
    auto skyDepth = [](const QImage& img, int x) {
        const QImage col = img.convertToFormat(QImage::Format_RGB32).copy(x, 0, 1, img.height());
        int y = 0;
        while (y < col.height() && classify(col.copy(0, y, 1, 1)).sky > 0)
            ++y;
        return y;
    };
    const int w = banked.width();
    EXPECT_LE(std::abs(skyDepth(level, w / 5) - skyDepth(level, 4 * w / 5)), 8);
    EXPECT_GT(std::abs(skyDepth(banked, w / 5) - skyDepth(banked, 4 * w / 5)), 20);
    // With the automatic bank on, the command is not used.
    pr.AutoBank = true;
    frame();
    EXPECT_NE(preview->lastView().bank, 25.0);
}

TEST_F(PreviewGL, PlaybackFollowsThePathSpeedInRealTime) {
    QTest::mouseClick(preview->CreateModelButton, Qt::LeftButton);
    // A straight level stretch of 200 units flown at 20 units per second.
    pr.Paths[0].Points.clear();
    vgtest::cameraPath(pr, {{20, 60}, {220, 60}}, 70, 20);
    pr.Paths[0].Points[0].Values.resize(static_cast<std::size_t>(pr.ColumnCount(0)), 1.414);
    pr.Paths[0].Points[1].Values.resize(static_cast<std::size_t>(pr.ColumnCount(0)), 1.414);
    BuildCurves(pr);
    QTest::mouseClick(preview->StopButton, Qt::LeftButton);
    // Timed to the last frame drawn: on a loaded machine the stop click may
    // come long after it, and nothing moves the camera in between.
    QElapsedTimer clock;
    qint64 lastFrame = 0;
    const QMetaObject::Connection ticks =
        QObject::connect(preview->PreviewTimer, &QTimer::timeout, [&] { lastFrame = clock.elapsed(); });
    clock.start();
    QTest::mouseClick(preview->PlayButton, Qt::LeftButton);
    ASSERT_TRUE(preview->playing());
    QTest::qWait(1500);
    EXPECT_TRUE(QTest::qWaitFor([&] { return lastFrame >= 1400 && preview->framesPlayed() >= 10; }, 10000));
    QTest::mouseClick(preview->PlayButton, Qt::LeftButton);
    QObject::disconnect(ticks);
    const double seconds = lastFrame / 1000.0;
    EXPECT_FALSE(preview->playing());
    // The flight keeps to real time however fast the frames come.
    const double flown = preview->position() * 200;
    EXPECT_GT(flown, 20 * seconds * 0.75) << seconds << " s";
    EXPECT_LE(flown, 20 * seconds * 1.01) << seconds << " s";
    // At least ten frames were drawn: the rate was shown.
    EXPECT_GT(preview->lastFps(), 0.0);
    EXPECT_EQ(preview->windowTitle(), "Preview Window");
}

TEST_F(PreviewGL, AdaptiveFrameNearTheGroundKeepsFullDetailClose) {
    // The camera two units over the ground looking along it: the adaptive
    // model (the default) draws full detail where the camera is and the
    // picture matches the full-detail uniform model's within the error.
    pr.WaterLevel = -1000;
    pr.Paths[0].Points.clear();
    vgtest::cameraPath(pr, {{40, 60}, {200, 160}}, 0, 20);
    for (auto& p : pr.Paths[0].Points) {
        p.Values.resize(static_cast<std::size_t>(pr.ColumnCount(0)), 1.414);
        p.Values[kColZ] =
            pr.HeightAt(static_cast<long long>(p.Values[kColX]), static_cast<long long>(p.Values[kColY])) + 2;
    }
    pr.Paths[kTargetPath].Points.clear();
    vgtest::addPoint(pr, kTargetPath, {120, 100, pr.HeightAt(120, 100)});
    vgtest::addPoint(pr, kTargetPath, {250, 200, pr.HeightAt(250, 200)});
    BuildCurves(pr);
    ASSERT_EQ(preview->detail(), DetailMode::Adaptive);
    QTest::mouseClick(preview->CreateModelButton, Qt::LeftButton);
    ASSERT_TRUE(preview->hasModel());
    ASSERT_NE(preview->model()->lod, nullptr);
    preview->SetPosition(0.2);
    const QImage adaptive = frame();
    if (std::getenv("VG_DUMP")) adaptive.save("/tmp/vg_adaptive.png");
    const terrain::LodTerrain& lod = *preview->model()->lod;
    const terrain::LodSelection* sel = preview->lodSelection();
    ASSERT_NE(sel, nullptr);
    ASSERT_FALSE(sel->draws.empty());
    EXPECT_LE(sel->screenError, 1.0);
    // The block under the camera is at full detail, others are coarser.
    const PreviewView& v = preview->lastView();
    int under = -1, coarsest = lod.leafDepth();
    for (const terrain::LodDraw& d : sel->draws) {
        const terrain::LodNode& n = lod.node(d.node);
        coarsest = std::min<int>(coarsest, n.depth);
        if (v.eye.x >= n.x0 && v.eye.x <= lod.vertexX(n, n.cols - 1) && v.eye.y >= n.y0 &&
            v.eye.y <= lod.vertexY(n, n.rows - 1))
            under = n.depth;
    }
    EXPECT_EQ(under, lod.leafDepth());
    EXPECT_LT(coarsest, lod.leafDepth());
    const ColourCounts c = classify(adaptive);
    EXPECT_GT(c.terrain, 0.1);
    EXPECT_GT(c.sky, 0.05);

    // The uniform model at full detail from the same place.
    QTest::keyClick(preview->DetailCombo, Qt::Key_Up);
    preview->PolySizeEdit->setValue(1);
    QTest::mouseClick(preview->CreateModelButton, Qt::LeftButton);
    ASSERT_EQ(preview->model()->lod, nullptr);
    const QImage uniform = frame();
    if (std::getenv("VG_DUMP")) uniform.save("/tmp/vg_uniform.png");
    const QImage a = adaptive.convertToFormat(QImage::Format_RGB32),
                 u = uniform.convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(a.size(), u.size());
    long long off = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = u.pixel(x, y);
            if (std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) +
                    std::abs(qBlue(p) - qBlue(q)) >
                48)
                ++off;
        }
    EXPECT_LT(static_cast<double>(off) / (a.width() * a.height()), 0.02);

    // A larger error allowed takes effect at once.
    QTest::keyClick(preview->DetailCombo, Qt::Key_Down);
    QTest::mouseClick(preview->CreateModelButton, Qt::LeftButton);
    frame();
    const std::size_t fine = preview->lodSelection()->triangles;
    preview->ErrorEdit->selectAll();
    QTest::keyClicks(preview->ErrorEdit, "8");
    QTest::keyClick(preview->ErrorEdit, Qt::Key_Enter);
    EXPECT_DOUBLE_EQ(preview->detailError(), 8.0);
    frame();
    EXPECT_EQ(preview->lodSelection()->threshold, 8.0);
    EXPECT_LE(preview->lodSelection()->triangles, fine);
    EXPECT_LE(preview->lodSelection()->screenError, 8.0);
}
