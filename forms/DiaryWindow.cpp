// SPDX-License-Identifier: GPL-3.0-or-later
#include "forms/DiaryWindow.h"

#include "forms/FeatureHost.h"
#include "forms/SeasonWindow.h"
#include "forms/SessionWindow.h"

#include "diary/Diary.h"
#include "diary/HeldSearch.h"
#include "diary/Import.h"
#include "platform/BackgroundWork.h"
#include "platform/Buttons.h"
#include "platform/Desktop.h"
#include "platform/ErrorBox.h"
#include "sessions/Formats.h"

#include <QDateTime>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// A table cell that sorts by a number, not by its text.
class TNumberItem : public QTableWidgetItem {
public:
    // Keeps the sort key twice, in FKey for this item and under Qt::UserRole, because operator<
    // can read only the other item's data and not its private field. Numbers align right; the date
    // column sets its alignment back to left.
    TNumberItem(const QString& text, double key) : QTableWidgetItem(text), FKey(key) {
        setData(Qt::UserRole, key);
        setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    // Compares this item's key with the other cell's Qt::UserRole value, so keys 9 and 70 sort as
    // 9 before 70 whatever their texts say.
    bool operator<(const QTableWidgetItem& other) const override {
        return FKey < other.data(Qt::UserRole).toDouble();
    }

private:
    double FKey;
};

// Gives the share of part in whole with one decimal and a decimal comma: part 1500 and whole 6000
// give "25,0 %". When whole is zero or negative, an en dash stands instead and no division
// happens.
QString Percent(std::int64_t part, std::int64_t whole) {
    return whole > 0
               ? QString::number(double(part) * 100.0 / double(whole), 'f', 1).replace(u'.', u',') +
                     QStringLiteral(" %")
               : QStringLiteral("\u2013");
}

// Turns each path into the file system's byte form with QFile::encodeName, the form ImportPaths
// takes, and keeps the order of the paths.
std::vector<std::string> Bytes(const QStringList& paths) {
    std::vector<std::string> out;
    for (const QString& p : paths)
        out.push_back(QFile::encodeName(p).toStdString());
    return out;
}

// Below this a held maximum is no plausible HFmax (the lowest the settings take).
constexpr int MinSuggestedHFmax = 80;

// Column indices of the session table in display order. ColCount follows the last one, so it gives
// the number of columns the table is created with.
enum TColumn { ColDate, ColSport, ColDuration, ColZone1, ColZone2, ColZone3, ColFile, ColCount };

} // namespace

