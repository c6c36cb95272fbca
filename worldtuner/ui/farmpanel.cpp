/*
 * Implements the panel that chooses what renders the frame queue: four radio buttons for one
 * renderer, two renderers, this computer or a Slurm partition, with a count box or partition
 * boxes, above a list of the frames of the last farm run. Each change to the controls goes through
 * storeChoice into the FarmChoice that Stored points to, except while ShowStoredChoice fills the
 * controls from it, which showing_ marks. Bind ties the first two radios to the Animate menu's
 * actions in both directions and sets the FrameQueue; ShowFrames repaints the list from that
 * queue's farm and starts a 250 ms timer that ticks the farm while it runs. enableControls locks
 * the choice during a run and enables the log button only when the selected frame's log file
 * exists.
 */
#include "ui/farmpanel.h"

#include "common/fileio.h"
#include "common/numtext.h"
#include "common/qt/qtprompter.h"
#include "render/farmqueue.h"
#include "render/terragen.h"

#include <QAction>
#include <QActionGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>
#include <thread>

using common::qs;
using common::jobs::TaskState;

namespace worldtuner::ui {

namespace {

// The last lines of a log: the reason for a failure is at its end.
std::string logTail(const std::string& text, std::size_t lines) {
    std::size_t at = text.size();
    // A final newline does not count as the start of an empty last line.
    if (at && text[at - 1] == '\n') --at;
    std::size_t count = 0;
    while (at > 0) {
        if (text[at - 1] == '\n' && ++count == lines) break;
        --at;
    }
    return (at > 0 ? "...\n" : "") + text.substr(at);
}

} // namespace

TFarmPanel::TFarmPanel(common::Prompter& prompter, QWidget* parent)
    : QGroupBox("Render frames on", parent), prompter_(prompter) {
    setObjectName("FarmGroup");
    // hardware_concurrency can report 0 when it does not know the count; the max keeps the offered
    // count at least 1.
    const int cpus = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));

    OneRendererRadio = new QRadioButton("One re&nderer", this);
    OneRendererRadio->setObjectName("OneRendererRadio");
    OneRendererRadio->setToolTip("One Terragen at a time on this computer (Animate > Single processor).");
    TwoRenderersRadio = new QRadioButton("T&wo renderers", this);
    TwoRenderersRadio->setObjectName("TwoRenderersRadio");
    TwoRenderersRadio->setToolTip("Two Terragens at once on this computer (Animate > Dual processor).");
    // One renderer stays checked until Bind or ShowStoredChoice checks another radio.
    OneRendererRadio->setChecked(true);

    LocalFarmRadio = new QRadioButton("This &computer, at most", this);
    LocalFarmRadio->setObjectName("LocalFarmRadio");
    LocalFarmRadio->setToolTip("Several Terragens at once on this computer.");
    LocalAtOnceBox = new QSpinBox(this);
    LocalAtOnceBox->setObjectName("LocalAtOnceBox");
    LocalAtOnceBox->setRange(1, worldtuner::FarmChoice::kMaxComputerAtOnce);
    // This runs before the connections below exist, so the offered count does not mark
    // computerCountChosen_.
    LocalAtOnceBox->setValue(cpus);
    LocalAtOnceBox->setToolTip("How many frames render at once.");

    SlurmRadio = new QRadioButton("Sl&urm partition:", this);
    SlurmRadio->setObjectName("SlurmRadio");
    SlurmRadio->setToolTip(
        "Every frame as a task of one job array on a Slurm cluster. The worlds' folder must be "
        "shared with the cluster's nodes, and Terragen (with Wine for a Windows program) "
        "installed there at the same path.");
    PartitionBox = new QLineEdit(this);
    PartitionBox->setObjectName("PartitionBox");
    PartitionBox->setPlaceholderText("the cluster's default");
    PartitionBox->setToolTip("The partition the frames go to; empty for the cluster's default one.");
    // A partition's name as Slurm takes it; nothing else can be typed.
    PartitionBox->setValidator(
        new QRegularExpressionValidator(QRegularExpression("[A-Za-z0-9_.-]{0,64}"), PartitionBox));
    SlurmAtOnceBox = new QSpinBox(this);
    SlurmAtOnceBox->setObjectName("SlurmAtOnceBox");
    SlurmAtOnceBox->setRange(0, worldtuner::FarmChoice::kMaxSlurmAtOnce);
    // 0 is shown as "no limit" and ChosenFarm passes it on unchanged as atOnce.
    SlurmAtOnceBox->setSpecialValueText("no limit");
    SlurmAtOnceBox->setToolTip("The most frames the cluster renders at once (0: as many as it can).");

    FarmStatus = new QLabel(this);
    FarmStatus->setObjectName("FarmStatus");
    FarmFrameList = new QTreeWidget(this);
    FarmFrameList->setObjectName("FarmFrameList");
    FarmFrameList->setColumnCount(3);
    FarmFrameList->setHeaderLabels({"Frame", "State", "Log"});
    FarmFrameList->setRootIsDecorated(false);
    FarmFrameList->setSelectionMode(QAbstractItemView::SingleSelection);
    FarmFrameList->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    FarmFrameList->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    FarmFrameList->setToolTip("The frames sent to the farm. Double-click a frame to see its log.");
    FarmLogButton = new QPushButton("Show lo&g", this);
    FarmLogButton->setObjectName("FarmLogButton");
    FarmLogButton->setToolTip("Shows the log of the selected frame: what Terragen wrote while it rendered.");
    FarmTimer = new QTimer(this);
    FarmTimer->setObjectName("FarmTimer");
    FarmTimer->setInterval(250);

    auto* grid = new QGridLayout;
    grid->addWidget(OneRendererRadio, 0, 0);
    grid->addWidget(TwoRenderersRadio, 0, 1, 1, 3);
    grid->addWidget(LocalFarmRadio, 1, 0);
    auto* local = new QHBoxLayout;
    local->addWidget(LocalAtOnceBox);
    local->addWidget(new QLabel("at once", this));
    local->addStretch(1);
    grid->addLayout(local, 1, 1, 1, 3);
    grid->addWidget(SlurmRadio, 2, 0);
    grid->addWidget(PartitionBox, 2, 1);
    auto* slurm = new QHBoxLayout;
    slurm->addWidget(new QLabel("at most", this));
    slurm->addWidget(SlurmAtOnceBox);
    slurm->addWidget(new QLabel("at once", this));
    slurm->addStretch(1);
    grid->addLayout(slurm, 2, 2, 1, 2);
    grid->setColumnStretch(3, 1);
    auto* v = new QVBoxLayout(this);
    v->addLayout(grid);
    auto* statusRow = new QHBoxLayout;
    statusRow->addWidget(FarmStatus, 1);
    statusRow->addWidget(FarmLogButton);
    v->addLayout(statusRow);
    v->addWidget(FarmFrameList, 1);

    // Switching radios also emits toggled(false) from the one being unchecked; that is ignored, so
    // choiceChanged runs once per switch.
    for (QRadioButton* r : {OneRendererRadio, TwoRenderersRadio, LocalFarmRadio, SlurmRadio})
        connect(r, &QRadioButton::toggled, this, [this](bool on) {
            if (on) choiceChanged();
        });
    connect(LocalAtOnceBox, &QSpinBox::valueChanged, this, [this] {
        // Only a change the user makes marks the local count as chosen; setValue from
        // ShowStoredChoice runs with showing_ set.
        if (!showing_) computerCountChosen_ = true;
        storeChoice();
    });
    connect(SlurmAtOnceBox, &QSpinBox::valueChanged, this, &TFarmPanel::storeChoice);
    connect(PartitionBox, &QLineEdit::textChanged, this, &TFarmPanel::storeChoice);
    connect(FarmLogButton, &QPushButton::clicked, this, &TFarmPanel::ShowLogClick);
    connect(FarmFrameList, &QTreeWidget::itemDoubleClicked, this, [this] { ShowLogClick(); });
    connect(FarmFrameList, &QTreeWidget::currentItemChanged, this, [this] { enableControls(); });
    connect(FarmTimer, &QTimer::timeout, this, [this] {
        // The queue's repaint shows what changed.
        if (frames_ && !frames_->Farmed->Tick()) FarmTimer->stop();
        enableControls();
    });
    // With no queue bound yet, all four radios are enabled and the log button is disabled.
    enableControls();
}

