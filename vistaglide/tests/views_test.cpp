// The parameter graph windows and the preview window's controls, driven
// through their real controls on the offscreen platform.
#include "fixtures.h"
#include "ui/paramform.h"
#include "ui/previewform.h"

#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QMouseEvent>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <atomic>
#include <gtest/gtest.h>

using namespace vistaglide;
using namespace vistaglide::ui;
using vgtest::addPoint;

namespace {

// A project, a prompter and the links, with the hooks counted.
struct Views {
    common::ScriptedPrompter prompter;
    Project pr;
    ViewLinks links{pr, prompter};
    int edited = kCameraPath;
    int mapRedraws = 0, mapRebuilds = 0, editUpdates = 0, staleCalls = 0;

    Views() {
        for (int k = 0; k < 5; ++k)
            addPoint(pr, kCameraPath, {20.0 + 40 * k, 50, 10.0 + 5 * k, 4.0 + k});
        addPoint(pr, kTargetPath, {30, 200, 5});
        addPoint(pr, kTargetPath, {200, 200, 9});
        BuildCurves(pr);
        pr.TimelineStale = false;
        pr.onTimelineStale = [this] { ++staleCalls; };
        links.editedPath = [this] { return edited; };
        links.updateEdits = [this] { ++editUpdates; };
        links.redrawMap = [this](bool rebuild) {
            ++mapRedraws;
            if (rebuild) {
                ++mapRebuilds;
                BuildCurves(pr);
            }
            if (links.graphs) links.graphs->RefreshAll();
        };
    }
    double value(int path, int point, int column) const {
        return pr.Paths[path]
            .Points[static_cast<std::size_t>(point)]
            .Values[static_cast<std::size_t>(column)];
    }
};

struct Graphs : Views {
    TParamForms graphs{links};

    TParamForm* open(int kind = kGraphHeightKind) {
        TParamForm* f = graphs.CreateGraph();
        EXPECT_NE(f, nullptr);
        f->resize(420, 260);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(f));
        f->ParamBox->setCurrentIndex(kind);
        QApplication::processEvents();
        return f;
    }
    static QPoint handle(TParamForm* f, int index) {
        for (const GraphHandle& h : f->picture().handles)
            if (h.index == index) return {h.x, h.y};
        ADD_FAILURE() << "no handle " << index;
        return {};
    }
    QStringList captions() const {
        QStringList c;
        for (TParamForm* f : graphs.forms())
            c << f->windowTitle();
        return c;
    }
};

void mouse(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons,
           Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QMouseEvent e(type, QPointF(at), w->mapToGlobal(QPointF(at)), button, buttons, mods);
    QApplication::sendEvent(w, &e);
}

// The pointer comes to a handle (making it hot), presses, makes one move of
// dy pixels with the button held and lets go; moves count every 20 ms.
void dragVertically(QWidget* w, QPoint at, int dy) {
    mouse(w, QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton);
    QTest::qWait(25);
    mouse(w, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    mouse(w, QEvent::MouseMove, at + QPoint(0, dy), Qt::NoButton, Qt::LeftButton);
    mouse(w, QEvent::MouseButtonRelease, at + QPoint(0, dy), Qt::LeftButton, Qt::NoButton);
}

} // namespace

