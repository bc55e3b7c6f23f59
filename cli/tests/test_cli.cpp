// SPDX-License-Identifier: GPL-3.0-or-later
// The companion as its users call it: options, tables, pictures, pages, sessions, workouts.
// One file above 500 lines on purpose: one Qt test class, whose cases share its fixtures
// and run as one test program.
#include "charttools/PictureFormat.h"
#include "cli/Csv.h"
#include "cli/SafeFileName.h"
#include "platform/tests/Psnr.h"
#include "sessions/Formats.h"
#include "sessions/tests/FitBytes.h"
#include "zones/Zones.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <pty.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct TRun {
    int Code;
    QString Out;
    QString Err;
};

TRun Run(const QStringList& args, const QByteArray& input = {},
         const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment()) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(PULSZONEN), args);
    p.write(input);
    // Closing the write channel gives the companion the end of its input, which a table read from
    // "-" needs before it can finish.
    p.closeWriteChannel();
    p.waitForFinished(60000);
    // -1 keeps a crash or a kill apart from every status the companion exits with by itself.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

bool WriteFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    // True only when the file opened and every byte was written; an existing file is truncated
    // first.
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// The environment that makes the companion's fault-th file-system call fail (see FaultShim).
QProcessEnvironment FaultEnv(const QString& fault) {
    // The shim is loaded ahead of the companion's libraries by the dynamic linker; the fault text
    // is passed on as given, and what its fields mean is the shim's.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LD_PRELOAD", FAULT_SHIM);
    env.insert("VZ_FAULT", fault);
    // Sanitizer builds want their runtime first; the shim only passes calls on.
    env.insert("ASAN_OPTIONS", env.value("ASAN_OPTIONS") + ":verify_asan_link_order=0");
    return env;
}

QString Zones(const QString& a, const QString& b, const QString& c) {
    // The exact text RunZones prints for the three zones, in zone order, each range given as
    // "low-high".
    return QStringLiteral("Fettstoffwechseltraining GA 1: %1 s/min\n"
                          "Herzkreislauftraining GA 1-2: %2 s/min\n"
                          "Intensives Ausdauertraining GA 2: %3 s/min\n")
        .arg(a, b, c);
}

// A word of a PDF page as pdftotext -bbox reads it: its text and box in points.
struct TWord {
    // Counted from 1, as ReadWords gives each word the number of pages read before it.
    int Page;
    QString Text;
    // In PDF points as pdftotext gives them, with y growing downwards, so a later row has a larger
    // top.
    QRectF Box;
};

struct TPdfWords {
    // Indexed from 0 while TWord::Page counts from 1: page n's size is Pages[n - 1].
    QList<QSizeF> Pages;
    QList<TWord> Words;

    // Every place where the words of phrase follow each other on one line, as one box each.
    QList<std::pair<int, QRectF>> Find(const QString& phrase) const {
        // The phrase is split at single spaces and matched against consecutive words in the order
        // pdftotext gives them, on one page and with middles less than 1 point apart in height.
        // The box returned is the union of the matched words; the union built for a failed start
        // is dropped.
        const QStringList parts = phrase.split(u' ');
        QList<std::pair<int, QRectF>> found;
        // The bound keeps i + k inside Words for every part of the phrase.
        for (qsizetype i = 0; i + parts.size() <= Words.size(); ++i) {
            bool match = true;
            QRectF box = Words[i].Box;
            for (qsizetype k = 0; k < parts.size() && match; ++k) {
                const TWord& w = Words[i + k];
                match = w.Text == parts[k] && w.Page == Words[i].Page &&
                        qAbs(w.Box.center().y() - Words[i].Box.center().y()) < 1;
                box |= w.Box;
            }
            if (match)
                found.append({Words[i].Page, box});
        }
        return found;
    }
    // The one place of phrase; fails the test (returns an empty box) when there is not one.
    std::pair<int, QRectF> One(const QString& phrase) const {
        // For anything but one place a warning names the phrase and its count, and the empty box
        // returned makes the caller's next comparison fail.
        const auto found = Find(phrase);
        if (found.size() != 1) {
            qWarning("'%s' found %d times", qPrintable(phrase), int(found.size()));
            return {-1, QRectF()};
        }
        return found.first();
    }
};

TPdfWords ReadWords(const QString& pdf) {
    QProcess p;
    // -bbox gives every word with its box as simple markup, written to standard output ("-").
    p.start("pdftotext", {"-bbox", pdf, "-"});
    p.waitForFinished(60000);
    const QString html = QString::fromUtf8(p.readAllStandardOutput());
    // One pattern for both tags: a page tag fills captures 1 and 2 (width and height), a word tag
    // fills 3 to 6 (its corners) and 7 (its text). Static, so it is compiled once.
    static const QRegularExpression tag(
        QStringLiteral("<page width=\"([0-9.]+)\" height=\"([0-9.]+)\">|<word xMin=\"([0-9.]+)\" "
                       "yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)</word>"));
    TPdfWords result;
    for (auto it = tag.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        // Capture 1 is set only by a page tag.
        if (!m.captured(1).isEmpty()) {
            result.Pages.append(QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble()));
            continue;
        }
        QString text = m.captured(7);
        // "&amp;" is replaced last, so that an escaped "&amp;lt;" becomes the text "&lt;" and not
        // "<".
        text.replace("&quot;", "\"")
            .replace("&lt;", "<")
            .replace("&gt;", ">")
            .replace("&amp;", "&");
        // The word belongs to the last page tag seen; a word before any page tag would get page 0.
        result.Words.append({int(result.Pages.size()), text,
                             QRectF(QPointF(m.captured(3).toDouble(), m.captured(4).toDouble()),
                                    QPointF(m.captured(5).toDouble(), m.captured(6).toDouble()))});
    }
    return result;
}

// Whether two boxes sit on one table row: their middles at the same height.
bool SameRow(const QRectF& a, const QRectF& b) {
    // 2 points of tolerance, looser than Find's 1, so boxes of different font sizes on one row
    // still count as one row.
    return qAbs(a.center().y() - b.center().y()) < 2;
}

// Runs another program; false when it is missing or fails.
bool RunTool(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    // False as well when the program cannot be started, when it does not end within 60 s, and when
    // it ends by a signal.
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Pixels between the red bar's colour and white: only a front face with its radial gradient
// has them.
int PinkPixels(const QImage& image) {
    int pink = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Strong red, green between 90 and 225 and blue within 12 of green: tints between the
            // bar's red and white. Pure red (green 0), white (green 255) and black (red 0) all
            // fall outside. The bool adds 0 or 1.
            pink += c.red() > 245 && c.green() > 90 && c.green() < 225 &&
                    std::abs(c.green() - c.blue()) < 12;
        }
    return pink;
}

} // namespace

// Each private slot is one case, run by QTEST_MAIN in declaration order; a slot ending in _data
// supplies the rows for the slot of the same name without it.
class TestCli : public QObject {
    Q_OBJECT
private slots:
    void Sessions_LinesPerBandAndTotal() {
        QTemporaryDir dir;
        // Ten points 1 s apart at 140, then ten at 150: 10 s in zone 1, 9 s in zone 2.
        QByteArray data = fitbytes::RecordDefinition();
        for (int i = 0; i < 20; ++i)
            data.append(fitbytes::Record(1094000000u + std::uint32_t(i), i < 10 ? 140 : 150));
        const QString a = dir.filePath("a.fit"), b = dir.filePath("b.fit");
        QVERIFY(WriteFile(a, fitbytes::Wrap(data)));
        QVERIFY(WriteFile(b, fitbytes::SmallRun()));
        // With HFmax 190, level 3, men, zone 1 is 132-142 and zone 2 146-156: 10 of 19 s is 52.6
        // %, 9 of 19 s is 47.4 %. The total adds the second file's 9 s, all in zone 1: 19 of 28 s
        // is 67.9 %.
        const TRun r = Run({"--session", a, b, "--hfmax", "190", "--level", "3", "--gender", "m"});
        QCOMPARE(r.Code, 0);
        QVERIFY2(r.Out.contains(u"Zone 1 (132-142 s/min)   0:00:10   52,6 %\n"), qPrintable(r.Out));
        QVERIFY(r.Out.contains(u"Zone 2 (146-156 s/min)   0:00:09   47,4 %\n"));
        QVERIFY(r.Out.contains(u"ohne Herzfrequenz        0:00:00    0,0 %\n"));
        QVERIFY(r.Out.contains(u"\nGesamt (2 Dateien)\n"));
        QVERIFY(r.Out.contains(u"Zone 1 (132-142 s/min)   0:00:19   67,9 %\n"));

        // The first file alone: 19 s of movement and the highest rate recorded, 150.
        const TRun j = Run({"--session", a, "--json", "--hfmax", "190"});
        QCOMPARE(j.Code, 0);
        const QJsonObject o = QJsonDocument::fromJson(j.Out.toUtf8()).object();
        QCOMPARE(o["moving_seconds"].toDouble(), 19.0);
        QCOMPARE(o["hr_max"].toInt(), 150);
        QCOMPARE(o["format"].toString(), QStringLiteral("FIT"));
    }

    // A file cut short: its whole part counted, the cut named on standard error and in JSON;
    // only --strict makes it fail the run.
    void Sessions_CutShort_WarnsAndFailsOnlyWhenStrict() {
        QTemporaryDir dir;
        QByteArray data = fitbytes::RecordDefinition();
        for (int i = 0; i < 20; ++i)
            data.append(fitbytes::Record(1094000000u + std::uint32_t(i), 140));
        const QString cut = dir.filePath("cut.fit");
        // The end of the wrapped data is cut off so that the file stops part-way through its
        // records; the part left still gives 13 s, which are counted and reported with the cut.
        QVERIFY(WriteFile(cut, fitbytes::Wrap(data).chopped(2 + 6 * 5 + 3)));
        const TRun r = Run({"--session", cut, "--hfmax", "190"});
        QCOMPARE(r.Code, 0);
        QCOMPARE(r.Err, QStringLiteral("pulszonen: %1: Datei nach 0:00:13 abgeschnitten – "
                                       "ausgewertet bis dort.\n")
                            .arg(cut));
        QVERIFY(r.Out.contains(u"Zone 1 (132-142 s/min)   0:00:13  100,0 %\n"));
        QVERIFY(r.Out.contains(u"Datei nach 0:00:13 abgeschnitten – ausgewertet bis dort\n"));
        const TRun j = Run({"--session", cut, "--json", "--hfmax", "190"});
        const QJsonObject o = QJsonDocument::fromJson(j.Out.toUtf8()).object();
        QCOMPARE(o["warning"].toString(),
                 QStringLiteral("Datei nach 0:00:13 abgeschnitten – ausgewertet bis dort"));
        QCOMPARE(o["truncated_after_seconds"].toDouble(), 13.0);
        // --strict turns the cut into a failure, status 1; given without --session it is refused
        // as a wrong command line, status 2.
        QCOMPARE(Run({"--session", cut, "--strict", "--hfmax", "190"}).Code, 1);
        QCOMPARE(Run({"--strict", "--hfmax", "190"}).Code, 2);
    }

    void Sessions_InTable_BrokenFileIsABadRow() {
        QTemporaryDir dir;
        QByteArray broken = fitbytes::SmallRun();
        // Flipping the lowest bit of the last byte is enough for the file to be refused, as the
        // expected message below shows.
        broken[broken.size() - 1] = char(broken[broken.size() - 1] ^ 1);
        QVERIFY(WriteFile(dir.filePath("gut.fit"), fitbytes::SmallRun()));
        QVERIFY(WriteFile(dir.filePath("kaputt.fit"), broken));
        const QString table = dir.filePath("kader.csv");
        QVERIFY(WriteFile(table, "name;hfmax;level;gender;session\nAnna;190;3;m;gut.fit\n"
                                 "Ben;190;3;m;kaputt.fit\n"));
        const TRun r = Run({"--csv", table});
        QCOMPARE(r.Code, 1);
        QCOMPARE(r.Err, QStringLiteral("pulszonen: Zeile 3: Datei \"kaputt.fit\" ist keine gültige "
                                       "FIT-Datei (Prüfsumme falsch).\n"));
        const QStringList lines = r.Out.split(u'\n');
        // The session columns follow the zone columns in the header.
        QVERIFY(lines[0].endsWith(u";moving_s;paused_s;hr_avg;hr_max"));
        QVERIFY2(
            lines[1].startsWith(u"Anna;190;3;m;132;142;146;156;159;169;0;9;0;0;0;0;0;0;0,0;100,0;"),
            qPrintable(lines[1]));
        // The broken file's row keeps its zones and gets empty session fields.
        QVERIFY(lines[2].startsWith(u"Ben;190;3;m;132;142;146;156;159;169;;"));
        // The overview reads the same table and names the same row in its message.
        const TRun overview = Run({"--csv", table, "--overview", dir.filePath("o.pdf")});
        QCOMPARE(overview.Code, 1);
        QVERIFY(overview.Err.contains(u"Zeile 3: Datei \"kaputt.fit\""));
    }

