// SPDX-License-Identifier: GPL-3.0-or-later
#include "forms/WorkoutDialog.h"

#include "platform/Desktop.h"
#include "platform/ErrorBox.h"
#include "platform/Files.h"
#include "sessions/FitProfile.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QStandardPaths>
#include <QVBoxLayout>

namespace {

// Same order as the PlanBox entries: combo index i selects Plans[i].
const sessions::TPlan Plans[] = {sessions::TPlan::Ga1, sessions::TPlan::Ga12,
                                 sessions::TPlan::Intervals};

// QSettings key under which the folder of the last save is kept.
const QString FolderKey = QStringLiteral("Workouts/Ordner");

// FIT times count seconds from the FIT epoch, EpochOffsetSeconds after the Unix one; a clock
// before that epoch, or a count of 0xFFFFFFF0 or more, gives 0 instead of a wrapped value.
std::uint32_t FitNow() {
    const qint64 s = QDateTime::currentSecsSinceEpoch() - sessions::fit::EpochOffsetSeconds;
    return s > 0 && s < 0xFFFFFFF0 ? std::uint32_t(s) : 0;
}

// A spin box limited to limits.Min ... limits.Max and starting at limits.Default.
QSpinBox* NumberBox(QWidget* parent, const sessions::TLimits& limits, const QString& suffix) {
    auto* box = new QSpinBox(parent);
    box->setRange(limits.Min, limits.Max);
    box->setValue(limits.Default);
    box->setSuffix(suffix);
    return box;
}

} // namespace