TEST(ParamFormWindow, DraggingAVelocityHandleMovesItsValueByTheMappedAmount) {
    Graphs g;
    TParamForm* f = g.open(kGraphVelocityKind);
    EXPECT_EQ(f->ParamBox->currentText(), "Velocity");
    const GraphLayout before = f->picture().layout;
    const double v2 = g.value(kCameraPath, 2, kColVelocity);
    const double v1 = g.value(kCameraPath, 1, kColVelocity);
    // Upwards by 20 pixels raises the velocity by 20 pixels' worth of the range.
    dragVertically(f->graphView(), Graphs::handle(f, 2), -20);
    const double want = v2 + (before.max - before.min) * 20 / before.height;
    EXPECT_NEAR(g.value(kCameraPath, 2, kColVelocity), want, 1e-9);
    EXPECT_EQ(g.value(kCameraPath, 1, kColVelocity), v1); // only the grabbed point
    EXPECT_TRUE(g.pr.Paths[0].Points[2].Selected);
    // The timeline turned stale, the map was redrawn with rebuilt curves and
    // the graph shows the new value.
    EXPECT_TRUE(g.pr.TimelineStale);
    EXPECT_EQ(g.staleCalls, 1);
    EXPECT_GE(g.mapRebuilds, 1);
    EXPECT_GT(g.editUpdates, 0);
    EXPECT_EQ(Graphs::handle(f, 2).y(), f->picture().layout.yOf(want));
    EXPECT_EQ(f->graphImage().pixelColor(Graphs::handle(f, 2)), QColor(170, 170, 255));

    // A move of 3 pixels or less is a click, not a drag: the value stays.
    const double now = g.value(kCameraPath, 2, kColVelocity);
    dragVertically(f->graphView(), Graphs::handle(f, 2), 3);
    EXPECT_EQ(g.value(kCameraPath, 2, kColVelocity), now);
}

TEST(ParamFormWindow, ArrowKeysNudgeTheSelectedPoints) {
    Graphs g;
    TParamForm* f = g.open(kGraphHeightKind);
    g.pr.Paths[0].Points[1].Selected = true;
    g.pr.Paths[0].Points[3].Selected = true;
    struct Key {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        double pixels; // positive raises
    };
    // Keys sent to the graph and to the parameter box, which takes none.
    for (QWidget* target : {f->graphView(), static_cast<QWidget*>(f->ParamBox)}) {
        for (const Key k :
             {Key{Qt::Key_Up, Qt::NoModifier, 1}, Key{Qt::Key_Up, Qt::ShiftModifier, 0.1},
              Key{Qt::Key_Down, Qt::NoModifier, -1}, Key{Qt::Key_Down, Qt::ShiftModifier, -0.1}}) {
            const GraphLayout L = f->picture().layout;
            const double z1 = g.value(kCameraPath, 1, kColZ), z3 = g.value(kCameraPath, 3, kColZ);
            const double z2 = g.value(kCameraPath, 2, kColZ);
            g.pr.TimelineStale = false;
            QTest::keyClick(target, k.key, k.mods);
            const double step = (L.max - L.min) * k.pixels / L.height;
            EXPECT_NEAR(g.value(kCameraPath, 1, kColZ), z1 + step, 1e-9) << k.key << " " << k.pixels;
            EXPECT_NEAR(g.value(kCameraPath, 3, kColZ), z3 + step, 1e-9);
            EXPECT_EQ(g.value(kCameraPath, 2, kColZ), z2);
            EXPECT_TRUE(g.pr.TimelineStale);
        }
        EXPECT_EQ(f->ParamBox->currentIndex(), kGraphHeightKind);
    }
}

TEST(ParamFormWindow, TheSixthGraphIsRefused) {
    Graphs g;
    for (int k = 0; k < 5; ++k)
        ASSERT_NE(g.graphs.CreateGraph(), nullptr);
    EXPECT_TRUE(g.prompter.log.empty());
    EXPECT_EQ(g.graphs.CreateGraph(), nullptr);
    EXPECT_EQ(g.graphs.count(), 5);
    ASSERT_EQ(g.prompter.log.size(), 1u);
    EXPECT_EQ(g.prompter.log[0].text, "The maximum number of graph windows has been reached!");
    // After one closes there is room again.
    g.graphs.forms()[2]->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(g.graphs.count(), 4);
    EXPECT_NE(g.graphs.CreateGraph(), nullptr);
}

TEST(ParamFormWindow, TheGraphWindowsGoWithTheirOwner) {
    Views v;
    QList<QPointer<TParamForm>> open;
    {
        TParamForms graphs{v.links};
        for (int k = 0; k < 4; ++k)
            open.push_back(graphs.CreateGraph());
        ASSERT_EQ(graphs.count(), 4);
    }
    for (const auto& f : open)
        EXPECT_TRUE(f.isNull());
    EXPECT_EQ(v.links.graphs, nullptr);
}

