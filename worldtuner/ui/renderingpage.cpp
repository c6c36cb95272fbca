/*
 * Builds the "Rendering" page: a size choice for terrain and cloudscape renders, and a tab bar
 * over one shared panel of atmosphere and water controls. That panel stands for whichever of the
 * three render kinds is chosen. The values live in Options->Overrides, one per kind. Choosing a
 * tab copies that kind's stored values into the controls, and any change to a control writes all
 * five back to that kind. The showing_ flag keeps writes out while values are being shown, and
 * while Options is unset the page neither shows nor stores anything.
 */
#include "ui/renderingpage.h"
#include "ui/controls.h"
#include "view/viewmodel.h"

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSlider>
#include <QTabBar>
#include <QVBoxLayout>
#include <algorithm>

namespace worldtuner::ui {

TRenderingPage::TRenderingPage(QWidget* parent) : QWidget(parent) {
    setObjectName("RenderingSheet");
    auto* v = new QVBoxLayout(this);
    v->addWidget(
        WrappedLabel("In addition to the overridable Render Settings, you can use the following options "
                     "to set parameters of all images rendered with Worldtuner.",
                     this));
    auto* sizeGroup = new QGroupBox("Render Terrain/Cloudscape", this);
    sizeGroup->setObjectName("SizeGroup");
    auto* sg = new QGridLayout(sizeGroup);
    UseTerrainSize = new QRadioButton("Use size of selected terrain", sizeGroup);
    UseTerrainSize->setObjectName("UseTerrainSize");
    // Terrain size is the default, so the size box starts disabled and is enabled only while the
    // landscape choice is checked.
    UseTerrainSize->setChecked(true);
    UseLandscapeSize = new QRadioButton("Use landscape/cloudscape size: ", sizeGroup);
    UseLandscapeSize->setObjectName("UseLandscapeSize");
    LandscapeSizeBox = new QLineEdit("513", sizeGroup);
    LandscapeSizeBox->setObjectName("LandscapeSizeBox");
    LandscapeSizeBox->setMaximumWidth(80);
    LandscapeSizeBox->setEnabled(false);
    sg->addWidget(UseTerrainSize, 0, 0, 1, 2);
    sg->addWidget(UseLandscapeSize, 1, 0);
    sg->addWidget(LandscapeSizeBox, 1, 1);
    sg->setColumnStretch(2, 1);
    connect(UseLandscapeSize, &QRadioButton::toggled, LandscapeSizeBox, &QLineEdit::setEnabled);
    v->addWidget(sizeGroup);

    RenderKindTabs = new QTabBar(this);
    RenderKindTabs->setObjectName("RenderKindTabs");
    RenderKindTabs->addTab("Render Image");
    RenderKindTabs->addTab("Render Terrain");
    RenderKindTabs->addTab("Render Cloudscape");
    RenderKindTabs->setExpanding(false);
    v->addWidget(RenderKindTabs);
    // A QTabBar has no pages, so this single frame serves all three tabs and only its values
    // change.
    auto* tabPage = new QFrame(this);
    tabPage->setFrameShape(QFrame::StyledPanel);
    auto* t = new QGridLayout(tabPage);
    OverrideAtmos = new QCheckBox("Override atmosphere settings", tabPage);
    OverrideAtmos->setObjectName("OverrideAtmos");
    AccuracyLabel = new QLabel("Atmospheric Accuracy", tabPage);
    AccuracySlider = new QSlider(Qt::Horizontal, tabPage);
    AccuracySlider->setObjectName("AccuracySlider");
    // Accuracy ranges from 0 to 12 and shading from 0 to 8; the conversions to and from the stored
    // override work in these positions.
    AccuracySlider->setRange(0, 12);
    ShadingLabel = new QLabel("Cloud Shading", tabPage);
    ShadingSlider = new QSlider(Qt::Horizontal, tabPage);
    ShadingSlider->setObjectName("ShadingSlider");
    ShadingSlider->setRange(0, 8);
    for (QSlider* s : {AccuracySlider, ShadingSlider})
        s->setTickPosition(QSlider::TicksBelow);
    SimpleWater = new QCheckBox("Simplistic water", tabPage);
    SimpleWater->setObjectName("SimpleWater");
    NoWater = new QCheckBox("No water", tabPage);
    NoWater->setObjectName("NoWater");
    t->addWidget(OverrideAtmos, 0, 0, 1, 2);
    t->addWidget(AccuracyLabel, 1, 0);
    t->addWidget(AccuracySlider, 1, 1);
    t->addWidget(ShadingLabel, 2, 0);
    t->addWidget(ShadingSlider, 2, 1);
    t->addWidget(SimpleWater, 3, 0, 1, 2);
    t->addWidget(NoWater, 4, 0, 1, 2);
    v->addWidget(tabPage);
    v->addStretch();
    // The signals are connected only after the controls are built, so setting them up above stores
    // nothing.
    connect(RenderKindTabs, &QTabBar::currentChanged, this, &TRenderingPage::RenderingTabChange);
    for (QCheckBox* c : {OverrideAtmos, SimpleWater, NoWater})
        connect(c, &QCheckBox::toggled, this, &TRenderingPage::RenderingControlsChange);
    for (QSlider* s : {AccuracySlider, ShadingSlider})
        connect(s, &QSlider::valueChanged, this, &TRenderingPage::RenderingControlsChange);
}

void TRenderingPage::ShowOverrideValues() {
    // Without options the controls keep whatever they show.
    if (!Options) return;
    // Each setChecked and setValue below emits a signal that reaches RenderingControlsChange.
    // Without this flag, the first one would store a mix of the new kind's values and the old
    // kind's values over the new kind's override.
    showing_ = true;
    const worldtuner::OverrideControls c =
        worldtuner::ControlsOfOverride(Options->Overrides[static_cast<std::size_t>(kind_)]);
    OverrideAtmos->setChecked(c.On);
    AccuracySlider->setValue(c.Accuracy);
    ShadingSlider->setValue(c.Shading);
    SimpleWater->setChecked(c.SimpleWater);
    NoWater->setChecked(c.NoWater);
    for (QWidget* w :
         std::initializer_list<QWidget*>{AccuracyLabel, AccuracySlider, ShadingLabel, ShadingSlider})
        w->setEnabled(c.On);
    showing_ = false;
}

void TRenderingPage::RenderingTabChange(int kind) {
    // currentChanged reports -1 when the bar has no tab; that becomes 0, and anything above 2
    // becomes 2.
    kind_ = std::clamp(kind, 0, 2);
    ShowOverrideValues();
}

void TRenderingPage::RenderingControlsChange() {
    const bool on = OverrideAtmos->isChecked();
    for (QWidget* w :
         std::initializer_list<QWidget*>{AccuracyLabel, AccuracySlider, ShadingLabel, ShadingSlider})
        w->setEnabled(on);
    // Enabling still follows the box while values are shown; only the write back is skipped.
    if (showing_ || !Options) return;
    worldtuner::OverrideControls c;
    c.On = on;
    c.Accuracy = AccuracySlider->value();
    c.Shading = ShadingSlider->value();
    c.SimpleWater = SimpleWater->isChecked();
    c.NoWater = NoWater->isChecked();
    // The kind's whole override is replaced, built from the five controls together.
    Options->Overrides[static_cast<std::size_t>(kind_)] = worldtuner::OverrideOfControls(c);
}

} // namespace worldtuner::ui
