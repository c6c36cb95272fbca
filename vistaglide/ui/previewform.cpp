/*
 * The preview window: an OpenGL view of the terrain from the camera path at position q_, or a
 * notice label where OpenGL is missing, over a tool bar for playback, the track, the model's
 * detail and its build. Refresh turns the project and q_ into a PreviewFrame that it hands to
 * PreviewGLView, so painting never reads the project. The view draws the terrain as frustum-culled
 * uniform blocks or through the adaptive drawer, then the sky and the water lists. A 10 ms timer
 * drives playback by measured elapsed time. A worker builds the model, and its result reaches the
 * view through setModel. settingFromProject_ stops the boxes writing back into the project while
 * they are synced from it.
 */
#include "ui/previewform.h"
#include "common/numtext.h"
#include "common/qt/qtprompter.h"
#include "terrain/lodgl.h"
#include "workers/workers.h"

#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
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
#include <cmath>
#include <malloc.h>

namespace vistaglide::ui {

namespace {

const char* const kCaption = "Preview Window";
const char* const kTitle = "Vistaglide";

// OpenGLAvailable probes with this same format, so the check tests the context the view will ask
// for.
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

// Lighting is on and no color material is enabled, so this material gives the color, and its alpha
// is what the water blends with.
void material(float r, float g, float b, float a) {
    const GLfloat c[4] = {r, g, b, a};
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, c);
}

// A software OpenGL (Mesa's llvmpipe) allocates its memory for binning the
// triangles anew for every frame. Keeping freed memory in the process
// instead of handing it back spares refaulting megabytes of fresh pages per
// frame, which otherwise costs more than drawing.
void keepFreedMemory() {
#if defined(M_TRIM_THRESHOLD) && defined(M_MMAP_THRESHOLD)
    // The static makes the two calls happen once per process, when the first form with OpenGL is
    // made. Blocks under 32 MiB come from the heap rather than their own mappings, and the heap is
    // not trimmed back until 512 MiB lie free at its top.
    static const bool once = [] {
        mallopt(M_TRIM_THRESHOLD, 512 * 1024 * 1024);
        mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
        return true;
    }();
    (void)once;
#endif
}

} // namespace

// What one frame draws, taken from the project when the frame is asked
// for, so that painting never reads the project.
struct PreviewFrame {
    PreviewView view;
    // zoom and aspect shape the frustum through PreviewFrustum and set the pixel scale of the
    // adaptive model.
    double zoom = 1.414;
    double aspect = 1;
    bool smooth = false;
    // The sky cap and water lists are built around the origin and moved here at draw time.
    double skyX = 0, skyY = 0, skyAlt = 0;
    double waterLevel = 0;
    double maxError = kDefaultDetailError; // adaptive model: pixels
};

// Triangles an adaptive frame is held to: past them the error allowed is
// raised for that frame (a software renderer draws a few hundred thousand
// triangles in a thirtieth of a second).
constexpr std::size_t kFrameTriangleBudget = 300000;

// The OpenGL view. The terrain is drawn block by block, only the blocks in
// view: from buffer objects where the context has them (one upload of the
// worker's arrays), else from one display list per block. The water plane
// (list base + 0) and the sky cap (list base + 1) are display lists. All of
// it is made here on the user-interface thread from the arrays that the
// model worker computed, so the context never changes threads.
class PreviewGLView : public QOpenGLWidget {
  public:
    explicit PreviewGLView(QWidget* parent) : QOpenGLWidget(parent) {
        // The format must be set before the widget is first shown, because the context is made
        // from it.
        setFormat(previewFormat());
        setObjectName("PreviewView");
        setMinimumSize(64, 48);
    }
    ~PreviewGLView() override {
        if (context()) {
            // The context outlives this part of the object: its going away
            // later must not call back into it.
            disconnect(context(), &QOpenGLContext::aboutToBeDestroyed, this, nullptr);
            // Display lists and buffers can only be deleted with their context current.
            makeCurrent();
            freeLists();
            doneCurrent();
        }
    }

    // With a live context the GL objects are rebuilt at once; without one, initializeGL builds
    // them once the context exists.
    void setModel(std::shared_ptr<const PreviewModel> m) {
        model_ = std::move(m);
        if (context() && context()->isValid()) {
            makeCurrent();
            compile();
            doneCurrent();
        }
    }
    void setFrame(const PreviewFrame& f) { frame_ = f; }
    // Terrain blocks drawn by the last frame.
    int blocksDrawn() const { return blocksDrawn_; }
    // The adaptive model's choice for the last frame.
    const terrain::LodSelection& lodSelection() const { return lodSel_; }
    std::size_t lodHeldBytes() const { return lod_.heldBytes(); }