TEST(ParamFormWindow, ClosingAGraphRenumbersTheOthers) {
    Graphs g;
    g.open();
    TParamForm* second = g.open();
    TParamForm* third = g.open();
    EXPECT_EQ(g.captions(), (QStringList{"Camera Parameter Graph #0", "Camera Parameter Graph #1",
                                         "Camera Parameter Graph #2"}));
    second->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(g.captions(), (QStringList{"Camera Parameter Graph #0", "Camera Parameter Graph #1"}));
    EXPECT_EQ(third->windowTitle(), "Camera Parameter Graph #1");
}

TEST(ParamFormWindow, TheTargetPathWithAnotherKindIgnoresTheMouseAndKeys) {
    Graphs g;
    g.edited = kTargetPath;
    TParamForm* f = g.open(kGraphVelocityKind);
    EXPECT_FALSE(f->picture().drawn);
    const QImage& img = f->graphImage();
    for (int y = 0; y < img.height(); y += 7)
        for (int x = 0; x < img.width(); x += 7)
            ASSERT_EQ(img.pixel(x, y), qRgb(255, 255, 255)) << x << "," << y;
    const auto before = g.pr.Paths[kTargetPath].Points;
    const QPoint at(3, f->graphView()->height() / 2);
    dragVertically(f->graphView(), at, -30);
    QTest::keyClick(f->graphView(), Qt::Key_Up);
    for (std::size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(g.pr.Paths[1].Points[i].Values, before[i].Values);
        EXPECT_EQ(g.pr.Paths[1].Points[i].Selected, before[i].Selected);
    }
    EXPECT_FALSE(g.pr.TimelineStale);
    EXPECT_EQ(g.mapRedraws, 0);
    // The height of the target path is a graph like any other.
    f->ParamBox->setCurrentIndex(kGraphHeightKind);
    EXPECT_TRUE(f->picture().drawn);
    EXPECT_EQ(f->picture().handles.size(), 2u);
}

TEST(ParamFormWindow, ParamBoxSeparatorZoomAndStrip) {
    Graphs g;
    AddCommand(g.pr, "Zoom");
    AddParam(g.pr, 0, "Factor", 1.4);
    g.graphs.ParamListChanged();
    TParamForm* f = g.open(kGraphVelocityKind);
    ASSERT_EQ(f->ParamBox->count(), 4);
    EXPECT_EQ(f->ParamBox->itemText(2).toStdString(), kGraphSeparator);
    EXPECT_EQ(f->ParamBox->itemText(3), "Zoom (Factor)");
    // The separator cannot be chosen.
    f->ParamBox->setCurrentIndex(kGraphSeparatorKind);
    EXPECT_EQ(f->ParamBox->currentIndex(), kGraphVelocityKind);
    EXPECT_EQ(f->kind(), kGraphVelocityKind);
    f->ParamBox->setCurrentIndex(3);
    EXPECT_TRUE(f->picture().drawn);
    EXPECT_EQ(f->picture().handles[0].y, f->picture().layout.yOf(1.4));

    // Zoom on point 2: points 1 .. 3 fill the width.
    g.pr.Paths[0].Points[2].Selected = true;
    QTest::mouseClick(f->ZoomInButton, Qt::LeftButton);
    EXPECT_EQ(f->zoom(), (GraphZoom{1, 3}));
    ASSERT_EQ(f->picture().handles.size(), 3u);
    EXPECT_EQ(Graphs::handle(f, 1).x(), 3);
    EXPECT_EQ(Graphs::handle(f, 3).x(), f->graphView()->width() - 3);
    QTest::mouseClick(f->RightButton, Qt::LeftButton);
    EXPECT_EQ(f->zoom(), (GraphZoom{2, 4}));
    QTest::mouseClick(f->RightButton, Qt::LeftButton); // already at the end
    EXPECT_EQ(f->zoom(), (GraphZoom{2, 4}));
    QTest::mouseClick(f->ZoomOutButton, Qt::LeftButton);
    EXPECT_EQ(f->zoom(), (GraphZoom{}));

    // Pressing in the strip sets the preview position; the marker follows.
    QWidget* strip = f->stripView();
    const int x = 3 + (strip->width() - 6) / 2;
    mouse(strip, QEvent::MouseButtonPress, {x, 7}, Qt::LeftButton, Qt::LeftButton);
    const double q = g.links.PreviewPosition();
    EXPECT_NEAR(q, 2.0, 0.05); // evenly spaced points: the middle is point 2
    EXPECT_EQ(f->stripImage().pixelColor(x, 12), QColor(255, 0, 0));
    mouse(strip, QEvent::MouseButtonRelease, {x, 7}, Qt::LeftButton, Qt::NoButton);
}

