// SPDX-License-Identifier: GPL-3.0-or-later
// The season window on a real diary, offscreen: the range's weeks, the arrow keys and the
// pointer choosing a week with its sessions listed and its figures as text for screen
// readers, and a new HFmax from a day re-judging the weeks at once.
#include "diary/Diary.h"
#include "forms/DiaryWindow.h"
#include "forms/SeasonWindow.h"

#include <QApplication>
#include <QDateEdit>
#include <QDateTime>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

QByteArray Tcx(const QDateTime& start, int minutes, int rate) {
    QByteArray points;
    for (int s = 0; s <= minutes * 60; s += 10)
        points += "<Trackpoint><Time>" + start.addSecs(s).toUTC().toString(Qt::ISODate).toLatin1() +
                  "</Time><HeartRateBpm><Value>" + QByteArray::number(rate) +
                  "</Value></HeartRateBpm></Trackpoint>\n";
    return "<?xml version=\"1.0\"?>\n<TrainingCenterDatabase><Activities><Activity "
           "Sport=\"Running\"><Id>x</Id><Lap><Track>\n" +
           points + "</Track></Lap></Activity></Activities></TrainingCenterDatabase>\n";
}

// A run at 1 Hz through the given rates, one sample each.
QByteArray TcxRates(const QDateTime& start, const std::vector<int>& rates) {
    QByteArray points;
    for (std::size_t s = 0; s < rates.size(); ++s)
        points += "<Trackpoint><Time>" +
                  start.addSecs(qint64(s)).toUTC().toString(Qt::ISODate).toLatin1() +
                  "</Time><HeartRateBpm><Value>" + QByteArray::number(rates[s]) +
                  "</Value></HeartRateBpm></Trackpoint>\n";
    return "<?xml version=\"1.0\"?>\n<TrainingCenterDatabase><Activities><Activity "
           "Sport=\"Running\"><Id>x</Id><Lap><Track>\n" +
           points + "</Track></Lap></Activity></Activities></TrainingCenterDatabase>\n";
}

// Answers the next message box of that name with button, once it is shown; returns its text.
QString* AnswerBox(const QString& name, QMessageBox::StandardButton button) {
    auto* text = new QString;
    auto* timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, qApp, [=] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || box->objectName() != name)
            return;
        *text = box->text();
        timer->deleteLater();
        QTest::mouseClick(box->button(button), Qt::LeftButton);
    });
    timer->start(20);
    return text;
}

} // namespace

class TestSeasonWindow : public QObject {
    Q_OBJECT

    QTemporaryDir FDir;
    std::unique_ptr<diary::TDiary> FDiary;
    qint64 FAthlete = 0;

private slots:
    void initTestCase() {
        QVERIFY(FDir.isValid());
        FDiary = std::make_unique<diary::TDiary>(FDir.filePath(QStringLiteral("t.sqlite")));
        FAthlete = FDiary->EnsureAthlete(QStringLiteral("Anna")).Id;
        diary::TDiarySetting s;
        s.From = QDate(2026, 1, 1);
        s.HFmax = 200;
        FDiary->SetSetting(FAthlete, s);
        // An hour at 145 on Monday and Thursday of the week of 2 March, and 30 min the week
        // after: zone 1 with HFmax 200.
        int n = 0;
        for (const QDate& day : {QDate(2026, 3, 2), QDate(2026, 3, 5), QDate(2026, 3, 10)})
            FDiary->Store(
                FAthlete,
                Tcx(QDateTime(day, QTime(10, 0), Qt::UTC), day.day() == 10 ? 30 : 60, 145),
                QByteArray("lauf") + QByteArray::number(++n) + ".tcx");
    }