  protected:
    void initializeGL() override {
        // initializeGL can run again with a new context. Names from the old one mean nothing
        // there, so they are zeroed rather than deleted.
        base_ = 0;
        blockBase_ = 0;
        buffers_[0] = buffers_[1] = 0;
        // A direct connection runs while the context still exists, so its objects are freed in
        // time; abandon tells the adaptive drawer that its objects are gone.
        connect(
            context(), &QOpenGLContext::aboutToBeDestroyed, this,
            [this] {
                makeCurrent();
                freeLists();
                doneCurrent();
                lod_.abandon();
            },
            Qt::DirectConnection);
        const QSurfaceFormat fmt = context()->format();
        // Buffer objects are core from OpenGL 1.5, or come by the ARB extension. allowBuffers is
        // read only here, so changing it affects only contexts set up later.
        canBuffer_ = allowBuffers && (fmt.version() >= qMakePair(1, 5) ||
                                      context()->hasExtension("GL_ARB_vertex_buffer_object"));
        // The blend function is set once; blending itself is enabled only around the water.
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

    // Order per frame: projection, clear, then the camera, the light, the terrain, the sky, and
    // last the blended water, so the terrain shows through the water.
    void paintGL() override {
        const PreviewFrame& f = frame_;
        blocksDrawn_ = 0;
        glShadeModel(f.smooth ? GL_SMOOTH : GL_FLAT);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        const Frustum fr = PreviewFrustum(f.zoom, f.aspect);
        glFrustum(fr.left, fr.right, fr.bottom, fr.top, fr.nearPlane, fr.farPlane);
        glMatrixMode(GL_MODELVIEW);
        // The picture is opaque: alpha stays 1 where the water blends.
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        // Alpha writes are on only for the clear, so the water's 0.75 alpha cannot lower the
        // picture's alpha.
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
        // With no valid camera the frame is only the cleared black.
        if (!f.view.valid) return;
        glLoadIdentity();
        // Rotating before gluLookAt rolls the picture about the line of sight by the bank angle.
        glRotated(f.view.bank, 0, 0, 1);
        gluLookAt(f.view.eye.x, f.view.eye.y, f.view.eye.z, f.view.target.x, f.view.target.y, f.view.target.z,
                  0, 0, 1);
        // The light is set after the camera, so it sits at a fixed world point (w = 1: a point
        // light).
        const GLfloat light[4] = {2048, 2048, 2048, 1};
        glLightfv(GL_LIGHT0, GL_POSITION, light);
        // base_ is nonzero only once compile has made the sky and water lists.
        if (base_ == 0 || !model_) return;
        drawTerrain();
        glPushMatrix();
        glTranslated(f.skyX, f.skyY, f.skyAlt);
        glCallList(base_ + 1);
        glPopMatrix();
        glEnable(GL_BLEND);
        glPushMatrix();
        glTranslated(0, 0, f.waterLevel);
        glCallList(base_);
        glPopMatrix();
        glDisable(GL_BLEND);
    }

  private:
    // The uniform model: clip = projection x modelview gives the frustum planes, and each block
    // whose box lies outside them is skipped. The rest are drawn from the bound buffers or from
    // their own display list.
    void drawTerrain() {
        const TerrainBlocks& tb = model_->terrain;
        GLdouble proj[16], view[16], clip[16];
        if (model_->lod) {
            drawAdaptive();
            return;
        }
        glGetDoublev(GL_PROJECTION_MATRIX, proj);
        glGetDoublev(GL_MODELVIEW_MATRIX, view);
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 4; ++r) {
                double sum = 0;
                for (int k = 0; k < 4; ++k)
                    sum += proj[k * 4 + r] * view[c * 4 + k];
                clip[c * 4 + r] = sum;
            }
        const FrustumPlanes planes = PlanesFromClipMatrix(clip);
        material(1, 1, 1, 1);
        QOpenGLFunctions* gl = context()->functions();
        if (buffers_[0] != 0) {
            gl->glBindBuffer(GL_ARRAY_BUFFER, buffers_[0]);
            gl->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers_[1]);
        }
        for (std::size_t k = 0; k < tb.blocks.size(); ++k) {
            const TerrainBlock& b = tb.blocks[k];
            if (!BoxInFrustum(planes, b.min, b.max)) continue;
            ++blocksDrawn_;
            if (buffers_[0] == 0) {
                glCallList(blockBase_ + static_cast<GLuint>(k));
                continue;
            }
            const BlockShape& shape = tb.shapes[static_cast<std::size_t>(b.shape)];
            // b.first counts floats into the vertex data. With a buffer bound the pointer is a
            // byte offset, and N3F_V3F packs 3 normal then 3 position floats, 24 bytes per vertex.
            glInterleavedArrays(GL_N3F_V3F, 0, reinterpret_cast<const void*>(b.first * sizeof(float)));
            // Indices are 16-bit, counted from the block's first vertex, so one block addresses at
            // most 65536 vertices.
            glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(shape.indices.size()), GL_UNSIGNED_SHORT,
                           reinterpret_cast<const void*>(shapeOffset_[static_cast<std::size_t>(b.shape)]));
        }
        if (buffers_[0] != 0) {
            gl->glBindBuffer(GL_ARRAY_BUFFER, 0);
            gl->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        }
        // glInterleavedArrays enabled these client arrays; turning them off keeps the
        // immediate-mode sky and water lists from drawing with them.
        glDisableClientState(GL_VERTEX_ARRAY);
        glDisableClientState(GL_NORMAL_ARRAY);
    }

    // The adaptive model: the blocks this camera needs, no height off by
    // more than the error allowed on screen.
    void drawAdaptive() {
        GLdouble proj[16], view[16], clip[16];
        glGetDoublev(GL_PROJECTION_MATRIX, proj);
        glGetDoublev(GL_MODELVIEW_MATRIX, view);
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 4; ++r) {
                double sum = 0;
                for (int k = 0; k < 4; ++k)
                    sum += proj[k * 4 + r] * view[c * 4 + k];
                clip[c * 4 + r] = sum;
            }
        const PreviewFrame& f = frame_;
        terrain::LodView v;
        v.eye[0] = f.view.eye.x;
        v.eye[1] = f.view.eye.y;
        v.eye[2] = f.view.eye.z;
        v.planes = terrain::lodPlanesFromClip(clip);
        // The frustum's top is 0.1 / (zoom x aspect) at the near plane 0.1.
        const double pixelsHigh = height() * devicePixelRatioF();
        // From the existing note, the half-height at distance 1 is 1 / (zoom x aspect) and covers
        // half the pixels. For example, 400 px, zoom 1.414 and aspect 1.2 give about 339 pixels
        // per unit at distance 1.
        v.pixelsPerUnit = pixelsHigh * f.zoom * f.aspect / 2;
        v.maxError = f.maxError;
        v.triangleBudget = kFrameTriangleBudget;
        // select fills lodSel_ with this frame's draws, raising the allowed error past the
        // triangle budget; each draw counts as one block drawn.
        model_->lod->select(v, lodSel_);
        blocksDrawn_ = static_cast<int>(lodSel_.draws.size());
        material(1, 1, 1, 1);
        lod_.draw(lodSel_);
    }

    // Needs the context current. Names are zeroed after deletion, so a second call deletes
    // nothing; blockCount_ is the count of the last compile.
    void freeLists() {
        lod_.release();
        if (base_ != 0) glDeleteLists(base_, 2);
        base_ = 0;
        if (blockBase_ != 0) glDeleteLists(blockBase_, blockCount_);
        blockBase_ = 0;
        if (buffers_[0] != 0) context()->functions()->glDeleteBuffers(2, buffers_);
        buffers_[0] = buffers_[1] = 0;
    }

    // No blocks means no terrain objects. The buffer path uploads all vertex data into one array
    // buffer and every shape's indices back to back into one element buffer.
    void compileTerrain() {
        const TerrainBlocks& tb = model_->terrain;
        if (tb.blocks.empty()) return;
        if (canBuffer_) {
            QOpenGLFunctions* gl = context()->functions();
            gl->glGenBuffers(2, buffers_);
            gl->glBindBuffer(GL_ARRAY_BUFFER, buffers_[0]);
            gl->glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(tb.data.size() * sizeof(float)),
                             tb.data.data(), GL_STATIC_DRAW);
            std::size_t total = 0;
            shapeOffset_.clear();
            for (const BlockShape& sh : tb.shapes) {
                // Byte offsets: shapes of 6 and 24 indices get 0 and 12, with 30 indices (60
                // bytes) in all.
                shapeOffset_.push_back(total * sizeof(std::uint16_t));
                total += sh.indices.size();
            }
            gl->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers_[1]);
            // The element buffer is sized first with no data, then each shape is copied in at its
            // offset.
            gl->glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(total * sizeof(std::uint16_t)),
                             nullptr, GL_STATIC_DRAW);
            for (std::size_t k = 0; k < tb.shapes.size(); ++k)
                gl->glBufferSubData(
                    GL_ELEMENT_ARRAY_BUFFER, static_cast<GLintptr>(shapeOffset_[k]),
                    static_cast<GLsizeiptr>(tb.shapes[k].indices.size() * sizeof(std::uint16_t)),
                    tb.shapes[k].indices.data());
            gl->glBindBuffer(GL_ARRAY_BUFFER, 0);
            gl->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
            return;
        }
        // Display list path: one list per block, named blockBase_ + k to match drawTerrain.
        blockCount_ = static_cast<GLsizei>(tb.blocks.size());
        blockBase_ = glGenLists(blockCount_);
        if (blockBase_ == 0) return;
        for (std::size_t k = 0; k < tb.blocks.size(); ++k) {
            const TerrainBlock& b = tb.blocks[k];
            const BlockShape& shape = tb.shapes[static_cast<std::size_t>(b.shape)];
            glNewList(blockBase_ + static_cast<GLuint>(k), GL_COMPILE);
            // glDrawElements inside a list copies the vertices at compile time, so the lists do
            // not depend on tb.data afterwards.
            glInterleavedArrays(GL_N3F_V3F, 0, &tb.data[b.first]);
            glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(shape.indices.size()), GL_UNSIGNED_SHORT,
                           shape.indices.data());
            glEndList();
        }
        glDisableClientState(GL_VERTEX_ARRAY);
        glDisableClientState(GL_NORMAL_ARRAY);
    }

    // Rebuilds every GL object from model_ after freeing the old ones. The adaptive drawer gets
    // the GL functions only when buffers are usable. base_ is set last, so if the lists cannot be
    // made paintGL draws nothing.
    void compile() {
        freeLists();
        if (!model_) return;
        if (model_->lod) {
            lod_.reset(model_->lod.get(), canBuffer_ ? context()->functions() : nullptr);
        } else {
            lod_.reset(nullptr, nullptr);
            compileTerrain();
        }
        const GLuint base = glGenLists(2);
        if (base == 0) return;
        // The water covers x 0..w and y 0..h at z 0, lifted to the water level when drawn.
        const double w = model_->waterWidth, h = model_->waterHeight;
        glNewList(base, GL_COMPILE);
        material(0, 0, 1, 0.75f);
        // The quad is given twice with opposite winding, so with face culling on it shows from
        // above and from below.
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
        glNewList(base + 1, GL_COMPILE);
        material(0.5f, 0.7f, 1.0f, 1.0f);
        glBegin(GL_QUADS);
        glNormal3d(0, 0, 1);
        // A grid of 2 x kSkyHalf quads on each side; the sky cap gives each corner's position.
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
    // base_ names two lists: water at base_, sky at base_ + 1.
    GLuint base_ = 0;
    GLuint blockBase_ = 0;
    GLsizei blockCount_ = 0;
    GLuint buffers_[2] = {0, 0};
    std::vector<std::size_t> shapeOffset_;
    bool canBuffer_ = false;
    int blocksDrawn_ = 0;
    terrain::LodGLDrawer<QOpenGLFunctions> lod_;
    terrain::LodSelection lodSel_;

  public:
    static inline bool allowBuffers = true;
};