TEST(ParamFormWindow, DeleteSelectedAsksAndMarksTheTimelineStale) {
    Graphs g;
    TParamForm* f = g.open();
    g.pr.Paths[0].Points[1].Selected = true;
    g.prompter.answers = {common::Answer::No, common::Answer::Yes};
    f->DeleteSelectedClick();
    EXPECT_EQ(g.pr.PointCount(kCameraPath), 5);
    f->DeleteSelectedClick();
    EXPECT_EQ(g.pr.PointCount(kCameraPath), 4);
    EXPECT_EQ(g.prompter.texts(),
              (std::vector<std::string>{"Delete selected control points. Are you sure?",
                                        "Delete selected control points. Are you sure?"}));
    EXPECT_TRUE(g.pr.TimelineStale);
    EXPECT_EQ(f->picture().handles.size(), 4u);
    // A zoom range past the new end shows the whole path.
    g.pr.Paths[0].Points[3].Selected = true;
    QTest::mouseClick(f->ZoomInButton, Qt::LeftButton);
    EXPECT_EQ(f->zoom(), (GraphZoom{1, 3}));
    g.prompter.answers = {common::Answer::Yes};
    f->DeleteSelectedClick();
    EXPECT_EQ(f->zoom(), (GraphZoom{}));
}

TEST(PreviewWindow, ControlsWithAndWithoutOpenGL) {
    Views v;
    TParamForms graphs(v.links);
    TPreviewForm preview(v.links);
    preview.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&preview));
    EXPECT_EQ(preview.windowTitle(), "Preview Window");
    // Either the OpenGL view or a message that says why there is none.
    auto* label = preview.findChild<QLabel*>("NoOpenGLLabel");
    EXPECT_EQ(preview.hasView(), TPreviewForm::OpenGLAvailable());
    if (!preview.hasView()) {
        ASSERT_NE(label, nullptr);
        EXPECT_TRUE(label->isVisible());
        EXPECT_TRUE(label->text().contains("OpenGL"));
    }
    // Playing without a model is refused.
    QTest::mouseClick(preview.PlayButton, Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !preview.playing(); }, 10000));
    ASSERT_FALSE(v.prompter.texts().empty());
    EXPECT_EQ(v.prompter.texts().back(),
              "3D terrain model has not yet been created\n"
              "(Hint: Use button in the bottom right corner of the preview window)");

    // Detail: Adaptive unless the user picks Uniform, whose polygon size the
    // spin box sets.
    EXPECT_EQ(preview.detail(), DetailMode::Adaptive);
    EXPECT_FALSE(preview.PolySizeEdit->isEnabled());
    QTest::keyClick(preview.DetailCombo, Qt::Key_Up);
    EXPECT_EQ(preview.detail(), DetailMode::Uniform);
    // The spin box changes PolySize for the next model, by its arrows only.
    EXPECT_EQ(preview.PolySizeEdit->value(), 4);
    QTest::keyClick(preview.PolySizeEdit, Qt::Key_Down);
    EXPECT_EQ(v.pr.PolySize, 3);
    QTest::keyClicks(preview.PolySizeEdit, "0-1x");
    EXPECT_EQ(preview.PolySizeEdit->value(), 3);
    EXPECT_EQ(v.pr.PolySize, 3);
    QTest::mouseClick(preview.CreateModelButton, Qt::LeftButton);
    ASSERT_TRUE(preview.hasModel());
    EXPECT_EQ(preview.model()->terrain.cols, 86);

    // A stopped build keeps the model there was.
    const PreviewModel* built = preview.model();
    v.links.runWorker = [](std::unique_ptr<Worker> w, std::function<void(Worker&)> done) {
        std::atomic<bool> stop{true};
        common::Progress p;
        p.stop = &stop;
        w->run(p);
        done(*w);
    };
    v.pr.PolySize = 1;
    preview.BuildModel();
    EXPECT_EQ(preview.model(), built);
    // So does a stopped adaptive one; a finished one holds the detail levels
    // of the whole grid, made behind the progress label.
    QTest::keyClick(preview.DetailCombo, Qt::Key_Down);
    preview.BuildModel();
    EXPECT_EQ(preview.model(), built);
    std::vector<std::string> labels;
    v.links.runWorker = [&](std::unique_ptr<Worker> w, std::function<void(Worker&)> done) {
        w->label = [&](const std::string& s) { labels.push_back(s); };
        w->run({});
        done(*w);
    };
    preview.BuildModel();
    ASSERT_NE(preview.model()->lod, nullptr);
    EXPECT_EQ(preview.model()->lod->width(), v.pr.MapWidth);
    EXPECT_EQ(labels.back(), "Calculating Detail Levels...");

    // Buttons and the track bar.
    QTest::mouseClick(preview.ForwardButton, Qt::LeftButton);
    QTest::mouseClick(preview.ForwardButton, Qt::LeftButton);
    EXPECT_EQ(preview.position(), 2.0);
    EXPECT_EQ(preview.PreviewTrack->value(), 500);
    preview.PreviewTrack->setValue(625);
    EXPECT_DOUBLE_EQ(preview.position(), 2.5);
    QTest::mouseClick(preview.RewindButton, Qt::LeftButton);
    EXPECT_EQ(preview.position(), 2.0);
    QTest::mouseClick(preview.RewindButton, Qt::LeftButton);
    EXPECT_EQ(preview.position(), 1.0);
    EXPECT_EQ(preview.PreviewTrack->value(), 250);

    // Real-time playback on a straight stretch: about 1 unit per 0.2 s at velocity 5.
    v.pr.Paths[0].Points.clear();
    vgtest::cameraPath(v.pr, {{10, 10}, {210, 10}}, 30, 5);
    BuildCurves(v.pr);
    QTest::mouseClick(preview.StopButton, Qt::LeftButton);
    EXPECT_EQ(preview.position(), 0.0);
    // The flight is timed to its last frame: a loaded machine may run the
    // stop click long after it, and no frame moves the camera meanwhile.
    QElapsedTimer clock;
    qint64 lastFrame = 0;
    const QMetaObject::Connection ticks =
        QObject::connect(preview.PreviewTimer, &QTimer::timeout, [&] { lastFrame = clock.elapsed(); });
    clock.start();
    QTest::mouseClick(preview.PlayButton, Qt::LeftButton);
    EXPECT_TRUE(preview.playing());
    QTest::qWait(600);
    EXPECT_TRUE(QTest::qWaitFor([&] { return lastFrame >= 500; }, 10000));
    QTest::mouseClick(preview.PlayButton, Qt::LeftButton);
    QObject::disconnect(ticks);
    const double seconds = lastFrame / 1000.0;
    EXPECT_FALSE(preview.playing());
    const double flown = preview.position() * 200;
    EXPECT_GT(flown, 5 * seconds * 0.6);
    EXPECT_LE(flown, 5 * seconds * 1.01);

    // An open path stops at its end.
    preview.SetPosition(0.999);
    QTest::mouseClick(preview.PlayButton, Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !preview.playing(); }, 10000));
    EXPECT_EQ(preview.position(), 1.0);
    EXPECT_EQ(preview.windowTitle(), "Preview Window");
    // One point is not enough.
    v.pr.Paths[0].Points.pop_back();
    QTest::mouseClick(preview.PlayButton, Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !preview.playing(); }, 10000));
    ASSERT_FALSE(v.prompter.texts().empty());
    EXPECT_EQ(v.prompter.texts().back(), "Not enough control points to preview");
}