// Builds only widgets and layouts. The diary is opened later by Open, so constructing the window
// touches no storage. Each signal runs its handler inside platform::Guard.
TFDiary::TFDiary(QWidget* parent, const QString& location)
    : QWidget(parent, Qt::Window), FLocation(location) {
    setObjectName(QStringLiteral("FDiary"));
    setWindowTitle(QStringLiteral("Trainingstagebuch"));

    Athletes = new QListWidget(this);
    Athletes->setObjectName(QStringLiteral("Athletes"));
    Athletes->setAccessibleName(QStringLiteral("Sportler"));
    Athletes->setMinimumWidth(160);
    NewAthleteButton = new QPushButton(QStringLiteral("&Neuer Sportler\u2026"), this);
    auto* athletesCaption = new QLabel(QStringLiteral("&Sportler"), this);
    athletesCaption->setBuddy(Athletes);

    Sessions = new QTableWidget(0, ColCount, this);
    Sessions->setObjectName(QStringLiteral("Sessions"));
    Sessions->setAccessibleName(QStringLiteral("Trainings"));
    Sessions->setHorizontalHeaderLabels({QStringLiteral("Datum"), QStringLiteral("Sportart"),
                                         QStringLiteral("Dauer"), QStringLiteral("Zone 1"),
                                         QStringLiteral("Zone 2"), QStringLiteral("Zone 3"),
                                         QStringLiteral("Datei")});
    // The table is read-only with whole-row, single selection, so activation always concerns one
    // row. Sorting is on, so the header can reorder rows.
    Sessions->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Sessions->setSelectionBehavior(QAbstractItemView::SelectRows);
    Sessions->setSelectionMode(QAbstractItemView::SingleSelection);
    Sessions->setSortingEnabled(true);
    Sessions->verticalHeader()->hide();
    Sessions->horizontalHeader()->setStretchLastSection(true);
    auto* sessionsCaption =
        new QLabel(QStringLiteral("&Trainings (Doppelklick oder Enter \u00f6ffnet)"), this);
    sessionsCaption->setBuddy(Sessions);

    ImportFilesButton = new QPushButton(QStringLiteral("&Dateien importieren\u2026"), this);
    ImportFolderButton = new QPushButton(QStringLiteral("&Ordner importieren\u2026"), this);
    ImportWatchButton = new QPushButton(QStringLiteral("&Uhr importieren\u2026"), this);
    SeasonButton = new QPushButton(QStringLiteral("Saison\u00fc&bersicht\u2026"), this);
    SeasonButton->setObjectName(QStringLiteral("SeasonButton"));
    MaxHrButton = new QPushButton(QStringLiteral("H\u00f6chste &Herzfrequenz finden\u2026"), this);
    MaxHrButton->setObjectName(QStringLiteral("MaxHrButton"));
    MaxHrButton->setToolTip(
        QStringLiteral("Sucht in allen Aufzeichnungen die h\u00f6chste 5 s lang gehaltene "
                       "Herzfrequenz und bietet sie als HFmax an"));
    SummaryLabel = new QLabel(this);
    SummaryLabel->setObjectName(QStringLiteral("SummaryLabel"));
    SummaryLabel->setWordWrap(true);
    SummaryLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* left = new QVBoxLayout;
    left->addWidget(athletesCaption);
    left->addWidget(Athletes, 1);
    left->addWidget(NewAthleteButton);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(ImportFilesButton);
    buttons->addWidget(ImportFolderButton);
    buttons->addWidget(ImportWatchButton);
    buttons->addStretch(1);
    buttons->addWidget(MaxHrButton);
    buttons->addWidget(SeasonButton);
    auto* right = new QVBoxLayout;
    right->addWidget(sessionsCaption);
    right->addWidget(Sessions, 1);
    right->addLayout(buttons);
    right->addWidget(SummaryLabel);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left);
    layout->addLayout(right, 1);

    using platform::Guard;
    // Changing the athlete refills the table. FillAthletes blocks this signal while it rebuilds
    // the list and then calls FillSessions once itself.
    connect(Athletes, &QListWidget::currentRowChanged, this,
            [this] { Guard([this] { FillSessions(); }); });
    connect(NewAthleteButton, &QPushButton::clicked, this,
            [this] { Guard([this] { NewAthlete(); }); });
    connect(ImportFilesButton, &QPushButton::clicked, this,
            [this] { Guard([this] { AskFiles(); }); });
    connect(ImportFolderButton, &QPushButton::clicked, this,
            [this] { Guard([this] { AskFolder(); }); });
    connect(ImportWatchButton, &QPushButton::clicked, this,
            [this] { Guard([this] { AskWatch(); }); });
    connect(SeasonButton, &QPushButton::clicked, this, [this] { Guard([this] { ShowSeason(); }); });
    connect(MaxHrButton, &QPushButton::clicked, this,
            [this] { Guard([this] { SuggestMaxHr(); }); });
    // The row is the one in the sorted view. OpenRow reads the session id from that row's date
    // item, so a reordered table still opens the right session.
    connect(Sessions, &QTableWidget::cellActivated, this,
            [this](int row) { Guard([this, row] { OpenRow(row); }); });
    resize(900, 560);
}

TFDiary::~TFDiary() = default;

// Creates the diary only on the first call; later calls return at once. An empty location means
// TDiary::DefaultLocation().
void TFDiary::Open() {
    if (FDiary)
        return;
    FDiary = std::make_unique<diary::TDiary>(FLocation.isEmpty() ? diary::TDiary::DefaultLocation()
                                                                 : FLocation);
    FillAthletes();
}

