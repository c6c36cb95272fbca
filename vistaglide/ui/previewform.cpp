#include "ui/previewform.h"
#include "common/numtext.h"
#include "common/qt/qtprompter.h"
#include "ui/paramform.h"
#include "workers/workers.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLWidget>
#include <QPointer>
#include <QSlider>
#include <QSpinBox>
#include <QStyle>
#include <QSurfaceFormat>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <GL/gl.h>
#include <GL/glu.h>

namespace vistaglide::ui {

namespace {

const char* const kCaption = "Preview Window";
const char* const kTitle = "Vistaglide";

QSurfaceFormat previewFormat() {
    QSurfaceFormat f;
    f.setRenderableType(QSurfaceFormat::OpenGL);
    // The fixed-function pipeline (display lists, lights, GLU) needs a
    // compatibility context.
    f.setProfile(QSurfaceFormat::CompatibilityProfile);
    f.setVersion(2, 1);
    f.setDepthBufferSize(24);
    f.setSwapBehavior(QSurfaceFormat::DoubleBuffer);
    return f;
}

void material(float r, float g, float b, float a) {
    const GLfloat c[4] = {r, g, b, a};
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, c);
}

} // namespace

// What one frame draws, taken from the project when the frame is asked
// for, so that painting never reads the project.
struct PreviewFrame {
    PreviewView view;
    double zoom = 1.414;
    double aspect = 1;
    bool smooth = false;
    double skyX = 0, skyY = 0, skyAlt = 0;
    double waterLevel = 0;
};

// The OpenGL view. Display lists: base + 0 the terrain, base + 1 the water
// plane, base + 2 the sky cap. They are compiled here on the user-interface
// thread from the arrays that the model worker computed, so the context
// never changes threads.
class PreviewGLView : public QOpenGLWidget {
  public:
    explicit PreviewGLView(QWidget* parent) : QOpenGLWidget(parent) {
        setFormat(previewFormat());
        setObjectName("PreviewView");
        setMinimumSize(64, 48);
    }
    ~PreviewGLView() override {
        if (context()) {
            makeCurrent();
            freeLists();
            doneCurrent();
        }
    }

    void setModel(std::shared_ptr<const PreviewModel> m) {
        model_ = std::move(m);
        if (context() && context()->isValid()) {
            makeCurrent();
            compile();
            doneCurrent();
        }
    }
    void setFrame(const PreviewFrame& f) { frame_ = f; }
    bool listsReady() const { return base_ != 0; }

  protected:
    void initializeGL() override {
        base_ = 0;
        connect(context(), &QOpenGLContext::aboutToBeDestroyed, this,
                [this] {
                    makeCurrent();
                    freeLists();
                    doneCurrent();
                },
                Qt::DirectConnection);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glEnable(GL_CULL_FACE);
        glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
        const GLfloat ambient[4] = {0.1f, 0.1f, 0.1f, 1.0f};
        const GLfloat diffuse[4] = {0.7f, 0.7f, 0.7f, 1.0f};
        glLightfv(GL_LIGHT0, GL_AMBIENT, ambient);
        glLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
        glEnable(GL_LIGHT0);
        glEnable(GL_LIGHTING);
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        glClearColor(0, 0, 0, 1);
        if (model_) compile();
    }

    void paintGL() override {
        const PreviewFrame& f = frame_;
        glShadeModel(f.smooth ? GL_SMOOTH : GL_FLAT);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        const Frustum fr = PreviewFrustum(f.zoom, f.aspect);
        glFrustum(fr.left, fr.right, fr.bottom, fr.top, fr.nearPlane, fr.farPlane);
        glMatrixMode(GL_MODELVIEW);
        // The picture is opaque: alpha stays 1 where the water blends.
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
        if (!f.view.valid) return;
        glLoadIdentity();
        glRotated(f.view.bank, 0, 0, 1);
        gluLookAt(f.view.eye.x, f.view.eye.y, f.view.eye.z, f.view.target.x, f.view.target.y, f.view.target.z, 0,
                  0, 1);
        const GLfloat light[4] = {2048, 2048, 2048, 1};
        glLightfv(GL_LIGHT0, GL_POSITION, light);
        if (base_ == 0) return;
        glCallList(base_);
        glPushMatrix();
        glTranslated(f.skyX, f.skyY, f.skyAlt);
        glCallList(base_ + 2);
        glPopMatrix();
        glEnable(GL_BLEND);
        glPushMatrix();
        glTranslated(0, 0, f.waterLevel);
        glCallList(base_ + 1);
        glPopMatrix();
        glDisable(GL_BLEND);
    }

  private:
    void freeLists() {
        if (base_ != 0) glDeleteLists(base_, 3);
        base_ = 0;
    }

