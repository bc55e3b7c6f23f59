// SPDX-License-Identifier: GPL-3.0-or-later
// Printing through a real print spooler: the test starts a private CUPS scheduler of its own
// (own configuration folder and socket, one queue whose backend keeps every job as a file)
// and prints the page as a user would, from the preview.

#include "Errors.h"
#include "FilledReport.h"
#include "PreviewWindow.h"
#include "RecommendationReport.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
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

    QString Out() const { return FDir.filePath(QStringLiteral("out")); }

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
        // A raw queue: the backend gets our PDF as it is.
        QCOMPARE(Tool("lpadmin", {"-p", KQueue, "-E", "-v", "ablage:/", "-m", "raw"}), 0);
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
        QVERIFY(WriteText(dir.filePath("cupsd.conf"),
                          QStringLiteral("Listen %1\nLogLevel warn\nWebInterface No\nBrowsing No\n"
                                         "DefaultAuthType None\n<Policy default>\n  <Limit All>\n"
                                         "    Order allow,deny\n    Allow all\n  </Limit>\n"
                                         "</Policy>\n")
                              .arg(FSocket)));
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
            << "Der Drucker \"Testdrucker\" nimmt den Druckauftrag nicht an: ";
        QTest::newRow("printer removed") << "remove"
                                         << "Den Drucker \"Testdrucker\" gibt es nicht (mehr).";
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
            else
                QVERIFY(StartScheduler());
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
};

QTEST_MAIN(TestSpooler)
#include "test_spooler.moc"
