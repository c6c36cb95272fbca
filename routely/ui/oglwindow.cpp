/*
 * Decides whether the OpenGL 3-D view can be used, and draws and saves its frames. `probeOpenGL`
 * rules out platforms without display windows, checks that a plain context can clear, then checks
 * a context of `viewFormat`; `PreOpenGLInit` turns the result into an optional error message and a
 * yes or no. `GLView` draws the terrain given by `setTerrain`, using either the triangle list from
 * `setModel` or the adaptive levels from `setLevels`, which take precedence. `drawFrame` renders
 * into the widget's framebuffer at once and marks it fresh, so the following `paintGL` only shows
 * it. `OGLWindow` is the fixed-size top-level window around the view; it chooses the model in
 * `rebuildModel` and writes read-back frames to files.
 */
#include "ui/oglwindow.h"

#include "routely/dialogs.h"
#include "routely/framerate.h"
#include "terrain/lodgl.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QVBoxLayout>

#include <GL/gl.h>
#include <GL/glu.h>
#include <cmath>

namespace routely::ui {

using common::Icon;

QSurfaceFormat viewFormat() {
    QSurfaceFormat f;
    f.setRenderableType(QSurfaceFormat::OpenGL);
    // A compatibility profile is requested because the drawing uses the fixed-function pipeline
    // (`glBegin`, `glLightfv`, `gluLookAt`), which core profiles lack.
    f.setProfile(QSurfaceFormat::CompatibilityProfile);
    f.setVersion(2, 1);
    f.setRedBufferSize(8);
    f.setGreenBufferSize(8);
    f.setBlueBufferSize(8);
    f.setDepthBufferSize(24);
    f.setSwapBehavior(QSurfaceFormat::DoubleBuffer);
    return f;
}

GLProbe probeOpenGL() {
    if (!QGuiApplication::instance()) return GLProbe::NoLibrary;
    // Platforms without windows on a display cannot show the view.
    const QString platform = QGuiApplication::platformName();
    if (platform == "offscreen" || platform == "minimal" || platform == "linuxfb" || platform == "vnc")
        return GLProbe::NoLibrary;
    // The offscreen surface lets the test contexts be made current without showing a window.
    QOffscreenSurface surface;
    surface.setFormat(viewFormat());
    surface.create();
    if (!surface.isValid()) return GLProbe::NoLibrary;
    {
        // The library itself: any context that can clear.
        QOpenGLContext plain;
        // The first check uses a context with the default format, so a failure here means no
        // usable OpenGL at all.
        if (!plain.create() || !plain.makeCurrent(&surface)) return GLProbe::NoLibrary;
        QOpenGLFunctions* gl = plain.functions();
        // Clears any error flags left from earlier calls, so the check after `glClear` sees only
        // that call's error.
        while (gl->glGetError() != GL_NO_ERROR) {
        }
        gl->glClear(GL_COLOR_BUFFER_BIT);
        const bool cleared = gl->glGetError() == GL_NO_ERROR;
        plain.doneCurrent();
        if (!cleared) return GLProbe::NoLibrary;
    }
    QOpenGLContext ctx;
    ctx.setFormat(viewFormat());
    if (!ctx.create()) return GLProbe::InitFailed;
    const QSurfaceFormat got = ctx.format();
    // A size of at least 0 and under 8 bits counts as narrow. A negative size means the size is
    // not reported and is not rejected.
    auto narrow = [](int bits) { return bits >= 0 && bits < 8; };
    if (narrow(got.redBufferSize()) || narrow(got.greenBufferSize()) || narrow(got.blueBufferSize()))
        return GLProbe::PixelFormatFailed;
    // A core profile has no fixed-function pipeline, so the view could not draw in it.
    if (got.profile() == QSurfaceFormat::CoreProfile) return GLProbe::InitFailed;
    if (!ctx.makeCurrent(&surface)) return GLProbe::InitFailed;
    ctx.doneCurrent();
    return GLProbe::Ok;
}

bool PreOpenGLInit(GLProbe probe, common::Prompter& prompter) {
    // `NoLibrary` falls back without a message; the two init failures show one before returning
    // false.
    switch (probe) {
    case GLProbe::Ok:
        return true;
    case GLProbe::NoLibrary:
        return false;
    case GLProbe::PixelFormatFailed:
        prompter.message("Routely Error",
                         "InitPixelFormat failed! OpenGL can't be initialized on your system. Using "
                         "non-OpenGL version of Routely...",
                         Icon::Error);
        return false;
    case GLProbe::InitFailed:
        prompter.message("Routely Error",
                         "OpenGL init failed! OpenGL can't be initialized on your system. Using non-OpenGL "
                         "version of Routely...",
                         Icon::Error);
        return false;
    }
    // Reached only for values outside the enum.
    return false;
}

// ---- GLView

// A software renderer draws a few hundred thousand triangles in a thirtieth
// of a second: past them the adaptive model's error is raised for the frame.
constexpr std::size_t kFrameTriangleBudget = 300000;

struct GLView::LevelDrawer {
    // The drawer is templated on Qt's GL function table and kept behind `lod_`, which is created
    // with the view and never null.
    terrain::LodGLDrawer<QOpenGLFunctions> drawer;
};

GLView::GLView(QWidget* parent) : QOpenGLWidget(parent), lod_(std::make_unique<LevelDrawer>()) {
    setFormat(viewFormat());
    // Frames are drawn when the frame loop asks; a repaint shows the last
    // one without drawing it again.
    setUpdateBehavior(QOpenGLWidget::PartialUpdate);
}

GLView::~GLView() {
    // The context goes after this part of the object: its going must not
    // call back into it.
    if (context()) disconnect(context(), &QOpenGLContext::aboutToBeDestroyed, this, nullptr);
    // The quadric and the drawer's GL objects can be freed only while the context can be made
    // current; otherwise they are left as they are.
    if (quadric_ && current()) {
        gluDeleteQuadric(static_cast<GLUquadric*>(quadric_));
        lod_->drawer.release();
        doneCurrent();
    }
}

void GLView::setLevels(std::shared_ptr<const terrain::LodTerrain> levels) {
    levels_ = std::move(levels);
    // `lodFresh_` makes the next `drawLevels` bind the drawer to the new levels. If the context
    // can be made current now, the drawer is cleared at once, so the old levels' GL data is freed.
    lodFresh_ = true;
    if (current()) {
        lod_->drawer.reset(nullptr, nullptr);
        doneCurrent();
    }
}

std::size_t GLView::heldBytes() const {
    // Counts the capacity of each array, not its size, because the memory stays reserved.
    return model_.capacity() * sizeof(Triangle) + (corners_.capacity() + stream_.capacity()) * sizeof(float) +
           (levels_ ? levels_->bytes() : 0) + lod_->drawer.heldBytes();
}

void GLView::setTerrain(const Terrain* terrain, float waterLevel) {
    terrain_ = terrain;
    water_ = waterLevel;
}

void GLView::setModel(std::vector<Triangle> model) {
    model_ = std::move(model);
    // Normal and position of every corner, as the interleaved arrays take
    // them; the arrays of a bigger model before are let go.
    corners_ = std::vector<float>(model_.size() * 18);
    // Swapping with an empty vector frees the draw buffer's memory, which `clear` would keep.
    std::vector<float>().swap(stream_);
    for (std::size_t i = 0; i < model_.size(); ++i) {
        const Triangle& t = model_[i];
        for (int k = 0; k < 3; ++k) {
            float* c = &corners_[i * 18 + k * 6];
            c[0] = static_cast<float>(t.normal.x), c[1] = static_cast<float>(t.normal.y);
            c[2] = static_cast<float>(t.normal.z);
            c[3] = static_cast<float>(t.v[k].x), c[4] = static_cast<float>(t.v[k].y);
            c[5] = static_cast<float>(t.v[k].z);
        }
    }
}

bool GLView::current() {
    if (!context() || !context()->isValid()) return false;
    // On success the context is left current, and the caller must call `doneCurrent`.
    makeCurrent();
    // Without its framebuffer object the widget has nothing to draw into.
    if (QOpenGLContext::currentContext() != context() || defaultFramebufferObject() == 0) {
        doneCurrent();
        return false;
    }
    return true;
}

void GLView::initializeGL() {
    // Qt calls this when the context is created, which can happen again, for example after the
    // widget is reparented.
    ready_ = context() && context()->isValid();
    if (!ready_) return;
    glEnable(GL_COLOR_MATERIAL);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glDisable(GL_CULL_FACE);
    const GLfloat specular[] = {0, 0, 0, 0}, ambient[] = {0.1f, 0.1f, 0.15f, 0}, diffuse[] = {1, 1, 0.9f, 0};
    glLightfv(GL_LIGHT0, GL_SPECULAR, specular);
    glLightfv(GL_LIGHT0, GL_AMBIENT, ambient);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
    glShadeModel(GL_FLAT);
    // The clear colour is sky blue.
    glClearColor(0.5f, 0.8f, 1.0f, 0.0f);
    // GL objects from an earlier context are not valid in this one, so the drawer abandons them
    // without deleting them, and is rebound at the next draw.
    lod_->drawer.abandon();
    lodFresh_ = true;
    connect(
        context(), &QOpenGLContext::aboutToBeDestroyed, this, [this] { lod_->drawer.abandon(); },
        Qt::DirectConnection);
    auto* q = gluNewQuadric();
    gluQuadricDrawStyle(q, GLU_FILL);
    gluQuadricOrientation(q, GLU_OUTSIDE);
    gluQuadricNormals(q, GLU_NONE);
    quadric_ = q;
}

void GLView::paintGL() {
    // `fresh_` means `drawFrame` has just rendered into the framebuffer, and partial updates keep
    // that picture, so it is shown without drawing it again.
    if (!fresh_) render();
    fresh_ = false;
}

void GLView::drawFrame(const GLFrame& f) {
    // The frame is stored even when it cannot be drawn now, so the next `paintGL` draws it.
    frame_ = f;
    haveFrame_ = true;
    if (!ready_ || !current()) {
        update();
        return;
    }
    render();
    // `glFinish` waits until the frame is complete before the context is released and the picture
    // is read or shown.
    glFinish();
    doneCurrent();
    fresh_ = true;
    update();
}

void GLView::render() {
    const qreal dpr = devicePixelRatioF();
    // The viewport is given in device pixels, which is the widget size times the device pixel
    // ratio.
    glViewport(0, 0, static_cast<GLsizei>(width() * dpr), static_cast<GLsizei>(height() * dpr));
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // Reset first, so frames that draw nothing report 0 triangles.
    drawn_ = 0;
    if (!haveFrame_ || !terrain_ || terrain_->empty()) return;
    const Terrain& t = *terrain_;
    const FrameView v = frameView(frame_.camera, frame_.target, frame_.bank, frame_.zoom, frame_.sunHeading,
                                  frame_.sunAltitude, frame_.aspect, t);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(v.fovy, v.aspect, v.zNear, v.zFar);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(v.eye.x, v.eye.y, v.eye.z, v.centre.x, v.centre.y, v.centre.z, v.up.x, v.up.y, v.up.z);

    const GLfloat light[] = {static_cast<GLfloat>(v.light[0]), static_cast<GLfloat>(v.light[1]),
                             static_cast<GLfloat>(v.light[2]), static_cast<GLfloat>(v.light[3])};
    // The sun is an unlit yellow sphere of radius 50 at the sun position, drawn only when the
    // frame shows a sun.
    if (v.sun && quadric_) {
        glDisable(GL_LIGHTING);
        glColor3f(1, 0.9f, 0);
        glPushMatrix();
        glTranslated(v.sunPos.x, v.sunPos.y, v.sunPos.z);
        gluSphere(static_cast<GLUquadric*>(quadric_), 50, 9, 9);
        glPopMatrix();
        glEnable(GL_LIGHTING);
    }
    // The light position is set after `gluLookAt`, so the current modelview transforms it as a
    // world position.
    glLightfv(GL_LIGHT0, GL_POSITION, light);

    // Water is a flat, unlit quad over the map extent at the water height, drawn unless the level
    // is `kNoWater`.
    if (water_ != kNoWater) {
        glDisable(GL_LIGHTING);
        glColor3f(0.1f, 0.1f, 0.6f);
        const double mx = t.mapMaxX, my = t.mapMaxY, z = water_;
        glBegin(GL_QUADS);
        glVertex3d(0, 0, z);
        glVertex3d(mx, 0, z);
        glVertex3d(mx, my, z);
        glVertex3d(0, my, z);
        glEnd();
        glEnable(GL_LIGHTING);
    }

    // With `GL_COLOR_MATERIAL` on, this grey is the terrain's material colour.
    glColor3f(0.75f, 0.73f, 0.7f);
    if (levels_) {
        drawLevels(v);
        return;
    }
    // Triangles whose back faces the camera are left out here, so the
    // library never sees them; so are those wholly outside the view.
    const Frustum frustum = viewFrustum(v);
    stream_.clear();
    for (std::size_t i = 0; i < model_.size(); ++i) {
        const Triangle& tr = model_[i];
        if (!facesViewer(tr, v.eye) || outsideFrustum(frustum, tr)) continue;
        // Copies the 18 floats of each kept triangle. `drawn_` counts triangles, and
        // `glDrawArrays` is given three vertices for each.
        stream_.insert(stream_.end(), corners_.begin() + i * 18, corners_.begin() + i * 18 + 18);
    }
    drawn_ = stream_.size() / 18;
    if (stream_.empty()) return;
    glInterleavedArrays(GL_N3F_V3F, 0, stream_.data());
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(drawn_ * 3));
    // Turns off the client arrays that `glInterleavedArrays` turned on, so later drawing does not
    // read from them.
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
}