    void compile() {
        freeLists();
        if (!model_) return;
        const GLuint base = glGenLists(3);
        if (base == 0) return;
        const TerrainMesh& m = model_->terrain;
        glNewList(base, GL_COMPILE);
        material(1, 1, 1, 1);
        for (int i = 0; i + 1 < m.rows; ++i) {
            glBegin(GL_QUAD_STRIP);
            for (int j = 0; j < m.cols; ++j) {
                const std::size_t a = m.index(j, i + 1), b = m.index(j, i);
                glNormal3fv(&m.normals[a]);
                glVertex3fv(&m.vertices[a]);
                glNormal3fv(&m.normals[b]);
                glVertex3fv(&m.vertices[b]);
            }
            glEnd();
        }
        glEndList();

        const double w = model_->waterWidth, h = model_->waterHeight;
        glNewList(base + 1, GL_COMPILE);
        material(0, 0, 1, 0.75f);
        glBegin(GL_QUADS);
        glNormal3d(0, 0, 1);
        glVertex3d(0, 0, 0);
        glVertex3d(w, 0, 0);
        glVertex3d(w, h, 0);
        glVertex3d(0, h, 0);
        glNormal3d(0, 0, -1);
        glVertex3d(0, h, 0);
        glVertex3d(w, h, 0);
        glVertex3d(w, 0, 0);
        glVertex3d(0, 0, 0);
        glEnd();
        glEndList();

        const SkyCap& sky = model_->sky;
        glNewList(base + 2, GL_COMPILE);
        material(0.5f, 0.7f, 1.0f, 1.0f);
        glBegin(GL_QUADS);
        glNormal3d(0, 0, 1);
        for (int i = -kSkyHalf; i < kSkyHalf; ++i)
            for (int j = -kSkyHalf; j < kSkyHalf; ++j)
                for (auto [a, b] : {std::pair{i, j}, {i, j + 1}, {i + 1, j + 1}, {i + 1, j}}) {
                    const auto c = sky.corner(a, b);
                    glVertex3d(c[0], c[1], c[2]);
                }
        glEnd();
        glEndList();
        base_ = base;
    }

    std::shared_ptr<const PreviewModel> model_;
    PreviewFrame frame_;
    GLuint base_ = 0;
};

bool TPreviewForm::OpenGLAvailable() {
    static int available = -1;
    if (available >= 0) return available == 1;
    available = 0;
    // Platforms that draw windows into plain memory cannot show an OpenGL
    // widget, even where they could make a context.
    const QString platform = QGuiApplication::platformName();
    for (const char* raster : {"offscreen", "minimal", "linuxfb", "vnc"})
        if (platform == QLatin1String(raster)) return false;
    QOpenGLContext ctx;
    ctx.setFormat(previewFormat());
    if (!ctx.create() || ctx.isOpenGLES()) return false;
    QOffscreenSurface surface;
    surface.setFormat(ctx.format());
    surface.create();
    if (!surface.isValid() || !ctx.makeCurrent(&surface)) return false;
    // A core profile context has no fixed-function pipeline.
    const bool core = ctx.format().profile() == QSurfaceFormat::CoreProfile;
    const GLubyte* version = glGetString(GL_VERSION);
    available = !core && version != nullptr ? 1 : 0;
    ctx.doneCurrent();
    return available == 1;
}