// Rebuilds the list and selects the athlete whose Id equals select. When none matches, as with the
// default 0, the first row is selected. The blocker stops clear() and setCurrentRow from each
// triggering FillSessions, which runs once at the end instead.
void TFDiary::FillAthletes(qint64 select) {
    const QSignalBlocker block(Athletes);
    Athletes->clear();
    int row = 0;
    for (const diary::TDiaryAthlete& a : FDiary->Athletes()) {
        auto* item = new QListWidgetItem(
            a.Squad.isEmpty() ? a.Name : a.Name + QStringLiteral(" (") + a.Squad + u')');
        item->setData(Qt::UserRole, a.Id);
        Athletes->addItem(item);
        if (a.Id == select)
            row = Athletes->count() - 1;
    }
    if (Athletes->count() > 0)
        Athletes->setCurrentRow(row);
    // The import, season and maximum buttons need a selected athlete, so they are enabled only
    // while the list has at least one entry.
    const bool any = Athletes->count() > 0;
    for (QPushButton* b :
         {ImportFilesButton, ImportFolderButton, ImportWatchButton, SeasonButton, MaxHrButton})
        b->setEnabled(any);
    FillSessions();
}

// Gives the Id in the current list item, or 0 when there is none. Callers treat 0 as no athlete.
qint64 TFDiary::SelectedAthlete() const {
    const QListWidgetItem* item = Athletes->currentItem();
    return item ? item->data(Qt::UserRole).toLongLong() : 0;
}

// Sorting stays off while rows are filled. With it on, the table would move a row as soon as its
// date cell is set, and later setItem calls for that row index would land in another row.
void TFDiary::FillSessions() {
    Sessions->setSortingEnabled(false);
    Sessions->setRowCount(0);
    const qint64 id = SelectedAthlete();
    // With no athlete or no open diary the table stays empty, and sorting is switched back on
    // before returning.
    if (!id || !FDiary) {
        Sessions->setSortingEnabled(true);
        return;
    }
    std::optional<diary::TDiaryAthlete> athlete;
    for (const diary::TDiaryAthlete& a : FDiary->Athletes())
        if (a.Id == id)
            athlete = a;
    const std::vector<diary::TDiarySetting> settings = FDiary->Settings(id);
    const std::vector<diary::TStoredSession> stored = FDiary->Sessions(id);
    Sessions->setRowCount(int(stored.size()));
    for (int row = 0; row < int(stored.size()); ++row) {
        const diary::TStoredSession& s = stored[std::size_t(row)];
        // Each session is judged against the athlete and all of the athlete's settings, so its
        // zone shares follow the settings of its own day.
        const sessions::TZoneTime t = FDiary->Judge(s, *athlete, settings);
        const QDateTime start = QDateTime::fromMSecsSinceEpoch(t.StartMs).toLocalTime();
        // The date cell sorts by StartMs rather than by its dd.MM.yyyy text. It also carries the
        // session id under Qt::UserRole + 1 for OpenRow.
        auto* date =
            new TNumberItem(start.toString(QStringLiteral("dd.MM.yyyy HH:mm")), double(t.StartMs));
        date->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        date->setData(Qt::UserRole + 1, s.Id);
        Sessions->setItem(row, ColDate, date);
        Sessions->setItem(
            row, ColSport,
            new QTableWidgetItem(
                t.Sport >= 0 ? QString::fromStdString(sessions::SportLabel(t.Sport, t.SubSport))
                             : QStringLiteral("\u2013")));
        // The duration counts moving and paused time together, while the zone shares below are
        // shares of moving time only.
        const std::int64_t whole = t.MovingMs + t.PausedMs;
        Sessions->setItem(
            row, ColDuration,
            new TNumberItem(QString::fromStdString(sessions::DurationText(whole)), double(whole)));
        const TColumn zones[] = {ColZone1, ColZone2, ColZone3};
        const sessions::TBand bands[] = {sessions::BandZone1, sessions::BandZone2,
                                         sessions::BandZone3};
        // Each zone cell shows the band's share of moving time and sorts by the same fraction. For
        // example, 1500 ms in zone 2 of 6000 ms moving gives "25,0 %" and key 0.25. With no moving
        // time the key is -1, so such rows sort below a real 0 %.
        for (int z = 0; z < 3; ++z) {
            const std::int64_t part = t.BandMs[bands[z]];
            Sessions->setItem(
                row, zones[z],
                new TNumberItem(Percent(part, t.MovingMs),
                                t.MovingMs > 0 ? double(part) / double(t.MovingMs) : -1));
        }
        Sessions->setItem(row, ColFile, new QTableWidgetItem(QFile::decodeName(s.FileName)));
    }
    Sessions->setSortingEnabled(true);
    // Shows the newest session first.
    Sessions->sortByColumn(ColDate, Qt::DescendingOrder);
    Sessions->resizeColumnsToContents();
}

