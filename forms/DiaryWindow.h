// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The training diary's window: the athletes, each one's sessions in a sortable table (date,
// sport, duration, the share of each zone under the settings of the session's day), import
// of files, folders and watches with progress and cancel, and a stored session opened in the
// session window from its original bytes, and the athlete's own maximum found in them. A feature of
// the main window's host.

#include <QObject>
#include <QWidget>
#include <memory>

class QLabel;
class QListWidget;
class QPushButton;
class QTableWidget;
class TFeatureHost;
class TFSeason;
class TFSession;

namespace diary {
class TDiary;
}

class TFDiary : public QWidget {
    Q_OBJECT
public:
    // location: the diary to open (empty: the user's own), opened when the window shows.
    explicit TFDiary(QWidget* parent = nullptr, const QString& location = {});
    ~TFDiary() override;

    // Opens the diary (once) and fills the lists. Throws the diary's error.
    void Open();
    // Imports files or folders (paths as the file system names them) for the selected
    // athlete in the background; the summary follows in a message box.
    void Import(const QStringList& paths);
    // Opens the session of the table's row in the session window.
    void OpenRow(int row);
    // The season of the selected athlete in its own window (nullptr without one).
    TFSeason* ShowSeason();
    // Looks for the selected athlete's highest held heart rate in the stored recordings (in
    // the background) and offers it as HFmax from its day; recorded only when the user says
    // yes. True when a setting was recorded.
    bool SuggestMaxHr();

    QListWidget* Athletes = nullptr;
    QTableWidget* Sessions = nullptr;
    QPushButton* NewAthleteButton = nullptr;
    QPushButton* ImportFilesButton = nullptr;
    QPushButton* ImportFolderButton = nullptr;
    QPushButton* ImportWatchButton = nullptr;
    QPushButton* SeasonButton = nullptr;
    QPushButton* MaxHrButton = nullptr;
    QLabel* SummaryLabel = nullptr;
    TFSession* SessionWindow() const { return FSession; }

private:
    void FillAthletes(qint64 select = 0);
    void FillSessions();
    qint64 SelectedAthlete() const;
    void NewAthlete();
    void AskFiles();
    void AskFolder();
    void AskWatch();

    QString FLocation;
    std::unique_ptr<diary::TDiary> FDiary;
    TFSession* FSession = nullptr;
};

// The diary as a feature: "Trainingstagebuch…" in the host's free row opens the window.
class TDiaryLink : public QObject {
    Q_OBJECT
public:
    explicit TDiaryLink(TFeatureHost& host);
    void ShowDiary();
    TFDiary* Window() const { return FWindow; }

private:
    TFeatureHost& FHost;
    TFDiary* FWindow = nullptr;
};