TPreviewForm::TPreviewForm(ViewLinks& links, QWidget* parent) : QWidget(parent, Qt::Tool), links_(links) {
    setObjectName("PreviewForm");
    setWindowTitle(kCaption);
    links_.preview = this;

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (OpenGLAvailable()) {
        view_ = new PreviewGLView(this);
        layout->addWidget(view_, 1);
    } else {
        noGL_ = new QLabel("The 3-D preview needs OpenGL, which this display does not offer.\n"
                           "Everything else works without it.",
                           this);
        noGL_->setObjectName("NoOpenGLLabel");
        noGL_->setAlignment(Qt::AlignCenter);
        noGL_->setWordWrap(true);
        noGL_->setMinimumSize(64, 48);
        layout->addWidget(noGL_, 1);
    }

    // The tool bar along the bottom.
    auto* bar = new QWidget(this);
    bar->setObjectName("ToolBar1");
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(2);
    auto button = [&](const char* name, QStyle::StandardPixmap icon, const char* hint) {
        auto* b = new QToolButton(bar);
        b->setObjectName(name);
        b->setIcon(style()->standardIcon(icon));
        b->setToolTip(hint);
        b->setAutoRaise(true);
        row->addWidget(b);
        return b;
    };
    RewindButton = button("RewindButton", QStyle::SP_MediaSkipBackward, "Rewind to previous control point");
    PlayButton = button("PlayButton", QStyle::SP_MediaPlay, "Play/Pause the preview");
    StopButton = button("StopButton", QStyle::SP_MediaStop, "Stop the preview");
    ForwardButton = button("ForwardButton", QStyle::SP_MediaSkipForward, "Forward to the next control point");
    PreviewTrack = new QSlider(Qt::Horizontal, bar);
    PreviewTrack->setObjectName("PreviewTrack");
    PreviewTrack->setRange(0, 1000);
    PreviewTrack->setToolTip("Path position track bar");
    row->addWidget(PreviewTrack, 1);
    PolySizeEdit = new QSpinBox(bar);
    PolySizeEdit->setObjectName("PolySizeEdit");
    PolySizeEdit->setRange(kMinPolySize, kMaxPolySize);
    PolySizeEdit->setValue(EffectivePolySize(links_.pr.PolySize));
    PolySizeEdit->setToolTip("Sets the polygon size for creating the terrain model");
    // Changed by its arrows only, never typed into.
    if (auto* edit = PolySizeEdit->findChild<QLineEdit*>()) edit->setReadOnly(true);
    row->addWidget(PolySizeEdit);
    CreateModelButton = new QToolButton(bar);
    CreateModelButton->setObjectName("CreateModelButton");
    CreateModelButton->setText("Create Model");
    CreateModelButton->setToolTip("Create terrain model from map");
    row->addWidget(CreateModelButton);
    layout->addWidget(bar);

    PreviewTimer = new QTimer(this);
    PreviewTimer->setObjectName("PreviewTimer");
    PreviewTimer->setInterval(10);
    PreviewTimer->setTimerType(Qt::PreciseTimer);
    clock_.start();

    connect(RewindButton, &QToolButton::clicked, this, &TPreviewForm::RewindButtonClick);
    connect(PlayButton, &QToolButton::clicked, this, &TPreviewForm::PlayButtonClick);
    connect(StopButton, &QToolButton::clicked, this, &TPreviewForm::StopButtonClick);
    connect(ForwardButton, &QToolButton::clicked, this, &TPreviewForm::ForwardButtonClick);
    connect(CreateModelButton, &QToolButton::clicked, this, &TPreviewForm::CreateModelButtonClick);
    connect(PreviewTrack, &QSlider::valueChanged, this, &TPreviewForm::PreviewTrackChange);
    connect(PolySizeEdit, &QSpinBox::valueChanged, this, [this](int v) {
        if (!settingPolySize_) links_.pr.PolySize = v;
    });
    connect(PreviewTimer, &QTimer::timeout, this, &TPreviewForm::PreviewTimerTimer);
    resize(480, 400);
}

TPreviewForm::~TPreviewForm() {
    if (links_.preview == this) links_.preview = nullptr;
}

bool TPreviewForm::playing() const {
    return PreviewTimer->isActive();
}

double TPreviewForm::aspect() const {
    const QWidget* w = view_ ? static_cast<const QWidget*>(view_) : static_cast<const QWidget*>(noGL_);
    const int h = w->height();
    return h > 0 ? static_cast<double>(w->width()) / h : 1.0;
}

void TPreviewForm::syncPolySize() {
    const int v = EffectivePolySize(links_.pr.PolySize);
    if (PolySizeEdit->value() == v) return;
    settingPolySize_ = true;
    PolySizeEdit->setValue(v);
    settingPolySize_ = false;
}

void TPreviewForm::Refresh(bool updateControls) {
    Project& pr = links_.pr;
    const int n = pr.PointCount(kCameraPath);
    if (n >= 2 && pr.Coefs[kCameraPath].size() != static_cast<std::size_t>(n)) BuildCurves(pr);
    lastView_ = ComputePreviewView(pr, q_);
    if (lastView_.valid && UsableZoom(lastView_.zoom)) zoomInUse_ = lastView_.zoom;
    if (view_) {
        PreviewFrame f;
        f.view = lastView_;
        f.zoom = zoomInUse_;
        f.aspect = aspect();
        f.smooth = smooth_;
        f.skyX = pr.MapWidth / 2.0;
        f.skyY = pr.MapHeight / 2.0;
        f.skyAlt = pr.SkyAlt;
        f.waterLevel = pr.WaterLevel;
        view_->setFrame(f);
        // Playback draws each frame before the next tick; otherwise the
        // frame is drawn with the next paint.
        if (playing())
            view_->repaint();
        else
            view_->update();
    }
    syncPolySize();
    if (!lastView_.valid || !updateControls) return;
    const int end = pr.End(kCameraPath);
    if (end > 0) {
        programTrackChange_ = true;
        PreviewTrack->setValue(TrackPosition(q_, end));
        programTrackChange_ = false;
    }
    if (links_.graphs) links_.graphs->UpdatePreviewGraphs(q_);
}

void TPreviewForm::SetPosition(double q) {
    q_ = q;
    if (isVisible())
        Refresh(true);
    else if (links_.graphs)
        links_.graphs->UpdatePreviewGraphs(q_);
}