// Opens a new season window for the selected athlete on each call, as a child of this window,
// deleted when closed. Without an athlete or an open diary nothing opens and nullptr comes back.
TFSeason* TFDiary::ShowSeason() {
    const qint64 id = SelectedAthlete();
    if (!id || !FDiary)
        return nullptr;
    auto* season = new TFSeason(*FDiary, id, this);
    season->setAttribute(Qt::WA_DeleteOnClose);
    season->Load();
    season->show();
    return season;
}

bool TFDiary::SuggestMaxHr() {
    const qint64 athlete = SelectedAthlete();
    if (!athlete || !FDiary)
        return false;
    diary::THeldSearchResult result;
    // The search's progress callback writes these and the progress lambda reads them, so they are
    // atomic. For example, done 3 and total 12 give 25; before total is known the progress is 0.
    std::atomic<int> done{0}, total{0};
    // Uses the same diary as the window: FLocation, or the default location when that is empty.
    const QString location = FLocation.isEmpty() ? diary::TDiary::DefaultLocation() : FLocation;
    // A connection belongs to one thread: the search opens the diary on its own.
    platform::RunInBackground(
        this, QStringLiteral("Aufzeichnungen werden durchsucht \u2026"),
        [&](const std::atomic<bool>& cancel) {
            // The background work opens its own TDiary on that location and never touches FDiary.
            diary::TDiary mine(location);
            result = diary::SearchHeldRates(
                mine, athlete,
                [&](int d, int t) {
                    done = d;
                    total = t;
                },
                &cancel);
        },
        [&] { return total > 0 ? 100 * done / total : 0; });
    // result is read as soon as RunInBackground returns. A cancelled search offers nothing and
    // records nothing.
    if (result.Cancelled)
        return false;
    const diary::THeldFind& max = result.Found.Max();
    QString problems;
    // Each recording that could not be read becomes one line in the box's details.
    for (const QString& p : result.Problems)
        problems += p + u'\n';
    // No held rate, or one below MinSuggestedHFmax, ends here with an information box. HeldMaxMs /
    // 1000 gives the held seconds named in its text.
    if (!max.Found() || max.Rate < MinSuggestedHFmax) {
        QMessageBox box(QMessageBox::Information, QStringLiteral("H\u00f6chste Herzfrequenz"),
                        QStringLiteral("In den Aufzeichnungen wurde keine Herzfrequenz %1 s lang "
                                       "gehalten, die als HFmax taugt.")
                            .arg(sessions::HeldMaxMs / 1000),
                        QMessageBox::Ok, this);
        box.setObjectName(QStringLiteral("MaxHrNone"));
        if (!problems.isEmpty())
            box.setDetailedText(problems);
        box.exec();
        return false;
    }
    const QDate day = max.Day();
    const std::vector<diary::TDiarySetting> settings = FDiary->Settings(athlete);
    // This is the setting in force on the day of the maximum. The new setting starts as a copy of
    // it, so only From and HFmax change and its other values carry over.
    const diary::TDiarySetting before = diary::SettingOn(settings, day);
    // Only the file's last path segment is shown.
    const QString name = QFile::decodeName(max.FileName).section(u'/', -1);
    QMessageBox box(QMessageBox::Question, QStringLiteral("H\u00f6chste Herzfrequenz"),
                    QStringLiteral("H\u00f6chste gemessene Herzfrequenz: %1 am %2 (%3) \u2013 als "
                                   "HFmax ab diesem Tag \u00fcbernehmen?")
                        .arg(max.Rate)
                        .arg(day.toString(QStringLiteral("dd.MM.yyyy")), name),
                    QMessageBox::Yes | QMessageBox::No, this);
    box.setObjectName(QStringLiteral("MaxHrQuestion"));
    // No is the default button, so pressing Enter alone records nothing.
    box.setDefaultButton(QMessageBox::No);
    // With no settings at all, before.HFmax is the value sessions are judged with, and the text
    // says so rather than calling it entered.
    QString info =
        settings.empty()
            ? QStringLiteral("Bisher ist keine HFmax eingetragen (beurteilt wird mit %1).")
                  .arg(before.HFmax)
            : QStringLiteral("An diesem Tag gilt bisher HFmax %1.").arg(before.HFmax);
    info += QStringLiteral(" Fr\u00fchere Trainings behalten ihre Zonen, ab diesem Tag wird neu "
                           "beurteilt.");
    // The lowest resting rate from the same search is shown for information only and is never
    // recorded.
    const diary::THeldFind& rest = result.Found.Rest();
    if (rest.Found())
        info += QStringLiteral("\nNiedrigster Ruhepuls: %1 am %2.")
                    .arg(rest.Rate)
                    .arg(rest.Day().toString(QStringLiteral("dd.MM.yyyy")));
    box.setInformativeText(info);
    if (!problems.isEmpty())
        box.setDetailedText(QStringLiteral("Nicht gelesen:\n") + problems);
    if (box.exec() != QMessageBox::Yes)
        return false;
    diary::TDiarySetting setting = before;
    setting.From = day;
    setting.HFmax = max.Rate;
    // After storing, FillSessions judges the table again, so sessions from that day on show zones
    // under the new HFmax.
    FDiary->SetSettingFrom(athlete, setting);
    FillSessions();
    SummaryLabel->setText(QStringLiteral("HFmax %1 ab %2 eingetragen.")
                              .arg(max.Rate)
                              .arg(day.toString(QStringLiteral("dd.MM.yyyy"))));
    return true;
}