    // The overview says in each share cell why a row has no shares, and the footer what each
    // word means; a table with sessions is laid out on its side without being asked.
    void Overview_NoShares_WordInCellReasonInFootnote() {
        if (QStandardPaths::findExecutable("pdftotext").isEmpty())
            QSKIP("pdftotext missing");
        QTemporaryDir dir;
        QByteArray silent = fitbytes::RecordDefinition();
        for (int i = 0; i < 10; ++i)
            silent.append(fitbytes::Record(1094000000u + std::uint32_t(i), 0xFF));
        QByteArray broken = fitbytes::SmallRun();
        broken[broken.size() - 1] = char(broken[broken.size() - 1] ^ 1);
        QVERIFY(WriteFile(dir.filePath("gut.fit"), fitbytes::SmallRun()));
        QVERIFY(WriteFile(dir.filePath("still.fit"), fitbytes::Wrap(silent)));
        QVERIFY(WriteFile(dir.filePath("kaputt.fit"), broken));
        const QString table = dir.filePath("kader.csv");
        QVERIFY(WriteFile(table, "name;hfmax;level;gender;session\nAnna;190;3;m;gut.fit\n"
                                 "Ben;190;3;m;weg.fit\nCara;190;3;w;still.fit\nDora;190;3;w;\n"
                                 "Emil;190;3;m;kaputt.fit\nFrida;190;3;w;weg.fit|still.fit\n"));
        const QString pdf = dir.filePath("o.pdf");
        const TRun r = Run({"--csv", table, "--overview", pdf});
        QCOMPARE(r.Code, 1);
        QVERIFY2(r.Err.contains(u"Zeile 3: ") && r.Err.contains(u"Zeile 4: ") &&
                     r.Err.contains(u"Zeile 6: ") && !r.Err.contains(u"Zeile 5: "),
                 qPrintable(r.Err));
        const TPdfWords words = ReadWords(pdf);
        QCOMPARE(words.Pages.size(), 1);
        // Wider than high: a table with sessions is laid out on its side without --landscape.
        QVERIFY(words.Pages[0].width() > words.Pages[0].height());
        const struct {
            const char* Name;
            const char* Word; // in each of the three share cells
        } rows[] = {{"Anna", "100,0 %"}, {"Ben", "fehlt"},   {"Cara", "ohne HF"},
                    {"Dora", "keine"},   {"Emil", "Fehler"}, {"Frida", "fehlt"}};
        for (const auto& row : rows) {
            // Each name must stand on the page once; its box is the row the share words are looked
            // for in.
            const QRectF name = words.One(QString::fromLatin1(row.Name)).second;
            qsizetype inRow = 0;
            // The per cent stands under its bar, a little below the row's middle.
            for (const auto& [page, box] : words.Find(QString::fromUtf8(row.Word)))
                inRow +=
                    qAbs(box.center().y() - name.center().y()) < 6 && box.left() > name.right();
            // Words up to 6 points from the name's middle height and right of it count as its row.
            // "100,0 %" is expected once in its row, each reason word in all three share cells.
            QCOMPARE(inRow, qsizetype(QByteArray(row.Word) == "100,0 %" ? 1 : 3));
        }
        // Words joined by single spaces, so that the footnote's phrases can be searched across
        // word boxes.
        QString all;
        for (const TWord& w : words.Words)
            all += w.Text + u' ';
        for (const char* reason :
             {"„keine“: keine Aufzeichnung genannt", "„fehlt“: Datei nicht gefunden",
              "„ohne HF“: Aufzeichnung ohne Herzfrequenz", "„Fehler“: Datei nicht lesbar"})
            QVERIFY2(all.contains(QString::fromUtf8(reason)), qPrintable(all));
        QVERIFY(!all.contains(u"\u2013 \u2013"));
    }

    void Workout_WritesAFitWorkout() {
        QTemporaryDir dir;
        const QString file = dir.filePath("ga2.fit");
        // Five repeats of 4 minutes with 2 minutes rest; the data goes to a file, so the step list
        // goes to standard output.
        const TRun r =
            Run({"--workout", file, "--plan", "intervalle", "--repeats", "5", "--minutes", "4",
                 "--rest", "2", "--hfmax", "185", "--level", "3", "--gender", "m"});
        QCOMPARE(r.Code, 0);
        QVERIFY2(r.Out.startsWith(u"GA 2 – Intervalle, 45 min:\n1. Einlaufen: 10 min, bis "),
                 qPrintable(r.Out));
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // Bytes 8 to 11 of a FIT file's header hold ".FIT".
        QCOMPARE(f.read(12).mid(8), QByteArray(".FIT"));
        const QString table = dir.filePath("kader.csv");
        QVERIFY(WriteFile(table, "name;hfmax;level;gender\nAnna;185;3;w\nBen;-100;3;m\n"));
        const TRun squad =
            Run({"--csv", table, "--workout-dir", dir.filePath("uhr"), "--plan", "ga1"});
        QCOMPARE(squad.Code, 1);
        QVERIFY(QFile::exists(dir.filePath("uhr/Anna.fit")));
        QVERIFY(squad.Err.startsWith(u"pulszonen: Zeile 3: Die obere Grenze von Zone 1"));
        // Each is a wrong command line with status 2: an unknown plan, repeats with ga1, minutes
        // the interval plan does not take, a plan without an output, and a bare file name.
        for (const QStringList& wrong :
             {QStringList{"--workout", file, "--plan", "ga3"},
              QStringList{"--workout", file, "--plan", "ga1", "--repeats", "3"},
              QStringList{"--workout", file, "--plan", "intervalle", "--minutes", "30"},
              QStringList{"--plan", "ga1"}, QStringList{"datei.fit"}})
            QCOMPARE(Run(wrong).Code, 2);
    }
    // "-" and any other name of standard output get the FIT data alone; the step list then
    // goes to standard error.
    void Workout_ToStandardOutput_StepsOnStandardError_data() {
        QTest::addColumn<QString>("output");
        QTest::newRow("-") << "-";
        QTest::newRow("/dev/stdout") << "/dev/stdout";
    }
    void Workout_ToStandardOutput_StepsOnStandardError() {
        QFETCH(QString, output);
        QTemporaryDir dir;
        QProcess p;
        const QString file = dir.filePath("ausgabe");
        // Standard output is a regular file, as a shell's "> file" makes it, and the working
        // folder is the temporary one, so a file wrongly named "-" would show up there.
        p.setStandardOutputFile(file);
        p.setWorkingDirectory(dir.path());
        p.start(QStringLiteral(PULSZONEN), {"--workout", output, "--plan", "ga1", "--hfmax", "185",
                                            "--level", "3", "--gender", "m"});
        QVERIFY(p.waitForFinished(60000));
        const QString err = QString::fromUtf8(p.readAllStandardError());
        QCOMPARE(p.exitCode(), 0);
        QVERIFY2(err.startsWith(u"GA 1 – ruhiger Dauerlauf, 55 min:\n1. Einlaufen: 10 min, "),
                 qPrintable(err));
        QVERIFY(!QFileInfo::exists(dir.filePath("-")));
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray fit = f.readAll();
        // The size check below adds the header length from byte 0, the data length from bytes 4 to
        // 7 read little-endian, and 2 check sum bytes; a step list appended to standard output
        // would make the file longer than that.
        QCOMPARE(fit.mid(8, 4), QByteArray(".FIT"));
        // Header, records and the closing check sum, and nothing after them.
        QCOMPARE(fit.size(),
                 qsizetype(quint8(fit[0])) + qFromLittleEndian<quint32>(fit.constData() + 4) + 2);
    }