// Caches its answer in a static: -1 untested, 0 no, 1 yes. It is set to 0 before probing, so every
// early return leaves "no" cached. The probe makes a context of the preview format, refuses OpenGL
// ES and core profiles, and needs a version string.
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

// A tool window that registers itself in links_.preview; the destructor clears it only while it
// still points here.
TPreviewForm::TPreviewForm(ViewLinks& links, QWidget* parent) : QWidget(parent, Qt::Tool), links_(links) {
    setObjectName("PreviewForm");
    setWindowTitle(kCaption);
    links_.preview = this;

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (OpenGLAvailable()) {
        // The allocator setting is made only where OpenGL drawing will happen.
        keepFreedMemory();
        view_ = new PreviewGLView(this);
        layout->addWidget(view_, 1);
        // Until a model is built the view is black; this says why.
        noModel_ = new QLabel("No terrain model yet.\n"
                              "Create Model (bottom right) builds it from the map.",
                              view_);
        noModel_->setObjectName("NoModelLabel");
        noModel_->setAlignment(Qt::AlignCenter);
        noModel_->setWordWrap(true);
        noModel_->setStyleSheet("QLabel { color: white; background: transparent; }");
        auto* over = new QVBoxLayout(view_);
        over->addWidget(noModel_);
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
    // Two rows: playing and the track bar; the model's detail and its build.
    auto* rows = new QVBoxLayout(bar);
    rows->setContentsMargins(2, 2, 2, 2);
    rows->setSpacing(2);
    auto* row = new QHBoxLayout;
    row->setSpacing(2);
    rows->addLayout(row);
    // Captures row by reference, so buttons go into whichever row is current; all four are made
    // while it is the first.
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
    // Track positions 0..1000 map to path positions through TrackPosition and TrackToPosition.
    PreviewTrack->setRange(0, 1000);
    PreviewTrack->setToolTip("Path position track bar");
    row->addWidget(PreviewTrack, 1);
    row = new QHBoxLayout;
    row->setSpacing(2);
    rows->addLayout(row);
    auto* detailLabel = new QLabel("&Detail:", bar);
    row->addWidget(detailLabel);
    DetailCombo = new QComboBox(bar);
    DetailCombo->setObjectName("DetailCombo");
    DetailCombo->addItems({"Uniform", "Adaptive"});
    // Any nonzero Detail counts as adaptive.
    DetailCombo->setCurrentIndex(links_.pr.Detail == 0 ? 0 : 1);
    DetailCombo->setToolTip(
        "Detail of the next terrain model: one polygon size everywhere (Uniform), or full "
        "detail near the camera and less far away (Adaptive)");
    detailLabel->setBuddy(DetailCombo);
    row->addWidget(DetailCombo);
    PolySizeEdit = new QSpinBox(bar);
    PolySizeEdit->setObjectName("PolySizeEdit");
    PolySizeEdit->setPrefix("step ");
    PolySizeEdit->setRange(kMinPolySize, kMaxPolySize);
    PolySizeEdit->setValue(EffectivePolySize(links_.pr.PolySize));
    PolySizeEdit->setToolTip("Sets the polygon size for creating the terrain model");
    // Changed by its arrows only, never typed into.
    if (auto* edit = PolySizeEdit->findChild<QLineEdit*>()) edit->setReadOnly(true);
    row->addWidget(PolySizeEdit);
    ErrorEdit = new QDoubleSpinBox(bar);
    ErrorEdit->setObjectName("ErrorEdit");
    ErrorEdit->setRange(0.25, 16);
    ErrorEdit->setSingleStep(0.25);
    ErrorEdit->setDecimals(2);
    ErrorEdit->setValue(detailError());
    ErrorEdit->setPrefix(QString::fromUtf8("error \u2264 "));
    ErrorEdit->setSuffix(" px");
    ErrorEdit->setToolTip("Adaptive detail: the largest height error on screen, in pixels");
    row->addWidget(ErrorEdit);
    row->addStretch(1);
    CreateModelButton = new QToolButton(bar);
    CreateModelButton->setObjectName("CreateModelButton");
    CreateModelButton->setText("Create Model");
    CreateModelButton->setToolTip("Create terrain model from map");
    row->addWidget(CreateModelButton);
    layout->addWidget(bar);

    PreviewTimer = new QTimer(this);
    PreviewTimer->setObjectName("PreviewTimer");
    // Each tick advances by the measured elapsed time, not by the interval, so late ticks do not
    // slow playback.
    PreviewTimer->setInterval(10);
    PreviewTimer->setTimerType(Qt::PreciseTimer);
    clock_.start();

    connect(RewindButton, &QToolButton::clicked, this, &TPreviewForm::RewindButtonClick);
    connect(PlayButton, &QToolButton::clicked, this, &TPreviewForm::PlayButtonClick);
    connect(StopButton, &QToolButton::clicked, this, &TPreviewForm::StopButtonClick);
    connect(ForwardButton, &QToolButton::clicked, this, &TPreviewForm::ForwardButtonClick);
    connect(CreateModelButton, &QToolButton::clicked, this, &TPreviewForm::CreateModelButtonClick);
    connect(PreviewTrack, &QSlider::valueChanged, this, &TPreviewForm::PreviewTrackChange);
    // settingFromProject_ is true while syncSettings sets the boxes, so those changes do not write
    // back into the project.
    connect(PolySizeEdit, &QSpinBox::valueChanged, this, [this](int v) {
        if (!settingFromProject_) links_.pr.PolySize = v;
    });
    // The detail is a project setting, saved with the project.
    connect(DetailCombo, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!settingFromProject_) links_.pr.Detail = index == 0 ? 0 : 1;
        // Runs even when set from the project, so the enabled boxes always follow the mode.
        syncDetail();
    });
    connect(ErrorEdit, &QDoubleSpinBox::valueChanged, this, [this](double v) {
        if (settingFromProject_) return;
        links_.pr.DetailError = v;
        // Redraws with the new error, leaving the track and the graphs as they are.
        Refresh(false);
    });
    connect(PreviewTimer, &QTimer::timeout, this, &TPreviewForm::PreviewTimerTimer);
    syncDetail();
    resize(480, 400);
}

