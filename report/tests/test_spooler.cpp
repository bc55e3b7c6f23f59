// SPDX-License-Identifier: GPL-3.0-or-later
// Printing through a real print spooler: the test starts a private CUPS scheduler of its own
// (own configuration folder and socket, one queue whose backend keeps every job as a file)
// and prints the page as a user would, from the preview.

#include "platform/Errors.h"
#include "report/PreviewWindow.h"
#include "report/RecommendationReport.h"
#include "report/tests/FilledReport.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrintEngine>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <csignal>
#include <cups/cups.h>
#include <unistd.h>

using namespace report;

namespace {

const QString KQueue = QStringLiteral("Testdrucker");

bool WriteText(const QString& path, const QString& text) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(text.toUtf8()) == text.toUtf8().size();
}

// Runs one of the spooler's own command-line tools against the private scheduler; returns
// its exit status.
int Tool(const QString& tool, const QStringList& args) {
    QProcess p;
    p.start(tool, args);
    p.waitForFinished(30000);
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// Calls answer with the modal widget of type T as soon as one is open, for as long as the
// returned watch lives.
template <class T> std::unique_ptr<QTimer> WhenModal(std::function<void(T*)> answer) {
    auto timer = std::make_unique<QTimer>();
    QObject::connect(timer.get(), &QTimer::timeout, [t = timer.get(), answer] {
        if (auto* widget = qobject_cast<T*>(QApplication::activeModalWidget())) {
            t->stop();
            answer(widget);
        }
    });
    timer->start(20);
    return timer;
}

} // namespace

class TestSpooler : public QObject {
    Q_OBJECT
private:
    QTemporaryDir FDir{QStringLiteral("/tmp/vz-cups-XXXXXX")};
    QProcess FScheduler;
    QString FSocket;

    int FPort = 0;

    QString Out() const { return FDir.filePath(QStringLiteral("out")); }
    QString QueueUri() const {
        return QStringLiteral("ipp://127.0.0.1:%1/printers/%2").arg(FPort).arg(KQueue);
    }

    // The job's attributes as the spooler keeps them, read back by the spooler's own IPP
    // tool: name and value(s) as text.
    QHash<QString, QString> JobAttributes(int id) {
        const QString test = FDir.filePath("get-job.test");
        WriteText(test, QStringLiteral("{\n NAME \"job\"\n OPERATION Get-Job-Attributes\n"
                                       " GROUP operation-attributes-tag\n"
                                       " ATTR charset attributes-charset utf-8\n"
                                       " ATTR naturalLanguage attributes-natural-language en\n"
                                       " ATTR uri printer-uri $uri\n ATTR integer job-id %1\n"
                                       " ATTR name requesting-user-name $user\n"
                                       " ATTR keyword requested-attributes all\n"
                                       " STATUS successful-ok\n}\n")
                            .arg(id));
        QProcess tool;
        tool.start(QStringLiteral("ipptool"), {"-tv", QueueUri(), test});
        tool.waitForFinished(30000);
        const QByteArray outText = tool.readAllStandardOutput();
        QHash<QString, QString> attributes;
        static const QRegularExpression line(
            QStringLiteral("^\\s*([a-z0-9-]+) \\([^)]*\\) = (.*)$"));
        for (const QString& l : QString::fromUtf8(outText).split(u'\n')) {
            const auto m = line.match(l);
            if (m.hasMatch())
                attributes.insert(m.captured(1), m.captured(2).trimmed());
        }
        return attributes;
    }

    bool StartScheduler() {
        FScheduler.start(QStringLiteral("cupsd"), {"-f", "-c", FDir.filePath("cupsd.conf"), "-s",
                                                   FDir.filePath("cups-files.conf")});
        if (!FScheduler.waitForStarted(10000))
            return false;
        QElapsedTimer waited;
        waited.start();
        while (!QFileInfo::exists(FSocket) && waited.elapsed() < 10000)
            QTest::qWait(20);
        return QFileInfo::exists(FSocket);
    }

