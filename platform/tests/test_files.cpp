// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Errors.h"
#include "platform/Files.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <memory>
#include <sys/mount.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace platform;

namespace {

QByteArray Read(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

void Put(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), bytes.size());
}

// The content write_probe writes for a seed.
QByteArray Pattern(int size, int seed = 0) {
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((qint64(i) * 7 + seed) % 251);
    return bytes;
}

// The environment that runs write_probe under the fault shim.
QProcessEnvironment ShimEnv() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LD_PRELOAD", FAULT_SHIM);
    // Sanitizer builds want their runtime first; the shim only passes calls on.
    env.insert("ASAN_OPTIONS", env.value("ASAN_OPTIONS") + ":verify_asan_link_order=0");
    return env;
}

// The message of the failure that call raises, or "" when it raises none.
QString Failure(const std::function<void()>& call) {
    try {
        call();
    } catch (const EFCreateError& e) {
        return e.Message();
    }
    return {};
}

} // namespace

class TestFiles : public QObject {
    Q_OBJECT
private slots:
    // Every step of a write made to fail on the real system by the preloaded shim: the
    // failure is reported, the old file stays byte for byte, and nothing is left beside it.
    void FailedStep_KeepsOldFile_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("oldFile");
        QTest::addColumn<bool>("fails");
        QTest::addColumn<int>("cause");
        QTest::newRow("create, disk full") << "create:1:28" << true << true << ENOSPC;
        QTest::newRow("first write, disk full") << "write:1:28" << true << true << ENOSPC;
        QTest::newRow("third write, I/O error") << "write:3:5" << true << true << EIO;
        QTest::newRow("a write makes no progress") << "zero:2:0" << true << true << ENOSPC;
        QTest::newRow("sync") << "sync:1:5" << true << true << EIO;
        QTest::newRow("close") << "close:1:28" << true << true << ENOSPC;
        QTest::newRow("rename") << "rename:1:5" << true << true << EIO;
        QTest::newRow("new file, write fails") << "write:2:28" << false << true << ENOSPC;
        QTest::newRow("short writes are finished") << "short:1:0;short:2:0" << true << false << 0;
        // A folder that refuses new files: the old file is rewritten in place, but only
        // after room for all of it has been reserved.
        QTest::newRow("in place") << "create:1:13" << true << false << 0;
        QTest::newRow("in place, no room")
            << "create:1:13;fallocate:1:28" << true << true << ENOSPC;
        QTest::newRow("in place, new file") << "create:1:13" << false << true << EACCES;
    }
    void FailedStep_KeepsOldFile() {
        QFETCH(QString, fault);
        QFETCH(bool, oldFile);
        QFETCH(bool, fails);
        QFETCH(int, cause);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Bild.bmp"));
        const QByteArray old = Pattern(5000).toBase64();
        if (oldFile)
            Put(path, old);
        const qint64 size = 3 * (1 << 20) + 123; // several writes
        QProcess probe;
        QProcessEnvironment env = ShimEnv();
        env.insert("VZ_FAULT", QString(fault).replace(QLatin1String(";"),
                                                      QStringLiteral(":%1/;").arg(dir.path())) +
                                   QStringLiteral(":%1/").arg(dir.path()));
        probe.setProcessEnvironment(env);
        probe.start(WRITE_PROBE, {path, QString::number(size)});
        QVERIFY(probe.waitForFinished(60000));
        const QString err = QString::fromUtf8(probe.readAllStandardError());
        QCOMPARE(probe.exitCode(), fails ? 1 : 0);
        if (fails) {
            QCOMPARE(err.trimmed(), QStringLiteral("Datei \"%1\" kann nicht erstellt werden. %2")
                                        .arg(path, SystemErrorText(cause)));
            if (oldFile)
                QCOMPARE(Read(path), old);
            else
                QVERIFY(!QFileInfo::exists(path));
        } else {
            QCOMPARE(err, QString());
            QCOMPARE(Read(path), Pattern(static_cast<int>(size)));
        }
        QCOMPARE(
            QDir(dir.path())
                .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
            QStringList{} << (oldFile || !fails ? QStringList{"Bild.bmp"} : QStringList{}));
    }

    // An interrupt in the middle of rewriting a file in place (a folder that refuses new
    // files) waits until the file is whole, whichever thread of the process takes it: the
    // process then ends by the signal, with all of the new content on disk.
    void InPlaceRewrite_Interrupted_FileStaysWhole_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QStringList>("args");
        QTest::newRow("on the writing thread") << "intwrite" << QStringList{};
        QTest::newRow("on a helper thread") << "intproc" << QStringList{"helper"};
    }
    void InPlaceRewrite_Interrupted_FileStaysWhole() {
        QFETCH(QString, fault);
        QFETCH(QStringList, args);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Bild.bmp"));
        Put(path, Pattern(5000).toBase64());
        const qint64 size = 3 * (1 << 20) + 123;
        QProcess probe;
        QProcessEnvironment env = ShimEnv();
        env.insert(
            "VZ_FAULT",
            QStringLiteral("create:1:13:%1/;%2:2:%3:%1/").arg(dir.path(), fault).arg(SIGINT));
        probe.setProcessEnvironment(env);
        probe.start(WRITE_PROBE, QStringList{path, QString::number(size)} + args);
        QVERIFY(probe.waitForFinished(60000));
        QCOMPARE(probe.exitStatus(), QProcess::CrashExit);
        QCOMPARE(probe.exitCode(), SIGINT);
        QCOMPARE(Read(path), Pattern(static_cast<int>(size)));
    }

    // Several processes rewriting one file in place at once take turns: the file is whole
    // afterwards, one writer's content or another's, never a mix.
    void InPlaceRewrites_SideBySide_OneWholeContent() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Bild.bmp"));
        Put(path, Pattern(5000).toBase64());
        const int size = 6 * (1 << 20) + 321; // seven writes each
        QProcessEnvironment env = ShimEnv();
        // Every write waits a random while first, so that unguarded writers interleave.
        env.insert("VZ_FAULT", QStringLiteral("create:1:13:%1/;slow:1:60:%1/").arg(dir.path()));
        constexpr int KWriters = 6;
        for (int round = 0; round < 4; ++round) {
            std::vector<std::unique_ptr<QProcess>> probes;
            for (int k = 1; k <= KWriters; ++k) {
                probes.push_back(std::make_unique<QProcess>());
                probes.back()->setProcessEnvironment(env);
                probes.back()->start(
                    WRITE_PROBE, {path, QString::number(size), QStringLiteral("seed=%1").arg(k)});
            }
            for (const auto& probe : probes) {
                QVERIFY(probe->waitForFinished(60000));
                QCOMPARE(QString::fromUtf8(probe->readAllStandardError()), QString());
                QCOMPARE(probe->exitCode(), 0);
            }
            const QByteArray content = Read(path);
            int whole = 0;
            for (int k = 1; k <= KWriters; ++k)
                whole += content == Pattern(size, k);
            QVERIFY2(whole == 1, qPrintable(QStringLiteral("round %1: a mix").arg(round)));
        }
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Bild.bmp"});
    }

    // What we write is no program: a new file never carries set-user, set-group or sticky
    // bits, even where the old one had them.
    void SpecialModeBits_AreDropped() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Empfehlung.pdf"));
        Put(path, "alt");
        const QByteArray native = QFile::encodeName(path);
        QCOMPARE(::chmod(native.constData(), 06777), 0);
        WriteWholeFile(path, "neu");
        struct stat st {};
        QCOMPARE(::stat(native.constData(), &st), 0);
        QCOMPARE(st.st_mode & 07777, static_cast<mode_t>(0777));
        QCOMPARE(Read(path), QByteArray("neu"));
    }

    // Many files at once: nothing takes an old file's place before the commit; the commit
    // puts every one in place, and what is never committed leaves nothing behind.
    void DeferredWrites_PlacedOnlyOnCommit() {
        QTemporaryDir dir;
        const auto entries = [&] {
            return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
        };
        Put(dir.filePath("a.pdf"), "alt");
        {
            TDeferredWrites files(dir.path());
            files.Write(dir.filePath("a.pdf"), "neu a");
            files.Write(dir.filePath("b.pdf"), "neu b");
            QCOMPARE(Read(dir.filePath("a.pdf")), QByteArray("alt"));
            QVERIFY(!QFileInfo::exists(dir.filePath("b.pdf")));
            QCOMPARE(entries().size(), 3);
            QCOMPARE(files.Commit(), (std::vector<std::pair<QString, QString>>{}));
            QCOMPARE(entries(), (QStringList{"a.pdf", "b.pdf"}));
            QCOMPARE(Read(dir.filePath("a.pdf")), QByteArray("neu a"));
            QCOMPARE(Read(dir.filePath("b.pdf")), QByteArray("neu b"));
            files.Write(dir.filePath("c.pdf"), "nie");
        }
        QCOMPARE(entries(), (QStringList{"a.pdf", "b.pdf"}));
    }

    // Written piece by piece: the old file stays as it was until the commit, which puts
    // the whole new content in place; one abandoned or failed on the way leaves the old file
    // and nothing beside it, and its write error comes out of the commit.
    void Streamed_PlacedWholeOnlyOnCommit() {
        QTemporaryDir dir;
        const QString path = dir.filePath("Kader.pdf");
        const auto entries = [&] {
            return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
        };
        Put(path, "alt");
        {
            TWholeFileWriter writer(path);
            for (int i = 0; i < 64; ++i)
                QCOMPARE(writer.write(Pattern(4096 + i)), qint64(4096 + i));
            QCOMPARE(Read(path), QByteArray("alt"));
            QCOMPARE(entries().size(), 2);
            writer.Commit();
        }
        QByteArray whole;
        for (int i = 0; i < 64; ++i)
            whole += Pattern(4096 + i);
        QCOMPARE(Read(path), whole);
        QCOMPARE(entries(), QStringList{"Kader.pdf"});
        {
            TWholeFileWriter abandoned(path);
            abandoned.write("halb");
            QCOMPARE(entries().size(), 2);
        }
        QCOMPARE(Read(path), whole);
        QCOMPARE(entries(), QStringList{"Kader.pdf"});

        if (QFileInfo::exists("/dev/full")) {
            TWholeFileWriter full("/dev/full", {TSpecialFiles::WriteThrough});
            QCOMPARE(full.write(QByteArray(1 << 16, 'x')), qint64(-1));
            QVERIFY(Failure([&] { full.Commit(); }).contains(SystemErrorText(ENOSPC)));
        }
    }

    // The final part of the path is never followed: links are replaced, never written
    // through, and a dangling one creates nothing where it points.
    void Links_AreReplaced_TargetsUntouched() {
        QTemporaryDir dir;
        const QString target = dir.filePath("ziel.txt");
        Put(target, "Ziel");
        for (const auto special : {TSpecialFiles::Refuse, TSpecialFiles::WriteThrough}) {
            const QString link = dir.filePath("Chart.bmp");
            const QString nowhere = dir.filePath("nirgends");
            for (const QString& to : {target, nowhere}) {
                QFile::remove(link);
                QVERIFY(QFile::link(to, link));
                WriteWholeFile(link, "neu", {special});
                QVERIFY(!QFileInfo(link).isSymLink());
                QCOMPARE(Read(link), QByteArray("neu"));
            }
            QCOMPARE(Read(target), QByteArray("Ziel"));
            QVERIFY(!QFileInfo::exists(nowhere));
        }
    }

    void Replacement_KeepsPermissions() {
        QTemporaryDir dir;
        const QString path = dir.filePath("privat.pdf");
        Put(path, "alt");
        QVERIFY(::chmod(QFile::encodeName(path).constData(), 0640) == 0);
        WriteWholeFile(path, "neu");
        struct stat st {};
        QVERIFY(::stat(QFile::encodeName(path).constData(), &st) == 0);
        QCOMPARE(st.st_mode & 07777, 0640u);
    }

    void Failures_NameThePathAndCause() {
        QTemporaryDir dir;
        const QString missing = dir.filePath("nicht da/Chart.bmp");
        QCOMPARE(Failure([&] { WriteWholeFile(missing, "x"); }),
                 QStringLiteral("Datei \"%1\" kann nicht erstellt werden. %2")
                     .arg(missing, SystemErrorText(ENOENT)));
        QCOMPARE(Failure([&] { WriteWholeFile(dir.path(), "x"); }),
                 QStringLiteral("Datei \"%1\" kann nicht erstellt werden. %2")
                     .arg(dir.path(), SystemErrorText(EISDIR)));
    }

    // Pipes, sockets and devices never block: the desktop program refuses them; the
    // companion writes into a pipe that has a reader and says at once when none has.
    void SpecialFiles_NeverBlock() {
        QTemporaryDir dir;
        const QString fifo = dir.filePath("Chart.bmp");
        QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
        QVERIFY(Failure([&] {
                    WriteWholeFile(fifo, "x");
                }).contains(QStringLiteral("keine gew\u00f6hnliche Datei")));
        QVERIFY(Failure([&] {
                    WriteWholeFile(fifo, "x", {TSpecialFiles::WriteThrough});
                }).endsWith(QStringLiteral("Die Pipe hat keinen Leser")));
        const int reader = ::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK);
        QVERIFY(reader >= 0);
        WriteWholeFile(fifo, "durch die Pipe", {TSpecialFiles::WriteThrough});
        char buffer[64] = {};
        QCOMPARE(::read(reader, buffer, sizeof buffer), ssize_t(14));
        ::close(reader);
        QCOMPARE(QByteArray(buffer), QByteArray("durch die Pipe"));
        QVERIFY(QFileInfo(fifo).exists() && !QFileInfo(fifo).isFile());

        if (QFileInfo::exists("/dev/full")) {
            QVERIFY(Failure([] {
                        WriteWholeFile("/dev/full", QByteArray(1 << 16, 'x'),
                                       {TSpecialFiles::WriteThrough});
                    }).contains(SystemErrorText(ENOSPC)));
            QVERIFY(Failure([] {
                        WriteWholeFile("/dev/full", "x");
                    }).contains(QStringLiteral("kann nicht erstellt werden")));
            QVERIFY(!QFileInfo(QStringLiteral("/dev/full")).isFile());
        }
    }

    // A real small disk filled almost to the brim: the second, larger write fails and the
    // first file stays whole.
    void FullDisk_KeepsOldFile() {
        QTemporaryDir dir;
        if (::mount("tmpfs", QFile::encodeName(dir.path()).constData(), "tmpfs", 0, "size=256k") !=
            0)
            QSKIP("this machine does not let the test mount a small disk");
        const auto unmount =
            qScopeGuard([&] { ::umount2(QFile::encodeName(dir.path()).constData(), MNT_DETACH); });
        const QString path = dir.filePath("Empfehlung.pdf");
        WriteWholeFile(path, Pattern(100 * 1024));
        Put(dir.filePath("Ballast"), QByteArray(60 * 1024, 'b'));
        const QString error = Failure([&] { WriteWholeFile(path, Pattern(110 * 1024).toHex()); });
        QVERIFY2(error.contains(SystemErrorText(ENOSPC)), qPrintable(error));
        QCOMPARE(Read(path), Pattern(100 * 1024));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
    }
};

QTEST_GUILESS_MAIN(TestFiles)
#include "test_files.moc"