// The adaptive model: the blocks this camera needs, no height off by more
// than the error allowed on screen. Its blocks have their own vertex
// normals; faces turned away are left to the library, whose picture rows
// the negative aspect mirrors.
void GLView::drawLevels(const FrameView& v) {
    if (lodFresh_) {
        const QSurfaceFormat fmt = context()->format();
        // Buffer objects are used from GL 1.5 or with the ARB extension; otherwise the drawer gets
        // no function table.
        const bool buffers =
            fmt.version() >= qMakePair(1, 5) || context()->hasExtension("GL_ARB_vertex_buffer_object");
        lod_->drawer.reset(levels_.get(), buffers ? context()->functions() : nullptr);
        lodFresh_ = false;
    }
    GLdouble proj[16], view[16], clip[16];
    glGetDoublev(GL_PROJECTION_MATRIX, proj);
    glGetDoublev(GL_MODELVIEW_MATRIX, view);
    // Computes clip = projection x modelview. OpenGL stores matrices column-major, so element (row
    // r, column c) is at c*4 + r. The view planes are taken from the product.
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) {
            double sum = 0;
            for (int k = 0; k < 4; ++k)
                sum += proj[k * 4 + r] * view[c * 4 + k];
            clip[c * 4 + r] = sum;
        }
    terrain::LodView lv;
    lv.eye[0] = v.eye.x;
    lv.eye[1] = v.eye.y;
    lv.eye[2] = v.eye.z;
    lv.planes = terrain::lodPlanesFromClip(clip);
    const double pixelsHigh = height() * devicePixelRatioF();
    // The number of pixels one unit covers at distance 1: the picture height divided by 2
    // tan(fovy/2). For example, 600 pixels high at fovy 90 degrees gives 600 / 2 = 300.
    lv.pixelsPerUnit = pixelsHigh / (2 * std::tan(v.fovy * kDegToRad / 2));
    // Without a `maxError` callback, an error of 1 is allowed.
    lv.maxError = maxError ? maxError() : 1.0;
    lv.triangleBudget = kFrameTriangleBudget;
    levels_->select(lv, lodSel_);
    drawn_ = lodSel_.triangles;
    glEnable(GL_CULL_FACE);
    // Culling is on only for the levels. A negative aspect mirrors the picture, which reverses the
    // winding, so clockwise faces count as front. The defaults are restored afterwards for the
    // rest of the drawing.
    glFrontFace(v.aspect < 0 ? GL_CW : GL_CCW);
    lod_->drawer.draw(lodSel_);
    glFrontFace(GL_CCW);
    glDisable(GL_CULL_FACE);
}