void TFarmPanel::Bind(worldtuner::FrameQueue* frames, QAction* singleProcessor, QAction* dualProcessor) {
    frames_ = frames;
    single_ = singleProcessor;
    // Both actions are dereferenced below through isChecked, so Bind needs them non-null;
    // choiceChanged tests single_ and dual_ because it can run before Bind.
    dual_ = dualProcessor;
    auto follow = [this](QAction* a, QRadioButton* r) {
        connect(a, &QAction::toggled, this, [this, a, r](bool on) {
            if (!on) return;
            // Back from a farm, the menu's choice is one of the two again.
            if (a->actionGroup())
                a->actionGroup()->setExclusionPolicy(QActionGroup::ExclusionPolicy::Exclusive);
            // Checking the radio runs choiceChanged, which checks the same action again; the
            // action is already checked, so nothing is emitted again.
            r->setChecked(true);
        });
    };
    follow(single_, OneRendererRadio);
    follow(dual_, TwoRenderersRadio);
    (dual_->isChecked() ? TwoRenderersRadio : OneRendererRadio)->setChecked(true);
    // ShowFrames returns early while no queue is bound, so this is the list's first fill.
    ShowFrames();
}

void TFarmPanel::choiceChanged() {
    if (single_ && dual_) {
        if (OneRendererRadio->isChecked()) {
            single_->setChecked(true);
        } else if (TwoRenderersRadio->isChecked()) {
            dual_->setChecked(true);
        } else {
            // A farm is neither of the menu's two choices.
            if (single_->actionGroup())
                single_->actionGroup()->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
            // With ExclusiveOptional both actions can be unchecked; the handler set up in Bind
            // restores Exclusive as soon as either action is checked again.
            single_->setChecked(false);
            dual_->setChecked(false);
        }
    }
    // enableControls runs after storing so the count and partition boxes follow the radio now
    // checked.
    storeChoice();
    enableControls();
}