    void Weeks_KeyboardAndPointer_ShowTheirSessions() {
        TFSeason w(*FDiary, FAthlete);
        w.resize(1100, 640);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.Load(QDate(2026, 3, 15));
        QCOMPARE(w.Chart->Model().Weeks.size(), std::size_t(12));
        // The latest week is selected: its one session is listed, its figures are the
        // label's text and the chart's description alike.
        QCOMPARE(w.Chart->Selected(), 11);
        QCOMPARE(w.WeekSessions->count(), 1);
        QVERIFY(w.WeekLabel->text().startsWith(QStringLiteral("KW 11 (09.03.")));
        QCOMPARE(w.Chart->accessibleDescription(), w.WeekLabel->text());
        w.Chart->setFocus();
        QTest::keyClick(w.Chart, Qt::Key_Left);
        QCOMPARE(w.Chart->Selected(), 10);
        QCOMPARE(w.WeekSessions->count(), 2);
        // The day named in German, whatever the locale.
        QVERIFY2(w.WeekSessions->item(0)->text().startsWith(QStringLiteral("Mo. 02.03.")),
                 qPrintable(w.WeekSessions->item(0)->text()));
        QVERIFY(w.WeekLabel->text().contains(QStringLiteral("2 Trainings, 2:00 h")));
        QVERIFY(w.WeekLabel->text().contains(QStringLiteral("Zone 1 100,0 %")));
        QTest::keyClick(w.Chart, Qt::Key_Home);
        QCOMPARE(w.Chart->Selected(), 0);
        QCOMPARE(w.WeekSessions->item(0)->text(), QStringLiteral("keine Trainings"));
        // The pointer over a week shows it without selecting it.
        const chart::TSeasonChartGeometry g = chart::LayoutSeasonChart(
            w.Chart->Model(), QSizeF(w.Chart->size()), chart::SeasonChartFont());
        QTest::mouseMove(w.Chart, g.Slots[10].center().toPoint());
        QTRY_COMPARE(w.WeekSessions->count(), 2);
        QCOMPARE(w.Chart->Selected(), 0);
        // The chosen week stays chosen by its day: gone from a shorter range, the latest is
        // chosen; a longer range keeps it where it now stands.
        w.WeeksEdit->setValue(4);
        QCOMPARE(w.Chart->Model().Weeks.size(), std::size_t(4));
        QCOMPARE(w.Chart->Selected(), 3);
        w.WeeksEdit->setValue(12);
        QCOMPARE(w.Chart->Selected(), 11);
        w.Chart->setFocus();
        QTest::keyClick(w.Chart, Qt::Key_Left);
        QCOMPARE(w.Chart->Selected(), 10);
        w.WeeksEdit->setValue(20);
        QCOMPARE(w.Chart->Selected(), 18);
        QVERIFY(w.WeekLabel->text().startsWith(QStringLiteral("KW 10 (02.03.")));
    }

    void NewHFmax_ReJudgesEveryWeekAtOnce() {
        TFSeason w(*FDiary, FAthlete);
        w.Load(QDate(2026, 3, 15));
        const auto zone1 = [&] { return w.Season().Weeks[10].BandMs[sessions::BandZone1]; };
        QCOMPARE(zone1(), std::int64_t(2 * 3600000));
        const double load = w.Season().Weeks[10].Load;
        // From Wednesday 4 March HFmax 180: Thursday's hour is zone 2 (138-148) and weighs 4.
        w.SettingFromEdit->setDate(QDate(2026, 3, 4));
        w.HFmaxEdit->setValue(180);
        QTest::mouseClick(w.ApplyButton, Qt::LeftButton);
        QCOMPARE(zone1(), std::int64_t(3600000));
        QCOMPARE(w.Season().Weeks[10].BandMs[sessions::BandZone2], std::int64_t(3600000));
        QCOMPARE(w.Season().Weeks[10].Load, load + 60);
        QCOMPARE(w.Chart->Model().Weeks[10].BandMs[sessions::BandZone2], std::int64_t(3600000));
        QCOMPARE(FDiary->Settings(FAthlete).size(), std::size_t(2));
    }