    void AddQueue() {
        // The backend gets our PDF as it is; the printer's description offers A4 and A5 and
        // printing on both sides, as an office printer's would.
        const QString ppd = FDir.filePath("ablage.ppd");
        QVERIFY(WriteText(
            ppd,
            QStringLiteral(
                "*PPD-Adobe: \"4.3\"\n*FormatVersion: \"4.3\"\n*FileVersion: \"1.0\"\n"
                "*LanguageVersion: English\n*LanguageEncoding: ISOLatin1\n"
                "*PCFileName: \"ABLAGE.PPD\"\n*Manufacturer: \"Test\"\n"
                "*Product: \"(Ablage)\"\n*ModelName: \"Ablage\"\n"
                "*ShortNickName: \"Ablage\"\n*NickName: \"Ablage\"\n"
                "*PSVersion: \"(3010.000) 0\"\n*LanguageLevel: \"3\"\n*ColorDevice: True\n"
                "*DefaultColorSpace: RGB\n*FileSystem: False\n*Throughput: \"1\"\n"
                "*LandscapeOrientation: Plus90\n*TTRasterizer: Type42\n"
                "*cupsFilter2: \"application/pdf application/pdf 0 -\"\n"
                "*OpenUI *PageSize/Media Size: PickOne\n*DefaultPageSize: A4\n"
                "*PageSize A4/A4: \"<</PageSize[595 842]>>setpagedevice\"\n"
                "*PageSize A5/A5: \"<</PageSize[420 595]>>setpagedevice\"\n"
                "*CloseUI: *PageSize\n"
                "*OpenUI *PageRegion: PickOne\n*DefaultPageRegion: A4\n"
                "*PageRegion A4/A4: \"<</PageSize[595 842]>>setpagedevice\"\n"
                "*PageRegion A5/A5: \"<</PageSize[420 595]>>setpagedevice\"\n"
                "*CloseUI: *PageRegion\n*DefaultImageableArea: A4\n"
                "*ImageableArea A4/A4: \"0 0 595 842\"\n*ImageableArea A5/A5: \"0 0 420 595\"\n"
                "*DefaultPaperDimension: A4\n*PaperDimension A4/A4: \"595 842\"\n"
                "*PaperDimension A5/A5: \"420 595\"\n"
                "*OpenUI *Duplex/2-Sided Printing: PickOne\n*DefaultDuplex: None\n"
                "*Duplex None/Off: \"<</Duplex false>>setpagedevice\"\n"
                "*Duplex DuplexNoTumble/Long Edge: \"<</Duplex true/Tumble false>>setpagedevice\"\n"
                "*Duplex DuplexTumble/Short Edge: \"<</Duplex true/Tumble true>>setpagedevice\"\n"
                "*CloseUI: *Duplex\n")));
        QCOMPARE(Tool("lpadmin", {"-p", KQueue, "-E", "-v", "ablage:/", "-P", ppd}), 0);
        WaitForQueue();
    }

    // A printer Qt does not know turns into a PDF file without a name; a busy scheduler that
    // was just started or given a queue may take a moment to list it.
    static void WaitForQueue() {
        QTRY_VERIFY_WITH_TIMEOUT(QPrinterInfo::availablePrinterNames().contains(KQueue), 30000);
    }

    // Prints through the preview's print button and its dialog; returns the error box's text.
    QString PrintFromPreview() {
        TPreviewWindow preview(FilledReport().Page());
        preview.Printer().setPrinterName(KQueue);
        preview.show();
        if (!QTest::qWaitForWindowExposed(&preview))
            return QStringLiteral("the preview did not open");
        QString box;
        const auto boxWatch = WhenModal<QMessageBox>([&box](QMessageBox* b) {
            box = b->text();
            b->accept();
        });
        bool asked = false;
        const auto dialogWatch = WhenModal<QPrintDialog>([&asked](QPrintDialog* dialog) {
            asked = true;
            dialog->accept();
        });
        QTest::keyClick(&preview, Qt::Key_P, Qt::ControlModifier);
        return asked ? box : QStringLiteral("no print dialog");
    }

    QList<QPair<int, QString>> Jobs() {
        cups_job_t* jobs = nullptr;
        const int n = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, KQueue.toUtf8().constData(), 0,
                                   CUPS_WHICHJOBS_ALL);
        QList<QPair<int, QString>> list;
        for (int i = 0; i < n; ++i)
            list.append({jobs[i].id, QString::fromUtf8(jobs[i].title)});
        cupsFreeJobs(n, jobs);
        return list;
    }