void TPreviewForm::FormResize() {
    smooth_ = links_.pr.SmoothShading;
    Refresh(true);
}

void TPreviewForm::ShadingChanged() {
    FormResize();
}

void TPreviewForm::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    Refresh(true);
    emit visibilityChanged(true);
}

void TPreviewForm::hideEvent(QHideEvent* e) {
    QWidget::hideEvent(e);
    if (playing()) stopPlaying(true);
    emit visibilityChanged(false);
}

void TPreviewForm::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    FormResize();
}

void TPreviewForm::changeEvent(QEvent* e) {
    QWidget::changeEvent(e);
    // While a worker runs every window is disabled and the project may
    // change under the playback: it pauses.
    if (e->type() == QEvent::EnabledChange && !isEnabled() && playing()) stopPlaying(true);
}

void TPreviewForm::showPlayImage(bool play) {
    PlayButton->setIcon(style()->standardIcon(play ? QStyle::SP_MediaPlay : QStyle::SP_MediaPause));
}

void TPreviewForm::stopPlaying(bool captionToo) {
    PreviewTimer->stop();
    showPlayImage(true);
    if (captionToo) setWindowTitle(kCaption);
}

void TPreviewForm::startPlaying() {
    prevTick_ = clock_.elapsed();
    showPlayImage(false);
    frameCount_ = 0;
    frameTimeSum_ = 0;
    PreviewTimer->start();
}

void TPreviewForm::RewindButtonClick() {
    q_ = RewindPosition(q_);
    Refresh(true);
}

void TPreviewForm::PlayButtonClick() {
    if (playing()) {
        stopPlaying(true);
        return;
    }
    if (q_ >= links_.pr.End(kCameraPath)) q_ = 0;
    startPlaying();
}

void TPreviewForm::StopButtonClick() {
    stopPlaying(true);
    q_ = 0;
    Refresh(true);
}

void TPreviewForm::ForwardButtonClick() {
    const int end = links_.pr.End(kCameraPath);
    if (end < 0) return;
    q_ = ForwardPosition(q_, end);
    Refresh(true);
}

void TPreviewForm::PreviewTrackChange(int position) {
    if (programTrackChange_) return;
    const int end = links_.pr.End(kCameraPath);
    q_ = end > 0 ? TrackToPosition(position, end) : 0.0;
    if (links_.graphs) links_.graphs->UpdatePreviewGraphs(q_);
    Refresh(false);
}

void TPreviewForm::PreviewTimerTimer() {
    Project& pr = links_.pr;
    if (pr.PointCount(kCameraPath) < 2) {
        stopPlaying(true);
        links_.prompter.message(kTitle, "Not enough control points to preview", common::Icon::Warning);
        return;
    }
    if (!model_) {
        stopPlaying(true);
        links_.prompter.message(kTitle,
                                "3D terrain model has not yet been created\n"
                                "(Hint: Use button in the bottom right corner of the preview window)",
                                common::Icon::Warning);
        return;
    }
    const qint64 now = clock_.elapsed();
    const double dt = static_cast<double>(now - prevTick_) / 1000.0;
    prevTick_ = now;
    if (pr.Coefs[kCameraPath].size() != static_cast<std::size_t>(pr.PointCount(kCameraPath))) BuildCurves(pr);
    const PlaybackStepResult step = PlaybackStep(pr, q_, dt);
    q_ = step.q;
    if (step.atEnd) {
        if (pr.Paths[kCameraPath].Joined)
            q_ = 0;
        else
            stopPlaying(true);
    }
    if (playing()) {
        ++frameCount_;
        frameTimeSum_ += dt;
        if (frameCount_ >= 10) {
            lastFps_ = frameTimeSum_ > 0 ? 10 / frameTimeSum_ : 0;
            setWindowTitle(QString(kCaption) + " - " + common::qs(common::formatFixed(lastFps_, 1)) + " fps");
            frameCount_ = 0;
            frameTimeSum_ = 0;
        }
    }
    Refresh(true);
}

void TPreviewForm::BuildModel() {
    if (playing()) stopPlaying(true);
    QPointer<TPreviewForm> self(this);
    links_.RunWorker(std::make_unique<TCreateModel>(links_.pr), [self](Worker& w) {
        if (!self) return;
        std::unique_ptr<PreviewModel> m = static_cast<TCreateModel&>(w).takeModel();
        // A stopped build keeps the model there was.
        if (m) {
            self->model_ = std::shared_ptr<const PreviewModel>(std::move(m));
            if (self->view_) self->view_->setModel(self->model_);
        }
        self->Refresh(false);
    });
}

QImage TPreviewForm::grabFrame() {
    if (!view_) return {};
    return view_->grabFramebuffer();
}

} // namespace vistaglide::ui
