// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Recorded sessions and workouts, a feature of the main window kept apart from its
// specified controls: the buttons "Training auswerten…" and "Training für die Uhr…" in the
// host's free row, Ctrl+O, dropping session files, the session window and the workout
// dialog, both following the zones the host computes.

#include "zones/Zones.h"

#include <QObject>
#include <QStringList>

class TFeatureHost;
class TFSession;
class TFWorkout;

namespace platform {
class TsBitBtn;
}

class TSessionLink : public QObject {
    Q_OBJECT
public:
    explicit TSessionLink(TFeatureHost& host);

    // The file dialog's filter: FIT, TCX and GPX, gzip-packed or not.
    static QStringList NameFilters();
    // Whether a file looks like a session by its name (what a drop accepts).
    static bool IsSessionFileName(const QString& path);

    // Reads the session file in the background (a progress window with "Abbrechen" after a
    // moment, the windows answering meanwhile) and shows it in the session window. Throws
    // the reader's error; the window keeps what it showed. Cancelled, nothing changes.
    void OpenSession(const QString& path);
    // Asks for a session file (Qt's own dialog, in the last folder used) and opens it.
    void OpenWithDialog();
    void ShowWorkoutDialog();
    // The main window's zones changed: the windows count and range again.
    void ZonesChanged();

    // The session window, created with the first session.
    TFSession* SessionWindow() const { return FSession; }
    TFWorkout* WorkoutDialog() const { return FWorkout; }

    platform::TsBitBtn* sBitBtn3 = nullptr; // "Training auswerten…"
    platform::TsBitBtn* sBitBtn4 = nullptr; // "Training für die Uhr…"

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    zones::TZoneBounds Zones() const;
    // Tells the printed recommendation what it carries beside the recommendation.
    void UpdateReport();

    TFeatureHost& FHost;
    // The same windows as plain objects, for telling whose event the filter sees.
    QObject* FWindowObject;
    QObject* FSessionObject = nullptr;
    TFSession* FSession = nullptr;
    TFWorkout* FWorkout = nullptr;
    bool FWorkoutSaved = false;
    std::int32_t FWorkoutSavedHFmax = 0;
    bool FReading = false; // a session file is being read in the background
};
