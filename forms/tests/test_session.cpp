// SPDX-License-Identifier: GPL-3.0-or-later
// Recorded sessions and workouts from the main window: the controls in the panel's free
// room, Ctrl+O, a dropped file, the session window following the inputs, the error box for a
// broken file, the second printed page and the workout dialog.
// One file above 500 lines on purpose: one Qt test class, whose cases share its fixtures
// and run as one test program.
#include "forms/tests/FormsFixture.h"
#include "platform/tests/ModalAnswer.h"

#include "diary/Diary.h"
#include "forms/DiaryWindow.h"
#include "forms/SessionLink.h"
#include "forms/SessionWindow.h"
#include "forms/WorkoutDialog.h"
#include "platform/Buttons.h"
#include "platform/Edits.h"
#include "platform/RadioGroup.h"
#include "platform/TrackBar.h"
#include "report/RecommendationReport.h"
#include "sessions/PlanCheck.h"
#include "sessions/Workout.h"
#include "sessions/ZoneTime.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFrame>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QSettings>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>

namespace {

zones::TZoneBounds MainZones() {
    return zones::ComputeZones(FMain->HFmax(), FMain->sTrackBar1->value(),
                               FMain->sRadioGroup2->ItemIndex(), zones::SportRunning);
}

// Precondition: the main window has a TSessionLink child. The pointer from findChild is
// dereferenced with no check, so every case that calls Link() relies on fixture::Start having
// built one.
TSessionLink& Link() {
    return *FMain->findChild<TSessionLink*>();
}

// The bars as the window shows them: "<label> <time> <share>" per row.
QStringList BarTexts() {
    // Each row is joined with single spaces into one string, so two lists compare as plain
    // QStringLists and QCOMPARE prints the first row that differs. SessionWindow() must be
    // non-null here.
    QStringList texts;
    for (const chart::TBandRow& r : Link().SessionWindow()->Bars->Rows())
        texts << r.Label + u' ' + r.Duration + u' ' + r.Share;
    return texts;
}

// Reads the file again through the same zone reader and row builder the window uses. The window is
// then checked against the library for the same zones rather than against hard-coded times. The
// file has to exist when this runs.
QStringList ExpectedBars(const QString& path, const zones::TZoneBounds& z) {
    QStringList texts;
    const sessions::TZoneTime t = sessions::ZoneTimeOfFile(path.toStdString(), z);
    for (const chart::TBandRow& r : chart::BandRows(t, z))
        texts << r.Label + u' ' + r.Duration + u' ' + r.Share;
    return texts;
}

// Types the file's name into Qt's file dialog, as a user does, and accepts it.
void Choose(QFileDialog* dialog, const QString& path) {
    // "fileNameEdit" is the object name of the line edit in Qt's own (non-native) file dialog. If
    // it is not found, QVERIFY returns only from this helper, and the calling case goes on.
    auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    QVERIFY(edit);
    // Only the name is typed, so the dialog must already show the file's folder. Callers store
    // that folder under Aufzeichnungen/Ordner before opening it.
    edit->setText(QFileInfo(path).fileName());
    QTest::keyClick(edit, Qt::Key_Return);
}

} // namespace