TPreviewForm::~TPreviewForm() {
    if (links_.preview == this) links_.preview = nullptr;
}

DetailMode TPreviewForm::detail() const {
    return links_.pr.Detail == 0 ? DetailMode::Uniform : DetailMode::Adaptive;
}

// Out-of-range values give the default; NaN fails both comparisons and gives it too.
double TPreviewForm::detailError() const {
    const double e = links_.pr.DetailError;
    return e >= defaults::MinDetailError && e <= defaults::MaxDetailError ? e : defaults::DetailError;
}

// The step belongs to the uniform model, the error to the adaptive one.
void TPreviewForm::syncDetail() {
    PolySizeEdit->setEnabled(detail() == DetailMode::Uniform);
    ErrorEdit->setEnabled(detail() == DetailMode::Adaptive);
}

bool TPreviewForm::playing() const {
    return PreviewTimer->isActive();
}

double TPreviewForm::aspect() const {
    // Zero height gives an aspect of 1 rather than a division by zero.
    const QWidget* w = view_ ? static_cast<const QWidget*>(view_) : static_cast<const QWidget*>(noGL_);
    const int h = w->height();
    return h > 0 ? static_cast<double>(w->width()) / h : 1.0;
}

void TPreviewForm::syncSettings() {
    const Project& pr = links_.pr;
    const int step = EffectivePolySize(pr.PolySize), index = pr.Detail == 0 ? 0 : 1;
    const double error = detailError();
    // The box shows two decimals; the setting keeps what it holds.
    const bool errorShown = std::abs(ErrorEdit->value() - error) < 0.005;
    // Nothing to change: no signals, no writes.
    if (PolySizeEdit->value() == step && DetailCombo->currentIndex() == index && errorShown) return;
    settingFromProject_ = true;
    PolySizeEdit->setValue(step);
    DetailCombo->setCurrentIndex(index);
    if (!errorShown) ErrorEdit->setValue(error);
    settingFromProject_ = false;
}