bool GLView::readFrame(std::vector<std::uint8_t>& rgb) {
    if (!ready_) return false;
    const qreal dpr = devicePixelRatioF();
    const int w = static_cast<int>(width() * dpr), h = static_cast<int>(height() * dpr);
    // The buffer is sized and zeroed before the context check, so on failure it holds black pixels
    // of the right size.
    rgb.assign(static_cast<std::size_t>(w) * h * 3, 0);
    if (!current()) return false;
    // A pack alignment of 1 keeps rows packed at width x 3 bytes with no padding. As usual for
    // `glReadPixels`, the bottom row comes first.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    const bool ok = glGetError() == GL_NO_ERROR;
    doneCurrent();
    return ok;
}

bool GLView::canHold(int width, int height) {
    if (width < 1 || height < 1) return false;
    if (!ready_ || !current()) return false;
    GLint dims[2] = {0, 0};
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, dims);
    GLint tex = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &tex);
    doneCurrent();
    // Both sides must fit the maximum viewport and the maximum texture size.
    return width <= dims[0] && height <= dims[1] && width <= tex && height <= tex;
}

// ---- OGLWindow

namespace {
const char* const kCaption = "3-D View";
} // namespace

OGLWindow::OGLWindow(QWidget* parent) : QWidget(parent, Qt::Window), view_(new GLView(this)) {
    setObjectName("OGLWindow");
    setWindowTitle(kCaption);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
    // The fixed-size constraint makes the window follow the view's fixed size.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // The view starts 250 pixels wide, with its height from `viewHeight` for an aspect of 1.3333.
    setDrawingSize(250, viewHeight(250, 1.3333));
}