// Each case gets a freshly started main window through init and cleanup. FFixtures and FRun are
// made once in initTestCase and shared by all cases.
class TestSession : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        // Test mode points QStandardPaths at test locations, so the cases do not write into the
        // user's own ones.
        QStandardPaths::setTestModeEnabled(true);
        // FFixtures is built with the test object; isValid is false if the temporary folder could
        // not be created.
        QVERIFY(FFixtures.isValid());
        QProcess node;
        // The node script, run with "fixtures" and the folder, writes the recordings the cases
        // copy and open. waitForFinished gives it 120000 ms (two minutes) and returns false on a
        // timeout or if node could not start.
        node.start(QStringLiteral("node"), {QStringLiteral(FIT_NODE_DIR "/fit_tool.mjs"),
                                            QStringLiteral("fixtures"), FFixtures.path()});
        QVERIFY(node.waitForFinished(120000));
        QCOMPARE(node.exitCode(), 0);
        // FRun is the recording most cases open. It is also the reference that ExpectedBars reads
        // again.
        FRun = FFixtures.filePath(QStringLiteral("run_1hz.fit"));
        QVERIFY(QFile::exists(FRun));
    }
    void init() {
        // Cleared before fixture::Start, so nothing an earlier case stored, such as the remembered
        // folder, is present when this case's window starts.
        QSettings().clear();
        QVERIFY(fixture::Start());
    }
    void cleanup() { fixture::Stop(); }

    // The two buttons are in the panel's free room, touch no specified control, can be
    // reached with Tab after "Empfehlung drucken" and are named for screen readers.
    void Buttons_InFreeRoomNamedAndReachable() {
        // sBitBtn3 opens a recording and sBitBtn4 opens the workout dialog, as the texts and the
        // later cases show.
        platform::TsBitBtn* open = Link().sBitBtn3;
        platform::TsBitBtn* watch = Link().sBitBtn4;
        QVERIFY(open->isVisible());
        QVERIFY(watch->isVisible());
        QCOMPARE(open->text(), QStringLiteral("Training auswerten\u2026"));
        QCOMPARE(watch->text(), QStringLiteral("Training f\u00fcr die Uhr\u2026"));
        // The accessible name is the visible text without its trailing ellipsis.
        QCOMPARE(QAccessible::queryAccessibleInterface(open)->text(QAccessible::Name),
                 QStringLiteral("Training auswerten"));
        // The specified controls keep their places.
        QCOMPARE(FMain->sBitBtn1->geometry(), QRect(60, 423, 197, 26));
        QCOMPARE(FMain->sTrackBar1->geometry(), QRect(26, 333, 231, 33));
        // Each new button must lie inside the panel and overlap no other visible direct child. On
        // failure, QVERIFY2 prints the object name of the control it overlaps.
        for (QWidget* mine : {static_cast<QWidget*>(open), static_cast<QWidget*>(watch)}) {
            QVERIFY(FMain->sPanel3->rect().contains(mine->geometry()));
            for (QWidget* other :
                 FMain->sPanel3->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
                if (other != open && other != watch && other->isVisible())
                    QVERIFY2(!other->geometry().intersects(mine->geometry()),
                             qPrintable(other->objectName()));
        }
        // The expected tab order is sBitBtn1, then the open button, then the watch button.
        FMain->sBitBtn1->setFocus(Qt::TabFocusReason);
        QTest::keyClick(FMain->sBitBtn1, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), open);
        QTest::keyClick(open, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), watch);
        // Anchored to the panel's bottom like the print button.
        FMain->resize(FMain->width(), FMain->height() + 100);
        QTRY_COMPARE(open->y(), 490);
        QCOMPARE(FMain->sBitBtn1->y() - open->y(), 423 - 390);
    }

    void OpenDialog_InLastFolderFilteredAndOpensTheFile_data() {
        QTest::addColumn<bool>("shortcut");
        // The same case runs twice, opening the dialog once by mouse and once by shortcut.
        QTest::newRow("button") << false;
        QTest::newRow("Ctrl+O") << true;
    }
    void OpenDialog_InLastFolderFilteredAndOpensTheFile() {
        QFETCH(bool, shortcut);
        // The stored folder should be where the dialog opens.
        QSettings().setValue(QStringLiteral("Aufzeichnungen/Ordner"), FFixtures.path());
        QString folder;
        QStringList filters;
        bool filterFits = false;
        // The findings are copied into locals and checked after WhileModal. A QVERIFY inside the
        // lambda would only leave the lambda, not the case.
        fixture::WhileModal(
            [&] {
                if (shortcut)
                    QTest::keyClick(FMain, Qt::Key_O, Qt::ControlModifier);
                else
                    QTest::mouseClick(Link().sBitBtn3, Qt::LeftButton);
            },
            [&] {
                auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
                QVERIFY(dialog);
                folder = dialog->directory().absolutePath();
                filters = dialog->nameFilters();
                // The file-type box shows its whole entry.
                auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
                QVERIFY(types);
                // The entry's text width plus 30 pixels must fit the combo box. For example, a
                // 250-pixel text needs a box at least 280 pixels wide.
                filterFits = types->fontMetrics().horizontalAdvance(types->currentText()) + 30 <=
                             types->width();
                Choose(dialog, FRun);
            });
        QCOMPARE(folder, QDir(FFixtures.path()).absolutePath());
        // The first name filter alone has to cover both .fit and compressed .gpx.gz files.
        QVERIFY(filters.front().contains(QStringLiteral("*.fit")));
        QVERIFY(filters.front().contains(QStringLiteral("*.gpx.gz")));
        QVERIFY(filterFits);
        TFSession* window = Link().SessionWindow();
        QVERIFY(window && window->isVisible());
        QCOMPARE(window->windowTitle(), QStringLiteral("Trainingsauswertung \u2013 run_1hz.fit"));
        // The session window is a child of the main window, not a top-level window of its own.
        QCOMPARE(window->parentWidget(), FMain);
        QCOMPARE(BarTexts(), ExpectedBars(FRun, MainZones()));
        // The bars' texts are the chart's description for screen readers.
        const QString description =
            QAccessible::queryAccessibleInterface(window->Chart)->text(QAccessible::Description);
        // Each bar must appear in the chart's accessible description as "<label>: <time>".
        for (const chart::TBandRow& r : window->Bars->Rows())
            QVERIFY(description.contains(r.Label + QStringLiteral(": ") + r.Duration));
        // After the file is opened, the remembered folder becomes that file's absolute folder,
        // ready for the next dialog.
        QCOMPARE(QSettings().value(QStringLiteral("Aufzeichnungen/Ordner")).toString(),
                 QFileInfo(FRun).absolutePath());
    }

    void Drop_OpensSessionFilesAndRefusesOthers() {
        // Sends the enter event and then the drop event straight to the main window. The drop goes
        // out only if the enter was accepted, as with a real drag. The result is false for any
        // file refused at either step.
        const auto drag = [](const QString& path) {
            QMimeData data;
            data.setUrls({QUrl::fromLocalFile(path)});
            QDragEnterEvent enter(QPoint(400, 300), Qt::CopyAction, &data, Qt::LeftButton,
                                  Qt::NoModifier);
            QApplication::sendEvent(FMain, &enter);
            if (!enter.isAccepted())
                return false;
            QDropEvent drop(QPointF(400, 300), Qt::CopyAction, &data, Qt::LeftButton,
                            Qt::NoModifier);
            QApplication::sendEvent(FMain, &drop);
            return drop.isAccepted();
        };
        // A text file must be refused; a recording must be taken.
        QVERIFY(!drag(FFixtures.filePath(QStringLiteral("notes.txt"))));
        QVERIFY(drag(FRun));
        // QTRY_VERIFY waits, because the window may open only after the drop event has returned.
        QTRY_VERIFY(Link().SessionWindow() && Link().SessionWindow()->isVisible());
        QCOMPARE(BarTexts(), ExpectedBars(FRun, MainZones()));
    }

    // HFmax, level and gender re-count the bands at once, from what was read: the file may
    // be gone by then.
    void InputChanges_RecountWithoutTheFile() {
        // The copy is deleted right after it is opened. Every recount below must therefore come
        // from data already read, not from the file.
        QTemporaryDir dir;
        const QString copy = dir.filePath(QStringLiteral("lauf.fit"));
        QVERIFY(QFile::copy(FRun, copy));
        Link().OpenSession(copy);
        QVERIFY(QFile::remove(copy));
        const QStringList before = BarTexts();

        // The new HFmax counts once Return is pressed. The bars must match the new zones and
        // differ from the first ones.
        fixture::TypeOver(FMain->sEdit1, QStringLiteral("175"));
        QTest::keyClick(FMain->sEdit1, Qt::Key_Return);
        QCOMPARE(BarTexts(), ExpectedBars(FRun, MainZones()));
        QVERIFY(BarTexts() != before);
        // setValue changes the track bar directly, with no key or mouse event, and the bars still
        // follow.
        FMain->sTrackBar1->setValue(6);
        QCOMPARE(BarTexts(), ExpectedBars(FRun, MainZones()));
        // Clicking button 1 has to change the group's index to 1 before the bars are compared.
        QTest::mouseClick(FMain->sRadioGroup2->Button(1), Qt::LeftButton);
        QCOMPARE(FMain->sRadioGroup2->ItemIndex(), 1);
        QCOMPARE(BarTexts(), ExpectedBars(FRun, MainZones()));
        // The printed page counts against the same zones.
        QCOMPARE(FMain->ppReport1->Session()->Zones, MainZones());
    }

    // A recording that followed a workout: the window lists its steps against the plan in
    // the file, the chart gets their spans, and the page the same check; a plan whose steps
    // the laps do not fit is said so instead.
    void PlanInTheFile_TableSpansAndPage() {
        // The plan fixtures go into their own temporary folder, made by the same script's "plans"
        // mode.
        QTemporaryDir dir;
        QProcess node;
        node.start(QStringLiteral("node"), {QStringLiteral(FIT_NODE_DIR "/fit_tool.mjs"),
                                            QStringLiteral("plans"), dir.path()});
        QVERIFY(node.waitForFinished(60000) && node.exitCode() == 0);
        Link().OpenSession(dir.filePath(QStringLiteral("plan_laps.fit")));
        TFSession* window = Link().SessionWindow();
        QVERIFY(window && window->Plan());
        QVERIFY(window->PlanLabel->isVisible());
        // QVERIFY2 prints the label's actual text when the expected phrase is missing.
        QVERIFY2(window->PlanLabel->text().contains(QStringLiteral(
                     "Planerf\u00fcllung 78,1 % (im Bereich 12:30 von 16:00 geplant)")),
                 qPrintable(window->PlanLabel->text()));
        // 781 is the label's 78,1 % in tenths of a per cent: 12:30 of 16:00 is 750 s of 960 s,
        // which is 0.78125, shown as 78,1 %.
        QCOMPARE(FMain->ppReport1->Session()->Plan->ComplianceTenths, 781);
        // Steps read from the separate plan.fit, given as the plan, yield the same 781. So the
        // plan stored in the recording and the plan file agree.
        window->SetPlanSteps(
            sessions::ReadWorkoutSteps(
                QFile::encodeName(dir.filePath(QStringLiteral("plan.fit"))).toStdString()),
            QStringLiteral("plan.fit"));
        QCOMPARE(window->Plan()->ComplianceTenths, 781);
        // The same window is reused for the next recording. Its laps carry no step index, so no
        // plan is checked and the label explains why.
        Link().OpenSession(dir.filePath(QStringLiteral("plan_order_missing.fit")));
        QVERIFY(!window->Plan());
        QVERIFY(window->PlanLabel->text().contains(
            QStringLiteral("Die Aufzeichnung hat 7 Runden ohne Angabe ihres Schritts")));
        // Resets the plan to an empty step list and name, then closes the window.
        window->SetPlanSteps({}, QString());
        window->close();
    }

    void BrokenFile_ShowsReadersMessageAndKeepsTheWindow() {
        // A good recording is opened first, so there is a window whose title and bars must survive
        // the broken file.
        Link().OpenSession(FRun);
        const QStringList before = BarTexts();
        QTemporaryDir dir;
        const QString broken = dir.filePath(QStringLiteral("kaputt.fit"));
        QFile file(broken);
        QVERIFY(file.open(QIODevice::WriteOnly));
        static const char bytes[] =
            "\x0e\x10\x00\x00\x10\x00\x00\x00.FIT\x00\x00 not a recording at all";
        // sizeof bytes - 1 leaves out the terminating zero of the string literal.
        QCOMPARE(file.write(bytes, sizeof bytes - 1), qint64(sizeof bytes - 1));
        file.close();
        QString expected;
        // The expected message comes from the reader itself, given the same file and name, so the
        // wording is not hard-coded here.
        try {
            sessions::ZoneTimeOfFile(broken.toStdString(), MainZones(), "kaputt.fit");
        } catch (const sessions::ESessionError& e) {
            expected = e.Message();
        }
        // If the reader accepted the file, expected would stay empty and the rest of the case
        // would prove nothing.
        QVERIFY(!expected.isEmpty());

        // The answerer's Texts() and Boxes() are compared below. Exactly one critical box with the
        // reader's message must appear.
        TBoxAnswerer answerer;
        QSettings().setValue(QStringLiteral("Aufzeichnungen/Ordner"), dir.path());
        fixture::WhileModal([] { QTest::keyClick(FMain, Qt::Key_O, Qt::ControlModifier); },
                            [&] {
                                auto* dialog =
                                    qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
                                QVERIFY(dialog);
                                Choose(dialog, broken);
                            });
        // QTRY_COMPARE waits, because the box may appear after the file dialog has closed.
        QTRY_COMPARE(answerer.Texts(), QStringList{expected});
        QCOMPARE(answerer.Boxes().front().Icon, QMessageBox::Critical);
        // The failed open leaves the title and bars of run_1hz.fit in place.
        QCOMPARE(Link().SessionWindow()->windowTitle(),
                 QStringLiteral("Trainingsauswertung \u2013 run_1hz.fit"));
        QCOMPARE(BarTexts(), before);
    }

    // A long file is read in the background: the windows keep answering, a progress window
    // shows how far it is, and "Abbrechen" stops it without a message or a changed window.
    void LongFile_ReadInTheBackground_CanBeCancelled() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("lang.gpx"));
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // The file is made large: a chunk of 1000 track points is written 700 times, 700000
            // points in all.
            f.write("<?xml version=\"1.0\"?>\n<gpx version=\"1.1\"><trk><trkseg>\n");
            QByteArray chunk;
            // The times run from 00:00:00 to 00:16:39 (i = 999 gives 0 h, 16 min, 39 s) and repeat
            // in every chunk. The heart rate is always 140.
            for (int i = 0; i < 1000; ++i)
                chunk +=
                    QStringLiteral("<trkpt lat=\"52.5\" lon=\"13.4\"><time>2024-08-31T%1:%2:%3Z"
                                   "</time><extensions><hr>140</hr></extensions></trkpt>\n")
                        .arg(i / 3600, 2, 10, QChar(u'0'))
                        .arg(i / 60 % 60, 2, 10, QChar(u'0'))
                        .arg(i % 60, 2, 10, QChar(u'0'))
                        .toLatin1();
            for (int i = 0; i < 700; ++i)
                f.write(chunk);
            f.write("</trkseg></trk></gpx>\n");
        }
        // shownValue stays at -1 until the progress dialog has been handled once, so cancel is
        // clicked only once.
        int ticks = 0, shownValue = -1;
        QTimer poll;
        // The timer fires only if events are processed while OpenSession runs. Two or more ticks
        // show that the windows kept answering during the read.
        connect(&poll, &QTimer::timeout, [&] {
            ++ticks;
            auto* progress = qobject_cast<QProgressDialog*>(QApplication::activeModalWidget());
            if (progress && progress->isVisible() && shownValue < 0) {
                // Waits until the progress has moved past zero before reading it.
                QTRY_VERIFY(progress->value() > 0);
                shownValue = progress->value();
                QVERIFY(progress->labelText().contains(u"lang.gpx"));
                auto* cancel = progress->findChild<QPushButton*>();
                QVERIFY(cancel && cancel->text() == u"Abbrechen");
                QTest::mouseClick(cancel, Qt::LeftButton);
            }
        });
        // The poll runs every 20 ms from before OpenSession until after it returns.
        poll.start(20);
        TBoxAnswerer answerer;
        Link().OpenSession(path);
        poll.stop();
        QVERIFY2(ticks >= 2, qPrintable(QString::number(ticks)));
        // A value strictly between 0 and 100 shows the read was stopped partway through.
        QVERIFY(shownValue > 0 && shownValue < 100);
        // After the cancel, no session window is shown and no message box appeared.
        QVERIFY(!Link().SessionWindow() || !Link().SessionWindow()->isVisible());
        QVERIFY(answerer.Texts().isEmpty());
    }

    // The diary: its button in the free row, a folder imported in the background with its
    // summary, the sessions sortable with the zones of their day, and a double-click that
    // shows the stored original in the session window.
    void Diary_ImportListAndOpen() {
        // The button is found by its object name.
        auto* button = FMain->findChild<platform::TsBitBtn*>(QStringLiteral("DiaryButton"));
        QVERIFY(button && button->isVisible());
        QCOMPARE(QAccessible::queryAccessibleInterface(button)->text(QAccessible::Name),
                 QStringLiteral("Trainingstagebuch"));
        // Like the two session buttons, it must not overlap any other visible control in the
        // panel.
        for (QWidget* other :
             FMain->sPanel3->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            if (other != button && other->isVisible())
                QVERIFY2(!other->geometry().intersects(button->geometry()),
                         qPrintable(other->objectName()));

        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("uhr"));
        QVERIFY(QDir().mkpath(folder));
        // Three recordings plus run_1hz.fit under a second name go into the folder. The same
        // content twice gives the expected count: 3 taken, 1 already in the diary, 0 unreadable.
        for (const char* name : {"run_1hz.fit", "smart.fit", "timer.fit"})
            QVERIFY(QFile::copy(FFixtures.filePath(QLatin1String(name)),
                                folder + u'/' + QLatin1String(name)));
        QVERIFY(QFile::copy(FRun, folder + QStringLiteral("/noch einmal.fit")));
        const QString location = dir.filePath(QStringLiteral("tagebuch.sqlite"));
        {
            // The braces close this TDiary before TFDiary opens the same database.
            diary::TDiary d(location);
            const qint64 anna = d.EnsureAthlete(QStringLiteral("Anna")).Id;
            // 180 and 4 from the setting's date are the values used for the expected zones below.
            d.SetSetting(anna, {QDate(2020, 1, 1), 180, 4, std::nullopt});
        }
        TFDiary window(FMain, location);
        window.Open();
        window.show();
        QCOMPARE(window.Athletes->count(), 1);
        TBoxAnswerer answerer;
        window.Import({folder});
        QCOMPARE(answerer.Texts(),
                 QStringList{QStringLiteral("3 Trainings \u00fcbernommen, 1 schon im Tagebuch, 0 "
                                            "nicht lesbar.")});
        // Only the three distinct recordings become rows; the duplicate does not.
        QCOMPARE(window.Sessions->rowCount(), 3);
        // Sorted by duration (as a number, not as text), longest first: the smart recording.
        window.Sessions->sortByColumn(2, Qt::DescendingOrder);
        QCOMPARE(window.Sessions->item(0, 6)->text().section(u'/', -1),
                 QStringLiteral("smart.fit"));
        // The expected zones come from the athlete's setting, not from the main window's inputs.
        const zones::TZoneBounds z =
            zones::ComputeZones(180, 4, zones::GenderMale, zones::SportRunning);
        const sessions::TZoneTime expected = sessions::ZoneTimeOfFile(FRun.toStdString(), z);
        int row = -1;
        // Finds run_1hz.fit's row by its duration text: moving time plus paused time.
        for (int r = 0; r < window.Sessions->rowCount(); ++r)
            if (window.Sessions->item(r, 2)->text() ==
                QString::fromStdString(
                    sessions::DurationText(expected.MovingMs + expected.PausedMs)))
                row = r;
        QVERIFY(row >= 0);
        // The zones of the session's day, from the athlete's setting.
        QCOMPARE(window.Sessions->item(row, 3)->text(),
                 QString::number(double(expected.BandMs[sessions::BandZone1]) * 100.0 /
                                     double(expected.MovingMs),
                                 'f', 1)
                         .replace(u'.', u',') +
                     QStringLiteral(" %"));
        // Return on the current row opens that session, the same as a double-click.
        window.Sessions->setCurrentCell(row, 0);
        QTest::keyClick(window.Sessions, Qt::Key_Return);
        QTRY_VERIFY(window.SessionWindow() && window.SessionWindow()->isVisible());
        QStringList bars, wanted;
        // This window was opened from the diary, so its bars are compared against the athlete's
        // zones (z), not the main window's.
        for (const chart::TBandRow& r : window.SessionWindow()->Bars->Rows())
            bars << r.Label + u' ' + r.Duration + u' ' + r.Share;
        for (const chart::TBandRow& r : chart::BandRows(expected, z))
            wanted << r.Label + u' ' + r.Duration + u' ' + r.Share;
        QCOMPARE(bars, wanted);
    }

    // The session is printed on a second page while its window is open, and only then.
    void OpenSession_AddsTheSecondPage() {
        // One page before any session, two while one is open, and one again once its window
        // closes.
        QCOMPARE(FMain->ppReport1->Pages().size(), std::size_t(1));
        Link().OpenSession(FRun);
        const std::vector<report::TPage> pages = FMain->ppReport1->Pages();
        QCOMPARE(pages.size(), std::size_t(2));
        QVERIFY(pages[1].FindItem(QStringLiteral("ppSessionChart")));
        Link().SessionWindow()->close();
        QCOMPARE(FMain->ppReport1->Pages().size(), std::size_t(1));
    }

    // The workout dialog: steps with the main window's ranges, numbers that follow the
    // plan, a file the session reader reads back, and the steps on paper when asked for.
    void WorkoutDialog_ShowsStepsSavesAndPrintsWhenAsked() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("ga2.fit"));
        QStringList steps;
        QString total;
        // Starts as true, so the check below also fails if the lambda never reads the box.
        bool repeatsEnabledForGa1 = true;
        fixture::WhileModal(
            [] { QTest::mouseClick(Link().sBitBtn4, Qt::LeftButton); },
            [&] {
                TFWorkout* d = Link().WorkoutDialog();
                QVERIFY(d);
                // Read before PlanBox changes, so it reflects the plan selected when the dialog
                // opens.
                repeatsEnabledForGa1 = d->RepeatsBox->isEnabled();
                // Index 2, 3 repeats and 4 minutes are the values of MakeWorkout(Intervals, ...,
                // 4, 3) below.
                d->PlanBox->setCurrentIndex(2);
                d->RepeatsBox->setValue(3);
                d->MinutesBox->setValue(4);
                for (int i = 0; i < d->StepList->count(); ++i)
                    steps << d->StepList->item(i)->text();
                // The saved notice stays hidden until SaveTo has run.
                QVERIFY(d->SavedLabel->isHidden());
                d->SaveTo(path);
                // The save is confirmed in the dialog, with where it went.
                QVERIFY(!d->SavedLabel->isHidden());
                QVERIFY2(d->SavedLabel->text().contains(QStringLiteral("\u201ega2.fit\u201c in ") +
                                                        QDir::toNativeSeparators(dir.path())),
                         qPrintable(d->SavedLabel->text()));
                total = d->TotalLabel->text();
                // Every Alt shortcut reaches one control.
                QSet<QChar> keys;
                // Takes the first '&' in each label or button text and the character after it, in
                // lower case. A character already taken fails and prints the text. A '&' at the
                // end of a text is skipped.
                for (QWidget* w : d->findChildren<QWidget*>()) {
                    QString text;
                    if (auto* label = qobject_cast<QLabel*>(w))
                        text = label->text();
                    else if (auto* button = qobject_cast<QAbstractButton*>(w))
                        text = button->text();
                    const qsizetype at = text.indexOf(u'&');
                    if (at < 0 || at + 1 >= text.size())
                        continue;
                    const QChar key = text.at(at + 1).toLower();
                    QVERIFY2(!keys.contains(key), qPrintable(text));
                    keys.insert(key);
                }
                // PrintBox is ticked and Saved emitted before reject, so the page checked after
                // the dialog closes must carry the steps.
                d->PrintBox->setChecked(true);
                emit d->Saved();
                d->reject();
            });
        QVERIFY(!repeatsEnabledForGa1);
        const sessions::TWorkout expected =
            sessions::MakeWorkout(sessions::TPlan::Intervals, MainZones(), 4, 3, std::nullopt);
        QCOMPARE(steps.size(), int(expected.Steps.size()));
        QCOMPARE(total, QStringLiteral("Insgesamt: ") +
                            QString::fromStdString(sessions::WorkoutHeading(expected)));
        for (int i = 0; i < steps.size(); ++i)
            QCOMPARE(steps[i], QString::fromStdString(sessions::NumberedStepText(expected, i)));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // ".FIT" is the file-type marker a FIT header carries at offset 8.
        QCOMPARE(bytes.mid(8, 4), QByteArray(".FIT"));
        // The same workout apart from its creation time, which has a fixed width.
        QCOMPARE(bytes.size(), sessions::EncodeWorkoutFit(expected, 0).size());
        const report::TPage page = FMain->ppReport1->Page();
        const report::TReportItem* listed = page.FindItem(QStringLiteral("ppWorkoutSteps"));
        QVERIFY(listed);
        QCOMPARE(listed->Text, steps.join(u'\n'));
        const QString heading = QString::fromStdString(sessions::WorkoutHeading(expected));
        const QString title = QStringLiteral("Training f\u00fcr die Uhr: ") + heading;
        QCOMPARE(page.FindItem(QStringLiteral("ppWorkoutTitle"))->Text, title);

        // Another HFmax: the page keeps the steps of the file on the watch and says so.
        const std::int32_t savedWith = FMain->HFmax();
        fixture::TypeOver(FMain->sEdit1, QString::number(savedWith - 15));
        QTest::keyClick(FMain->sEdit1, Qt::Key_Return);
        QCOMPARE(FMain->HFmax(), savedWith - 15);
        const report::TPage later = FMain->ppReport1->Page();
        QCOMPARE(later.FindItem(QStringLiteral("ppWorkoutSteps"))->Text, steps.join(u'\n'));
        QCOMPARE(later.FindItem(QStringLiteral("ppWorkoutTitle"))->Text,
                 title + QStringLiteral(" (gespeichert mit HFmax %1)").arg(savedWith));
        // The ranges printed are those the FIT SDK reads from the saved file.
        QProcess node;
        // The script's "decode" mode prints the saved workout as JSON with a "steps" array.
        node.start(QStringLiteral("node"),
                   {QStringLiteral(FIT_NODE_DIR "/fit_tool.mjs"), QStringLiteral("decode"), path});
        QVERIFY(node.waitForFinished(120000));
        const QJsonArray sdkSteps =
            QJsonDocument::fromJson(node.readAllStandardOutput()).object()["steps"].toArray();
        QCOMPARE(sdkSteps.size(), steps.size());
        for (int i = 0; i < steps.size(); ++i) {
            const QJsonObject step = sdkSteps[i].toObject();
            // Repeat steps carry no heart-rate range, so they are skipped.
            if (expected.Steps[std::size_t(i)].Repeat)
                continue;
            // FIT stores custom heart-rate targets as bpm plus 100. For example, 245 and 262
            // decode to 145-162. A low bound at or below LowestTargetBpm is printed as "bis
            // <high>".
            const int low = step["low"].toInt() - 100, high = step["high"].toInt() - 100;
            const QString range = low <= sessions::LowestTargetBpm
                                      ? QStringLiteral("bis %1 s/min").arg(high)
                                      : QStringLiteral("%1-%2 s/min").arg(low).arg(high);
            QVERIFY2(steps[i].endsWith(range),
                     qPrintable(steps[i] + QStringLiteral(" / ") + range));
        }
        // Unticked, the page is the plain recommendation again.
        Link().WorkoutDialog()->PrintBox->setChecked(false);
        QVERIFY(!FMain->ppReport1->Page().FindItem(QStringLiteral("ppWorkoutSteps")));
    }

    // Per cent of the main window's HFmax, for devices that read targets so: the list shows
    // them, and the file carries them as FIT has per cent (1 to 100).
    void WorkoutDialog_PercentTargets_OfTheMainWindowsHFmax() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("ga1.fit"));
        QStringList steps;
        fixture::WhileModal([] { QTest::mouseClick(Link().sBitBtn4, Qt::LeftButton); },
                            [&] {
                                TFWorkout* d = Link().WorkoutDialog();
                                QVERIFY(d);
                                // Plan index 0 and target index 1 are the plan and per-cent
                                // targets that MakeWorkout(Ga1, ..., 40) and PercentRange stand
                                // for below.
                                d->PlanBox->setCurrentIndex(0);
                                d->TargetBox->setCurrentIndex(1);
                                for (int i = 0; i < d->StepList->count(); ++i)
                                    steps << d->StepList->item(i)->text();
                                d->SaveTo(path);
                                d->TargetBox->setCurrentIndex(0);
                                d->reject();
                            });
        const int hfmax = FMain->HFmax();
        const sessions::TWorkout expected =
            sessions::MakeWorkout(sessions::TPlan::Ga1, MainZones(), 40);
        QCOMPARE(steps.size(), int(expected.Steps.size()));
        const std::vector<sessions::TFitStep> written =
            sessions::ReadWorkoutSteps(QFile::encodeName(path).toStdString());
        QCOMPARE(written.size(), expected.Steps.size());
        for (std::size_t i = 0; i < written.size(); ++i) {
            // Each step's bpm range is turned into per cent of the main window's HFmax. The list
            // appends it to the step text, and the file stores it directly, with no offset of 100
            // as bpm targets have.
            const auto [low, high] =
                sessions::PercentRange(expected.Steps[i].LowBpm, expected.Steps[i].HighBpm, hfmax);
            QCOMPARE(steps[int(i)],
                     QString::fromStdString(sessions::NumberedStepText(expected, i)) +
                         QStringLiteral(" (%1-%2 % HFmax)").arg(low).arg(high));
            QCOMPARE(written[i].TargetLow, std::int64_t(low));
            QCOMPARE(written[i].TargetHigh, std::int64_t(high));
        }
    }

private:
    // Made when the test object is built and removed with it, so the fixtures last for the whole
    // program.
    QTemporaryDir FFixtures;
    QString FRun;
};

// QTEST_MAIN creates the application and runs every private slot, with init and cleanup around
// each case. The moc include is needed because this Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestSession)
#include "test_session.moc"