worldtuner::FarmChoice TFarmPanel::Choice() const {
    worldtuner::FarmChoice c;
    c.On = TwoRenderersRadio->isChecked() ? worldtuner::FarmChoice::TwoRenderers
           : LocalFarmRadio->isChecked()  ? worldtuner::FarmChoice::ThisComputer
           : SlurmRadio->isChecked()      ? worldtuner::FarmChoice::Slurm
                                          : worldtuner::FarmChoice::OneRenderer;
    // The count the box offers at first (this computer's processors) is kept
    // only once the user has chosen it: the settings may move to another computer.
    c.ComputerAtOnce = computerCountChosen_ ? LocalAtOnceBox->value() : 0;
    // The text is kept trimmed; an empty partition means the cluster's default one.
    c.Partition = PartitionBox->text().trimmed().toStdString();
    c.SlurmAtOnce = SlurmAtOnceBox->value();
    return c;
}

void TFarmPanel::storeChoice() {
    // showing_ stops writes while ShowStoredChoice sets the controls one at a time; each of those
    // changes would otherwise overwrite the stored choice with a half-restored one.
    if (Stored && !showing_) *Stored = Choice();
}

void TFarmPanel::ShowStoredChoice() {
    if (!Stored) return;
    const worldtuner::FarmChoice c = *Stored;
    showing_ = true;
    // No count kept: one frame per processor, as the box offers at first.
    if (c.ComputerAtOnce > 0) LocalAtOnceBox->setValue(c.ComputerAtOnce);
    // Only a positive stored count counts as chosen, whatever the box showed before.
    computerCountChosen_ = c.ComputerAtOnce > 0;
    PartitionBox->setText(qs(c.Partition));
    SlurmAtOnceBox->setValue(c.SlurmAtOnce);
    QRadioButton* chosen = c.On == worldtuner::FarmChoice::TwoRenderers   ? TwoRenderersRadio
                           : c.On == worldtuner::FarmChoice::ThisComputer ? LocalFarmRadio
                           : c.On == worldtuner::FarmChoice::Slurm        ? SlurmRadio
                                                                          : OneRendererRadio;
    // Checking the radio runs choiceChanged, which also brings the menu's actions into line; its
    // storeChoice writes nothing while showing_ is still true.
    chosen->setChecked(true);
    showing_ = false;
    // Called here directly because checking a radio that is already checked emits nothing.
    enableControls();
}

std::optional<common::jobs::Farm> TFarmPanel::ChosenFarm() const {
    const worldtuner::FarmChoice c = Choice();
    common::jobs::Farm f;
    if (c.On == worldtuner::FarmChoice::ThisComputer) {
        f.kind = common::jobs::Farm::Kind::Local;
        // Example: with no count chosen, Choice keeps 0, but on an eight-processor computer the
        // farm still runs 8 frames at once, the box's offered value.
        f.atOnce = LocalAtOnceBox->value(); // as shown, chosen or offered
        return f;
    }
    if (c.On == worldtuner::FarmChoice::Slurm) {
        f.kind = common::jobs::Farm::Kind::Slurm;
        f.partition = c.Partition;
        f.atOnce = c.SlurmAtOnce;
        return f;
    }
    // One or two renderers use no farm.
    return std::nullopt;
}

int TFarmPanel::selectedFrame() const {
    QTreeWidgetItem* item = FarmFrameList->currentItem();
    // -1 when no row is current; the row index is also the frame index, because ShowFrames builds
    // one item per frame in the queue's order.
    return item ? FarmFrameList->indexOfTopLevelItem(item) : -1;
}