void TPreviewForm::Refresh(bool updateControls) {
    Project& pr = links_.pr;
    const int n = pr.PointCount(kCameraPath);
    // Curves are rebuilt when their coefficient count no longer matches the point count.
    if (n >= 2 && pr.Coefs[kCameraPath].size() != static_cast<std::size_t>(n)) BuildCurves(pr);
    lastView_ = ComputePreviewView(pr, q_);
    // zoomInUse_ keeps the last usable zoom, so an unusable one never reaches the frustum.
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
        f.maxError = detailError();
        view_->setFrame(f);
        // Playback draws each frame before the next tick; otherwise the
        // frame is drawn with the next paint.
        if (playing())
            view_->repaint();
        else
            view_->update();
    }
    syncSettings();
    // The hint over the view shows exactly while there is no model.
    if (noModel_) noModel_->setVisible(model_ == nullptr);
    if (!lastView_.valid || !updateControls) return;
    const int end = pr.End(kCameraPath);
    if (end > 0) {
        // programTrackChange_ makes PreviewTrackChange ignore this change, which would otherwise
        // round q_ to a track step.
        programTrackChange_ = true;
        PreviewTrack->setValue(TrackPosition(q_, end));
        programTrackChange_ = false;
    }
    links_.UpdateGraphs(q_);
}