// The Detail controls show the project's setting when the window opens and
// after another project comes, and the user's choice goes into the project,
// which builds the model that way.
TEST(PreviewWindow, DetailIsTheProjectsSetting) {
    Views v;
    v.pr.Detail = 0;
    v.pr.DetailError = 2.5;
    v.pr.PolySize = 8;
    TPreviewForm preview(v.links);
    preview.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&preview));
    EXPECT_EQ(preview.DetailCombo->currentText(), "Uniform");
    EXPECT_EQ(preview.ErrorEdit->value(), 2.5);
    EXPECT_TRUE(preview.PolySizeEdit->isEnabled());
    EXPECT_FALSE(preview.ErrorEdit->isEnabled());
    QTest::mouseClick(preview.CreateModelButton, Qt::LeftButton);
    ASSERT_TRUE(preview.hasModel());
    EXPECT_EQ(preview.model()->lod, nullptr);

    QTest::keyClick(preview.DetailCombo, Qt::Key_Down);
    EXPECT_EQ(v.pr.Detail, 1);
    preview.ErrorEdit->selectAll();
    QTest::keyClicks(preview.ErrorEdit, "3.5");
    QTest::keyClick(preview.ErrorEdit, Qt::Key_Enter);
    EXPECT_EQ(v.pr.DetailError, 3.5);
    QTest::mouseClick(preview.CreateModelButton, Qt::LeftButton);
    ASSERT_TRUE(preview.hasModel());
    EXPECT_NE(preview.model()->lod, nullptr);

    // Another project: its settings are shown, none of the old stays.
    ResetProject(v.pr);
    v.pr.Detail = 0;
    v.pr.DetailError = 0.75;
    preview.DropModel();
    EXPECT_EQ(preview.DetailCombo->currentText(), "Uniform");
    EXPECT_EQ(preview.ErrorEdit->value(), 0.75);
    EXPECT_EQ(preview.PolySizeEdit->value(), 4);
    EXPECT_EQ(v.pr.Detail, 0);
    EXPECT_EQ(v.pr.DetailError, 0.75);
}

