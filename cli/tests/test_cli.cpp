// SPDX-License-Identifier: GPL-3.0-or-later
#include "Csv.h"

#include <QDir>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <sys/stat.h>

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
    p.closeWriteChannel();
    p.waitForFinished(60000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

// The environment that makes the companion's fault-th file-system call fail (see FaultShim).
QProcessEnvironment FaultEnv(const QString& fault) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LD_PRELOAD", FAULT_SHIM);
    env.insert("VZ_FAULT", fault);
    // Sanitizer builds want their runtime first; the shim only passes calls on.
    env.insert("ASAN_OPTIONS", env.value("ASAN_OPTIONS") + ":verify_asan_link_order=0");
    return env;
}

QString Zones(const QString& a, const QString& b, const QString& c) {
    return QStringLiteral("Fettstoffwechseltraining GA 1: %1 s/min\n"
                          "Herzkreislauftraining GA 1-2: %2 s/min\n"
                          "Intensives Ausdauertraining GA 2: %3 s/min\n")
        .arg(a, b, c);
}

} // namespace

class TestCli : public QObject {
    Q_OBJECT
private slots:
    void SingleAthlete_PrintsZones_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("out");
        QTest::newRow("defaults") << QStringList{} << Zones("132-142", "146-156", "159-169");
        QTest::newRow("190 L3 m") << QStringList{"--hfmax", "190", "--level", "3", "--gender", "m"}
                                  << Zones("132-142", "146-156", "159-169");
        QTest::newRow("hex") << QStringList{"--hfmax", "$BE"}
                             << Zones("132-142", "146-156", "159-169");
        QTest::newRow("women") << QStringList{"--gender", "Weiblich"}
                               << Zones("146-155", "155-164", "164-174");
        QTest::newRow("umlaut gender")
            << QStringList{"--gender", QString::fromUtf8("M\u00e4nnlich"), "--level=0",
                           "--hfmax=195"}
            << Zones("131-141", "145-155", "159-169");
        QTest::newRow("tiny") << QStringList{"--hfmax", "10"} << Zones("2-3", "3-4", "4-0");
        QTest::newRow("zero") << QStringList{"--hfmax", "0"} << Zones("-5--5", "-5--5", "-5--10");
        QTest::newRow("age 35") << QStringList{"--age", "35"}
                                << "HFmax: 184\n" + Zones("128-138", "141-151", "154-164");
        QTest::newRow("age 25 women L6")
            << QStringList{"--age", "25", "--gender", "w", "--level", "6"}
            << "HFmax: 190\n" + Zones("150-159", "159-169", "169-179");
        QTest::newRow("last of a repeated option counts")
            << QStringList{"--hfmax", "150", "--hfmax=190", "--level", "6", "--level", "3"}
            << Zones("132-142", "146-156", "159-169");
    }
    void SingleAthlete_PrintsZones() {
        QFETCH(QStringList, args);
        QFETCH(QString, out);
        const TRun r = Run(args);
        QCOMPARE(r.Err, QString());
        QCOMPARE(r.Out, out);
        QCOMPARE(r.Code, 0);
    }

    void SingleAthlete_Json() {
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
        QTest::newRow("bad hfmax")
            << QStringList{"--hfmax", "99 "} << "'99 ' ist kein g\u00fcltiger Integerwert.";
        QTest::newRow("both") << QStringList{"--hfmax", "1", "--age", "2"}
                              << "schlie\u00dfen sich aus";
        QTest::newRow("value on a switch")
            << QStringList{"--json=ja"} << "die Option --json nimmt keinen Wert";
        QTest::newRow("unknown short option") << QStringList{"-x"} << "unbekannte Option '-x'";
        QTest::newRow("file name without option")
            << QStringList{"--hfmax", "190", "kader.csv"} << "unbekannte Option 'kader.csv'";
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
        QCOMPARE(r.Err.count(u'\n'), 1);
    }

    // Arguments are bytes, not always UTF-8: a message shows a Latin-1 umlaut as the byte it
    // is, not as a replacement character.
    void WrongCommandLine_NonUtf8Value_NamedByteForByte() {
        // The shell makes the byte; QProcess would pass the text as UTF-8.
        QProcess p;
        p.start(QStringLiteral("/bin/sh"),
                {QStringLiteral("-c"),
                 QStringLiteral("exec \"$0\" --gender \"$(printf 'M\\344nnlich')\""),
                 QStringLiteral(PULSZONEN)});
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitCode(), 2);
        const QByteArray err = p.readAllStandardError();
        QVERIFY2(err.contains("nicht 'M\\xE4nnlich'"), err.constData());
    }

    void HelpAndVersion() {
        const TRun h = Run({"--help"});
        QCOMPARE(h.Code, 0);
        QVERIFY(h.Out.contains(QStringLiteral("Aufruf: pulszonen")));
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
        QByteArray csv = "name;hfmax;level;gender\n";
        csv.reserve(30 << 20);
        for (int i = 0; i < 1000000; ++i)
            csv += "S" + QByteArray::number(i) + ";" + QByteArray::number(100 + i % 150) + ";" +
                   QByteArray::number(i % 7) + (i % 2 ? ";w\n" : ";m\n");
        QProcess p;
        p.start(QStringLiteral(PULSZONEN), {"--csv", "-"});
        QByteArray out;
        for (qsizetype pos = 0; pos < csv.size(); pos += 1 << 20) {
            p.write(csv.mid(pos, 1 << 20));
            while (p.bytesToWrite() > 0) {
                p.waitForBytesWritten(60000);
                out += p.readAllStandardOutput();
            }
        }
        p.closeWriteChannel();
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
        QTest::newRow("empty") << QByteArray() << "leer";
        QTest::newRow("no name") << QByteArray("hfmax;level;gender\n190;3;m\n") << "'name' fehlt";
        QTest::newRow("unknown column")
            << QByteArray("name;puls;level;gender\n") << "unbekannte Spalte 'puls'";
    }
    void Table_Unusable() {
        QFETCH(QByteArray, csv);
        QFETCH(QString, needle);
        const TRun r = Run({"--csv", "-"}, csv);
        QCOMPARE(r.Code, 1);
        QVERIFY2(r.Err.contains(needle), qPrintable(r.Err));
    }

    void Table_MissingFile_GermanMessage() {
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
        const QString path = dir.filePath("Diagramm mit \u00dcmlaut." + format.toLower());
        const TRun r =
            Run({"--chart", path, "--format", format, "--size", "640x480", "--hfmax", "180"});
        QCOMPARE(r.Err, QString());
        QCOMPARE(r.Code, 0);
        QImageReader image(path, reader);
        QCOMPARE(image.size(), QSize(640, 480));
        QVERIFY(!image.read().isNull());
    }

    void Chart_PdfAndWrongFormat() {
        QTemporaryDir dir;
        const TRun pdf = Run({"--chart", dir.filePath("c.pdf"), "--format", "PDF"});
        QCOMPARE(pdf.Code, 0);
        QVERIFY(QFileInfo(dir.filePath("c.pdf")).size() > 1000);
        const TRun lower = Run({"--chart", dir.filePath("c.bmp"), "--format", "bmp"});
        QCOMPARE(lower.Code, 2);
        QVERIFY(!QFile::exists(dir.filePath("c.bmp")));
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
    }

    // One PDF per good row, names made safe and unique, bad rows reported and skipped; with
    // several workers the same files and the same messages in the same order.
    void Squad_OnePdfPerGoodRow_data() {
        QTest::addColumn<QString>("jobs");
        QTest::newRow("one job") << "1";
        QTest::newRow("three jobs") << "3";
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
        QStringList files = QDir(dir.filePath("kader")).entryList(QDir::Files);
        files.sort();
        // Names are cut to 120 bytes by whole characters: the emoji that would be split goes.
        QCOMPARE(files,
                 (QStringList{QString(118, u'L') + ".pdf", "Meier_Anna.pdf", "Sportler (2).pdf",
                              "Sportler.pdf", "Weber, Tom.pdf", "meier_anna (2).pdf"}));
        for (const QString& f : files) {
            QFile pdf(dir.filePath("kader/" + f));
            QVERIFY(pdf.open(QIODevice::ReadOnly));
            QVERIFY2(pdf.readAll().trimmed().endsWith("%%EOF"), qPrintable(f));
        }
    }

    void Squad_Jobs_WrongValues_data() {
        QTest::addColumn<QStringList>("args");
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
        for (int i = 0; i < 400; ++i)
            csv += "Sportler " + QByteArray::number(i) + ";" + QByteArray::number(150 + i % 50) +
                   ";3;m\n";
        const QString out = dir.filePath("kader");
        QProcess p;
        p.start(QStringLiteral(PULSZONEN), {"--csv", "-", "--report-dir", out, "--jobs", jobs});
        p.write(csv);
        p.closeWriteChannel();
        QTRY_VERIFY_WITH_TIMEOUT(QDir(out).entryList(QDir::Files).size() >= 3, 60000);
        p.terminate();
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitCode(), 128 + SIGTERM); // as a shell reports it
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
        QCOMPARE(r.Err.count(u'\n'), 1);
        QVERIFY2(r.Err.contains(error + QStringLiteral(" 'x' ist kein")), qPrintable(r.Err));
        const QStringList rows = r.Out.split(u'\n');
        QVERIFY2(rows.size() >= 4, qPrintable(r.Out));
        QCOMPARE(rows[1], QStringLiteral("Anna;185;3;w;142;151;151;160;160;170"));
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
        const TRun esc = Run({"--csv", "-"}, QByteArray("name;hfmax;level;gender\nA;1\x1b[2J9\0"
                                                        "0;3;m\n",
                                                        39));
        QCOMPARE(esc.Code, 1);
        QCOMPARE(esc.Err, QStringLiteral("pulszonen: Zeile 2: '1\\x1B[2J9\\x000' ist kein "
                                         "g\u00fcltiger Integerwert (Spalte hfmax).\n"));

        const TRun json = Run({"--csv", "-", "--json"},
                              "name;hfmax;level;gender\nM\xfcller\xc2\x9b\xff;190;3;m\n");
        QCOMPARE(json.Code, 0);
        QJsonParseError parsed{};
        const QJsonDocument doc = QJsonDocument::fromJson(json.Out.toUtf8(), &parsed);
        QCOMPARE(parsed.error, QJsonParseError::NoError);
        QCOMPARE(doc.array()[0].toObject()["name"].toString(),
                 QStringLiteral("M\ufffdller\u009b\ufffd"));

        const TRun header = Run({"--csv", "-"}, "name;" + QByteArray(5000, 'q') + ";level\n");
        QCOMPARE(header.Code, 1);
        QVERIFY2(header.Err.size() < 200, qPrintable(header.Err));
        QVERIFY(header.Err.contains(QStringLiteral("'%1\u2026'").arg(QString(60, u'q'))));
    }

    // A failure at any step of writing any kind of output is reported with status 1, and
    // the file that stood there before is left byte for byte.
    void OutputFault_KeepsOldFile_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("fault");
        for (const char* format : {"BMP", "GIF", "JPEG", "PNG", "EMF", "SVG", "PDF"})
            QTest::addRow("chart %s", format)
                << QStringList{"--chart", "OUT", "--format", format} << "write:1:28";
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
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("die gute alte Datei");
        old.close();
        args.replace(args.indexOf("OUT"), path);
        const TRun r = Run(args, {}, FaultEnv(fault + u':' + dir.path()));
        QCOMPARE(r.Code, 1);
        QVERIFY2(r.Err.startsWith(QStringLiteral("pulszonen: Datei \"%1\" kann nicht erstellt "
                                                 "werden. ")
                                      .arg(path)),
                 qPrintable(r.Err));
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), QByteArray("die gute alte Datei"));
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
        QFile t(target);
        QVERIFY(t.open(QIODevice::WriteOnly));
        t.write("nicht anfassen");
        t.close();
        const QString link = dir.filePath("bild.png");
        QVERIFY(QFile::link(target, link));
        QCOMPARE(Run({"--chart", link, "--format", "PNG"}).Code, 0);
        QVERIFY(!QFileInfo(link).isSymLink());
        QVERIFY(t.open(QIODevice::ReadOnly));
        QCOMPARE(t.readAll(), QByteArray("nicht anfassen"));

        const QString fifo = dir.filePath("empfehlung.pdf");
        QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
        const TRun blocked = Run({"--report", fifo});
        QCOMPARE(blocked.Code, 1);
        QVERIFY2(blocked.Err.contains(QStringLiteral("Die Pipe hat keinen Leser")),
                 qPrintable(blocked.Err));

        QProcess p;
        p.start(QStringLiteral(PULSZONEN), {"--chart", "/dev/stdout", "--format", "PNG"});
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitCode(), 0);
        QCOMPARE(QImage::fromData(p.readAllStandardOutput(), "PNG").size(), QSize(800, 600));
    }

    void HelpAndVersion_ReportWriteErrors() {
        for (const char* option : {"--help", "--version"}) {
            QProcess p;
            p.setStandardOutputFile(QStringLiteral("/dev/full"));
            p.start(QStringLiteral(PULSZONEN), {option});
            QVERIFY(p.waitForFinished(60000));
            QCOMPARE(p.exitCode(), 1);
            QVERIFY(p.readAllStandardError().contains("Schreibfehler"));
        }
    }

    // Squad folders are often shared with Windows machines: device names get a suffix and
    // direction controls are dropped.
    void Squad_NamesSafeOnEverySystem() {
        QTemporaryDir dir;
        const QString out = dir.filePath("kader");
        const TRun r = Run({"--csv", "-", "--report-dir", out},
                           "name;hfmax;level;gender\nCON;180;3;m\nnul.txt;180;3;m\nCom3;180;3;m\n"
                           "Eva\xe2\x80\xaegpj.exe;180;3;w\nConrad;180;3;m\n");
        QCOMPARE(r.Code, 0);
        QStringList files = QDir(out).entryList(QDir::Files);
        files.sort();
        QCOMPARE(files, (QStringList{"CON_.pdf", "Com3_.pdf", "Conrad.pdf", "Evagpj.exe.pdf",
                                     "nul.txt_.pdf"}));
    }

    void CsvWriter_QuotesOnlyWhatNeedsIt() {
        std::string out;
        cli::AppendCsvRecord(out, {"plain", "a;b", "say \"hi\"", "two\nlines", "a,b"}, ';');
        QCOMPARE(QString::fromStdString(out),
                 QStringLiteral("plain;\"a;b\";\"say \"\"hi\"\"\";\"two\nlines\";a,b\n"));
    }
};

QTEST_MAIN(TestCli)
#include "test_cli.moc"