// Opens the diary if needed, then asks for a name. A cancelled dialog or a name that is empty
// after trimming does nothing. EnsureAthlete's Id is then selected by FillAthletes.
void TFDiary::NewAthlete() {
    Open();
    bool ok = false;
    const QString name = QInputDialog::getText(this, QStringLiteral("Neuer Sportler"),
                                               QStringLiteral("Name des Sportlers:"),
                                               QLineEdit::Normal, QString(), &ok)
                             .trimmed();
    if (!ok || name.isEmpty())
        return;
    FillAthletes(FDiary->EnsureAthlete(name).Id);
}

// Offers the patterns from sessions::SessionFilePatterns plus zip and tar archives, in Qt's own
// dialog rather than the platform's. An empty choice imports nothing.
void TFDiary::AskFiles() {
    const QStringList files = QFileDialog::getOpenFileNames(
        this, QStringLiteral("Trainings importieren"), QString(),
        QStringLiteral("Trainingsaufzeichnungen und Archive (%1 *.zip *.ZIP *.tar *.tgz "
                       "*.tar.gz);;Alle Dateien (*)")
            .arg(QString::fromStdString(sessions::SessionFilePatterns())),
        nullptr, QFileDialog::DontUseNativeDialog);
    if (!files.isEmpty())
        Import(files);
}