    // An interrupted workout run says so, removes its temporary files and ends as a shell
    // reports an interrupt; a squad's workouts written before it are put in place whole.
    void Workout_Interrupted_NoTemporaryFilesLeft_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("files");
        QTest::newRow("one workout")
            << QStringList{"--workout", "OUT/ga1.fit", "--hfmax",  "185",
                           "--level",   "3",           "--gender", "m"}
            << "pulszonen: abgebrochen, die Datei wurde nicht geschrieben\n"
            << QStringList{};
        // The squad reads three rows from standard input; only the first workout is complete when
        // the interrupt comes, so RunWorkoutSquad stops before the second row, puts that one file
        // in place and counts it.
        QTest::newRow("a squad's workouts")
            << QStringList{"--csv", "-", "--workout-dir", "OUT"}
            << "pulszonen: abgebrochen nach 1 vollst\u00e4ndigen Workouts\n"
            << QStringList{"Anna.fit"};
    }
    void Workout_Interrupted_NoTemporaryFilesLeft() {
        QFETCH(QStringList, args);
        QFETCH(QString, message);
        QFETCH(QStringList, files);
        QTemporaryDir dir;
        const QString out = dir.filePath("uhr");
        QVERIFY(QDir().mkpath(out));
        // Every "OUT" in the arguments, whole or inside a path, becomes the folder.
        for (QString& arg : args)
            arg.replace(QLatin1String("OUT"), out);
        QProcess p;
        // The interrupt comes while the first workout's temporary file is being written.
        p.setProcessEnvironment(FaultEnv(QStringLiteral("intwrite:1:%1:%2/").arg(SIGINT).arg(out)));
        p.start(QStringLiteral(PULSZONEN), args + QStringList{"--plan", "ga1"});
        // The table goes in through standard input, which only the squad row reads ("--csv -").
        p.write("name;hfmax;level;gender\nAnna;185;3;w\nBen;180;3;m\nCarla;190;3;w\n");
        p.closeWriteChannel();
        QVERIFY(p.waitForFinished(60000));
        // A process ended by a signal is counted as a shell counts it, 128 plus the code QProcess
        // gives for it; one that exits with that status by itself compares the same, so both ways
        // give 128 + SIGINT.
        const int status =
            p.exitStatus() == QProcess::CrashExit ? 128 + p.exitCode() : p.exitCode();
        QCOMPARE(status, 128 + SIGINT);
        QCOMPARE(QString::fromUtf8(p.readAllStandardError()), message);
        // Hidden files are listed as well, so that no leftover file escapes the comparison by its
        // name.
        QCOMPARE(QDir(out).entryList(QDir::Files | QDir::Hidden), files);
    }

    // A process that can start no more threads (at its limit, or short of memory) says so
    // instead of waiting for ever for a thread to draw on; what needs no thread is written.
    void Threads_CannotStart_SaysSoOrWrites_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("written");
        // PNG and EMF need a thread to draw and must refuse; SVG and the report are written
        // without one.
        QTest::newRow("PNG") << QStringList{"--chart", "OUT", "--format", "PNG"} << false;
        QTest::newRow("EMF") << QStringList{"--chart", "OUT", "--format", "EMF"} << false;
        QTest::newRow("SVG") << QStringList{"--chart", "OUT", "--format", "SVG"} << true;
        QTest::newRow("report") << QStringList{"--report", "OUT"} << true;
    }
    void Threads_CannotStart_SaysSoOrWrites() {
        QFETCH(QStringList, args);
        QFETCH(bool, written);
        QTemporaryDir dir;
        const QString out = dir.filePath("bild");
        args.replace(args.indexOf("OUT"), out);
        QProcess p;
        // The fault text carries EAGAIN, the error with which a refused thread start fails.
        p.setProcessEnvironment(FaultEnv(QStringLiteral("thread:1:%1:/").arg(EAGAIN)));
        p.start(QStringLiteral(PULSZONEN), args);
        // A hang is the failure looked for, so the wait is shorter and the process is killed
        // instead of being left running.
        const bool ended = p.waitForFinished(30000);
        if (!ended)
            p.kill();
        QVERIFY2(ended, "still waiting after 30 s");
        const QString err = QString::fromUtf8(p.readAllStandardError());
        if (written) {
            QCOMPARE(p.exitCode(), 0);
            QVERIFY(QFileInfo(out).size() > 0);
        } else {
            QCOMPARE(p.exitCode(), 1);
            // The refusal is the last line on standard error, and no file stands at the output.
            QVERIFY2(err.endsWith(QStringLiteral("pulszonen: F\u00fcr das Diagramm reicht der "
                                                 "Arbeitsspeicher nicht: es kann kein weiterer "
                                                 "Thread gestartet werden.\n")),
                     qPrintable(err));
            QVERIFY(!QFileInfo::exists(out));
        }
        // The folder holds exactly the output when it was written, and nothing at all otherwise.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), written ? 1 : 0);
    }

    // One name a whole squad long numbers its files in turn, each in constant time (20,000
    // alike took minutes when every row tried every number before it); names taken by
    // other rows are skipped, ignoring letter case.
    void SafeFileName_RepeatedNames_NumberedInTurn() {
        cli::TUsedNames used;
        const QString ext = QStringLiteral(".fit");
        QStringList names;
        for (const char* name : {"Anna", "Anna (3)", "anna", "ANNA", "Anna (2)", "anna (5)"})
            names << cli::SafeFileName(name, used, ext);
        // Names clash ignoring case: "anna" meets "Anna" and takes (2); "ANNA" finds (2) and the
        // given "Anna (3)" taken and takes (4); "Anna (2)" meets "anna (2)" and is numbered as a
        // name of its own; "anna (5)" is free.
        QCOMPARE(names, (QStringList{"Anna.fit", "Anna (3).fit", "anna (2).fit", "ANNA (4).fit",
                                     "Anna (2) (2).fit", "anna (5).fit"}));
        // The next "Anna" finds (5) taken and gets (6); 200,000 of them end at 6 + 199,999 =
        // 200005.
        for (int i = 0; i < 200000; ++i)
            names << cli::SafeFileName("Anna", used, ext);
        QCOMPARE(names[6], QStringLiteral("Anna (6).fit"));
        QCOMPARE(names.last(), QStringLiteral("Anna (200005).fit"));
        // No two of all the names are alike.
        QCOMPARE(QSet<QString>(names.begin(), names.end()).size(), names.size());
    }

    // Without its drawing module the companion still computes zones; a command that draws
    // says in one German line what is missing, and writes nothing.
    void DrawingModuleMissing_ZonesStillWorkDrawingSaysWhy() {
        // The module is looked for beside the program; a copy of the program alone in a temporary
        // folder runs without it.
        const QString module = QFileInfo(QStringLiteral(PULSZONEN)).absolutePath() +
                               QStringLiteral("/pulszonen-zeichnen.so");
        if (!QFileInfo::exists(module))
            QSKIP("this build has the drawing part in the program itself");
        QTemporaryDir dir;
        const QString alone = dir.filePath(QStringLiteral("pulszonen"));
        QVERIFY(QFile::copy(QStringLiteral(PULSZONEN), alone));
        QProcess p;
        p.setWorkingDirectory(dir.path());
        p.start(alone, {"--hfmax", "185", "--level", "4"});
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitCode(), 0);
        // The three zone lines: the zones were computed without the module.
        QCOMPARE(p.readAllStandardOutput().count('\n'), 3);
        p.start(alone, {"--hfmax", "185", "--report", "e.pdf"});
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitCode(), 1);
        const QString err = QString::fromUtf8(p.readAllStandardError());
        QVERIFY2(err.startsWith(QStringLiteral("pulszonen: der Teil für Diagramme und Seiten lässt "
                                               "sich nicht laden")),
                 qPrintable(err));
        // One line only, and no file left behind.
        QCOMPARE(err.count(u'\n'), 1);
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("e.pdf"))));
    }

    void SingleAthlete_PrintsZones_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("out");
        // No options at all give the same zones as HFmax 190, level 3, men.
        QTest::newRow("defaults") << QStringList{} << Zones("132-142", "146-156", "159-169");
        QTest::newRow("190 L3 m") << QStringList{"--hfmax", "190", "--level", "3", "--gender", "m"}
                                  << Zones("132-142", "146-156", "159-169");
        // "$BE" is read as a hexadecimal number, the same 190.
        QTest::newRow("hex") << QStringList{"--hfmax", "$BE"}
                             << Zones("132-142", "146-156", "159-169");
        // Gender is taken as a word as well as a letter, in either case and with umlauts.
        QTest::newRow("women") << QStringList{"--gender", "Weiblich"}
                               << Zones("146-155", "155-164", "164-174");
        QTest::newRow("umlaut gender")
            << QStringList{"--gender", QString::fromUtf8("M\u00e4nnlich"), "--level=0",
                           "--hfmax=195"}
            << Zones("131-141", "145-155", "159-169");
        // A very small or zero HFmax is not refused; the ranges are printed as computed, even
        // where a bound is 0 or below.
        QTest::newRow("tiny") << QStringList{"--hfmax", "10"} << Zones("2-3", "3-4", "4-0");
        QTest::newRow("zero") << QStringList{"--hfmax", "0"} << Zones("-5--5", "-5--5", "-5--10");
        // With --age the estimated HFmax is printed first: 35 years give 184, 25 give 190.
        QTest::newRow("age 35") << QStringList{"--age", "35"}
                                << "HFmax: 184\n" + Zones("128-138", "141-151", "154-164");
        QTest::newRow("age 25 women L6")
            << QStringList{"--age", "25", "--gender", "w", "--level", "6"}
            << "HFmax: 190\n" + Zones("150-159", "159-169", "169-179");
        // A repeated option keeps its last value, whether written with a space or with "=".
        QTest::newRow("last of a repeated option counts")
            << QStringList{"--hfmax", "150", "--hfmax=190", "--level", "6", "--level", "3"}
            << Zones("132-142", "146-156", "159-169");
    }
    void SingleAthlete_PrintsZones() {
        QFETCH(QStringList, args);
        QFETCH(QString, out);
        const TRun r = Run(args);
        // Standard error is compared first, so a failing row shows the companion's own message.
        QCOMPARE(r.Err, QString());
        QCOMPARE(r.Out, out);
        QCOMPARE(r.Code, 0);
    }

    void SingleAthlete_Json() {
        // 30 years give 187; gender is "m" when none is given; each zone's text is its range with
        // the unit.
        const TRun r = Run({"--age", "30", "--json"});
        QCOMPARE(r.Code, 0);
        const QJsonObject o = QJsonDocument::fromJson(r.Out.toUtf8()).object();
        QCOMPARE(o["age"].toInt(), 30);
        QCOMPARE(o["hfmax"].toInt(), 187);
        QCOMPARE(o["gender"].toString(), QStringLiteral("m"));
        const QJsonArray z = o["zones"].toArray();
        QCOMPARE(z.size(), 3);
        QCOMPARE(z[2].toObject()["label"].toString(),
                 QStringLiteral("Intensives Ausdauertraining GA 2"));
        QCOMPARE(z[0].toObject()["text"].toString(), QStringLiteral("%1-%2 s/min")
                                                         .arg(z[0].toObject()["low"].toInt())
                                                         .arg(z[0].toObject()["high"].toInt()));
    }

    void WrongCommandLine_OneGermanLineAndStatus2_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("needle");
        QTest::newRow("unknown option")
            << QStringList{"--frobnicate"} << "unbekannte Option '--frobnicate'";
        QTest::newRow("level 7") << QStringList{"--level", "7"} << "--level erwartet";
        QTest::newRow("gender x") << QStringList{"--gender", "x"} << "--gender erwartet";
        QTest::newRow("missing value") << QStringList{"--hfmax"} << "braucht einen Wert";
        // A trailing space makes the number invalid; values are not trimmed.
        QTest::newRow("bad hfmax")
            << QStringList{"--hfmax", "99 "} << "'99 ' ist kein g\u00fcltiger Integerwert.";
        // --hfmax and --age exclude each other.
        QTest::newRow("both") << QStringList{"--hfmax", "1", "--age", "2"}
                              << "schlie\u00dfen sich aus";
        QTest::newRow("value on a switch")
            << QStringList{"--json=ja"} << "die Option --json nimmt keinen Wert";
        QTest::newRow("unknown short option") << QStringList{"-x"} << "unbekannte Option '-x'";
        QTest::newRow("file name without option")
            << QStringList{"--hfmax", "190", "kader.csv"} << "unbekannte Option 'kader.csv'";
        QTest::newRow("overview without table")
            << QStringList{"--overview", "u.pdf"} << "--overview braucht eine Tabelle mit --csv";
        QTest::newRow("landscape alone") << QStringList{"--csv", "k.csv", "--landscape"}
                                         << "--landscape geh\u00f6rt zu --overview";
        QTest::newRow("overview and report folder")
            << QStringList{"--csv", "k.csv", "--overview", "u.pdf", "--report-dir", "d"}
            << "bitte einzeln verwenden";
        // All options are parsed before --help is acted on (main calls ParseOptions first), so a
        // bad value after it is still refused with status 2.
        QTest::newRow("bad level before help")
            << QStringList{"--help", "--level", "9"} << "--level erwartet";
    }
    void WrongCommandLine_OneGermanLineAndStatus2() {
        QFETCH(QStringList, args);
        QFETCH(QString, needle);
        const TRun r = Run(args);
        QCOMPARE(r.Code, 2);
        QCOMPARE(r.Out, QString());
        QVERIFY2(r.Err.contains(needle), qPrintable(r.Err));
        // Exactly one line on standard error and nothing on standard output.
        QCOMPARE(r.Err.count(u'\n'), 1);
    }

    // Arguments are bytes, not always UTF-8: a message shows a Latin-1 umlaut as the byte it
    // is, not as a replacement character.
    void WrongCommandLine_NonUtf8Value_NamedByteForByte() {
        // The shell makes the byte; QProcess would pass the text as UTF-8.
        QProcess p;
        // sh gives the argument after the script as $0, so "exec "$0"" runs the companion; printf
        // turns the octal escape into one raw byte, which QProcess would have passed as UTF-8
        // instead.
        p.start(QStringLiteral("/bin/sh"),
                {QStringLiteral("-c"),
                 QStringLiteral("exec \"$0\" --gender \"$(printf 'M\\344nnlich')\""),
                 QStringLiteral(PULSZONEN)});
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitCode(), 2);
        const QByteArray err = p.readAllStandardError();
        // The message names the byte as an escape, not as a replacement character.
        QVERIFY2(err.contains("nicht 'M\\xE4nnlich'"), err.constData());
    }

    void HelpAndVersion() {
        const TRun h = Run({"--help"});
        QCOMPARE(h.Code, 0);
        QVERIFY(h.Out.contains(QStringLiteral("Aufruf: pulszonen")));
        // The version is printed after the program's name, on one line, as main prints it.
        const TRun v = Run({"--version"});
        QCOMPARE(v.Code, 0);
        QVERIFY(v.Out.startsWith(QStringLiteral("pulszonen ")));
    }

    // Good rows are all written, each bad row gets one message naming its line, status 1.
    void Table_BadRowsReportedGoodRowsKept() {
        const QByteArray csv = "\xEF\xBB\xBFname;hfmax;level;gender;sport\r\n"
                               "\"M\xC3\xBCller; Anna\";190;3;w;Laufen\r\n"
                               "Schmidt;abc;3;m;\r\n"
                               "\"Der \"\"Blitz\"\"\nzweite Zeile\";190;3;m;\r\n"
                               "\r\n"
                               "Zu;viele;Felder;m;Laufen;x\r\n"
                               "Stufe;190;7;m;\r\n"
                               "Wer;190;3;x;\r\n"
                               "Hex;$BE;0;M\xC3\xA4nnlich;\r\n";
        const TRun r = Run({"--csv", "-"}, csv);
        QCOMPARE(r.Code, 1);
        // The output ends lines with "\n" whatever the input used, writes the gender as one letter
        // and HFmax as a decimal number, and quotes fields holding the separator, a quote or a
        // line break.
        QCOMPARE(r.Out, QString::fromUtf8(
                            "name;hfmax;level;gender;zone1_low;zone1_high;zone2_low;zone2_high;"
                            "zone3_low;zone3_high\n"
                            "\"M\xC3\xBCller; Anna\";190;3;w;146;155;155;164;164;174\n"
                            "\"Der \"\"Blitz\"\"\nzweite Zeile\";190;3;m;132;142;146;156;159;169\n"
                            "Hex;190;0;m;128;138;141;151;155;165\n"));
        const QStringList errors = r.Err.split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(errors.size(), 4);
        QVERIFY2(errors[0].contains(QStringLiteral(
                     "Zeile 3: 'abc' ist kein g\u00fcltiger Integerwert (Spalte hfmax)")),
                 qPrintable(errors[0]));
        QVERIFY2(errors[1].contains(QStringLiteral("Zeile 7: 6 Felder statt 5")),
                 qPrintable(errors[1]));
        QVERIFY2(errors[2].contains(QStringLiteral("Zeile 8: der Leistungszustand 7")),
                 qPrintable(errors[2]));
        QVERIFY2(errors[3].contains(QStringLiteral("Zeile 9: unbekanntes Geschlecht 'x'")),
                 qPrintable(errors[3]));
    }

    void Table_CommaSeparatorAgeColumnAndJson() {
        QTemporaryDir dir;
        QFile f(dir.filePath("kader.csv"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The separator is taken from the header, here a comma, and the output uses the same one;
        // the age column gives HFmax 190 at 25 years and 202 at 18.
        f.write("name,age,level,gender\n\"Lang, Lea\",25,6,w\nKurz,18,3,m\n");
        f.close();
        const TRun csv = Run({"--csv", f.fileName()});
        QCOMPARE(csv.Code, 0);
        QCOMPARE(csv.Out, QStringLiteral("name,hfmax,level,gender,zone1_low,zone1_high,zone2_low,"
                                         "zone2_high,zone3_low,zone3_high\n"
                                         "\"Lang, Lea\",190,6,w,150,159,159,169,169,179\n"
                                         "Kurz,202,3,m,141,151,155,165,170,180\n"));
        const TRun json = Run({"--csv", f.fileName(), "--json"});
        QCOMPARE(json.Code, 0);
        const QJsonArray rows = QJsonDocument::fromJson(json.Out.toUtf8()).array();
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[0].toObject()["name"].toString(), QStringLiteral("Lang, Lea"));
        QCOMPARE(rows[0].toObject()["age"].toInt(), 25);
        QCOMPARE(rows[1].toObject()["hfmax"].toInt(), 202);
    }

    // A million rows stream through: every row comes out once, in order.
    void Table_MillionRows_AllWritten() {
        // HFmax runs over 100 to 249, level over 0 to 6 and gender alternates, so the rows differ
        // from each other.
        QByteArray csv = "name;hfmax;level;gender\n";
        csv.reserve(30 << 20);
        for (int i = 0; i < 1000000; ++i)
            csv += "S" + QByteArray::number(i) + ";" + QByteArray::number(100 + i % 150) + ";" +
                   QByteArray::number(i % 7) + (i % 2 ? ";w\n" : ";m\n");
        QProcess p;
        p.start(QStringLiteral(PULSZONEN), {"--csv", "-"});
        QByteArray out;
        // The input goes in 1 MiB pieces and output is read while each is being written, so that
        // neither pipe fills up and leaves both processes waiting on each other.
        for (qsizetype pos = 0; pos < csv.size(); pos += 1 << 20) {
            p.write(csv.mid(pos, 1 << 20));
            while (p.bytesToWrite() > 0) {
                p.waitForBytesWritten(60000);
                out += p.readAllStandardOutput();
            }
        }
        p.closeWriteChannel();
        // Five minutes for a million rows.
        QVERIFY(p.waitForFinished(300000));
        out += p.readAllStandardOutput();
        QCOMPARE(p.exitCode(), 0);
        const QList<QByteArray> lines = out.split('\n');
        QCOMPARE(lines.size(), 1000000 + 2); // header, rows, empty after the last line end
        QVERIFY(lines[1].startsWith("S0;100;0;m;"));
        QVERIFY(lines[1000000].startsWith("S999999;"));
    }

    void Table_Unusable_data() {
        QTest::addColumn<QByteArray>("csv");
        QTest::addColumn<QString>("needle");
        // An empty input, a header without the name column, and a header with a column not known.
        QTest::newRow("empty") << QByteArray() << "leer";
        QTest::newRow("no name") << QByteArray("hfmax;level;gender\n190;3;m\n") << "'name' fehlt";
        QTest::newRow("unknown column")
            << QByteArray("name;puls;level;gender\n") << "unbekannte Spalte 'puls'";
    }
    void Table_Unusable() {
        QFETCH(QByteArray, csv);
        QFETCH(QString, needle);
        const TRun r = Run({"--csv", "-"}, csv);
        // An unusable table is a failed run, status 1, not a wrong command line.
        QCOMPARE(r.Code, 1);
        QVERIFY2(r.Err.contains(needle), qPrintable(r.Err));
    }

    void Table_MissingFile_GermanMessage() {
        // A file that does not exist: status 1, with the path and the reason.
        const TRun r = Run({"--csv", "/nicht/da.csv"});
        QCOMPARE(r.Code, 1);
        QVERIFY2(
            r.Err.contains(QStringLiteral("Datei /nicht/da.csv kann nicht ge\u00f6ffnet werden.")),
            qPrintable(r.Err));
    }

    void Chart_WritesPictureOfRequestedSize_data() {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QByteArray>("reader");
        QTest::newRow("PNG") << "PNG" << QByteArray("png");
        QTest::newRow("BMP") << "BMP" << QByteArray("bmp");
        QTest::newRow("JPEG") << "JPEG" << QByteArray("jpeg");
        QTest::newRow("GIF") << "GIF" << QByteArray("gif");
        QTest::newRow("SVG") << "SVG" << QByteArray("svg");
    }
    void Chart_WritesPictureOfRequestedSize() {
        QFETCH(QString, format);
        QFETCH(QByteArray, reader);
        QTemporaryDir dir;
        // A name with a space and an umlaut checks that the path reaches the file system
        // unchanged.
        const QString path = dir.filePath("Diagramm mit \u00dcmlaut." + format.toLower());
        const TRun r =
            Run({"--chart", path, "--format", format, "--size", "640x480", "--hfmax", "180"});
        QCOMPARE(r.Err, QString());
        QCOMPARE(r.Code, 0);
        // The reader is given the format, so the file's content is checked rather than its ending.
        QImageReader image(path, reader);
        QCOMPARE(image.size(), QSize(640, 480));
        QVERIFY(!image.read().isNull());
    }

    // The vector formats drawn by readers we did not write, against the PNG of the same chart:
    // close overall, and the bar fronts keep their gradient from white to the bar's colour.
    void Chart_VectorFormatsMatchThePng_data() {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QStringList>("readers"); // each turns the previous file into the next
        QTest::addColumn<double>("minPsnr");
        // The least PSNR in decibels each reader's drawing must reach against the PNG.
        QTest::newRow("SVG through rsvg-convert") << "SVG" << QStringList{"rsvg-convert"} << 28.0;
        QTest::newRow("PDF through pdftoppm") << "PDF" << QStringList{"pdftoppm"} << 29.0;
    }
    void Chart_VectorFormatsMatchThePng() {
        QFETCH(QString, format);
        QFETCH(QStringList, readers);
        QFETCH(double, minPsnr);
        // Each reader must be installed, or the case is skipped.
        for (const QString& reader : readers)
            if (QStandardPaths::findExecutable(reader).isEmpty())
                QSKIP(qPrintable(reader + " is not installed"));
        QTemporaryDir dir;
        // The reference PNG, drawn by the companion itself at the default size.
        QCOMPARE(Run({"--chart", dir.filePath("c.png"), "--format", "PNG"}).Code, 0);
        QString file = dir.filePath("c." + format.toLower());
        QCOMPARE(Run({"--chart", file, "--format", format}).Code, 0);
        for (const QString& reader : readers) {
            const QString next = dir.filePath("c-" + reader);
            // rsvg-convert writes a PNG to the given name; pdftoppm at 96 dots per inch writes the
            // single page to next plus ".png".
            if (reader == u"rsvg-convert")
                QVERIFY(RunTool(reader, {"-o", next + ".png", file}));
            else if (reader == u"pdftoppm")
                QVERIFY(RunTool(reader, {"-png", "-r", "96", "-singlefile", file, next}));
            else
                QVERIFY(RunTool(reader, {"-i", file, "-o", next + ".svg"}));
            file = next + (reader == u"emf2svg-conv" ? ".svg" : ".png");
        }
        const QImage png(dir.filePath("c.png"));
        const QImage drawn(file);
        // The same size: the vector file carries the size the PNG is drawn at.
        QCOMPARE(drawn.size(), png.size());
        const double psnr = Psnr(png, drawn);
        QVERIFY2(psnr >= minPsnr, qPrintable(QString::number(psnr)));
        // The reference must have over 1500 such pixels, or the comparison below would prove
        // nothing; the other drawing must keep at least half of them.
        QVERIFY(PinkPixels(png) > 1500);
        QVERIFY2(PinkPixels(drawn) > PinkPixels(png) / 2,
                 qPrintable(QString::number(PinkPixels(drawn))));
    }

    // Without a screen the chart's own size is --size, so the metafile takes it as well.
    void Chart_EmfTakesTheSizeAsTheChartsOwn() {
        QTemporaryDir dir;
        const QString path = dir.filePath("c.emf");
        QCOMPARE(Run({"--chart", path, "--format", "EMF", "--size", "640x480"}).Code, 0);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // An EMF file opens with its header record: type, size, then the bounds as four
        // little-endian 32-bit values, left, top, right and bottom, from byte 8.
        const QByteArray header = file.read(24);
        QCOMPARE(header.size(), 24);
        // Bounds in pixels, right and bottom inclusive.
        QCOMPARE(qFromLittleEndian<qint32>(header.constData() + 16), 639);
        QCOMPARE(qFromLittleEndian<qint32>(header.constData() + 20), 479);
        // The help states this rule for EMF sizes.
        QVERIFY(Run({"--help"}).Out.contains(QStringLiteral("bei EMF ist --size")));
    }

    // The formats the help names, the parser takes and the completion offers are the table's,
    // in its order; the parser's refusal keeps its words.
    void Chart_FormatsComeFromTheirTable() {
        // Names joined by "|" in the table's order, as the help lists them.
        QString names;
        for (const charttools::TPictureFormatInfo& format : charttools::KPictureFormats)
            names += (names.isEmpty() ? "" : "|") +
                     QString::fromLatin1(format.Name.data(), qsizetype(format.Name.size()));
        QVERIFY(Run({"--help"}).Out.contains("--chart DATEI --format " + names + " [--size"));
        // Format names are case-sensitive; the refusal lists the formats in its own fixed words.
        const TRun lower = Run({"--chart", "x.bmp", "--format", "bmp"});
        QCOMPARE(lower.Code, 2);
        QVERIFY2(
            lower.Err.contains(QStringLiteral(
                "--chart braucht --format BMP, GIF, JPEG, PNG, EMF, SVG oder PDF, nicht 'bmp'")),
            qPrintable(lower.Err));

        // The completion is a file of its own: its word list for --format and its file
        // endings for --chart, against the table.
        QFile file(QStringLiteral(COMPLETION));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString script = QString::fromUtf8(file.readAll());
        const auto after = [&](const QString& label, const QString& pattern) {
            // The label, the case's closing ")", a line end, and on the next line pattern, whose
            // first capture is returned; no match gives an empty string, which then fails the
            // comparison.
            const QRegularExpression re(QRegularExpression::escape(label) + "\\)\\s*\\n[^\\n]*" +
                                        pattern);
            const QRegularExpressionMatch m = re.match(script);
            return m.hasMatch() ? m.captured(1) : QString();
        };
        QStringList offered = after("        --format", "compgen -W '([^']*)'").split(u' ');
        QStringList endings = after("        --chart", "_filedir '@\\(([^)]*)\\)'").split(u'|');
        QStringList expectedNames, expectedEndings;
        for (const charttools::TPictureFormatInfo& format : charttools::KPictureFormats) {
            expectedNames << QString::fromLatin1(format.Name.data(), qsizetype(format.Name.size()));
            for (const QString& ending :
                 QString::fromLatin1(format.Extensions.data(), qsizetype(format.Extensions.size()))
                     .split(u'|'))
                expectedEndings << ending << ending.toUpper();
        }
        // Sorted, so the order within the script does not matter; endings are expected in lower
        // and upper case.
        for (QStringList* list : {&offered, &endings, &expectedNames, &expectedEndings})
            list->sort();
        QCOMPARE(offered, expectedNames);
        QCOMPARE(endings, expectedEndings);
    }

    // The session formats the help names and the completion offers after --session are those
    // of their table, packed ones included.
    void Session_FormatsComeFromTheirTable() {
        const QString help = Run({"--help"}).Out;
        // The help line lists the session formats and the packed endings as the sessions code
        // names them.
        QVERIFY(help.contains(QString::fromStdString(
            "--session DATEI...  " + sessions::SessionFormatNames() + " (auch .gz)")));
        QVERIFY(help.contains(
            QString::fromStdString("mit " + sessions::PackedSessionSuffixes("/") + ")")));

        QFile file(QStringLiteral(COMPLETION));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString script = QString::fromUtf8(file.readAll());
        QStringList expected;
        for (const sessions::TSessionFormat& format : sessions::SessionFormats) {
            // Drops the suffix's leading dot; each ending is expected in both cases, plain and
            // gzipped.
            const QString suffix = QString::fromLatin1(format.Suffix).mid(1);
            expected << suffix << suffix.toUpper() << suffix + ".gz" << suffix.toUpper() + ".gz";
        }
        expected.sort();
        // Right after --session, and for the further files that follow it.
        static const QRegularExpression sessionFiles(
            QStringLiteral("--session[^\\n]*\\n[^\\n]*_filedir '@\\(([^)]*)\\)'"));
        int seen = 0;
        // Every place must offer the same endings; there must be exactly two, after --session and
        // for the further files.
        for (const QRegularExpressionMatch& m : sessionFiles.globalMatch(script)) {
            QStringList offered = m.captured(1).split(u'|');
            offered.sort();
            QCOMPARE(offered, expected);
            ++seen;
        }
        QCOMPARE(seen, 2);
    }

    void Chart_PdfAndWrongFormat() {
        QTemporaryDir dir;
        const TRun pdf = Run({"--chart", dir.filePath("c.pdf"), "--format", "PDF"});
        QCOMPARE(pdf.Code, 0);
        // More than 1000 bytes: a page with content, not an empty file.
        QVERIFY(QFileInfo(dir.filePath("c.pdf")).size() > 1000);
        const TRun lower = Run({"--chart", dir.filePath("c.bmp"), "--format", "bmp"});
        QCOMPARE(lower.Code, 2);
        // A refused format writes nothing.
        QVERIFY(!QFile::exists(dir.filePath("c.bmp")));
        // A file in a folder that does not exist fails with status 1.
        const TRun missing = Run({"--chart", dir.filePath("nicht/da.png"), "--format", "PNG"});
        QCOMPARE(missing.Code, 1);
        QVERIFY2(missing.Err.contains(QStringLiteral("kann nicht erstellt werden.")),
                 qPrintable(missing.Err));
    }

    void Report_PdfNamesTheAthlete() {
        if (QStandardPaths::findExecutable("pdftotext").isEmpty())
            QSKIP("pdftotext missing");
        QTemporaryDir dir;
        const QString path = dir.filePath("empfehlung.pdf");
        // Quotes and umlauts in the name must come out on the page as given.
        const TRun r =
            Run({"--report", path, "--name",
                 QString::fromUtf8("J\u00f6rg \"Der Blitz\" M\u00fcller"), "--gender", "w"});
        QCOMPARE(r.Err, QString());
        QCOMPARE(r.Code, 0);
        QProcess text;
        text.start("pdftotext", {path, "-"});
        QVERIFY(text.waitForFinished());
        const QString page = QString::fromUtf8(text.readAllStandardOutput());
        QVERIFY2(page.contains(QString::fromUtf8("J\u00f6rg \"Der Blitz\" M\u00fcller")),
                 qPrintable(page));
        QVERIFY(page.contains(QStringLiteral("Laufen")));
        // The chart is drawn into the page as vectors: its texts are text (women, HFmax 190,
        // level 3), and the only picture left is the maker's logo.
        QVERIFY2(page.contains(QStringLiteral("146-155 s/min")), qPrintable(page));
        QVERIFY(page.contains(QStringLiteral("Trainingsbereiche")));
        QProcess images;
        images.start("pdfimages", {"-list", path});
        QVERIFY(images.waitForFinished());
        const QStringList rows =
            QString::fromUtf8(images.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(rows.size(), 3); // two heading lines and the logo
        QVERIFY2(rows[2].contains(QStringLiteral(" 160    48 ")), qPrintable(rows[2]));
    }

    // The recommendation with a recorded session: the session's page second, every band on its
    // own row with time and share; a broken file stops before anything is written.
    void Report_WithSession_SecondPageHasEveryBand() {
        if (QStandardPaths::findExecutable("pdftotext").isEmpty())
            QSKIP("pdftotext missing");
        QTemporaryDir dir;
        // 1 s apart; each point's second counts for its own heart rate, the last has none.
        // Zones for HFmax 190, level 3, men: 132-142, 146-156, 159-169.
        const std::pair<int, int> runs[] = {{120, 10}, {140, 10}, {144, 5}, {150, 10},
                                            {158, 5},  {165, 10}, {180, 10}};
        // Bands for these rates: 120 below zone 1, 140 in zone 1, 144 between 1 and 2, 150 in zone
        // 2, 158 between 2 and 3, 165 in zone 3, 180 above. The last point's second is not
        // counted, so the last band has 9 s and all add up to 59 s.
        QByteArray data = fitbytes::RecordDefinition();
        std::uint32_t at = 1094000000u;
        for (const auto& [rate, count] : runs)
            for (int i = 0; i < count; ++i)
                data.append(fitbytes::Record(at++, rate));
        const QString session = dir.filePath("lauf.fit");
        QVERIFY(WriteFile(session, fitbytes::Wrap(data)));
        const QString pdf = dir.filePath("r.pdf");
        const TRun r = Run({"--report", pdf, "--name", "Muster, Max", "--hfmax", "190", "--level",
                            "3", "--gender", "m", "--session", session});
        QCOMPARE(r.Err, QString());
        QCOMPARE(r.Code, 0);

        const TPdfWords words = ReadWords(pdf);
        // The session's page follows the recommendation as page 2.
        QCOMPARE(words.Pages.size(), 2);
        // 59 s in all: shares by largest remainder, so that they add up to 100,0 %.
        const struct {
            const char* Label;
            const char* Time;
            const char* Share;
        } rows[] = {{"unter Zone 1", "0:00:10", "17,0"},
                    {"Zone 1 (132-142 s/min)", "0:00:10", "16,9"},
                    {"zwischen Zone 1 und 2", "0:00:05", "8,5"},
                    {"Zone 2 (146-156 s/min)", "0:00:10", "16,9"},
                    {"zwischen Zone 2 und 3", "0:00:05", "8,5"},
                    {"Zone 3 (159-169 s/min)", "0:00:10", "16,9"},
                    {"\u00fcber Zone 3", "0:00:09", "15,3"}};
        // In tenths of a per cent, the times of 59 s give 169.49 four times, 84.75 twice and
        // 152.54. Their whole parts add up to 996; the four largest remainders get one tenth each:
        // both 8,5, the 15,3 and the first of the tied 16,9, which becomes 17,0.
        double lastRow = 0;
        for (const auto& row : rows) {
            const QString label = QString::fromUtf8(row.Label);
            // The label at the row's start (a phrase inside a longer label does not count).
            QRectF labelBox;
            // Of the places found on page 2, the last with no word just before it on its row is
            // kept.
            for (const auto& [page, box] : words.Find(label)) {
                // box is copied into the lambda, since a structured binding cannot be captured by
                // name before C++20.
                const bool inside = std::any_of(
                    words.Words.begin(), words.Words.end(), [&, box = box](const TWord& w) {
                        // A word ending less than 8 points to the left on the same row would make
                        // the match part of a longer label.
                        return w.Page == 2 && SameRow(w.Box, box) && w.Box.right() < box.left() &&
                               box.left() - w.Box.right() < 8;
                    });
                if (page == 2 && !inside)
                    labelBox = box;
            }
            QVERIFY2(!labelBox.isNull(), row.Label);
            const auto right = [&](const QString& text) {
                return std::find_if(words.Words.begin(), words.Words.end(), [&](const TWord& w) {
                    // On page 2, on the label's row and right of it.
                    return w.Page == 2 && w.Text == text && SameRow(w.Box, labelBox) &&
                           w.Box.left() > labelBox.right();
                });
            };
            const auto time = right(QString::fromUtf8(row.Time));
            const auto share = right(QString::fromUtf8(row.Share));
            QVERIFY2(time != words.Words.end() && share != words.Words.end(), row.Label);
            QVERIFY2(time->Box.left() < share->Box.left(), row.Label);
            QVERIFY2(right(QStringLiteral("%")) != words.Words.end(), row.Label);
            QVERIFY2(labelBox.top() > lastRow, row.Label); // in the bands' order, downwards
            lastRow = labelBox.top();
        }
        // No row for time without heart rate is shown for this session.
        QVERIFY(words.Find(QStringLiteral("ohne Herzfrequenz")).isEmpty());
        // The athlete named on both pages.
        const auto named = words.Find(QStringLiteral("Muster, Max"));
        QCOMPARE(named.size(), 2);
        QCOMPARE(named[0].first, 1);
        QCOMPARE(named[1].first, 2);
        // The recording's file name stands on the session's page.
        QVERIFY(std::any_of(words.Words.begin(), words.Words.end(),
                            [](const TWord& w) { return w.Page == 2 && w.Text == u"lauf.fit"; }));

        QByteArray broken = fitbytes::Wrap(data);
        // Flipping the last byte's lowest bit breaks the file, as the message below says.
        broken[broken.size() - 1] = char(broken[broken.size() - 1] ^ 1);
        const QString kaputt = dir.filePath("kaputt.fit");
        QVERIFY(WriteFile(kaputt, broken));
        const QString none = dir.filePath("nicht.pdf");
        // A broken session: status 1, that one message, nothing on standard output and no page.
        const TRun bad = Run({"--report", none, "--session", kaputt});
        QCOMPARE(bad.Code, 1);
        QCOMPARE(bad.Out, QString());
        QCOMPARE(bad.Err, QStringLiteral("pulszonen: Datei \"kaputt.fit\" ist keine g\u00fcltige "
                                         "FIT-Datei (Pr\u00fcfsumme falsch).\n"));
        QVERIFY(!QFile::exists(none));
        // Of the PDFs, only the first run's page remains.
        QCOMPARE(QDir(dir.path()).entryList({"*.pdf"}), QStringList{"r.pdf"});
    }

    // One PDF per good row, names made safe and unique, bad rows reported and skipped; with
    // several workers the same files and the same messages in the same order.
    void Squad_OnePdfPerGoodRow_data() {
        QTest::addColumn<QString>("jobs");
        QTest::newRow("one job") << "1";
        QTest::newRow("three jobs") << "3";
        // Sixteen workers for nine rows.
        QTest::newRow("more jobs than rows") << "16";
    }
    void Squad_OnePdfPerGoodRow() {
        QFETCH(QString, jobs);
        QTemporaryDir dir;
        const QByteArray csv = "name;hfmax;level;gender\n"
                               "Meier/Anna;190;3;w\n"
                               "meier/anna;180;3;w\n"
                               "Kaputt;x;3;m\n"
                               "..;170;2;m\n"
                               "Besetzt;170;2;m\n"
                               "Weber, Tom;175;4;m\n"
                               "\" . \";160;1;w\n" +
                               QByteArray(118, 'L') + "\xF0\x9F\x8F\x83" + "Zu lang;160;1;w\n" +
                               "Auch kaputt;170;9;m\n";
        // A folder where a page should go: that page cannot be written.
        QVERIFY(QDir().mkpath(dir.filePath("kader/Besetzt.pdf")));
        const TRun r =
            Run({"--csv", "-", "--report-dir", dir.filePath("kader"), "--jobs", jobs}, csv);
        QCOMPARE(r.Code, 1);
        const QStringList lines = r.Err.split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 3);
        QVERIFY2(lines[0].startsWith(
                     QStringLiteral("pulszonen: Zeile 4: 'x' ist kein g\u00fcltiger Integerwert")),
                 qPrintable(r.Err));
        QVERIFY2(lines[1].startsWith(QStringLiteral("pulszonen: Zeile 6: ")), qPrintable(r.Err));
        QVERIFY2(lines[1].contains(QStringLiteral("Besetzt.pdf")), qPrintable(r.Err));
        QVERIFY2(lines[2].startsWith(QStringLiteral("pulszonen: Zeile 10: der Leistungszustand 9")),
                 qPrintable(r.Err));
        // Files only, so the folder named Besetzt.pdf is not listed. "/" becomes "_", the
        // case-only clash takes "(2)", the names without usable characters become "Sportler" and
        // "Sportler (2)", and 118 letters plus four bytes pass 120, so the rest of that name goes.
        QStringList files = QDir(dir.filePath("kader")).entryList(QDir::Files);
        files.sort();
        // Names are cut to 120 bytes by whole characters: the emoji that would be split goes.
        QCOMPARE(files,
                 (QStringList{QString(118, u'L') + ".pdf", "Meier_Anna.pdf", "Sportler (2).pdf",
                              "Sportler.pdf", "Weber, Tom.pdf", "meier_anna (2).pdf"}));
        for (const QString& f : files) {
            QFile pdf(dir.filePath("kader/" + f));
            QVERIFY(pdf.open(QIODevice::ReadOnly));
            // A page ending in "%%EOF" after trailing white space was written to its end.
            QVERIFY2(pdf.readAll().trimmed().endsWith("%%EOF"), qPrintable(f));
        }
    }

    void Squad_Jobs_WrongValues_data() {
        QTest::addColumn<QStringList>("args");
        // No workers, a word instead of a number, and --jobs without a folder: each a wrong
        // command line naming --jobs.
        QTest::newRow("zero") << QStringList{"--csv", "-", "--report-dir", "x", "--jobs", "0"};
        QTest::newRow("not a number")
            << QStringList{"--csv", "-", "--report-dir", "x", "--jobs", "viele"};
        QTest::newRow("without a folder") << QStringList{"--csv", "-", "--jobs", "2"};
    }
    void Squad_Jobs_WrongValues() {
        QFETCH(QStringList, args);
        const TRun r = Run(args, "name;hfmax;level;gender\nA;190;3;m\n");
        QCOMPARE(r.Code, 2);
        QVERIFY2(r.Err.contains(QStringLiteral("--jobs")), qPrintable(r.Err));
    }

    // An interrupted squad run stops after the page it is writing: every file left is whole.
    void Squad_Interrupted_LeavesOnlyWholeFiles_data() {
        QTest::addColumn<QString>("jobs");
        QTest::newRow("one job") << "1";
        QTest::newRow("two jobs") << "2";
    }
    void Squad_Interrupted_LeavesOnlyWholeFiles() {
        QFETCH(QString, jobs);
        QTemporaryDir dir;
        QByteArray csv = "name;hfmax;level;gender\n";
        // 400 rows, so the run is far from done when the signal comes.
        for (int i = 0; i < 400; ++i)
            csv += "Sportler " + QByteArray::number(i) + ";" + QByteArray::number(150 + i % 50) +
                   ";3;m\n";
        const QString out = dir.filePath("kader");
        QProcess p;
        p.start(QStringLiteral(PULSZONEN), {"--csv", "-", "--report-dir", out, "--jobs", jobs});
        p.write(csv);
        p.closeWriteChannel();
        // Polls the folder, with the event loop running, until three pages are in place.
        QTRY_VERIFY_WITH_TIMEOUT(QDir(out).entryList(QDir::Files).size() >= 3, 60000);
        // terminate sends SIGTERM, which the companion takes as a request to stop after the page
        // it is writing.
        p.terminate();
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitCode(), 128 + SIGTERM); // as a shell reports it
        // Hidden files are listed too, so no temporary file is left unseen.
        const QStringList files = QDir(out).entryList(QDir::Files | QDir::Hidden);
        QVERIFY(files.size() < 400);
        for (const QString& f : files) {
            QVERIFY2(f.endsWith(QStringLiteral(".pdf")), qPrintable(f));
            QFile pdf(QDir(out).filePath(f));
            QVERIFY(pdf.open(QIODevice::ReadOnly));
            QVERIFY2(pdf.readAll().trimmed().endsWith("%%EOF"), qPrintable(f));
        }
        // The count given is the files written.
        const QByteArray err = p.readAllStandardError();
        QVERIFY2(err.contains("abgebrochen nach " + QByteArray::number(files.size()) + " "),
                 err.constData());
    }

    // LF, CRLF and lone CR end lines, in any mix, without a byte lost or moved; line
    // numbers in messages count every kind.
    void Table_LineEnds_data() {
        QTest::addColumn<QByteArray>("csv");
        QTest::addColumn<QString>("error");
        // Line i gets ends[i % ends.size()], so a list of one ending ends every line alike and a
        // longer list mixes them.
        const auto table = [](const QList<QByteArray>& ends) {
            const QList<QByteArray> lines = {
                "hfmax;name;level;gender",    "185;Anna;3;w", "", "x;Falsch;3;m",
                "\"190\";\"Carl\nZwei\";3;m", "175;Dora;3;w"};
            QByteArray csv;
            for (int i = 0; i < lines.size(); ++i)
                csv += lines[i] + ends[i % ends.size()];
            return csv;
        };
        QTest::newRow("LF") << table({"\n"}) << "Zeile 4:";
        QTest::newRow("CRLF") << table({"\r\n"}) << "Zeile 4:";
        QTest::newRow("CR only") << table({"\r"}) << "Zeile 4:";
        QTest::newRow("mixed") << table({"\r", "\n", "\r\n", "\r", "\n", "\r\n"}) << "Zeile 4:";
        // Without the final CR the last row still counts.
        QTest::newRow("no end at the end") << table({"\r"}).chopped(1) << "Zeile 4:";
        QTest::newRow("lone CR as a blank line")
            << QByteArray("hfmax;name;level;gender\n185;Anna;3;w\r\rx;Falsch;3;m\r\n"
                          "\"190\";\"Carl\r\nZwei\";3;m\r175;Dora;3;w")
            << "Zeile 4:";
    }
    void Table_LineEnds() {
        QFETCH(QByteArray, csv);
        QFETCH(QString, error);
        const TRun r = Run({"--csv", "-"}, csv);
        QCOMPARE(r.Code, 1);
        // One message only: the blank line and the quoted break raise none.
        QCOMPARE(r.Err.count(u'\n'), 1);
        QVERIFY2(r.Err.contains(error + QStringLiteral(" 'x' ist kein")), qPrintable(r.Err));
        const QStringList rows = r.Out.split(u'\n');
        QVERIFY2(rows.size() >= 4, qPrintable(r.Out));
        // Columns come out in the fixed order, name first, though the header put hfmax first;
        // HFmax 185, level 3, women.
        QCOMPARE(rows[1], QStringLiteral("Anna;185;3;w;142;151;151;160;160;170"));
        // The quoted line break comes out as it was in the input, with or without its CR.
        QVERIFY2(r.Out.contains(QRegularExpression(
                     QStringLiteral("\n\"Carl\r?\nZwei\";190;3;m;132;142;146;156;159;169\n"))),
                 qPrintable(r.Out));
        QVERIFY2(r.Out.endsWith(QStringLiteral("\nDora;175;3;w;134;142;142;151;151;161\n")),
                 qPrintable(r.Out));
    }

    // What tables hold reaches the terminal and JSON harmlessly: control characters
    // escaped, a NUL does not cut the line, bytes that are not UTF-8 never make bad JSON, a
    // header that is one long line is quoted in part only.
    void TableTexts_AreMadeHarmless() {
        // The length is given because a literal with a NUL would end there: 24 bytes of header, 9
        // up to and with the NUL, 6 after it. The literal is split after "\0" so that the digit 0
        // is not read as part of the octal escape.
        const TRun esc = Run({"--csv", "-"}, QByteArray("name;hfmax;level;gender\nA;1\x1b[2J9\0"
                                                        "0;3;m\n",
                                                        39));
        QCOMPARE(esc.Code, 1);
        // Control characters appear as escapes of their code, the NUL included, and the message
        // goes on after it.
        QCOMPARE(esc.Err, QStringLiteral("pulszonen: Zeile 2: '1\\x1B[2J9\\x000' ist kein "
                                         "g\u00fcltiger Integerwert (Spalte hfmax).\n"));
        // Direction marks and line separators would turn the message around or break it.
        const TRun marks = Run({"--csv", "-"}, "name;hfmax;level;gender\nA;1\xe2\x80\xae"
                                               "9\xe2\x81\xa6\xe2\x80\xa8;3;m\n");
        QCOMPARE(marks.Err, QStringLiteral("pulszonen: Zeile 2: '1\\u202E9\\u2066\\u2028' ist "
                                           "kein g\u00fcltiger Integerwert (Spalte hfmax).\n"));

        // Bytes that are not UTF-8 become U+FFFD in the JSON while a well-formed control character
        // stays, as the expected name shows; the document must still parse.
        const TRun json = Run({"--csv", "-", "--json"},
                              "name;hfmax;level;gender\nM\xfcller\xc2\x9b\xff;190;3;m\n");
        QCOMPARE(json.Code, 0);
        QJsonParseError parsed{};
        const QJsonDocument doc = QJsonDocument::fromJson(json.Out.toUtf8(), &parsed);
        QCOMPARE(parsed.error, QJsonParseError::NoError);
        QCOMPARE(doc.array()[0].toObject()["name"].toString(),
                 QStringLiteral("M\ufffdller\u009b\ufffd"));

        // A header of over 5000 bytes on one line.
        const TRun header = Run({"--csv", "-"}, "name;" + QByteArray(5000, 'q') + ";level\n");
        QCOMPARE(header.Code, 1);
        QVERIFY2(header.Err.size() < 200, qPrintable(header.Err));
        // Only the first 60 characters are quoted, followed by an ellipsis, and the message stays
        // under 200 characters.
        QVERIFY(header.Err.contains(QStringLiteral("'%1\u2026'").arg(QString(60, u'q'))));
    }

    // A failure at any step of writing any kind of output is reported with status 1, and
    // the file that stood there before is left byte for byte.
    void OutputFault_KeepsOldFile_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("fault");
        // One row per picture format in the table, each failing a write; further rows fail the
        // sync, the rename and the close.
        for (const charttools::TPictureFormatInfo& format : charttools::KPictureFormats)
            QTest::addRow("chart %s", std::string(format.Name).c_str())
                << QStringList{"--chart", "OUT", "--format",
                               QString::fromLatin1(format.Name.data(),
                                                   qsizetype(format.Name.size()))}
                << "write:1:28";
        QTest::newRow("chart, sync fails")
            << QStringList{"--chart", "OUT", "--format", "PNG"} << "sync:1:5";
        QTest::newRow("chart, rename fails")
            << QStringList{"--chart", "OUT", "--format", "PNG"} << "rename:1:5";
        QTest::newRow("report") << QStringList{"--report", "OUT"} << "write:1:28";
        QTest::newRow("report, close fails") << QStringList{"--report", "OUT"} << "close:1:5";
    }
    void OutputFault_KeepsOldFile() {
        QFETCH(QStringList, args);
        QFETCH(QString, fault);
        QTemporaryDir dir;
        const QString path = dir.filePath("alt.dat");
        QVERIFY(WriteFile(path, "die gute alte Datei"));
        QFile old(path);
        args.replace(args.indexOf("OUT"), path);
        // The fault text gets the temporary folder appended.
        const TRun r = Run(args, {}, FaultEnv(fault + u':' + dir.path()));
        QCOMPARE(r.Code, 1);
        // Status 1, and the message names the file that could not be made.
        QVERIFY2(r.Err.startsWith(QStringLiteral("pulszonen: Datei \"%1\" kann nicht erstellt "
                                                 "werden. ")
                                      .arg(path)),
                 qPrintable(r.Err));
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), QByteArray("die gute alte Datei"));
        // Only the old file is in the folder: no temporary file stays behind.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"alt.dat"});
    }

    // In a squad, the athlete whose page cannot be written is named by its line; the others
    // are whole. (The fault counts the writes of one process, so one job.)
    void Squad_WriteFault_NamesTheLine() {
        QTemporaryDir dir;
        const QString out = dir.filePath("kader");
        const TRun r = Run({"--csv", "-", "--report-dir", out, "--jobs", "1"},
                           "name;hfmax;level;gender\nEins;180;3;m\nZwei;181;3;m\nDrei;182;3;m\n",
                           FaultEnv(QStringLiteral("write:2:28:%1/").arg(out)));
        QCOMPARE(r.Code, 1);
        QVERIFY2(r.Err.startsWith(QStringLiteral("pulszonen: Zeile 3: Datei \"%1/Zwei.pdf\" kann "
                                                 "nicht erstellt werden. ")
                                      .arg(out)),
                 qPrintable(r.Err));
        QCOMPARE(QDir(out).entryList(QDir::Files | QDir::Hidden),
                 (QStringList{"Drei.pdf", "Eins.pdf"}));
    }

    // Links at the output are replaced, never written through; a pipe without a reader is
    // an error at once; standard output can be named.
    void Outputs_LinksPipesAndStandardOutput() {
        QTemporaryDir dir;
        const QString target = dir.filePath("fremd.txt");
        QVERIFY(WriteFile(target, "nicht anfassen"));
        QFile t(target);
        const QString link = dir.filePath("bild.png");
        // bild.png is a link to another file.
        QVERIFY(QFile::link(target, link));
        QCOMPARE(Run({"--chart", link, "--format", "PNG"}).Code, 0);
        // The output replaced the link itself; the file it pointed to is unchanged.
        QVERIFY(!QFileInfo(link).isSymLink());
        QVERIFY(t.open(QIODevice::ReadOnly));
        QCOMPARE(t.readAll(), QByteArray("nicht anfassen"));

        const QString fifo = dir.filePath("empfehlung.pdf");
        // A named pipe stands at the output with no process reading it.
        QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
        const TRun blocked = Run({"--report", fifo});
        // Status 1 at once instead of waiting for a reader.
        QCOMPARE(blocked.Code, 1);
        QVERIFY2(blocked.Err.contains(QStringLiteral("Die Pipe hat keinen Leser")),
                 qPrintable(blocked.Err));

        QProcess p;
        p.start(QStringLiteral(PULSZONEN), {"--chart", "/dev/stdout", "--format", "PNG"});
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitCode(), 0);
        // 800 by 600 when no --size is given.
        QCOMPARE(QImage::fromData(p.readAllStandardOutput(), "PNG").size(), QSize(800, 600));
    }

    void HelpAndVersion_ReportWriteErrors() {
        for (const char* option : {"--help", "--version"}) {
            QProcess p;
            // /dev/full makes every write fail, so the error is found at the flush in main.
            p.setStandardOutputFile(QStringLiteral("/dev/full"));
            p.start(QStringLiteral(PULSZONEN), {option});
            QVERIFY(p.waitForFinished(60000));
            QCOMPARE(p.exitCode(), 1);
            QVERIFY(p.readAllStandardError().contains("Schreibfehler"));
        }
    }

    // Squad folders are often shared with Windows machines: device names get a mark after
    // their stem, direction controls are dropped, names are composed alike, and no file
    // starts with "-".
    void Squad_NamesSafeOnEverySystem() {
        QTemporaryDir dir;
        const QString out = dir.filePath("kader");
        const TRun r = Run({"--csv", "-", "--report-dir", out},
                           "name;hfmax;level;gender\nCON;180;3;m\nnul.txt;180;3;m\nCom3;180;3;m\n"
                           "Eva\xe2\x80\xaegpj.exe;180;3;w\nConrad;180;3;m\ncon.Meier;180;3;m\n"
                           "Lpt9.pdf;180;3;m\nCOM\xc2\xb9;180;3;m\nLPT\xc2\xb2;180;3;m\n"
                           "CONIN$;180;3;m\nconout$;180;3;m\nM\xc3\xbcller;180;3;m\n"
                           "Mu\xcc\x88ller;180;3;m\n-rf;180;3;m\n");
        // Status 0: every name gives a file.
        QCOMPARE(r.Code, 0);
        QStringList files = QDir(out).entryList(QDir::Files);
        files.sort();
        // Device names keep their stem with "_" after it, also before an extension and with
        // superscript digits; "Conrad" is no device name and stays; the composed and decomposed
        // spelling of one name clash and one is numbered; a leading "-" becomes "_".
        QStringList expected{"CON_.pdf",        "COM\u00b9_.pdf", "CONIN$_.pdf",
                             "Com3_.pdf",       "Conrad.pdf",     "Evagpj.exe.pdf",
                             "LPT\u00b2_.pdf",  "Lpt9_.pdf.pdf",  "M\u00fcller (2).pdf",
                             "M\u00fcller.pdf", "_rf.pdf",        "con_.Meier.pdf",
                             "conout$_.pdf",    "nul_.txt.pdf"};
        expected.sort();
        QCOMPARE(files, expected);
    }

    // Names of any length cost time in proportion to their length: a name just short of
    // the longest line a table may hold gives a short file name and a page, well within the
    // wait (an old quadratic cut took hours here).
    void Squad_HugeName_ShortFileName() {
        QTemporaryDir dir;
        const QString out = dir.filePath("kader");
        // 1000 dots and 900,000 letters make 901,000 bytes, below the 1 MiB a line may hold.
        const QByteArray name = QByteArray(1000, '.') + QByteArray(900000, 'x');
        const TRun r = Run({"--csv", "-", "--report-dir", out, "--jobs", "1"},
                           "name;hfmax;level;gender\n" + name + ";180;3;m\n");
        QCOMPARE(r.Err, QString());
        QCOMPARE(r.Code, 0);
        // The leading dots go and the name is cut to 120 characters.
        QCOMPARE(QDir(out).entryList(QDir::Files),
                 QStringList{QString(120, u'x') + QStringLiteral(".pdf")});
    }

    // A table on a pipe is read once, whole, even while the progress counter runs on a
    // terminal: every row gets its page, and the counter shows the rows done (it cannot know
    // the total) instead of a full bar.
    void Squad_TableFromPipe_EveryRowWritten_data() {
        QTest::addColumn<QString>("jobs");
        QTest::newRow("one job") << "1";
        QTest::newRow("two jobs") << "2";
    }
    void Squad_TableFromPipe_EveryRowWritten() {
        QFETCH(QString, jobs);
        QTemporaryDir dir;
        // The table is a named pipe, which can be read only once.
        const QString fifo = dir.filePath("kader.csv");
        QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
        int master = -1, slave = -1;
        // A pseudo-terminal, so that the companion sees a terminal on standard error; the guard
        // closes both ends on every way out.
        QVERIFY(::openpty(&master, &slave, nullptr, nullptr, nullptr) == 0);
        const auto closePty = qScopeGuard([&] {
            ::close(master);
            ::close(slave);
        });
        QProcess p;
        // Standard error is a terminal, so the companion shows its progress.
        p.setChildProcessModifier([slave] { ::dup2(slave, STDERR_FILENO); });
        const QString out = dir.filePath("kader");
        p.start(QStringLiteral(PULSZONEN), {"--csv", fifo, "--report-dir", out, "--jobs", jobs});
        QVERIFY(p.waitForStarted());
        QFile writer(fifo);
        // Opening a named pipe for writing waits until the companion has opened it for reading, so
        // the table is written only once it is being read.
        QVERIFY(writer.open(QIODevice::WriteOnly));
        writer.write("name;hfmax;level;gender\nEins;180;3;m\nZwei;181;3;m\nDrei;182;3;m\n");
        writer.close();
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitCode(), 0);
        QCOMPARE(QDir(out).entryList(QDir::Files, QDir::Name),
                 (QStringList{"Drei.pdf", "Eins.pdf", "Zwei.pdf"}));
        ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
        // The master end was made non-blocking just before, so the loop ends when the shown text
        // is used up instead of waiting for more.
        QByteArray shown;
        char buffer[4096];
        for (ssize_t n; (n = ::read(master, buffer, sizeof buffer)) > 0;)
            shown.append(buffer, n);
        // The counter names the rows done; "3/3" would mean it showed a total it cannot know.
        QVERIFY2(shown.contains("Empfehlungen: 3") && !shown.contains("3/3"), shown.constData());
    }

    // An input without line ends (a device, a binary file) is refused once a line passes
    // 1 MiB, with the line's number; rows before it are still written.
    void Table_LineTooLong_Refused_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("csv");
        QTest::addColumn<QString>("message");
        // /dev/zero never ends a line, so the first line passes the limit.
        QTest::newRow("table from a device")
            << QStringList{"--csv", "/dev/zero"} << QString() << "Zeile 1 ist zu lang.";
        QTest::newRow("overview from a device")
            << QStringList{"--csv", "/dev/zero", "--overview", "OUT"} << QString()
            << "Zeile 1 ist zu lang.";
        QTest::newRow("squad from a device")
            << QStringList{"--csv", "/dev/zero", "--report-dir", "OUT"} << QString()
            << "Zeile 1 ist zu lang.";
        QTest::newRow("table, third line") << QStringList{"--csv", "CSV"} << "CSV"
                                           << "Zeile 3 ist zu lang.";
        // Several jobs read the table before they start: the line that ends it still leaves
        // the rows before it written.
        for (const char* jobs : {"1", "2"})
            QTest::addRow("squad, third line, %s job(s)", jobs)
                << QStringList{"--csv", "CSV", "--report-dir", "OUT", "--jobs", jobs} << "CSV"
                << "Zeile 3 ist zu lang.";
    }
    void Table_LineTooLong_Refused() {
        QFETCH(QStringList, args);
        QFETCH(QString, csv);
        QFETCH(QString, message);
        QTemporaryDir dir;
        // Only rows with "CSV" get a table file.
        if (!csv.isEmpty()) {
            const QString path = dir.filePath("kader.csv");
            QVERIFY(WriteFile(path, "name;hfmax;level;gender\nEins;180;3;m\n" +
                                        QByteArray(2 << 20, 'z') + "\nDrei;182;3;m\n"));
            args.replace(args.indexOf("CSV"), path);
        }
        if (args.contains("OUT"))
            args.replace(args.indexOf("OUT"), dir.filePath("aus"));
        const TRun r = Run(args);
        QCOMPARE(r.Code, 1);
        // The refusal is the last message.
        QVERIFY2(r.Err.endsWith(QStringLiteral("pulszonen: %1\n").arg(message)), qPrintable(r.Err));
        if (csv.isEmpty())
            return;
        // The row before the long line was written: as a page in the squad folder, or as a row of
        // the table output.
        if (args.contains("--report-dir"))
            QCOMPARE(QDir(dir.filePath("aus")).entryList(QDir::Files | QDir::Hidden),
                     QStringList{"Eins.pdf"});
        else
            QVERIFY2(r.Out.contains(QStringLiteral("Eins;180;3;m;")), qPrintable(r.Out));
    }

    // A folder given as the table is said to be one, not an empty table.
    void Table_Folder_SaysSo() {
        QTemporaryDir dir;
        // fopen succeeds on a folder; OpenTable reports it with the system's text for EISDIR.
        const TRun r = Run({"--csv", dir.path()});
        QCOMPARE(r.Code, 1);
        QCOMPARE(r.Err, QStringLiteral("pulszonen: Datei %1 kann nicht geöffnet werden. %2\n")
                            .arg(dir.path(), QString::fromLocal8Bit(std::strerror(EISDIR))));
    }

    // The overview keeps a table from standard input in TMPDIR, and only once its header
    // is good: a bad header is refused at once, while the input is still open.
    void Overview_StandardInput_HeaderFirstInTmpdir() {
        QTemporaryDir dir;
        const QString pdf = dir.filePath("u.pdf");
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // TMPDIR names a folder that does not exist, so keeping the table fails and the message
        // names that folder.
        env.insert("TMPDIR", dir.filePath("fehlt"));
        const TRun missing =
            Run({"--csv", "-", "--overview", pdf}, "name;hfmax;level;gender\nA;180;3;m\n", env);
        QCOMPARE(missing.Code, 1);
        QVERIFY2(missing.Err.contains(dir.filePath("fehlt")), qPrintable(missing.Err));

        QProcess p;
        p.start(QStringLiteral(PULSZONEN), {"--csv", "-", "--overview", pdf});
        // Standard input stays open; a companion that waited for its end would pass the 30 s
        // limit.
        p.write("nam;hfmax;level;gender\nA;180;3;m\n"); // the input stays open
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitCode(), 1);
        QVERIFY(p.readAllStandardError().contains("unbekannte Spalte 'nam'"));
        // No PDF is written.
        QVERIFY(!QFileInfo::exists(pdf));
    }

    // "-" writes to standard output; as root, a device link spelt another way
    // ("/dev/./stdout") is written through and never replaced.
    void Outputs_DashAndDeviceLinks_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QByteArray>("magic");
        // The first three rows name "-"; the last two spell /dev/stdout with an extra "." or "/".
        QTest::newRow("chart -") << QStringList{"--chart", "-", "--format", "PNG"}
                                 << QByteArray("\x89PNG");
        QTest::newRow("report -") << QStringList{"--report", "-"} << QByteArray("%PDF");
        QTest::newRow("overview -")
            << QStringList{"--csv", "CSV", "--overview", "-"} << QByteArray("%PDF");
        QTest::newRow("chart /dev/./stdout")
            << QStringList{"--chart", "/dev/./stdout", "--format", "PNG"} << QByteArray("\x89PNG");
        QTest::newRow("report /dev//stdout")
            << QStringList{"--report", "/dev//stdout"} << QByteArray("%PDF");
    }
    void Outputs_DashAndDeviceLinks() {
        QFETCH(QStringList, args);
        QFETCH(QByteArray, magic);
        QTemporaryDir dir;
        if (args.contains("CSV")) {
            QVERIFY(WriteFile(dir.filePath("k.csv"), "name;hfmax;level;gender\nA;180;3;m\n"));
            args.replace(args.indexOf("CSV"), dir.filePath("k.csv"));
        }
        // Whether /dev/stdout is a link before the run, compared afterwards and restored by the
        // guard.
        const bool wasLink = QFileInfo(QStringLiteral("/dev/stdout")).isSymLink();
        const auto restore = qScopeGuard([wasLink] {
            // Should the system's link ever be replaced, it is put back for what runs next.
            if (wasLink && !QFileInfo(QStringLiteral("/dev/stdout")).isSymLink()) {
                QFile::remove(QStringLiteral("/dev/stdout"));
                QFile::link(QStringLiteral("/proc/self/fd/1"), QStringLiteral("/dev/stdout"));
            }
        });
        QProcess p;
        const QString file = dir.filePath("ausgabe");
        p.setStandardOutputFile(file); // a regular file, as a shell's "> file" makes it
        p.setWorkingDirectory(dir.path());
        p.start(QStringLiteral(PULSZONEN), args);
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(QString::fromUtf8(p.readAllStandardError()), QString());
        QCOMPARE(p.exitCode(), 0);
        // No file named "-" is made in the working folder.
        QVERIFY(!QFileInfo::exists(dir.filePath("-")));
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(f.readAll().startsWith(magic));
        // The system's link is left as it was.
        QCOMPARE(QFileInfo(QStringLiteral("/dev/stdout")).isSymLink(), wasLink);
    }

    // An interrupt while the new file is being synced ends the companion at once, says so
    // and leaves no half-made file behind.
    void Interrupted_DuringSync_NothingLeft_data() {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("report") << QStringList{"--report", "OUT"};
        QTest::newRow("chart") << QStringList{"--chart", "OUT", "--format", "BMP"};
        QTest::newRow("overview") << QStringList{"--csv", "CSV", "--overview", "OUT"};
    }
    void Interrupted_DuringSync_NothingLeft() {
        QFETCH(QStringList, args);
        QTemporaryDir dir;
        const QString out = dir.filePath("x.pdf");
        args.replace(args.indexOf("OUT"), out);
        if (args.contains("CSV")) {
            QVERIFY(WriteFile(dir.filePath("k.csv"), "name;hfmax;level;gender\nA;180;3;m\n"));
            args.replace(args.indexOf("CSV"), dir.filePath("k.csv"));
        }
        QProcess p;
        // The fault text carries SIGINT and the folder.
        p.setProcessEnvironment(
            FaultEnv(QStringLiteral("intsync:1:%1:%2/").arg(SIGINT).arg(dir.path())));
        p.start(QStringLiteral(PULSZONEN), args);
        QVERIFY(p.waitForFinished(60000));
        // The companion ends by the signal itself rather than with an exit status.
        QCOMPARE(p.exitStatus(), QProcess::CrashExit);
        QVERIFY(p.readAllStandardError().contains("abgebrochen"));
        // Only the table remains where there was one: no output and no temporary file.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                 args.contains("--csv") ? QStringList{"k.csv"} : QStringList{});
    }

    // Every good row in its own table row: name, HFmax, level, gender and the three zones side
    // by side in the column order, under the heads; the date and the table's name beside it.
    void Overview_SmallTable_EveryRowComplete_data() {
        QTest::addColumn<bool>("landscape");
        QTest::newRow("portrait") << false;
        QTest::newRow("landscape") << true;
    }
    void Overview_SmallTable_EveryRowComplete() {
        QFETCH(bool, landscape);
        if (QStandardPaths::findExecutable("pdftotext").isEmpty())
            QSKIP("pdftotext missing");
        QTemporaryDir dir;
        QFile f(dir.filePath("kader.csv"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("name,hfmax,age,level,gender\n\"M\xC3\xBCller, Anna\",190,,3,w\n"
                "Hex,$BE,,0,M\xC3\xA4nnlich\nKurz,,18,3,m\n\"Lang, Lea\",,25,6,w\nVier,175,,4,m\n");
        f.close();
        const QString pdf = dir.filePath("\u00fcbersicht.pdf");
        QStringList args{"--csv", f.fileName(), "--overview", pdf};
        if (landscape)
            args << "--landscape";
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // In the C locale the companion falls back to the German date form.
        env.insert("LC_ALL", "C");
        env.insert("LANG", "C");
        // The date is taken before and after the run, so a run over midnight still matches.
        const QDate before = QDate::currentDate();
        const TRun r = Run(args, {}, env);
        QCOMPARE(r.Err, QString());
        QCOMPARE(r.Code, 0);
        const TPdfWords words = ReadWords(pdf);
        QCOMPARE(words.Pages.size(), 1);
        QCOMPARE(words.Pages[0].width() > words.Pages[0].height(), landscape);

        // The title is three words, the dash a word of its own, so the date is word 3 counted from
        // 0.
        QVERIFY(words.Find(QString::fromUtf8("Trainingsbereiche \u2013 \u00dcbersicht")).size() ==
                1);
        // Without a language of its own the system's short date is the German one.
        const QString date = words.Words.size() > 3 ? words.Words[3].Text : QString();
        QVERIFY2(date == before.toString("dd.MM.yyyy") ||
                     date == QDate::currentDate().toString("dd.MM.yyyy"),
                 qPrintable(date));
        const auto source = words.One("kader.csv");
        // The table's name stands on the date's row, to its right.
        QVERIFY(SameRow(source.second, words.Words[3].Box));
        QVERIFY(source.second.left() > words.Words[3].Box.right());

        struct TRow {
            QString Name, HFmax, Level, Gender, Z1, Z2, Z3;
        };
        // Age 18 gives 202 and 25 gives 190, "$BE" gives 190, and the overview writes the gender
        // out in full.
        const QList<TRow> rows = {
            {QString::fromUtf8("M\u00fcller, Anna"), "190", "3", "Weiblich", "146-155", "155-164",
             "164-174"},
            {"Hex", "190", "0", QString::fromUtf8("M\u00e4nnlich"), "128-138", "141-151",
             "155-165"},
            {"Kurz", "202", "3", QString::fromUtf8("M\u00e4nnlich"), "141-151", "155-165",
             "170-180"},
            {"Lang, Lea", "190", "6", "Weiblich", "150-159", "159-169", "169-179"},
            {"Vier", "175", "4", QString::fromUtf8("M\u00e4nnlich"), "122-132", "135-145",
             "148-158"},
        };
        // Heads in column order; the zone heads carry the zone labels.
        const QRectF headName = words.One("Name").second;
        const QRectF headHFmax = words.One("HFmax").second;
        const QRectF headGender = words.One("Geschlecht").second;
        // The heads Name, HFmax and Geschlecht stand left to right.
        QVERIFY(headName.right() < headHFmax.left() && headHFmax.right() < headGender.left());
        double previousTop = headName.bottom();
        for (const TRow& row : rows) {
            const QRectF name = words.One(row.Name).second;
            QVERIFY2(name.top() > previousTop, qPrintable(row.Name)); // in table order
            previousTop = name.top();
            // The level as its number, the three named levels with their name beneath.
            const QStringList levelNames = {"Einsteiger",       "", "", "Fitnesssportler", "", "",
                                            "Leistungssportler"};
            // Looks for text on the name's row within 8 points, enough to reach the level name set
            // beneath the number.
            const auto inRow = [&](const QString& text) {
                for (const auto& w : words.Find(text))
                    if (qAbs(w.second.center().y() - name.center().y()) < 8)
                        return w.second;
                return QRectF();
            };
            const QRectF level = inRow(row.Level);
            QVERIFY2(!level.isEmpty() && level.left() > name.right(), qPrintable(row.Name));
            // The level indexes the list; an empty entry or an index out of range gives no name.
            const QString levelName = levelNames.value(row.Level.toInt());
            if (!levelName.isEmpty()) {
                const QRectF beneath = inRow(levelName);
                // The level name starts at or below the number's bottom, half a point allowed, and
                // is centred under it within 1 point.
                QVERIFY2(!beneath.isEmpty() && beneath.top() >= level.bottom() - 0.5 &&
                             qAbs(beneath.center().x() - level.center().x()) < 1,
                         qPrintable(row.Name + ": " + levelName));
            }
            // Each cell must begin right of the one before, so the columns are in order.
            QRectF left = level;
            for (const QString& cell :
                 {row.Gender, row.Z1 + " s/min", row.Z2 + " s/min", row.Z3 + " s/min"}) {
                const auto found = words.Find(cell);
                const auto it = std::find_if(found.begin(), found.end(), [&](const auto& w) {
                    return SameRow(w.second, name);
                });
                QVERIFY2(it != found.end(), qPrintable(row.Name + ": " + cell));
                QVERIFY2(it->second.left() > left.right(), qPrintable(row.Name + ": " + cell));
                left = it->second;
            }
        }
        // The words near the heads: those ending no more than 30 points below the HFmax head's
        // bottom.
        const QString heads = [&] {
            QString all;
            for (const TWord& w : words.Words)
                if (w.Box.bottom() < words.One("HFmax").second.bottom() + 30)
                    all += w.Text + u' ';
            return all;
        }();
        for (const char* label : {"GA 1", "GA 1-2", "GA 2"})
            QVERIFY2(heads.contains(QString::fromLatin1(label)), qPrintable(heads));
        // A single page, counted in its footer.
        QCOMPARE(words.Find("Seite 1 von 1").size(), 1);

        // The zone cells are filled in the zones' colours, beside and behind their text.
        if (QStandardPaths::findExecutable("pdftoppm").isEmpty())
            QSKIP("pdftoppm missing");
        QProcess render;
        // 72 dots per inch make one pixel one point, so the word boxes from pdftotext give pixel
        // positions directly.
        render.start("pdftoppm", {"-r", "72", "-png", "-singlefile", pdf, dir.filePath("seite")});
        QVERIFY(render.waitForFinished(60000));
        const QImage image(dir.filePath("seite.png"));
        QVERIFY(!image.isNull());
        // Red a little lighter, so that black text on it reads on a grey printer as well.
        const QList<QRgb> colours = {qRgb(0, 255, 0), qRgb(255, 255, 0), qRgb(255, 51, 51)};
        const QStringList cells = {rows[0].Z1, rows[0].Z2, rows[0].Z3};
        for (int z = 0; z < 3; ++z) {
            const QRectF text = words.One(cells[z] + " s/min").second;
            // Two points left of the text's start at its middle height: inside the cell's fill but
            // off the text.
            const QPoint beside(qRound(text.left() - 2), qRound(text.center().y()));
            QCOMPARE(QColor(image.pixel(beside)).name(), QColor(colours[z]).name());
        }
    }

    // A table of three pages: each page has the heads and its footer, no row is split from
    // its zones, every name is there once, in table order.
    void Overview_ThreePages_HeadsRepeatAndPagesCounted() {
        if (QStandardPaths::findExecutable("pdftotext").isEmpty())
            QSKIP("pdftotext missing");
        QTemporaryDir dir;
        // 70 rows fill three pages.
        const int rows = 70;
        QByteArray csv = "name;hfmax;level;gender\n";
        for (int i = 0; i < rows; ++i)
            csv +=
                "Sportler" + QByteArray::number(i) + ";" + QByteArray::number(150 + i) + ";3;m\n";
        const QString pdf = dir.filePath("u.pdf");
        const TRun r = Run({"--csv", "-", "--overview", pdf}, csv);
        QCOMPARE(r.Code, 0);
        const TPdfWords words = ReadWords(pdf);
        QCOMPARE(words.Pages.size(), 3);
        int next = 0;
        // Indexed by page number 1 to 3; entry 0 stays unused.
        QList<int> perPage(4, 0);
        for (const TWord& w : words.Words) {
            if (!w.Text.startsWith("Sportler"))
                continue;
            // The names come in table order with none missing.
            QCOMPARE(w.Text, QStringLiteral("Sportler%1").arg(next));
            ++perPage[w.Page];
            ++next;
        }
        QCOMPARE(next, rows);
        // Full pages before the last.
        QCOMPARE(perPage[1], perPage[2]);
        // The last page holds at least one row and no more than a full page.
        QVERIFY(perPage[3] > 0 && perPage[3] <= perPage[1]);
        for (int page = 1; page <= 3; ++page) {
            int heads = 0, footers = 0;
            // Each page has the HFmax head once and its own footer "Seite n von 3".
            for (const auto& [p, box] : words.Find("HFmax"))
                heads += p == page;
            for (const auto& [p, box] : words.Find(QStringLiteral("Seite %1 von 3").arg(page)))
                footers += p == page;
            QCOMPARE(heads, 1);
            QCOMPARE(footers, 1);
        }
        // Each name's zone text is on its line: 150 + i at level 3, men.
        for (int i : {0, perPage[1] - 1, perPage[1], rows - 1}) {
            // The first row, the last on page 1, the first on page 2 and the last row.
            const auto name = words.One(QStringLiteral("Sportler%1").arg(i));
            // The third zone's range must stand on the name's page and row.
            const auto a = zones::ComputeZones(150 + i, 3, 0, 0);
            const auto zone =
                words.Find(QString::fromStdString(zones::ZoneRangeText(a.Zone3Low, a.Zone3High)));
            QVERIFY(std::any_of(zone.begin(), zone.end(), [&](const auto& z) {
                return z.first == name.first && SameRow(z.second, name.second);
            }));
        }
    }

    // HFmax estimated from the age is marked under the value, with the age; a long name is
    // made smaller and then cut inside its column; a short one keeps its size.
    void Overview_EstimateMarkedAndLongNameElided() {
        if (QStandardPaths::findExecutable("pdftotext").isEmpty())
            QSKIP("pdftotext missing");
        QTemporaryDir dir;
        const QString pdf = dir.filePath("u.pdf");
        // The short name's HFmax comes from age 35, so 184; the long name is given 185.
        const TRun r = Run({"--csv", "-", "--overview", pdf},
                           "name;hfmax;age;level;gender\nKurz;;35;6;m\n"
                           "Maximilian-Alexander Friedrich Wilhelm von und zu "
                           "Hohenzollern-Sigmaringen;185;;0;m\n");
        QCOMPARE(r.Code, 0);
        const TPdfWords words = ReadWords(pdf);
        const QRectF shortName = words.One("Kurz").second;
        const QRectF value = words.One("184").second;
        const QRectF note = words.One(QString::fromUtf8("gesch\u00e4tzt (35 J.)")).second;
        const QRectF head = words.One("HFmax").second;
        QVERIFY(value.bottom() <= note.top() + 0.5); // under the value
        // The value and its note together span the name's middle height.
        QVERIFY(value.top() < shortName.center().y() && note.bottom() > shortName.center().y());
        QVERIFY(qAbs(note.center().x() - head.center().x()) < 2); // in the HFmax column

        // The long name's words are those on the 185 row left of the value.
        const QRectF hf185 = words.One("185").second;
        QList<TWord> nameWords;
        for (const TWord& w : words.Words)
            if (SameRow(w.Box, hf185) && w.Box.right() < hf185.left())
                nameWords.append(w);
        QVERIFY(!nameWords.isEmpty());
        // The cut name ends in an ellipsis and its last part is gone.
        QVERIFY2(nameWords.last().Text.endsWith(QChar(0x2026)), qPrintable(nameWords.last().Text));
        QVERIFY(words.Find("Hohenzollern-Sigmaringen").isEmpty());
        for (const TWord& w : nameWords) {
            QVERIFY2(w.Box.right() < head.left(), qPrintable(w.Text));
            QVERIFY(w.Box.height() < shortName.height()); // shrunk first
        }
    }

    // Bad rows: the same messages as the table command, status 1, and every good row on the
    // sheet; read from standard input.
    void Overview_BadRowsReportedAndSkipped() {
        if (QStandardPaths::findExecutable("pdftotext").isEmpty())
            QSKIP("pdftotext missing");
        const QByteArray csv = "name;hfmax;level;gender\nEins;180;3;m\nKaputt;x;3;m\n"
                               "Zwei;181;3;w\nFalsch;190;9;m\nZu;viele;3;m;x\nDrei;182;3;m\n";
        QTemporaryDir dir;
        const QString pdf = dir.filePath("u.pdf");
        const TRun sheet = Run({"--csv", "-", "--overview", pdf}, csv);
        const TRun table = Run({"--csv", "-"}, csv);
        QCOMPARE(sheet.Code, 1);
        // The same messages, word for word, as the table command gives for the same rows.
        QCOMPARE(sheet.Err, table.Err);
        QCOMPARE(sheet.Err.count(u'\n'), 3);
        const TPdfWords words = ReadWords(pdf);
        // Each good name once, and no bad row's name.
        for (const char* good : {"Eins", "Zwei", "Drei"})
            QCOMPARE(words.Find(QString::fromLatin1(good)).size(), 1);
        for (const char* bad : {"Kaputt", "Falsch", "Zu"})
            QVERIFY(words.Find(QString::fromLatin1(bad)).isEmpty());
        QCOMPARE(words.Find("Seite 1 von 1").size(), 1);
    }

    void CsvWriter_QuotesOnlyWhatNeedsIt() {
        std::string out;
        // Quoted are the fields with the separator, a quote or a line break, inner quotes doubled;
        // a comma is plain text when ";" separates; the record ends with "\n".
        cli::AppendCsvRecord(out, {"plain", "a;b", "say \"hi\"", "two\nlines", "a,b"}, ';');
        QCOMPARE(QString::fromStdString(out),
                 QStringLiteral("plain;\"a;b\";\"say \"\"hi\"\"\";\"two\nlines\";a,b\n"));
    }
};

// Creates the application object the cases need and runs every slot; the moc file is included
// because TestCli is declared in this .cpp.
QTEST_MAIN(TestCli)
#include "test_cli.moc"