TFWorkout::TFWorkout(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FWorkout"));
    setWindowTitle(QStringLiteral("Training f\u00fcr die Uhr"));
    setFont(platform::PixelFont(QStringLiteral("Arial"), 13));

    PlanBox = new QComboBox(this);
    PlanBox->setObjectName(QStringLiteral("PlanBox"));
    for (const sessions::TPlan plan : Plans)
        PlanBox->addItem(QString::fromUtf8(sessions::PlanTitle(plan)));
    // The first plan's limits; PlanChanged at the end of the constructor sets them again for
    // whichever plan is selected.
    MinutesBox =
        NumberBox(this, sessions::MinutesLimits(sessions::TPlan::Ga1), QStringLiteral(" min"));
    MinutesBox->setObjectName(QStringLiteral("MinutesBox"));
    RepeatsBox = NumberBox(this, sessions::RepeatsLimits, QStringLiteral(" \u00d7"));
    RepeatsBox->setObjectName(QStringLiteral("RepeatsBox"));
    RestBox = NumberBox(this, sessions::RestLimits, QStringLiteral(" min"));
    RestBox->setObjectName(QStringLiteral("RestBox"));
    TargetBox = new QComboBox(this);
    TargetBox->setObjectName(QStringLiteral("TargetBox"));
    TargetBox->addItem(QStringLiteral("Schläge pro Minute (Sportuhren)"));
    TargetBox->addItem(QStringLiteral("Prozent der HFmax (manche Radcomputer)"));

    auto* form = new QFormLayout;
    const auto row = [&](const QString& caption, QWidget* field) {
        auto* label = new QLabel(caption, this);
        label->setBuddy(field);
        // The shortcut marker is dropped from the accessible name: "&Training" becomes "Training".
        field->setAccessibleName(QString(caption).remove(u'&'));
        form->addRow(label, field);
    };
    row(QStringLiteral("&Training"), PlanBox);
    row(QStringLiteral("&Hauptteil bzw. Intervall"), MinutesBox);
    row(QStringLiteral("&Wiederholungen"), RepeatsBox);
    row(QStringLiteral("&Erholung je Intervall"), RestBox);
    row(QStringLiteral("&Pulsziel als"), TargetBox);

    auto* stepsLabel = new QLabel(QStringLiteral("Schritte auf der &Uhr"), this);
    StepList = new QListWidget(this);
    StepList->setObjectName(QStringLiteral("StepList"));
    StepList->setAccessibleName(QStringLiteral("Schritte auf der Uhr"));
    stepsLabel->setBuddy(StepList);
    ProblemLabel = new QLabel(this);
    ProblemLabel->setObjectName(QStringLiteral("ProblemLabel"));
    ProblemLabel->setWordWrap(true);
    ProblemLabel->setStyleSheet(QStringLiteral("color: #B00000;"));
    ProblemLabel->hide();
    TotalLabel = new QLabel(this);
    TotalLabel->setObjectName(QStringLiteral("TotalLabel"));
    TotalLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    SavedLabel = new QLabel(this);
    SavedLabel->setObjectName(QStringLiteral("SavedLabel"));
    SavedLabel->setWordWrap(true);
    SavedLabel->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    SavedLabel->hide();
    PrintBox = new QCheckBox(QStringLiteral("Schritte auf der Empfehlung &drucken"), this);
    PrintBox->setObjectName(QStringLiteral("PrintBox"));

    auto* buttons = new QDialogButtonBox(this);
    SaveButton = buttons->addButton(QStringLiteral("FIT-Datei &speichern\u2026"),
                                    QDialogButtonBox::AcceptRole);
    SaveButton->setObjectName(QStringLiteral("SaveButton"));
    buttons->addButton(QStringLiteral("Schlie\u00dfen"), QDialogButtonBox::RejectRole);
    // Only Save is connected, not the button box's accepted signal, so the dialog stays open after
    // saving; only the reject role closes it.
    connect(SaveButton, &QPushButton::clicked, this,
            [this] { platform::Guard([this] { SaveWithDialog(); }); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(stepsLabel);
    layout->addWidget(StepList, 1);
    layout->addWidget(TotalLabel);
    layout->addWidget(ProblemLabel);
    layout->addWidget(SavedLabel);
    layout->addWidget(PrintBox);
    layout->addWidget(buttons);

    // A new plan resets the minutes before rebuilding; the other controls rebuild directly.
    connect(PlanBox, &QComboBox::currentIndexChanged, this, [this] { PlanChanged(); });
    connect(TargetBox, &QComboBox::currentIndexChanged, this, [this] { Rebuild(); });
    for (QSpinBox* box : {MinutesBox, RepeatsBox, RestBox})
        connect(box, &QSpinBox::valueChanged, this, [this] { Rebuild(); });
    resize(460, 420);
    // Fills the step list before the first showing, still with default-constructed zones until
    // SetZones is called.
    PlanChanged();
}

void TFWorkout::SetZones(const zones::TZoneBounds& zones, int hfmax) {
    FZones = zones;
    FHFmax = hfmax;
    Rebuild();
}

// Index 1 is the second TargetBox entry, per cent of HFmax; any other index, -1 included, means
// beats per minute.
sessions::TTargetForm TFWorkout::TargetForm() const {
    return TargetBox->currentIndex() == 1 ? sessions::TTargetForm::Percent
                                          : sessions::TTargetForm::Bpm;
}

void TFWorkout::PlanChanged() {
    // max(0, …) keeps an index of -1 (no selection) from reading before the array; it then means
    // the first plan.
    const sessions::TPlan plan = Plans[std::max(0, PlanBox->currentIndex())];
    const sessions::TLimits limits = sessions::MinutesLimits(plan);
    {
        // Without the blocker, setRange and setValue could each emit valueChanged and rebuild with
        // a mix of old and new values; Rebuild then runs once, below.
        const QSignalBlocker block(MinutesBox);
        MinutesBox->setRange(limits.Min, limits.Max);
        MinutesBox->setValue(limits.Default);
    }
    // Repeats and rest take part only in interval plans; otherwise Rebuild passes them as nullopt.
    const bool intervals = plan == sessions::TPlan::Intervals;
    RepeatsBox->setEnabled(intervals);
    RestBox->setEnabled(intervals);
    Rebuild();
}

void TFWorkout::Rebuild() {
    const sessions::TPlan plan = Plans[std::max(0, PlanBox->currentIndex())];
    const bool intervals = plan == sessions::TPlan::Intervals;
    StepList->clear();
    // MakeWorkout throws EWorkoutError when the zones and numbers make no workout; the list is
    // already empty by then.
    try {
        FWorkout = sessions::MakeWorkout(
            plan, FZones, MinutesBox->value(),
            intervals ? std::optional<int>(RepeatsBox->value()) : std::nullopt,
            intervals ? std::optional<int>(RestBox->value()) : std::nullopt);
        // Numbered as the repeat step counts them, as the companion lists them.
        for (std::size_t i = 0; i < FWorkout->Steps.size(); ++i) {
            const sessions::TWorkoutStep& step = FWorkout->Steps[i];
            QString text = QString::fromStdString(sessions::NumberedStepText(*FWorkout, i));
            // The per cent the device will show, as written into the file.
            if (TargetForm() == sessions::TTargetForm::Percent && !step.Repeat) {
                // The step's beat range is turned into per cent of FHFmax; repeat steps carry no
                // range and get no suffix.
                const auto [low, high] = sessions::PercentRange(step.LowBpm, step.HighBpm, FHFmax);
                text += QStringLiteral(" (%1-%2 % HFmax)").arg(low).arg(high);
            }
            StepList->addItem(text);
        }
        TotalLabel->setText(QStringLiteral("Insgesamt: ") +
                            QString::fromStdString(sessions::WorkoutHeading(*FWorkout)));
        ProblemLabel->hide();
        ProblemLabel->clear();
    } catch (const sessions::EWorkoutError& e) {
        // Zones no watch can follow: say why, and offer nothing to save.
        FWorkout.reset();
        TotalLabel->clear();
        ProblemLabel->setText(e.Message());
        ProblemLabel->show();
    }
    // Save is enabled exactly when a workout exists.
    SaveButton->setEnabled(FWorkout.has_value());
    // A note of a save no longer speaks for the steps as they now stand.
    SavedLabel->hide();
}

void TFWorkout::SaveTo(const QString& path) {
    // Called without a workout, it throws with the reason already shown, so callers that bypass
    // the disabled button get the same message.
    if (!FWorkout)
        throw sessions::EWorkoutError(ProblemLabel->text().toStdString());
    platform::WriteWholeFile(path,
                             sessions::EncodeWorkoutFit(*FWorkout, FitNow(), TargetForm(), FHFmax));
    // What is on the watch from now on, whatever the zones do afterwards.
    FSaved = *FWorkout;
    FSavedZones = FZones;
    const QFileInfo saved(path);
    SavedLabel->setText(QStringLiteral("Gespeichert als \u201e%1\u201c in %2")
                            .arg(saved.fileName(), QDir::toNativeSeparators(saved.absolutePath())));
    SavedLabel->show();
}

bool TFWorkout::SaveWithDialog() {
    if (!FWorkout)
        return false;
    // The last folder is used while it still exists as a directory; otherwise the dialog starts in
    // the home folder.
    QSettings settings;
    QString folder = settings.value(FolderKey).toString();
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QDir::homePath();
    QFileDialog dialog(this, QStringLiteral("Training f\u00fcr die Uhr speichern"), folder,
                       QStringLiteral("FIT-Workouts (*.fit *.FIT)"));
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // A name typed without a suffix gets ".fit"; the suggested name is the plan's key.
    dialog.setDefaultSuffix(QStringLiteral("fit"));
    dialog.selectFile(QString::fromUtf8(sessions::PlanKey(FWorkout->Plan)) +
                      QStringLiteral(".fit"));
    // Returns false when cancelled or when no file was chosen, with nothing written or remembered.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    const QString path = dialog.selectedFiles().front();
    // If SaveTo throws, the folder is not remembered and Saved is not emitted.
    SaveTo(path);
    settings.setValue(FolderKey, QFileInfo(path).absolutePath());
    emit Saved();
    return true;
}

// Read by the caller when the recommendation is printed; the dialog itself does not act on it.
bool TFWorkout::PrintSteps() const {
    return PrintBox->isChecked();
}