TEST(PreviewWindow, ATerrainTooBigForPolySizeIsBuiltCoarserAndTheUserToldOnce) {
    Views v;
    // The largest terrain, not imported: a flat grid that holds nothing,
    // with the window's vertex limit lowered to keep the model small.
    v.pr.MapWidth = v.pr.MapHeight = 16385;
    v.pr.Heights.resize(16385, 16385);
    TPreviewForm preview(v.links);
    preview.maxModelVertices = 129 * 129;
    preview.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&preview));
    const std::string notice =
        "The terrain (16385 x 16385 points) is too big for a 3-D model at polygon size 1: "
        "it would take 268468225 vertices, more than the 16641 the preview is built from. "
        "The model is built at polygon size 128 instead; the setting stays 1.";
    auto told = [&] {
        const auto t = v.prompter.texts();
        return std::count(t.begin(), t.end(), notice);
    };
    QTest::keyClick(preview.DetailCombo, Qt::Key_Up); // the uniform model
    for (int k = 0; k < 3; ++k)
        QTest::keyClick(preview.PolySizeEdit, Qt::Key_Down);
    ASSERT_EQ(v.pr.PolySize, 1);
    QTest::mouseClick(preview.CreateModelButton, Qt::LeftButton);
    ASSERT_TRUE(preview.hasModel());
    EXPECT_EQ(preview.model()->terrain.polySize, 128);
    EXPECT_EQ(preview.model()->terrain.cols, 129);
    EXPECT_EQ(preview.model()->terrain.rows, 129);
    EXPECT_EQ(told(), 1);
    // The setting is the user's.
    EXPECT_EQ(preview.PolySizeEdit->value(), 1);
    EXPECT_EQ(v.pr.PolySize, 1);
    // Told once: a second build says nothing more.
    QTest::mouseClick(preview.CreateModelButton, Qt::LeftButton);
    EXPECT_EQ(told(), 1);
    EXPECT_EQ(v.prompter.log.size(), 1u);
}