void OGLWindow::showFrameRate(std::optional<double> fps) {
    setWindowTitle(fps ? QString::fromStdString(captionWithRate(kCaption, *fps)) : QString(kCaption));
}

void OGLWindow::closeEvent(QCloseEvent* e) {
    // The close is ignored so the listener can decide what happens.
    e->ignore();
    emit closeRequested();
    // Nobody took it away (no preview runs): it goes all the same.
    if (isVisible()) hide();
}

void OGLWindow::rebuildModel(const Terrain& t, int step, float waterLevel, bool adaptive) {
    view_->setTerrain(&t, waterLevel);
    // The old model goes before the new one is built, not after.
    dropModel();
    // The flat model samples the terrain at `step`. The adaptive model builds the levels instead,
    // and `setLevels` rebinds the drawer.
    if (!adaptive) {
        view_->setModel(buildTerrainModel(t, step));
        return;
    }
    auto levels = std::make_shared<terrain::LodTerrain>();
    buildTerrainLevels(t, *levels);
    view_->setLevels(std::move(levels));
}

void OGLWindow::setLevels(const Terrain& t, std::shared_ptr<const terrain::LodTerrain> levels,
                          float waterLevel) {
    view_->setTerrain(&t, waterLevel);
    // The flat model is emptied so that only the given levels hold memory.
    view_->setModel({});
    view_->setLevels(std::move(levels));
}

void OGLWindow::dropModel() {
    view_->setModel({});
    view_->setLevels(nullptr);
}

void OGLWindow::setDrawingSize(int width, int height) {
    view_->setFixedSize(width, height);
}

bool OGLWindow::saveFrame(const std::string& path, std::string* error) {
    std::vector<std::uint8_t> rgb;
    if (!view_->readFrame(rgb)) {
        if (error) *error = "The 3-D view could not read back the frame for \"" + path + "\".";
        return false;
    }
    const qreal dpr = view_->devicePixelRatioF();
    // The size is given in device pixels, matching what `readFrame` read.
    return writeFrameBitmap(path, static_cast<int>(view_->width() * dpr),
                            static_cast<int>(view_->height() * dpr), rgb, error);
}

} // namespace routely::ui
