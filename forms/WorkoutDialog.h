// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// "Training für die Uhr": pick a plan and its numbers, see the steps with their heart-rate
// ranges as the watch will show them, and save the FIT workout file.

#include "sessions/Workout.h"
#include "zones/Zones.h"

#include <QDialog>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QSpinBox;

class TFWorkout : public QDialog {
    Q_OBJECT
public:
    explicit TFWorkout(QWidget* parent = nullptr);

    // The zones the steps take their ranges from, and the maximum per-cent targets are
    // taken of (0: unknown, per cent cannot be chosen); the steps follow at once.
    void SetZones(const zones::TZoneBounds& zones, int hfmax = 0);
    // The workout as the controls stand, or nothing when they make none (the reason is
    // shown in the dialog).
    const std::optional<sessions::TWorkout>& Workout() const { return FWorkout; }
    // Writes the workout as a FIT file; throws the write path's and the plan's errors.
    void SaveTo(const QString& path);
    // The workout as last written to a file, and the zones it was made with.
    const std::optional<sessions::TWorkout>& SavedWorkout() const { return FSaved; }
    const zones::TZoneBounds& SavedZones() const { return FSavedZones; }
    // Asks for a file name and saves; returns whether a file was written.
    bool SaveWithDialog();
    // Whether the user wants the steps on the printed recommendation.
    bool PrintSteps() const;

    QComboBox* PlanBox = nullptr;
    QSpinBox* MinutesBox = nullptr;
    QSpinBox* RepeatsBox = nullptr;
    QSpinBox* RestBox = nullptr;
    QComboBox* TargetBox = nullptr; // beats per minute or per cent of HFmax
    QListWidget* StepList = nullptr;
    QLabel* ProblemLabel = nullptr;
    QLabel* TotalLabel = nullptr; // the workout's title and whole time
    QLabel* SavedLabel = nullptr; // where the last save went
    QCheckBox* PrintBox = nullptr;
    QPushButton* SaveButton = nullptr;

signals:
    // A file was written (the steps can now go on paper).
    void Saved();

private:
    void PlanChanged();
    void Rebuild();

    sessions::TTargetForm TargetForm() const;

    zones::TZoneBounds FZones;
    int FHFmax = 0;
    std::optional<sessions::TWorkout> FWorkout;
    std::optional<sessions::TWorkout> FSaved;
    zones::TZoneBounds FSavedZones;
};