    void DiaryWindow_OpensTheSeasonOfTheSelectedAthlete() {
        TFDiary d(nullptr, FDir.filePath(QStringLiteral("t.sqlite")));
        d.Open();
        QVERIFY(d.SeasonButton->isEnabled());
        TFSeason* season = d.ShowSeason();
        QVERIFY(season);
        QVERIFY(season->windowTitle().endsWith(QStringLiteral("Anna")));
        QCOMPARE(season->Chart->Model().Weeks.size(), std::size_t(12));
        season->close();
    }

    void HighestHeldRate_OfferedAndRecordedOnlyWhenAccepted() {
        const QString path = FDir.filePath(QStringLiteral("max.sqlite"));
        {
            diary::TDiary d(path);
            // No setting yet: judged with HFmax 190 and level 3.
            const qint64 id = d.EnsureAthlete(QStringLiteral("Ben")).Id;
            // Steady 155 (zone 2 with HFmax 190, above it with 186) with a one-second strap spike
            // to 230, and a day later a climb to 186 held ten seconds: 186 is the maximum, not the
            // spike.
            std::vector<int> easy(300, 155);
            easy[100] = 230;
            std::vector<int> hard(120, 150);
            for (int r = 155; r <= 186; r += 4)
                hard.push_back(r);
            hard.insert(hard.end(), 10, 186);
            hard.insert(hard.end(), 60, 150);
            d.Store(id, TcxRates(QDateTime(QDate(2026, 3, 4), QTime(10, 0), Qt::UTC), easy),
                    "leicht.tcx");
            d.Store(id, TcxRates(QDateTime(QDate(2026, 3, 5), QTime(10, 0), Qt::UTC), hard),
                    "hart.tcx");
        }
        TFDiary w(nullptr, path);
        w.Open();
        QVERIFY(w.MaxHrButton->isEnabled());
        const QString expected = QStringLiteral(
            "H\u00f6chste gemessene Herzfrequenz: 186 am 05.03.2026 (hart.tcx) \u2013 als HFmax "
            "ab diesem Tag \u00fcbernehmen?");
        // Declined: nothing is recorded.
        std::unique_ptr<QString> asked(AnswerBox(QStringLiteral("MaxHrQuestion"), QMessageBox::No));
        QVERIFY(!w.SuggestMaxHr());
        QCOMPARE(*asked, expected);
        diary::TDiary d(path);
        const qint64 id = d.FindAthlete(QStringLiteral("Ben"))->Id;
        QVERIFY(d.Settings(id).empty());
        // Accepted: a setting from that day; the day before keeps the zones it was judged
        // with, though the oldest setting would otherwise count before its day too.
        const auto zone2 = [&] {
            const diary::TStoredSession first = d.Sessions(id).front();
            return d.Judge(first, *d.FindAthlete(QStringLiteral("Ben")), d.Settings(id))
                .BandMs[sessions::BandZone2];
        };
        const std::int64_t before = zone2();
        QCOMPARE(before, std::int64_t(298000)); // the spike second counts above zone 3
        asked.reset(AnswerBox(QStringLiteral("MaxHrQuestion"), QMessageBox::Yes));
        QVERIFY(w.SuggestMaxHr());
        QCOMPARE(*asked, expected);
        const std::vector<diary::TDiarySetting> settings = d.Settings(id);
        QCOMPARE(settings.size(), std::size_t(2));
        QCOMPARE(settings[0].From, QDate(2026, 3, 4));
        QCOMPARE(settings[0].HFmax, 190);
        QCOMPARE(settings[1].From, QDate(2026, 3, 5));
        QCOMPARE(settings[1].HFmax, 186);
        QCOMPARE(settings[1].Level, 3);
        QCOMPARE(zone2(), before);
        QVERIFY(w.SummaryLabel->text().contains(QStringLiteral("HFmax 186 ab 05.03.2026")));
    }
};

QTEST_MAIN(TestSeasonWindow)
#include "test_season_window.moc"