void TFDiary::AskFolder() {
    const QString folder = QFileDialog::getExistingDirectory(
        this, QStringLiteral("Ordner importieren"), QString(),
        QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
    if (!folder.isEmpty())
        Import({folder});
}

// Lists the watches FindWatches reports and imports the chosen watch's activities folder. When
// none is found, a box says so and nothing is imported.
void TFDiary::AskWatch() {
    const std::vector<diary::TWatch> watches = diary::FindWatches();
    if (watches.empty()) {
        QMessageBox::information(this, QStringLiteral("Uhr importieren"),
                                 QStringLiteral("Keine Uhr gefunden: Kein eingeh\u00e4ngtes "
                                                "Laufwerk hat einen Ordner mit Aktivit\u00e4ten."));
        return;
    }
    QStringList names;
    for (const diary::TWatch& w : watches)
        names << w.Name;
    bool ok = false;
    const QString chosen =
        QInputDialog::getItem(this, QStringLiteral("Uhr importieren"),
                              QStringLiteral("Von welcher Uhr?"), names, 0, false, &ok);
    if (!ok)
        return;
    // The list is not editable, so chosen is one of names. indexOf takes the first match, so with
    // two watches of the same name the first one's folder is imported.
    Import({QFile::decodeName(watches[std::size_t(names.indexOf(chosen))].Activities.c_str())});
}

// Needs a selected athlete and throws EAppError before any work otherwise. As in SuggestMaxHr, the
// paths go as bytes to ImportPaths on a diary opened in the background.
void TFDiary::Import(const QStringList& paths) {
    Open();
    const qint64 athlete = SelectedAthlete();
    if (!athlete)
        throw platform::EAppError(
            QStringLiteral("Bitte zuerst einen Sportler w\u00e4hlen oder anlegen."));
    diary::TImportSummary summary;
    std::atomic<qint64> done{0}, total{0};
    const QString location = FLocation.isEmpty() ? diary::TDiary::DefaultLocation() : FLocation;
    // A connection belongs to one thread: the import opens the diary on its own.
    platform::RunInBackground(
        this, QStringLiteral("Trainings werden importiert \u2026"),
        [&](const std::atomic<bool>& cancel) {
            diary::TDiary mine(location);
            summary = diary::ImportPaths(
                mine, athlete, Bytes(paths),
                [&](const diary::TImportProgress& p) {
                    done = p.Done;
                    total = p.Total;
                },
                &cancel);
        },
        [&] { return total > 0 ? int(100 * done / total) : 0; });
    // The table is refilled whatever the outcome, so sessions stored before a failure or a cancel
    // show up.
    FillSessions();
    // The label gets the summary plus one line per refused file and the failure. The box shows
    // only the summary, with that full text as details when summary.Bad().
    QString text = summary.Text() + u'.';
    for (const diary::TRefused& r : summary.Refused)
        text += u'\n' + QString::fromStdString(r.Message);
    if (!summary.Failure.isEmpty())
        text += u'\n' + summary.Failure;
    SummaryLabel->setText(text);
    QMessageBox box(summary.Bad() ? QMessageBox::Warning : QMessageBox::Information,
                    QStringLiteral("Import"), summary.Text() + u'.', QMessageBox::Ok, this);
    box.setObjectName(QStringLiteral("ImportSummary"));
    if (summary.Bad())
        box.setDetailedText(text);
    box.exec();
}

// Finds the session by the id in the row's date item. If the row has no item, no diary is open or
// no stored session has that id, nothing opens.
void TFDiary::OpenRow(int row) {
    const QTableWidgetItem* item = Sessions->item(row, ColDate);
    if (!item || !FDiary)
        return;
    const qint64 id = item->data(Qt::UserRole + 1).toLongLong();
    const qint64 athleteId = SelectedAthlete();
    for (const diary::TStoredSession& s : FDiary->Sessions(athleteId)) {
        if (s.Id != id)
            continue;
        std::optional<diary::TDiaryAthlete> athlete;
        for (const diary::TDiaryAthlete& a : FDiary->Athletes())
            if (a.Id == athleteId)
                athlete = a;
        // The original read again, judged with the zones of the session's day.
        const zones::TZoneBounds z =
            FDiary->ZonesOn(*athlete, FDiary->Settings(athleteId), s.Day());
        const QByteArray bytes = FDiary->Original(id);
        const QString name = QFile::decodeName(s.FileName).section(u'/', -1);
        // The session is read again from its stored original bytes into a TZoneTimer set to the
        // zones of its day, and the session window shows the timer's result.
        sessions::TZoneTimer timer(z);
        sessions::ReadSessionBytes(std::string_view(bytes.constData(), std::size_t(bytes.size())),
                                   name.toStdString(), timer);
        // The session window is created on the first open and reused after that; each later open
        // replaces its content and brings it to the front.
        if (!FSession)
            FSession = new TFSession(this);
        FSession->ShowSession(name, timer.Result(), z);
        FSession->show();
        FSession->raise();
        FSession->activateWindow();
        return;
    }
}

// The link is a child of the host and lives as long as it. When AddButton gives no button, nothing
// is connected and the diary has no way in from the host.
TDiaryLink::TDiaryLink(TFeatureHost& host) : QObject(&host), FHost(host) {
    setObjectName(QStringLiteral("DiaryLink"));
    platform::TsBitBtn* button = host.AddButton(
        "DiaryButton", QStringLiteral("Trainingstagebuch\u2026"),
        QStringLiteral("Alle Trainings eines Sportlers: importieren, ansehen, auswerten"));
    if (button)
        connect(button, &QPushButton::clicked, this,
                [this] { platform::Guard([this] { ShowDiary(); }); });
}

// The window is created once, as a child of the host's window, and centred only then. Each call
// opens the diary if it is not yet open and brings the window to the front.
void TDiaryLink::ShowDiary() {
    if (!FWindow) {
        FWindow = new TFDiary(FHost.Window());
        // The window fits the screen it opens on, whatever its scale.
        platform::CentreOnScreen(FWindow);
    }
    FWindow->Open();
    FWindow->show();
    FWindow->raise();
    FWindow->activateWindow();
}