void TFarmPanel::enableControls() {
    const bool running = frames_ && frames_->Farmed->Running();
    // The choice is made before a start; a run goes on as it was started.
    for (QWidget* w :
         std::initializer_list<QWidget*>{OneRendererRadio, TwoRenderersRadio, LocalFarmRadio, SlurmRadio})
        w->setEnabled(!running);
    LocalAtOnceBox->setEnabled(!running && LocalFarmRadio->isChecked());
    PartitionBox->setEnabled(!running && SlurmRadio->isChecked());
    SlurmAtOnceBox->setEnabled(!running && SlurmRadio->isChecked());
    bool log = false;
    // The index is checked against the queue's frames because the list can lag the queue between
    // repaints.
    if (const int i = selectedFrame();
        frames_ && i >= 0 && i < static_cast<int>(frames_->Farmed->Frames().size()))
        log = common::fileExists(frames_->Farmed->Frames()[static_cast<std::size_t>(i)].Status.log);
    FarmLogButton->setEnabled(log);
}

void TFarmPanel::ShowFrames() {
    if (!frames_) return;
    const worldtuner::FarmQueue& q = *frames_->Farmed;
    const auto& frames = q.Frames();
    // Items are rebuilt only when the frame count changes; otherwise the rows are updated in
    // place, which keeps the current row.
    if (FarmFrameList->topLevelItemCount() != static_cast<int>(frames.size())) {
        FarmFrameList->clear();
        for (const worldtuner::FarmFrame& f : frames) {
            auto* item = new QTreeWidgetItem(FarmFrameList);
            item->setText(0, qs(std::filesystem::path(f.Path).filename().string()));
            item->setToolTip(0, qs(f.Path));
        }
    }
    int done = 0, failed = 0, running = 0;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const worldtuner::FarmFrame& f = frames[i];
        QTreeWidgetItem* item = FarmFrameList->topLevelItem(static_cast<int>(i));
        item->setToolTip(0, qs(f.Path));
        std::string state = common::jobs::stateName(f.Status.state);
        if (f.Status.state == TaskState::Failed && !f.Status.message.empty())
            state += ": " + f.Status.message;
        item->setText(1, qs(state));
        item->setForeground(1, f.Status.state == TaskState::Failed ? QColor(192, 0, 0)
                               : f.Status.state == TaskState::Done ? QColor(0, 128, 0)
                                                                   : palette().color(QPalette::Text));
        // The log column shows a path only for finished frames, Done or Failed.
        const bool hasLog = f.Status.state == TaskState::Failed || f.Status.state == TaskState::Done;
        item->setText(2, hasLog ? qs(f.Status.log) : QString());
        item->setToolTip(2, item->text(2));
        // Each comparison adds 1 when true, so the three counts add up to the frames in those
        // states.
        done += f.Status.state == TaskState::Done;
        failed += f.Status.state == TaskState::Failed;
        running += f.Status.state == TaskState::Running;
    }
    std::string status;
    // With no frames the status stays empty, which clears the label.
    if (!frames.empty()) {
        // Example: 10 frames with 3 done, 2 rendering and 1 failed, with the farm no longer
        // running and not cancelled, give "3 of 10 frames done, 2 rendering, 1 failed.".
        status = common::formatInt(done) + " of " +
                 common::formatInt(static_cast<std::int64_t>(frames.size())) + " frames done";
        if (running) status += ", " + common::formatInt(running) + " rendering";
        if (failed) status += ", " + common::formatInt(failed) + " failed";
        if (q.Running() && q.Stopping())
            status += "; cancelling the others ...";
        else if (!q.Running() && q.Cancelled())
            status += "; the others were cancelled";
        status += ".";
    }
    FarmStatus->setText(qs(status));
    // The timer is started only while the farm runs; it stops itself once Tick returns false.
    if (q.Running() && !FarmTimer->isActive()) FarmTimer->start();
    enableControls();
}

void TFarmPanel::ShowLogClick() {
    if (!frames_) return;
    const int i = selectedFrame();
    const auto& frames = frames_->Farmed->Frames();
    // A stale or missing selection shows nothing.
    if (i < 0 || i >= static_cast<int>(frames.size())) return;
    const worldtuner::FarmFrame& f = frames[static_cast<std::size_t>(i)];
    std::string text;
    // A log that cannot be read gives a warning instead of an empty text.
    if (!common::readTextFile(f.Status.log, text)) {
        prompter_.message("Worldtuner", "The log \"" + f.Status.log + "\" of " + f.Path + " cannot be read.",
                          common::Icon::Warning);
        return;
    }
    std::string shown = "Log of " + f.Path + " (" + f.Status.log + ")";
    if (f.Status.state == TaskState::Failed) shown += ", which failed: " + f.Status.message;
    // Only the last 40 lines are shown, with "..." before them when lines were cut off.
    shown += "\n\n" + (text.empty() ? std::string("(Terragen wrote nothing.)") : logTail(text, 40));
    prompter_.message("Worldtuner", shown, common::Icon::Information);
}

} // namespace worldtuner::ui