// A hidden window skips drawing but still moves the graph windows' preview position.
void TPreviewForm::SetPosition(double q) {
    q_ = q;
    if (isVisible())
        Refresh(true);
    else
        links_.UpdateGraphs(q_);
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
    // Playback stops when hidden, so the timer does not run for an unseen view.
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

// captionToo restores the plain caption, dropping the fps shown while playing.
void TPreviewForm::stopPlaying(bool captionToo) {
    PreviewTimer->stop();
    showPlayImage(true);
    if (captionToo) setWindowTitle(kCaption);
}

void TPreviewForm::startPlaying() {
    // The first tick measures its dt from here.
    prevTick_ = clock_.elapsed();
    showPlayImage(false);
    frameCount_ = 0;
    frameTimeSum_ = 0;
    framesPlayed_ = 0;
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
    // At or past the end, playing starts again from 0.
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

// A drag by the user sets q_ from the track. Refresh(false) then leaves the track alone, and the
// graphs are updated here once.
void TPreviewForm::PreviewTrackChange(int position) {
    if (programTrackChange_) return;
    const int end = links_.pr.End(kCameraPath);
    q_ = end > 0 ? TrackToPosition(position, end) : 0.0;
    links_.UpdateGraphs(q_);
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
    // dt in seconds: ticks at 1000 and 1016 ms give 0.016.
    const double dt = static_cast<double>(now - prevTick_) / 1000.0;
    prevTick_ = now;
    if (pr.Coefs[kCameraPath].size() != static_cast<std::size_t>(pr.PointCount(kCameraPath))) BuildCurves(pr);
    const PlaybackStepResult step = PlaybackStep(pr, q_, dt);
    q_ = step.q;
    if (step.atEnd) {
        // A joined path loops back to 0; an open one stops at its end.
        if (pr.Paths[kCameraPath].Joined)
            q_ = 0;
        else
            stopPlaying(true);
    }
    // The fps is averaged over 10 frames: 10 frames taking 0.25 s in sum show 40.0 fps. Frames
    // count only while still playing.
    if (playing()) {
        ++framesPlayed_;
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

// Stops playback, rewinds, and frees the model and its GL objects, leaving the view black with the
// hint.
void TPreviewForm::DropModel() {
    stopPlaying(true);
    q_ = 0;
    model_.reset();
    if (view_) view_->setModel(nullptr);
    Refresh(true);
}

void TPreviewForm::BuildModel() {
    if (playing()) stopPlaying(true);
    // The worker may finish after this form is gone; the QPointer makes the callback do nothing
    // then.
    QPointer<TPreviewForm> self(this);
    // A terrain too big for PolySize is built coarser; the setting stays.
    const DetailMode mode = detail();
    const std::string notice =
        mode == DetailMode::Uniform ? ModelPolySizeNotice(links_.pr, maxModelVertices) : std::string();
    links_.RunWorker(std::make_unique<TCreateModel>(links_.pr, maxModelVertices, mode),
                     [self, notice](Worker& w) {
                         if (!self) return;
                         // A null model means the build did not finish; the model there was stays.
                         std::unique_ptr<PreviewModel> m = static_cast<TCreateModel&>(w).takeModel();
                         const bool built = m != nullptr;
                         // A stopped build keeps the model there was.
                         if (built) {
                             self->model_ = std::shared_ptr<const PreviewModel>(std::move(m));
                             if (self->view_) self->view_->setModel(self->model_);
                         }
                         self->Refresh(false);
                         // Told once for each terrain size and setting.
                         if (!built || notice.empty() || notice == self->toldPolyNotice_) return;
                         self->toldPolyNotice_ = notice;
                         self->links_.prompter.message(kTitle, notice, common::Icon::Information);
                     });
}

// Without OpenGL there is no view, so 0 is returned.
int TPreviewForm::blocksDrawn() const {
    return view_ ? view_->blocksDrawn() : 0;
}

const terrain::LodSelection* TPreviewForm::lodSelection() const {
    // Only an adaptive model has a selection; otherwise null.
    return view_ && model_ && model_->lod ? &view_->lodSelection() : nullptr;
}

std::size_t TPreviewForm::lodHeldBytes() const {
    return view_ ? view_->lodHeldBytes() : 0;
}

QImage TPreviewForm::grabFrame() {
    // Without OpenGL the image is empty.
    if (!view_) return {};
    return view_->grabFramebuffer();
}

} // namespace vistaglide::ui