private slots:
    void initTestCase() {
        if (QStandardPaths::findExecutable("cupsd", {"/usr/sbin", "/usr/bin"}).isEmpty())
            QSKIP("no CUPS scheduler installed (scripts/install-deps.sh installs it)");
        if (::geteuid() != 0)
            QSKIP("a private CUPS scheduler runs its backends as root only");
        QVERIFY(FDir.isValid());
        QDir dir(FDir.path());
        for (const char* sub : {"spool", "cache", "state", "log", "tmp", "bin/backend", "out"})
            QVERIFY(dir.mkpath(sub));
        QFile::setPermissions(Out(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                         QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                         QFileDevice::WriteOther | QFileDevice::ExeOther);
        FSocket = FDir.filePath("cups.sock");
        // The IPP tool reads job attributes over the network port; one per test run.
        FPort = 20000 + static_cast<int>(::getpid() % 20000);
        QVERIFY(WriteText(
            dir.filePath("cupsd.conf"),
            QStringLiteral(
                "Listen %1\nListen 127.0.0.1:%2\nLogLevel warn\nWebInterface No\nBrowsing No\n"
                "DefaultAuthType None\n<Policy default>\n  <Limit All>\n"
                "    Order allow,deny\n    Allow all\n  </Limit>\n"
                "</Policy>\n")
                .arg(FSocket)
                .arg(FPort)));
        QVERIFY(WriteText(dir.filePath("cups-files.conf"),
                          QStringLiteral("ServerRoot %1\nServerBin %1/bin\nRequestRoot %1/spool\n"
                                         "CacheDir %1/cache\nStateDir %1/state\nTempDir %1/tmp\n"
                                         "ErrorLog %1/log/error_log\nAccessLog %1/log/access_log\n"
                                         "PageLog %1/log/page_log\nSandboxing Relaxed\n")
                              .arg(FDir.path())));
        // The system's filters and helpers, with one backend of ours that keeps each job.
        for (const QFileInfo& entry :
             QDir("/usr/lib/cups").entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot))
            if (entry.fileName() != u"backend")
                QFile::link(entry.filePath(), dir.filePath("bin/" + entry.fileName()));
        const QString backend = dir.filePath("bin/backend/ablage");
        QVERIFY(WriteText(backend, QStringLiteral("#!/bin/sh\n"
                                                  "[ $# -eq 0 ] && { echo 'direct ablage "
                                                  "\"Unknown\" \"Ablage\"'; exit 0; }\n"
                                                  "cat \"${6:--}\" > \"%1/job-$1.pdf\"\n")
                                       .arg(Out())));
        QFile::setPermissions(backend, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                           QFileDevice::ExeOwner);
        // Our own printing and the spooler's tools all talk to the private scheduler.
        qputenv("CUPS_SERVER", FSocket.toUtf8());
        cupsSetServer(FSocket.toUtf8().constData());
        QVERIFY2(StartScheduler(), qPrintable(FScheduler.readAllStandardError()));
        AddQueue();
    }

    void cleanupTestCase() {
        if (FScheduler.state() != QProcess::NotRunning) {
            FScheduler.terminate();
            FScheduler.waitForFinished(10000);
        }
    }

    // A good print reaches the spooler as one job named "Report": one A4 page.
    void Print_ReachesTheSpoolerAsReport() {
        QCOMPARE(PrintFromPreview(), QString());
        const auto jobs = Jobs();
        QCOMPARE(jobs.size(), 1);
        QCOMPARE(jobs[0].second, QStringLiteral("Report"));
        const QString file = Out() + QStringLiteral("/job-%1.pdf").arg(jobs[0].first);
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(file).size() > 1000, 20000);
        QProcess info;
        info.start(QStringLiteral(PDFINFO), {file});
        QVERIFY(info.waitForFinished(30000));
        const QString text = QString::fromUtf8(info.readAllStandardOutput());
        QVERIFY2(text.contains(QRegularExpression("Pages:\\s+1\\n")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("(A4)")), qPrintable(text));
    }

    // Each way the spooler can fail ends in the error box, naming the printer.
    void Refused_ErrorBoxNamesThePrinter_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("message");
        QTest::newRow("queue rejects jobs")
            << "reject"
            << "Der Drucker \u201eTestdrucker\u201c nimmt den Druckauftrag nicht an: ";
        QTest::newRow("printer removed")
            << "remove"
            << "Den Drucker \u201eTestdrucker\u201c gibt es nicht (mehr).";
        QTest::newRow("spooler stopped") << "stop"
                                         << "Der Druckdienst ist nicht erreichbar: ";
    }
    void Refused_ErrorBoxNamesThePrinter() {
        QFETCH(QString, fault);
        QFETCH(QString, message);
        const int before = Jobs().size();
        TPreviewWindow preview(FilledReport().Page());
        preview.Printer().setPrinterName(KQueue);
        QCOMPARE(preview.Printer().printerName(), KQueue);
        if (fault == u"reject")
            QCOMPARE(Tool("cupsreject", {KQueue}), 0);
        else if (fault == u"remove")
            QCOMPARE(Tool("lpadmin", {"-x", KQueue}), 0);
        else
            cleanupTestCase();
        const auto restore = qScopeGuard([&] {
            if (fault == u"reject")
                Tool("cupsaccept", {KQueue});
            else if (fault == u"remove")
                AddQueue();
            else {
                QVERIFY(StartScheduler());
                WaitForQueue();
            }
        });
        try {
            preview.PrintNow();
            QFAIL("the failed print was not reported");
        } catch (const platform::EAppError& e) {
            QVERIFY2(e.Message().startsWith(message.chopped(message.endsWith(u'.') ? 1 : 0)),
                     qPrintable(e.Message()));
        }
        if (fault == u"reject") {
            // The same through the print button: the error box says it.
            const QString box = PrintFromPreview();
            QVERIFY2(box.startsWith(message) && box.endsWith(u'.'), qPrintable(box));
        }
        if (fault == u"reject") // nothing reached the queue
            QCOMPARE(Jobs().size(), before);
    }

    // What the print dialog and the printer's properties set reaches the job: paper,
    // orientation, duplex, copies, and the job options Qt keeps on the printer for the
    // spooler (hold, priority, billing, page set). Held indefinitely, the job waits in the
    // queue, where the spooler's IPP tool reads its attributes back.
    void PrintChoices_ReachTheJob() {
        if (QStandardPaths::findExecutable("ipptool").isEmpty())
            QSKIP("ipptool missing (cups-ipp-utils; scripts/install-deps.sh installs it)");
        TPreviewWindow preview(FilledReport().Page());
        QPrinter& printer = preview.Printer();
        printer.setPrinterName(KQueue);
        printer.setPageSize(QPageSize(QPageSize::A5));
        printer.setPageOrientation(QPageLayout::Landscape);
        printer.setDuplex(QPrinter::DuplexLongSide);
        printer.setCopyCount(2);
        // As the print dialog's job options leave them on the printer.
        printer.printEngine()->setProperty(QPrintEngine::PrintEnginePropertyKey(0xfe00),
                                           QStringList{"job-hold-until", "indefinite",
                                                       "job-priority", "80", "job-billing",
                                                       "Verein Nord", "page-set", "odd"});
        const auto before = Jobs();
        preview.PrintNow();
        const auto after = Jobs();
        QCOMPARE(after.size(), before.size() + 1);
        const int id = after.last().first;
        const auto cancel = qScopeGuard([&] { cupsCancelJob(KQueue.toUtf8().constData(), id); });
        const QHash<QString, QString> job = JobAttributes(id);
        QVERIFY2(!job.isEmpty(), "ipptool read no attributes");
        QCOMPARE(job.value("media"), QStringLiteral("iso_a5_148x210mm"));
        QCOMPARE(job.value("orientation-requested"), QStringLiteral("landscape"));
        QCOMPARE(job.value("sides"), QStringLiteral("two-sided-long-edge"));
        QCOMPARE(job.value("copies"), QStringLiteral("2"));
        QCOMPARE(job.value("job-hold-until"), QStringLiteral("indefinite"));
        QCOMPARE(job.value("job-state"), QStringLiteral("pending-held"));
        QCOMPARE(job.value("job-priority"), QStringLiteral("80"));
        QCOMPARE(job.value("job-billing"), QStringLiteral("Verein Nord"));
        QCOMPARE(job.value("page-set"), QStringLiteral("odd"));
    }

    // A stopped queue ("Papierstau") is said, with the spooler's reason, and nothing queued.
    void StoppedPrinter_SaysWhy() {
        QCOMPARE(Tool("cupsdisable", {"-r", "Papierstau", KQueue}), 0);
        const auto enable = qScopeGuard([] { Tool("cupsenable", {KQueue}); });
        const int before = Jobs().size();
        TPreviewWindow preview(FilledReport().Page());
        preview.Printer().setPrinterName(KQueue);
        try {
            preview.PrintNow();
            QFAIL("the stopped printer was not reported");
        } catch (const platform::EAppError& e) {
            QCOMPARE(
                e.Message(),
                QStringLiteral("Der Drucker \u201eTestdrucker\u201c ist angehalten: Papierstau"));
        }
        QCOMPARE(Jobs().size(), before);
    }

    // A spooler that hangs (stopped by a signal) neither freezes the window nor the program:
    // the GUI thread goes on, and after the step's time-out the error names the printer. A
    // user who cancels gets the window back at once, without an error.
    void StuckSpooler_GuiGoesOnAndTimesOut() {
        // The preview and its printer are made first: Qt asks the spooler for its printers
        // whenever a printer object is made.
        TPreviewWindow preview(FilledReport().Page());
        preview.Printer().setPrinterName(KQueue);
        QCOMPARE(::kill(static_cast<pid_t>(FScheduler.processId()), SIGSTOP), 0);
        const auto resume =
            qScopeGuard([&] { ::kill(static_cast<pid_t>(FScheduler.processId()), SIGCONT); });
        preview.SetPrintStepTimeout(1500);
        int ticks = 0;
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, [&] { ++ticks; });
        tick.start(50);
        QElapsedTimer waited;
        waited.start();
        try {
            preview.PrintNow();
            QFAIL("the silent spooler was not reported");
        } catch (const platform::EAppError& e) {
            QVERIFY2(e.Message().contains(QStringLiteral("\u201eTestdrucker\u201c")) &&
                         e.Message().contains(QStringLiteral("ohne Antwort")),
                     qPrintable(e.Message()));
        }
        QVERIFY2(waited.elapsed() < 20000, qPrintable(QString::number(waited.elapsed())));
        QVERIFY2(ticks >= 10, qPrintable(QString::number(ticks))); // the GUI thread went on

        // Cancelled from the window that says the job is being sent.
        preview.SetPrintStepTimeout(600000);
        bool offered = false;
        const auto cancelWatch = WhenModal<QProgressDialog>([&offered](QProgressDialog* d) {
            offered = true;
            if (auto* button = d->findChild<QPushButton*>())
                QTest::mouseClick(button, Qt::LeftButton);
        });
        waited.restart();
        preview.PrintNow();
        QVERIFY(offered);
        QVERIFY2(waited.elapsed() < 20000, qPrintable(QString::number(waited.elapsed())));
    }

    // Qt's print dialog asks the spooler on the GUI thread and waits as long as it takes: on
    // a spooler that does not answer it is not opened, and after the time-out the error box
    // says why while the window draws on. Stopped while the dialog is open, "Drucken" says so
    // and leaves the dialog open.
    void StuckSpooler_PrintDialogDoesNotFreeze() {
        TPreviewWindow preview(FilledReport().Page());
        preview.Printer().setPrinterName(KQueue);
        preview.SetPrintStepTimeout(1500);
        preview.show();
        QVERIFY(QTest::qWaitForWindowExposed(&preview));
        const auto scheduler = static_cast<pid_t>(FScheduler.processId());
        const auto resume = qScopeGuard([&] { ::kill(scheduler, SIGCONT); });
        QCOMPARE(::kill(scheduler, SIGSTOP), 0);
        int ticks = 0;
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, [&] { ++ticks; });
        tick.start(50);
        QString box;
        auto boxWatch = WhenModal<QMessageBox>([&box](QMessageBox* b) {
            box = b->text();
            b->accept();
        });
        bool asked = false;
        auto dialogWatch = WhenModal<QPrintDialog>([&asked](QPrintDialog* dialog) {
            asked = true;
            dialog->reject();
        });
        QElapsedTimer waited;
        waited.start();
        QTest::keyClick(&preview, Qt::Key_P, Qt::ControlModifier);
        QVERIFY2(waited.elapsed() < 20000, qPrintable(QString::number(waited.elapsed())));
        QVERIFY(!asked);
        QVERIFY2(box.contains(QStringLiteral("Der Druckdienst antwortet nicht")), qPrintable(box));
        QVERIFY2(ticks >= 10, qPrintable(QString::number(ticks))); // the GUI thread went on

        QCOMPARE(::kill(scheduler, SIGCONT), 0);
        box.clear();
        boxWatch = WhenModal<QMessageBox>([&box](QMessageBox* b) {
            box = b->text();
            b->accept();
        });
        bool stayedOpen = false;
        dialogWatch = WhenModal<QPrintDialog>([&](QPrintDialog* dialog) {
            asked = true;
            ::kill(scheduler, SIGSTOP);
            dialog->accept();
            stayedOpen = dialog->isVisible();
            dialog->reject();
        });
        const int jobs = Jobs().size();
        waited.restart();
        preview.PrintWithDialog();
        QVERIFY2(waited.elapsed() < 20000, qPrintable(QString::number(waited.elapsed())));
        QVERIFY2(asked, qPrintable(box));
        QVERIFY(stayedOpen);
        QVERIFY2(box.contains(QStringLiteral("Der Druckdienst antwortet nicht")), qPrintable(box));
        QCOMPARE(::kill(scheduler, SIGCONT), 0);
        QCOMPARE(Jobs().size(), jobs);
    }
};

QTEST_MAIN(TestSpooler)
#include "test_spooler.moc"
