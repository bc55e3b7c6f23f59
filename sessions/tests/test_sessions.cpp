// SPDX-License-Identifier: GPL-3.0-or-later
// Session readers and time in zone: hand-computed cases, broken files, and fixtures written
// and read by the FIT SDK for JavaScript and by gpsbabel.
// One file above 500 lines on purpose: one Qt test class, whose cases share its fixtures
// and run as one test program.
#include "sessions/Formats.h"
#include "sessions/Session.h"
#include "sessions/XmlReaders.h"
#include "sessions/ZoneTime.h"
#include "sessions/tests/FitBytes.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>

using namespace sessions;

// Lets zone bounds be a QTest data column in ZoneTime_Cases_data.
Q_DECLARE_METATYPE(zones::TZoneBounds)

namespace {

// What a reader hands on, kept for comparing.
struct TRecorder : TSessionSink {
    // Everything a reader hands on is kept in order, so a cut file can be compared sample by
    // sample with the whole one.
    std::vector<TSample> Samples;
    std::vector<std::pair<std::int64_t, bool>> Timers;
    int SportSeen = -1;
    bool Cut = false;
    void Sample(const TSample& s) override { Samples.push_back(s); }
    void Truncated() override { Cut = true; }
    // Each timer event is kept with its time and whether it starts (true) or stops the timer.
    void Timer(std::int64_t t, bool running) override { Timers.emplace_back(t, running); }
    void Sport(int sport) override { SportSeen = sport; }
};

// Three zones 133-143, 147-157 and 161-171 with a gap of whole rates between each: 145 falls in
// the first gap, 159 in the second.
const zones::TZoneBounds kZones{133, 143, 147, 157, 161, 171};

// Feeds a little script to the timer: "s T HR" a sample at T seconds (HR - for none),
// "stop T", "start T".
TZoneTime Follow(const zones::TZoneBounds& z, const QString& script) {
    TZoneTimer timer(z);
    // Steps are split on ";" and trimmed, so "s 0 140; s 1 150" needs no exact spacing.
    for (const QString& step : script.split(u';', Qt::SkipEmptyParts)) {
        const QStringList w = step.trimmed().split(u' ');
        // Seconds are rounded to ms, so "30.5" gives 30500.
        const std::int64_t t = std::llround(w[1].toDouble() * 1000);
        // "s" feeds a sample, "-" as its rate meaning none; any other word is a timer event,
        // running only for "start".
        if (w[0] == u"s")
            timer.Sample({t, w[2] == u"-" ? NoHeartRate : w[2].toInt()});
        else
            timer.Timer(t, w[0] == u"start");
    }
    return timer.Result();
}

// "Z1=10 P=31 K=1": seconds per band (U below, Z1, G12, Z2, G23, Z3, O above, N without
// heart rate), P paused, K skipped samples.
QString Summary(const TZoneTime& r) {
    // One short name per band, in the order of TBand up to BandNoHeartRate, so names[b] matches
    // BandMs[b].
    static const char* names[] = {"U", "Z1", "G12", "Z2", "G23", "Z3", "O", "N"};
    QStringList parts;
    // Only bands holding time are listed, so an empty string means nothing was counted anywhere.
    for (int b = 0; b < BandCount; ++b)
        if (r.BandMs[std::size_t(b)] != 0)
            parts << QStringLiteral("%1=%2").arg(names[b]).arg(r.BandMs[std::size_t(b)] / 1000.0);
    if (r.PausedMs)
        parts << QStringLiteral("P=%1").arg(r.PausedMs / 1000.0);
    if (r.SkippedSamples)
        parts << QStringLiteral("K=%1").arg(r.SkippedSamples);
    return parts.join(u' ');
}

QByteArray ReadAll(const QString& path) {
    QFile f(path);
    // An unreadable file gives an empty array, which later fails the comparison rather than the
    // read.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool Write(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    // True only when every byte was written.
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// The message of the error the file raises, or "(gelesen)" when it reads without one, so a row
// expecting a message fails with a readable difference.
QString MessageOf(const QString& path) {
    try {
        ZoneTimeOfFile(QFile::encodeName(path).toStdString(), kZones);
    } catch (const ESessionError& e) {
        return e.Message();
    }
    return QStringLiteral("(gelesen)");
}

struct TProgram {
    int Code;
    QByteArray Out;
    QByteArray Err;
};

// The program gets 300 s and is then killed; a crash or kill returns code -1 so that it never
// passes as 0.
TProgram Run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(300000))
        p.kill();
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
            p.readAllStandardError()};
}

// (time in ms, heart rate) of every sample.
using TPoints = QList<QPair<qint64, int>>;

// The file is read as the program reads it, without the timer; any ESessionError is not caught
// here.
TPoints OurPoints(const QString& path) {
    TRecorder r;
    ReadSessionFile(QFile::encodeName(path).toStdString(), r);
    TPoints points;
    for (const TSample& s : r.Samples)
        points.append({s.TimeMs, s.HeartRate});
    return points;
}

} // namespace

class TestSessions : public QObject {
    Q_OBJECT

    QTemporaryDir FDir;
    // The node tool's directory comes from FIT_NODE_DIR, set for this build.
    QString FNodeDir = QStringLiteral(FIT_NODE_DIR);

    QString Fixture(const QString& name) const { return FDir.filePath(name); }

    // A failing run only warns; its output then parses to an empty object, and the comparisons
    // that use it fail.
    QJsonObject SdkDecode(const QString& file) {
        const TProgram p =
            Run(QStringLiteral("node"), {FNodeDir + "/fit_tool.mjs", "decode", file});
        if (p.Code != 0)
            qWarning("%s", p.Err.constData());
        return QJsonDocument::fromJson(p.Out).object();
    }

    TPoints SdkPoints(const QString& file) {
        TPoints points;
        for (const QJsonValue& v : SdkDecode(file)["records"].toArray()) {
            const QJsonArray r = v.toArray();
            // The tool gives FIT seconds; adding EpochOffsetSeconds makes them Unix seconds, and
            // times 1000 ms, as TSample carries.
            points.append({(qint64(r[0].toDouble()) + fit::EpochOffsetSeconds) * 1000,
                           r[1].isNull() ? NoHeartRate : r[1].toInt()});
        }
        return points;
    }

    // gpsbabel writes its unicsv with a header line; the heart rate, date and time columns are
    // found by their names there.
    TPoints BabelPoints(const QString& file) {
        const TProgram p = Run(QStringLiteral("gpsbabel"),
                               {"-t", "-i", "garmin_fit", "-f", file, "-o", "unicsv", "-F", "-"});
        TPoints points;
        const QList<QByteArray> lines = p.Out.split('\n');
        if (lines.isEmpty())
            return points;
        const QList<QByteArray> head = lines[0].trimmed().split(',');
        const qsizetype hr = head.indexOf("Heartrate"), date = head.indexOf("Date"),
                        time = head.indexOf("Time");
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QList<QByteArray> f = lines[i].trimmed().split(',');
            // Lines with another count of fields than the header, such as the empty one after the
            // last newline, are skipped.
            if (f.size() != head.size())
                continue;
            // Slashes in the date become dashes and the time is taken as UTC, so QDateTime parses
            // it as an ISO date.
            const QByteArray iso = QByteArray(f[date]).replace('/', '-') + "T" + f[time] + "Z";
            const QDateTime at = QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate);
            // An empty heart-rate cell means no heart rate, as a null does for the SDK.
            points.append({at.toMSecsSinceEpoch(), f[hr].isEmpty() ? NoHeartRate : f[hr].toInt()});
        }
        return points;
    }

private slots:
    void initTestCase() {
        QVERIFY(FDir.isValid());
        // The SDK was installed into the build by the fixture step before this test.
        const TProgram p =
            Run(QStringLiteral("node"), {FNodeDir + "/fit_tool.mjs", "fixtures", FDir.path()});
        QVERIFY2(p.Code == 0, p.Err.constData());
        // Each of the two recordings is also written as TCX and GPX by gpsbabel, for the
        // three-formats test and the byte-by-byte cuts.
        for (const QString name : {"run_1hz", "smart"}) {
            const QString fit = Fixture(name + ".fit");
            for (const auto& [fmt, ext] :
                 {std::pair{"gtrnctr", ".tcx"}, {"gpx,garminextensions", ".gpx"}}) {
                const TProgram c =
                    Run(QStringLiteral("gpsbabel"), {"-t", "-i", "garmin_fit", "-f", fit, "-o", fmt,
                                                     "-F", Fixture(name + ext)});
                QVERIFY2(c.Code == 0, c.Err.constData());
            }
        }
    }

    void ZoneTime_Cases_data() {
        QTest::addColumn<zones::TZoneBounds>("zones");
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("expected");
        const zones::TZoneBounds touching{133, 143, 143, 157, 157, 171};
        // A single sample holds no time: nothing follows to end its hold.
        QTest::newRow("one sample holds nothing") << kZones << "s 0 140"
                                                  << "";
        // 140 holds 0-1 s in zone 1, 150 holds 1-3 s in zone 2; the last sample holds nothing.
        QTest::newRow("each sample holds until the next") << kZones << "s 0 140; s 1 150; s 3 165"
                                                          << "Z1=1 Z2=2";
        // A span of exactly 30 s equals MaxHoldMs and still counts as moving time.
        QTest::newRow("a gap of 30 s still counts") << kZones << "s 0 140; s 30 140"
                                                    << "Z1=30";
        // 30.5 s exceeds MaxHoldMs and is paused whole; the next second at 140 counts to zone 1.
        QTest::newRow("a gap over 30 s is a pause") << kZones << "s 0 140; s 30.5 140; s 31.5 140"
                                                    << "Z1=1 P=30.5";
        // 140 holds 0-5 s until the stop; the stop to the start is 15 s, and the start to the
        // first sample after it, 20-22 s, is paused too, 17 s in all; 150 then holds 22-25 s.
        QTest::newRow("timer stop to start is a pause")
            << kZones << "s 0 140; stop 5; start 20; s 22 150; s 25 150"
            << "Z1=5 Z2=3 P=17";
        // 140 holds 0-10 s to the stop; 10-12 s stopped and 12-13 s waiting for a sample give 3 s
        // of pause; 13-14 s adds one more second in zone 1.
        QTest::newRow("a short pause by the timer")
            << kZones << "s 0 140; s 9 140; stop 10; start 12; s 13 140; s 14 140"
            << "Z1=11 P=3";
        // Samples at 3 and 4 s fall while stopped and hold nothing; the pause runs from 2 s to the
        // sample at 7 s, 5 s.
        QTest::newRow("samples while stopped hold nothing")
            << kZones << "s 0 140; stop 2; s 3 150; s 4 150; start 6; s 7 150; s 8 150"
            << "Z1=2 Z2=1 P=5";
        // 100 holds 1 s below, 145 2 s in the first gap, 159 3 s in the second, 180 4 s above, and
        // 133 and 171, the outer bounds, 1 s each in zones 1 and 3.
        QTest::newRow("bands around the zones")
            << kZones << "s 0 100; s 1 145; s 3 159; s 6 180; s 10 133; s 11 171; s 12 171"
            << "U=1 Z1=1 G12=2 G23=3 Z3=1 O=4";
        // 143 and 157 are each shared by two zones and count to the higher: 143 holds 2 s in zone
        // 2, 157 3 s in zone 3, 171 one more second there.
        QTest::newRow("a shared bound counts to the higher zone")
            << touching << "s 0 143; s 2 157; s 5 133; s 6 171; s 7 171"
            << "Z1=1 Z2=2 Z3=4";
        // No rate, 19 and 251 hold 2+1+1 s without heart rate; 20 and 250 are still valid and
        // count below and above.
        QTest::newRow("no heart rate is moving time of its own")
            << kZones << "s 0 -; s 2 19; s 3 251; s 4 20; s 5 250; s 6 250"
            << "U=1 O=1 N=4";
        // The second sample at 0 s and the one at 4 s after 5 s are skipped; 140 holds 0-5 s and
        // 150 5-6 s.
        QTest::newRow("duplicate and earlier timestamps are skipped")
            << kZones << "s 0 140; s 0 150; s 5 150; s 4 150; s 6 150"
            << "Z1=5 Z2=1 K=2";
        // The timer stopped before any sample: from the first sample at 1 s to the sample after
        // the start at 4 s, 3 s are paused.
        QTest::newRow("a stop before the first sample")
            << kZones << "stop 0; s 1 140; s 2 140; start 3; s 4 140; s 5 140"
            << "Z1=1 P=3";
        // With these zone settings every rate counts above zone 3 instead of failing.
        QTest::newRow("negative HFmax: every rate is above")
            << zones::ComputeZones(-100, 3, 0, 0) << "s 0 60; s 10 60"
            << "O=10";
        QTest::newRow("tiny HFmax: every rate is above")
            << zones::ComputeZones(1, 0, 1, 0) << "s 0 20; s 10 20"
            << "O=10";
    }
    void ZoneTime_Cases() {
        QFETCH(zones::TZoneBounds, zones);
        QFETCH(QString, script);
        QFETCH(QString, expected);
        const TZoneTime r = Follow(zones, script);
        QCOMPARE(Summary(r), expected);
        // Every row also checks that moving time is exactly the sum of the bands, the time without
        // heart rate included.
        std::int64_t bands = 0;
        for (const std::int64_t b : r.BandMs)
            bands += b;
        QCOMPARE(r.MovingMs, bands);
        // Shares must add up to 1000 tenths whenever there is moving time; with none they are all
        // 0.
        if (r.MovingMs > 0) {
            int shares = 0;
            for (const int s : r.ShareTenths)
                shares += s;
            QCOMPARE(shares, 1000);
        }
    }

    void SessionFileNames_FromTheFormatTable_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("session");
        // Double extensions with gzip count, and a name that only contains an extension somewhere
        // does not.
        for (const char* yes : {"lauf.fit", "LAUF.FIT", "a.tcx.gz", "b.GPX.GZ", "x.y.gpx"})
            QTest::newRow(yes) << QString::fromLatin1(yes) << true;
        for (const char* no : {"lauf.fitx", "a.gz", "fit", "a.zip", "a.fit.gz.bak", ""})
            QTest::newRow(no) << QString::fromLatin1(no) << false;
    }
    void SessionFileNames_FromTheFormatTable() {
        QFETCH(QString, name);
        QFETCH(bool, session);
        QCOMPARE(IsSessionFileName(name.toStdString()), session);
        // The pattern list is fixed as all lower case, then all upper case, plain before gzip.
        QCOMPARE(QString::fromStdString(SessionFilePatterns()),
                 QStringLiteral("*.fit *.tcx *.gpx *.fit.gz *.tcx.gz *.gpx.gz *.FIT *.TCX *.GPX "
                                "*.FIT.GZ *.TCX.GZ *.GPX.GZ"));
    }

    void ShareTenths_LargestRemainder_data() {
        QTest::addColumn<QList<qint64>>("parts");
        QTest::addColumn<QList<int>>("tenths");
        // 1000/3 = 333.33 each: floors give 999 and the one tenth left goes to the earliest of
        // equal remainders.
        QTest::newRow("thirds: the first remainder wins")
            << QList<qint64>{1, 1, 1} << QList<int>{334, 333, 333};
        QTest::newRow("nothing") << QList<qint64>{0, 0} << QList<int>{0, 0};
        // Of 7 parts, 1 gives 142.86 and 2 gives 285.71; floors sum to 997, so 143 first, then 286
        // and 286 by earlier position, the last 2 keeps 285.
        QTest::newRow("largest remainders get the rest")
            << QList<qint64>{1, 2, 2, 2, 0, 0, 0, 0} << QList<int>{143, 286, 286, 285};
        // 1 ms of 36000001 is far below a tenth, so 36 000 000 ms takes all 1000 after its
        // remainder wins.
        QTest::newRow("hours in ms")
            << QList<qint64>{36'000'000, 1, 0, 0} << QList<int>{1000, 0, 0, 0};
    }
    void ShareTenths_LargestRemainder() {
        QFETCH(QList<qint64>, parts);
        QFETCH(QList<int>, tenths);
        // The list fills only its first entries; the rest of the bands stay 0.
        std::array<std::int64_t, BandCount> p{};
        for (qsizetype i = 0; i < parts.size(); ++i)
            p[std::size_t(i)] = parts[i];
        const auto shares = ShareTenths(p);
        for (qsizetype i = 0; i < tenths.size(); ++i)
            QCOMPARE(shares[std::size_t(i)], tenths[i]);
    }

    void Curve_LongSession_StaysSmallWithBreaks() {
        TZoneTimer timer(kZones);
        // 30 hours at 1 Hz, a 60 s pause every 20 minutes.
        std::int64_t t = 0;
        // 108000 samples at 1 Hz are 30 hours; every 1200th step jumps 61 s, beyond MaxHoldMs, so
        // it is a pause.
        for (int i = 0; i < 108000; ++i) {
            t += (i % 1200 == 1199) ? 61000 : 1000;
            // The rate rises by one each minute and wraps every hour, between 120 and 179.
            timer.Sample({t, 120 + (i / 60) % 60});
        }
        const TZoneTime r = timer.Result();
        // The curve must stay within MaxCurvePoints and still keep more than 500 points after 30
        // hours.
        QVERIFY(r.Curve.size() <= MaxCurvePoints);
        QVERIFY(r.Curve.size() > 500);
        int breaks = 0;
        for (std::size_t i = 1; i < r.Curve.size(); ++i) {
            QVERIFY(r.Curve[i].TimeMs >= r.Curve[i - 1].TimeMs);
            breaks += r.Curve[i].HeartRate == NoHeartRate;
        }
        // 90 jumps of 61 s give 90 pauses of 61 s; 89 break points are counted from the second
        // point of the curve on.
        QCOMPARE(breaks, 89);
        QCOMPARE(r.PausedMs, 90 * 61000);
    }

    // Breaks in the curve tell a pause from time without heart rate: each break carries the
    // time without heart rate before it, at the start, in the middle and at the end, and
    // after the curve has been halved many times the breaks still hold all of it.
    void Curve_Breaks_CarryTheirTimeWithoutHeartRate_data() {
        QTest::addColumn<int>("rounds");
        QTest::newRow("short: every break its own") << 1;
        QTest::newRow("30 hours: halved curve") << 45;
    }
    void Curve_Breaks_CarryTheirTimeWithoutHeartRate() {
        QFETCH(int, rounds);
        TZoneTimer timer(kZones);
        std::int64_t t = 0;
        const auto run = [&](int seconds, int rate) {
            for (int i = 0; i < seconds; ++i, t += 1000)
                timer.Sample({t, rate});
        };
        // A rate of 0 is outside 20-250, so these 60 s count as time without heart rate.
        run(60, 0); // a strap not yet on: 60 s without heart rate
        for (int r = 0; r < rounds; ++r) {
            run(600, 130);
            // 255 is out of range too: 120 s without heart rate in the middle of each round.
            run(120, 255); // a dropout: 120 s
            run(600, 150);
            t += 120000; // a pause of two minutes after the last sample's second
            run(600, 140);
        }
        // Of the last 60 samples only 59 hold time, since the final one holds nothing.
        run(60, 0); // the strap off before the watch stops: 59 s hold time
        const TZoneTime r = timer.Result();
        QVERIFY(r.Curve.size() <= MaxCurvePoints);
        std::vector<std::int64_t> breaks;
        for (std::size_t i = 0; i < r.Curve.size(); ++i) {
            if (i > 0)
                QVERIFY(r.Curve[i].TimeMs >= r.Curve[i - 1].TimeMs);
            if (r.Curve[i].HeartRate == NoHeartRate)
                breaks.push_back(r.Curve[i].WeightMs);
        }
        std::int64_t sum = 0;
        for (const std::int64_t b : breaks)
            sum += b;
        QCOMPARE(sum, r.BandMs[BandNoHeartRate]);
        // With one round: 60000 at the start, 120000 of dropout and 59000 at the end give 239000
        // ms.
        QCOMPARE(r.BandMs[BandNoHeartRate], 60000 + rounds * 120000 + 59000);
        QCOMPARE(r.PausedMs, rounds * 121000); // from the last sample before it
        if (rounds == 1) {
            // One break per span without heart rate, and the pause a break of its own carrying 0
            // ms.
            QCOMPARE(breaks, (std::vector<std::int64_t>{60000, 120000, 0, 59000}));
            QCOMPARE(r.Curve.front().HeartRate, NoHeartRate);
            QCOMPARE(r.Curve.back().HeartRate, NoHeartRate);
        }
    }

    void XmlTime_Forms_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("ms");
        QTest::newRow("Z") << "2024-08-31T00:53:20Z" << qint64(1725065600000);
        QTest::newRow("fraction") << "2024-08-31T00:53:20.25Z" << qint64(1725065600250);
        // An offset is taken out: 02:53:20 at +02:00 is the same instant as 00:53:20 UTC.
        QTest::newRow("offset") << "2024-08-31T02:53:20+02:00" << qint64(1725065600000);
        QTest::newRow("no zone is UTC") << "2024-08-31T00:53:20" << qint64(1725065600000);
        QTest::newRow("garbage") << "31.08.2024 00:53" << qint64(-1);
        // A value outside the calendar is refused, not carried over into the next year.
        QTest::newRow("month 13") << "2024-13-31T00:53:20Z" << qint64(-1);
    }
    void XmlTime_Forms() {
        QFETCH(QString, text);
        QFETCH(qint64, ms);
        const auto t = ParseXmlTime(text.toStdString());
        QCOMPARE(t.value_or(-1), ms);
    }

    // The table-driven CRC against the polynomial bit by bit, for every length around the
    // blocks it takes at once and carried on across any split.
    void FitCrc_AnyLengthAndSplit_EqualsBitByBit() {
        std::vector<std::uint8_t> bytes(70);
        std::uint32_t seed = 12345;
        // A fixed linear congruential sequence fills 70 bytes, so every run checks the same data.
        for (std::uint8_t& b : bytes)
            b = std::uint8_t((seed = seed * 1103515245u + 12345u) >> 16);
        // The reference works bit by bit, low bit first, with the reflected polynomial 0xA001 and
        // a start value of 0.
        const auto bitwise = [&](std::size_t n) {
            std::uint16_t crc = 0;
            for (std::size_t i = 0; i < n; ++i) {
                crc ^= bytes[i];
                for (int k = 0; k < 8; ++k)
                    crc = std::uint16_t((crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1);
            }
            return crc;
        };
        // Lengths from 0 to 70 bytes; an empty range must give 0.
        for (std::size_t n = 0; n <= bytes.size(); ++n) {
            const std::uint16_t want = bitwise(n);
            QCOMPARE(fit::Crc(0, bytes.data(), n), want);
            // The CRC of the first part is the start value for the rest, so the state must carry
            // across any cut.
            for (std::size_t cut = 1; cut < n; cut += 7)
                QCOMPARE(fit::Crc(fit::Crc(0, bytes.data(), cut), bytes.data() + cut, n - cut),
                         want);
        }
    }

    void BrokenFiles_HaveTheirMessage_data() {
        using namespace fitbytes;
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message");
        const QByteArray run = SmallRun();
        QByteArray crc = run;
        // The last byte is the high byte of the file CRC that Wrap appends.
        crc[crc.size() - 1] = char(crc[crc.size() - 1] ^ 0x55);
        QByteArray header0 = run, header255 = run;
        header0[0] = 0;
        header255[0] = char(255);
        QByteArray headerCrc = run;
        // Wrap puts the header CRC right after the first 12 header bytes; byte 12 is its low byte.
        headerCrc[12] = char(headerCrc[12] ^ 1);
        // A record with local type 0 comes before the definition of that type.
        QByteArray before = Wrap(Record(1094000000u, 140) + RecordDefinition());
        QByteArray bigDef;
        bigDef.append(char(0x41));
        bigDef.append(QByteArray::fromHex("00000100ff"));
        for (int i = 0; i < 255; ++i)
            bigDef.append(char(i)).append(char(255)).append(char(0x0D));
        // 771 bytes of definition, 1 byte of message header and 65025 bytes of content make the
        // 65797 bytes the header announces.
        const QByteArray bigData = bigDef + QByteArray(1, char(1)) + QByteArray(255 * 255, 'x');
        // Passing "%1" as the first argument keeps the placeholder for the path, filled in by the
        // test method; the reason fills %2.
        const QString f = QStringLiteral("Datei \"%1\" ist keine gültige FIT-Datei (%2).");
        QTest::newRow("empty") << QByteArray() << "Datei \"%1\" ist leer.";
        QTest::newRow("wrong CRC") << crc << f.arg("%1", "Prüfsumme falsch");
        QTest::newRow("wrong header CRC")
            << headerCrc << f.arg("%1", "Prüfsumme des Dateikopfs falsch");
        QTest::newRow("header size 0")
            << header0 << f.arg("%1", "Dateikopf mit 0 statt 12 oder 14 Bytes");
        QTest::newRow("header size 255")
            << header255 << f.arg("%1", "Dateikopf mit 255 statt 12 oder 14 Bytes");
        QTest::newRow("data before its definition")
            << before
            << f.arg("%1", "eine Datennachricht kommt vor ihrer Definition (lokaler Typ 0)");
        // The file CRC is chopped off and the announced data size set to its largest value,
        // 4294967295.
        QByteArray huge = Wrap(RecordDefinition()).chopped(2);
        huge.replace(4, 4, QByteArray(4, char(0xFF)));
        {
            // The header CRC is recomputed over the altered size, so only the size is wrong: 14
            // header bytes and a 12-byte definition end the file after 26.
            const std::uint16_t c =
                fit::Crc(0, reinterpret_cast<const std::uint8_t*>(huge.constData()), 12);
            huge[12] = char(c & 0xFF);
            huge[13] = char(c >> 8);
        }
        QTest::newRow("data size of 4 GiB, no record before the end")
            << huge
            << f.arg("%1", "sie endet nach 26 Bytes mitten in den Daten, ihr Dateikopf "
                           "kündigt 4294967295 Bytes Daten an");
        QTest::newRow("255 fields, cut short")
            << Wrap(bigData).left(2000)
            << f.arg("%1", "sie endet nach 2000 Bytes mitten in den Daten, ihr "
                           "Dateikopf kündigt 65797 Bytes Daten an");
        QTest::newRow("255 fields, whole, without records")
            << Wrap(bigData) << "Datei \"%1\" enthält keine Messpunkte.";
        // Only the 14 header bytes of an empty file: the data size is 0 but the file CRC never
        // comes.
        QTest::newRow("a mere FIT header")
            << Wrap({}).left(14) << f.arg("%1", "die Prüfsumme am Ende fehlt");
        // "garbage" adds 7 bytes after a whole file.
        QTest::newRow("trailing bytes")
            << run + "garbage"
            << f.arg("%1", "nach dem Ende der FIT-Daten folgen 7 Bytes, die "
                           "keine FIT-Datei sind");
        // The name ends in .fit but the content is neither format; the message treats it as FIT.
        QTest::newRow("neither format, named .fit")
            << QByteArray("name;hfmax\nAnna;180\n")
            << f.arg("%1", "die Kennung \".FIT\" im Dateikopf fehlt");
        QTest::newRow("billion laughs")
            << QByteArray("<?xml version=\"1.0\"?><!DOCTYPE gpx [<!ENTITY a \"ha\"><!ENTITY b "
                          "\"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">]><gpx>&b;</gpx>")
            << "Datei \"%1\" ist keine gültige GPX-Datei (sie deklariert XML-Entitäten; solche "
               "Dateien werden nicht gelesen).";
        QTest::newRow("XML cut short")
            << QByteArray("<?xml version=\"1.0\"?><TrainingCenterDatabase><Activities>")
            << "Datei \"%1\" ist keine gültige TCX-Datei (sie endet mitten im Dokument).";
        QTest::newRow("another XML")
            << QByteArray("<html><body/></html>")
            << "Datei \"%1\" ist weder FIT noch TCX noch GPX (XML mit dem Wurzelelement <html>).";
        QTest::newRow("a day the month does not have")
            << QByteArray("<gpx><trk><trkseg><trkpt><time>2024-02-31T10:00:00Z</time></trkpt>"
                          "</trkseg></trk></gpx>")
            << "Datei \"%1\" ist keine gültige GPX-Datei (Zeile 1: keine gültige Zeitangabe "
               "\"2024-02-31T10:00:00Z\").";
        QTest::newRow("29 February outside a leap year")
            << QByteArray("<gpx><trk><trkseg><trkpt><time>2023-02-29T10:00:00Z</time></trkpt>"
                          "</trkseg></trk></gpx>")
            << "Datei \"%1\" ist keine gültige GPX-Datei (Zeile 1: keine gültige Zeitangabe "
               "\"2023-02-29T10:00:00Z\").";
        // 300 nested elements inside gpx exceed the bound of 256 levels.
        QTest::newRow("elements nested too deep")
            << QByteArray("<gpx>") + QByteArray("<a>").repeated(300)
            << "Datei \"%1\" ist keine gültige GPX-Datei (Zeile 1: Elemente sind tiefer als "
               "256 Ebenen verschachtelt).";
        // 5 MiB of digits as one heart rate exceed the 4 MiB bound on a single text.
        QTest::newRow("a heart rate of megabytes")
            << QByteArray("<gpx><trk><trkseg><trkpt><time>2024-02-29T10:00:00Z</time><hr>") +
                   QByteArray(5 << 20, '1') + "</hr></trkpt></trkseg></trk></gpx>"
            << "Datei \"%1\" ist keine gültige GPX-Datei (Zeile 1: ein Text, Kommentar oder "
               "Element ist länger als 4 MiB).";
        // Every "--" becomes "-x" because "--" may not stand inside an XML comment; so the comment
        // is well formed and only its length is at fault.
        QTest::newRow("a comment of megabytes")
            << QByteArray("<gpx><!--") + QByteArray(5 << 20, '-').replace("--", "-x") + "--></gpx>"
            << "Datei \"%1\" ist keine gültige GPX-Datei (Zeile 1: ein Text, Kommentar oder "
               "Element ist länger als 4 MiB).";
        QTest::newRow("bad time")
            << QByteArray(
                   "<gpx><trk><trkseg><trkpt><time>gestern</time></trkpt></trkseg></trk></gpx>")
            << "Datei \"%1\" ist keine gültige GPX-Datei (Zeile 1: keine gültige Zeitangabe "
               "\"gestern\").";
        QTest::newRow("GPX without heart rate")
            << QByteArray("<gpx><trk><trkseg><trkpt><time>2024-08-31T00:53:20Z</time></trkpt>"
                          "<trkpt><time>2024-08-31T00:53:21Z</time></trkpt></trkseg></trk></gpx>")
            << "Datei \"%1\" enthält keine Herzfrequenz.";
    }
    void BrokenFiles_HaveTheirMessage() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        // Every row is written as broken.fit; the XML rows are still named GPX or TCX, so the
        // format comes from the content here.
        const QString path = FDir.filePath(QStringLiteral("broken.fit"));
        QVERIFY(Write(path, bytes));
        QCOMPARE(MessageOf(path), message.arg(path));
    }

    // A file cut anywhere is either refused with its message (nothing whole before the cut)
    // or read up to the cut: what it hands on is exactly what the whole file hands on first,
    // and the cut is named.
    void BrokenFiles_CutAtEveryByte_ReadUpToTheCut_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("step");
        QTest::newRow("FIT with developer fields") << "devfields.fit" << 7;
        QTest::newRow("FIT, strap beats at the end") << "swim_hr.fit" << 61;
        // XML is read again from its start for every cut: fewer, wider steps.
        QTest::newRow("TCX") << "run_1hz.tcx" << 20011;
        QTest::newRow("GPX") << "smart.gpx" << 19997;
    }
    void BrokenFiles_CutAtEveryByte_ReadUpToTheCut() {
        QFETCH(QString, file);
        QFETCH(int, step);
        const QByteArray whole = ReadAll(Fixture(file));
        // A short name with the fixture's extension, which the error messages then carry.
        const QString name = QStringLiteral("x.") + file.section(u'.', -1);
        TRecorder all;
        ReadSessionBytes(std::string_view(whole.constData(), std::size_t(whole.size())),
                         name.toStdString(), all);
        int read = 0;
        // Every cut in the first 400 bytes, then every step bytes, up to 2 bytes before the end.
        for (qsizetype n = 0; n < whole.size() - 2; n += (n < 400 ? 1 : step)) {
            TRecorder cut;
            TZoneTimer timer(kZones);
            try {
                const std::string_view bytes(whole.constData(), std::size_t(n));
                // The same bytes are read twice, once into the recorder and once into the timer,
                // so both sinks see the same cut.
                ReadSessionBytes(bytes, name.toStdString(), cut);
                ReadSessionBytes(bytes, name.toStdString(), timer);
            } catch (const ESessionError& e) {
                // A refusal must be a "Datei ... ist" message, and is only allowed when not one
                // sample came before it.
                QVERIFY2(e.Message().startsWith(QStringLiteral("Datei \"%1\" ist").arg(name)),
                         qPrintable(e.Message()));
                QVERIFY(cut.Samples.empty());
                continue;
            }
            ++read;
            QVERIFY(!cut.Samples.empty());
            // A cut file never hands on more samples than the whole one.
            QVERIFY2(cut.Samples.size() <= all.Samples.size(), qPrintable(QString::number(n)));
            for (std::size_t i = 0; i < cut.Samples.size(); ++i) {
                QCOMPARE(cut.Samples[i].TimeMs, all.Samples[i].TimeMs);
                // Beats after the cut may still change the last records' rate, as they
                // would in the SDK's merge of the same bytes.
                if (file != u"swim_hr.fit")
                    QCOMPARE(cut.Samples[i].HeartRate, all.Samples[i].HeartRate);
            }
            const TZoneTime r = timer.Result();
            // The cut is named as the time from the first to the last sample read.
            QCOMPARE(r.TruncatedAfterMs, cut.Samples.back().TimeMs - cut.Samples.front().TimeMs);
        }
        QVERIFY(read > 0);
    }

    // Cut at message boundaries and inside messages: the SDK reads the same records up to
    // the cut, and the time in zone is the whole file's up to there, within a second.
    void Truncated_AgreesWithTheSdk() {
        const QByteArray whole = ReadAll(Fixture("run_1hz.fit"));
        const TZoneTime full =
            ZoneTimeOfFile(QFile::encodeName(Fixture("run_1hz.fit")).toStdString(), kZones);
        // Cuts at fixed fractions of the size land at message boundaries as well as inside
        // messages.
        for (const double at : {0.1, 0.25, 0.5, 0.77, 0.999}) {
            const QString path = FDir.filePath(QStringLiteral("cut_%1.fit").arg(at));
            QVERIFY(Write(path, whole.left(qsizetype(double(whole.size()) * at))));
            const TPoints ours = OurPoints(path);
            QCOMPARE(ours, SdkPoints(path));
            const TZoneTime r = ZoneTimeOfFile(QFile::encodeName(path).toStdString(), kZones);
            QVERIFY(r.TruncatedAfterMs >= 0);
            QCOMPARE(QString::fromStdString(TruncationText(r)),
                     QStringLiteral("Datei nach %1 abgeschnitten – ausgewertet bis dort")
                         .arg(QString::fromStdString(DurationText(r.TruncatedAfterMs))));
            // The whole file's bands up to the cut: the same samples, less the last one's
            // hold, which nothing after the cut ends.
            std::int64_t moving = 0;
            for (std::size_t b = 0; b < BandCount; ++b) {
                QVERIFY(r.BandMs[b] <= full.BandMs[b]);
                moving += r.BandMs[b];
            }
            // Moving and paused time together reach the last whole sample within one second.
            QVERIFY(std::llabs(moving + r.PausedMs - r.TruncatedAfterMs) <= 1000);
        }
    }

    // A definition may name a field many times; the later value wins, as in the SDK, and no
    // count of fields on any local type reaches another type's plan or the running CRC.
    void RepeatedFields_EveryLocalType_LaterValueWins() {
        using namespace fitbytes;
        for (const int repeats : {2, 9, 12, 50, 254}) {
            for (int local = 0; local < 16; ++local) {
                // The neighbouring local type wraps from 15 to 0.
                const int other = (local + 1) % 16;
                QByteArray data;
                // An event definition on the neighbouring local type, used after the record.
                data.append(char(0x40 | other)).append(QByteArray::fromHex("0000150003"));
                data.append(QByteArray::fromHex("fd0486000100010100"));
                data.append(char(0x40 | local)).append(QByteArray::fromHex("00001400"));
                data.append(char(1 + repeats)).append(QByteArray::fromHex("fd0486"));
                for (int i = 0; i < repeats; ++i)
                    data.append(QByteArray::fromHex("030102"));
                // Three records; earlier copies of the field carry 90 and only the last carries
                // 150+k, so the later value wins and gives 150, 151, 152.
                for (int k = 0; k < 3; ++k) {
                    data.append(char(local));
                    Put(data, 1094000000u + std::uint32_t(k), 4);
                    for (int i = 0; i < repeats; ++i)
                        data.append(char(i + 1 == repeats ? 150 + k : 90));
                }
                // A timer stop on the other type, after the records.
                data.append(char(other));
                Put(data, 1094000003u, 4);
                data.append(char(0)).append(char(4));
                const QByteArray file = Wrap(data);
                TRecorder r;
                ReadSessionBytes(std::string_view(file.constData(), std::size_t(file.size())),
                                 "r.fit", r);
                QCOMPARE(r.Samples.size(), std::size_t(3));
                for (int k = 0; k < 3; ++k)
                    QCOMPARE(r.Samples[std::size_t(k)].HeartRate, 150 + k);
                QCOMPARE(r.Timers.size(), std::size_t(1));
                QCOMPARE(r.Timers[0].second, false);
                // Only two of the 80 combinations are compared with the SDK as well, since each
                // comparison runs node.
                if (local == 15 && (repeats == 12 || repeats == 254)) {
                    const QString path = FDir.filePath(QStringLiteral("repeated.fit"));
                    QVERIFY(Write(path, file));
                    QCOMPARE(OurPoints(path), SdkPoints(path));
                }
            }
        }
    }

    // Timestamps defined with other types than the profile's: whole seconds in range are
    // read, anything else (negative, beyond 32 bits, fractions, NaN) is no time at all.
    void Timestamps_OfOtherTypes_AreReadOrDropped_data() {
        QTest::addColumn<QByteArray>("field"); // size and base type
        QTest::addColumn<QByteArray>("value"); // little-endian
        QTest::addColumn<bool>("placed");
        QTest::newRow("uint64 in range")
            << QByteArray::fromHex("088f") << QByteArray::fromHex("801d354100000000") << true;
        QTest::newRow("uint64 beyond 32 bits")
            << QByteArray::fromHex("088f") << QByteArray::fromHex("0000000000000080") << false;
        QTest::newRow("sint64 negative")
            << QByteArray::fromHex("088e") << QByteArray::fromHex("00000000000000c0") << false;
        QTest::newRow("float64 in range")
            << QByteArray::fromHex("0889") << QByteArray::fromHex("00000060474dd041") << true;
        QTest::newRow("float64 huge")
            << QByteArray::fromHex("0889") << QByteArray::fromHex("9c7500883ce4377e") << false;
        QTest::newRow("float32 with a fraction")
            << QByteArray::fromHex("0488") << QByteArray::fromHex("0000c03f") << false;
    }
    void Timestamps_OfOtherTypes_AreReadOrDropped() {
        using namespace fitbytes;
        QFETCH(QByteArray, field);
        QFETCH(QByteArray, value);
        QFETCH(bool, placed);
        // A definition with a timestamp of the row's size and base type, and a heart rate.
        QByteArray data = QByteArray::fromHex("4000001400") + char(2) + char(0xfd) + field +
                          QByteArray::fromHex("030102");
        for (int k = 0; k < 2; ++k)
            data += char(0) + value + char(140);
        const QByteArray file = Wrap(data);
        TRecorder r;
        ReadSessionBytes(std::string_view(file.constData(), std::size_t(file.size())), "t.fit", r);
        QCOMPARE(r.Samples.size(), placed ? std::size_t(2) : std::size_t(0));
        if (placed)
            QCOMPARE(r.Samples[0].TimeMs,
                     (std::int64_t(1094000000) + fit::EpochOffsetSeconds) * 1000);
    }

    // Fields defined with a base type the profile does not give them (signed, 64-bit,
    // floating) hold values no conversion may take as they are: a heart rate of 3e9, a
    // negative one, a strap's beat time of 1e300 or below zero are no values, and the
    // records around them are read as ever (a sanitizer build aborted on the large ones).
    void OddBaseTypes_ReadWithoutOverflow_data() {
        QTest::addColumn<QByteArray>("rateField"); // the record's heart rate: size, base type
        QTest::addColumn<QByteArray>("rate");
        QTest::addColumn<QByteArray>("beatTime"); // an hr message's event_timestamp, float64
        QTest::newRow("rate float64 3e9")
            << QByteArray::fromHex("0889") << QByteArray::fromHex("000000c00b5ae641")
            << QByteArray();
        QTest::newRow("rate sint8 -5")
            << QByteArray::fromHex("0101") << QByteArray::fromHex("fb") << QByteArray();
        QTest::newRow("beat time 1e300") << QByteArray::fromHex("0102") << QByteArray::fromHex("8c")
                                         << QByteArray::fromHex("9c7500883ce4377e");
        QTest::newRow("beat time -1") << QByteArray::fromHex("0102") << QByteArray::fromHex("8c")
                                      << QByteArray::fromHex("000000000000f0bf");
    }
    void OddBaseTypes_ReadWithoutOverflow() {
        using namespace fitbytes;
        QFETCH(QByteArray, rateField);
        QFETCH(QByteArray, rate);
        QFETCH(QByteArray, beatTime);
        QByteArray data = QByteArray::fromHex("4000001400") + char(2) +
                          QByteArray::fromHex("fd048603") + rateField;
        for (int k = 0; k < 2; ++k)
            data += QByteArray(1, char(0)) + char(0x80 + k) + QByteArray::fromHex("1d3541") + rate;
        if (!beatTime.isEmpty())
            data += QByteArray::fromHex("41000084000109088901") + beatTime;
        const QByteArray file = Wrap(data);
        TRecorder r;
        ReadSessionBytes(std::string_view(file.constData(), std::size_t(file.size())), "t.fit", r);
        QCOMPARE(r.Samples.size(), std::size_t(2));
        const int heartRate = r.Samples[0].HeartRate;
        // Without beats the odd rate must come out as no rate or as one above MaxValidHeartRate,
        // which the timer counts without heart rate; with a bad beat time the record keeps its own
        // 140.
        if (beatTime.isEmpty())
            QVERIFY(heartRate == NoHeartRate || heartRate > MaxValidHeartRate);
        else
            QCOMPARE(heartRate, 140);
    }

    // A strap's beats in hr messages (anchored, then 12-bit differences) are merged into
    // records without heart rate exactly as the SDK merges them.
    void Fixtures_StrapBeats_MergedAsTheSdk_data() {
        QTest::addColumn<QString>("file");
        QTest::newRow("pool swim") << "swim_hr.fit";
        QTest::newRow("triathlon") << "triathlon.fit";
    }
    void Fixtures_StrapBeats_MergedAsTheSdk() {
        QFETCH(QString, file);
        const QJsonObject sdk = SdkDecode(Fixture(file));
        // The SDK itself must decode the fixture without errors, so the merged points are a fair
        // reference.
        QCOMPARE(sdk["errors"].toArray().size(), 0);
        TPoints merged;
        for (const QJsonValue& v : sdk["merged"].toArray()) {
            const QJsonArray r = v.toArray();
            merged.append({(qint64(r[0].toDouble()) + fit::EpochOffsetSeconds) * 1000,
                           r[1].isNull() ? NoHeartRate : r[1].toInt()});
        }
        QCOMPARE(OurPoints(Fixture(file)), merged);
        const TZoneTime t = ZoneTimeOfFile(QFile::encodeName(Fixture(file)).toStdString(), kZones);
        // Only a record or two at the ends of the swim stay without heart rate.
        QVERIFY2(t.BandMs[BandNoHeartRate] <= 10000, qPrintable(Summary(t)));
    }

    void Fixtures_Triathlon_EachLegWithItsSportAndTime() {
        const TZoneTime t =
            ZoneTimeOfFile(QFile::encodeName(Fixture("triathlon.fit")).toStdString(), kZones);
        QCOMPARE(t.Sport, SportMultisport);
        QCOMPARE(QString::fromStdString(SportName(t.Sport)), QStringLiteral("Multisport"));
        QCOMPARE(t.Legs.size(), std::size_t(4));
        const QJsonArray sdk = SdkDecode(Fixture("triathlon.fit"))["sessions"].toArray();
        QCOMPARE(sdk.size(), 4);
        // The last record holds until the timer stops at 2400 s.
        const std::int64_t moving[] = {600000, 60000, 1140000, 600000};
        std::array<std::int64_t, BandCount> bands{};
        for (std::size_t i = 0; i < 4; ++i) {
            const TLegTime& leg = t.Legs[i];
            QCOMPARE(leg.Sport, sdk[qsizetype(i)]["sport"].toInt());
            QCOMPARE(leg.SubSport, sdk[qsizetype(i)]["subSport"].toInt());
            QCOMPARE(leg.StartMs,
                     (qint64(sdk[qsizetype(i)]["start"].toDouble()) + fit::EpochOffsetSeconds) *
                         1000);
            QCOMPARE(leg.MovingMs, moving[i]);
            for (std::size_t b = 0; b < BandCount; ++b)
                bands[b] += leg.BandMs[b];
        }
        // The legs' bands together must equal the session's bands.
        QCOMPARE(bands, t.BandMs);
        QCOMPARE(QString::fromStdString(SportLabel(t.Legs[0].Sport, t.Legs[0].SubSport)),
                 QStringLiteral("Schwimmen (Freiwasser)"));
        QCOMPARE(QString::fromStdString(SportLabel(15, 14)), QStringLiteral("Rudern (Rudergerät)"));
        // Other zones re-judge each leg from its own rates.
        const TZoneTime other = WithZones(t, zones::ComputeZones(200, 3, 0, 0));
        std::array<std::int64_t, BandCount> otherBands{};
        for (const TLegTime& leg : other.Legs)
            for (std::size_t b = 0; b < BandCount; ++b)
                otherBands[b] += leg.BandMs[b];
        QCOMPARE(otherBands, other.BandMs);
    }

    // A 5-second spike and a 5-second drop in ten hours: the reduced curve keeps both at
    // their height, as the SDK's records have them.
    void Fixtures_SpikeInTenHours_KeptInTheCurve() {
        const TZoneTime t =
            ZoneTimeOfFile(QFile::encodeName(Fixture("spike_10h.fit")).toStdString(), kZones);
        QVERIFY(t.Curve.size() <= MaxCurvePoints);
        // Break points carry no rate and are skipped; every other point's range is gathered.
        int low = 1000, high = 0;
        std::int64_t weight = 0;
        for (const TCurvePoint& p : t.Curve) {
            if (p.HeartRate == NoHeartRate)
                continue;
            low = std::min(low, p.Low);
            high = std::max(high, p.High);
            weight += p.WeightMs;
            QVERIFY(p.Low <= p.HeartRate && p.HeartRate <= p.High);
        }
        int sdkLow = 1000, sdkHigh = 0;
        for (const auto& point : SdkPoints(Fixture("spike_10h.fit"))) {
            sdkLow = std::min(sdkLow, point.second);
            sdkHigh = std::max(sdkHigh, point.second);
        }
        // Lowest and highest in the reduced curve must equal those of all the SDK's records.
        QCOMPARE(high, sdkHigh);
        QCOMPARE(low, sdkLow);
        QCOMPARE(t.MaxHeartRate, 196);
        // The curve's weights cover the moving time that has a heart rate, not more and not less.
        QCOMPARE(weight, t.MovingMs - t.BandMs[BandNoHeartRate]);
    }

    void Gzip_BombAndDamage_AreRefused() {
        // A GPX of 64 MiB of blanks packs into some 64 KiB: refused long before it is
        // unpacked.
        const QString zeros = FDir.filePath(QStringLiteral("blanks.gpx"));
        {
            QFile f(zeros);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("<?xml version=\"1.0\"?><gpx>");
            // Blanks between empty elements: no single token near the bound on its length.
            const QByteArray mib = (QByteArray(1020, ' ') + "<a/>").repeated(1024);
            for (int i = 0; i < 64; ++i)
                f.write(mib);
        }
        QCOMPARE(Run(QStringLiteral("gzip"), {"-f", zeros}).Code, 0);
        const QString bomb = zeros + ".gz";
        QVERIFY(MessageOf(bomb).contains(u"Entpackbombe"));
        QVERIFY(MessageOf(bomb).startsWith(
            QStringLiteral("Datei \"%1\" wird nicht entpackt").arg(bomb)));

        const QString tcx = Fixture("run_1hz.tcx");
        // -k keeps the TCX beside its .gz, for the later tests that read the fixture.
        QCOMPARE(Run(QStringLiteral("gzip"), {"-k", "-f", tcx}).Code, 0);
        const QByteArray gz = ReadAll(tcx + ".gz");
        const QString cut = FDir.filePath(QStringLiteral("cut.tcx.gz"));
        // Cut in its middle: the points before are read, and the cut is named.
        QVERIFY(Write(cut, gz.left(gz.size() / 2)));
        const TZoneTime half = ZoneTimeOfFile(QFile::encodeName(cut).toStdString(), kZones);
        // Half the archive still yields over 100 samples and a named cut.
        QVERIFY(half.TruncatedAfterMs > 0 && half.Samples > 100);
        // Cut before its first point: nothing to analyse.
        QVERIFY(Write(cut, gz.left(300)));
        QCOMPARE(MessageOf(cut),
                 QStringLiteral("Datei \"%1\" ist kein vollständiges gzip-Archiv (es "
                                "endet mitten im gepackten Inhalt).")
                     .arg(cut));
        QByteArray damaged = gz;
        // Gzip ends with its CRC-32 and then the size; 6 bytes from the end lies in the CRC-32.
        damaged[damaged.size() - 6] = char(damaged[damaged.size() - 6] ^ 0xFF); // its CRC-32
        QVERIFY(Write(cut, damaged));
        QCOMPARE(MessageOf(cut), QStringLiteral("Datei \"%1\" ist kein gültiges gzip-Archiv (die "
                                                "gepackten Daten sind beschädigt).")
                                     .arg(cut));
    }

    void SpecialPaths_AreRefusedWithoutBlocking() {
        QCOMPARE(MessageOf(FDir.path()),
                 QStringLiteral("Datei \"%1\" ist ein Verzeichnis, keine Aufzeichnung.")
                     .arg(FDir.path()));
        const QString fifo = FDir.filePath(QStringLiteral("fifo.fit"));
        // A FIFO without a writer would block a plain open; the message must come without that.
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        QCOMPARE(MessageOf(fifo),
                 QStringLiteral("Datei \"%1\" ist keine gewöhnliche Datei.").arg(fifo));
        const QString missing = FDir.filePath(QStringLiteral("fehlt.fit"));
        // Only the start is compared; the system's reason follows it.
        QVERIFY(MessageOf(missing).startsWith(
            QStringLiteral("Datei \"%1\" kann nicht geöffnet werden: ").arg(missing)));
    }

    void LargeGpxWithoutHeartRate_IsRefusedAtTheEnd() {
        // Streamed: 40 MB of points read through a buffer of a fraction of that.
        const QString path = FDir.filePath(QStringLiteral("gross.gpx"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("<?xml version=\"1.0\"?>\n<gpx version=\"1.0\"><trk><trkseg>\n");
        QByteArray chunk;
        for (int i = 0; i < 1000; ++i)
            chunk += "<trkpt lat=\"52.5\" "
                     "lon=\"13.4\"><ele>40</ele><time>2024-08-31T00:53:20Z</time></trkpt>\n";
        // 500 chunks of 1000 points, 500000 points with time but no heart rate, refused only once
        // all are read.
        for (int i = 0; i < 500; ++i)
            f.write(chunk);
        f.write("</trkseg></trk></gpx>\n");
        f.close();
        QCOMPARE(MessageOf(path),
                 QStringLiteral("Datei \"%1\" enthält keine Herzfrequenz.").arg(path));
    }

    void Fixtures_EqualTheSdkAndGpsbabel_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("sdkTwin"); // the file the SDK decodes instead, if any
        QTest::addColumn<bool>("babel");
        QTest::newRow("1 Hz") << "run_1hz.fit"
                              << "" << true;
        QTest::newRow("smart recording") << "smart.fit"
                                         << "" << true;
        QTest::newRow("timer stops") << "timer.fit"
                                     << "" << true;
        QTest::newRow("developer fields") << "devfields.fit"
                                          << "" << true;
        QTest::newRow("big-endian") << "bigendian.fit"
                                    << "" << true;
        QTest::newRow("chained") << "chained.fit"
                                 << "" << false;
        // The SDK's Decoder does not read compressed timestamps, and gpsbabel does not roll
        // them over: both are compared on the twin with full timestamps.
        QTest::newRow("compressed timestamps") << "compressed.fit"
                                               << "raw_twin.fit" << false;
    }
    void Fixtures_EqualTheSdkAndGpsbabel() {
        QFETCH(QString, file);
        QFETCH(QString, sdkTwin);
        QFETCH(bool, babel);
        const TPoints ours = OurPoints(Fixture(file));
        const QString reference = Fixture(sdkTwin.isEmpty() ? file : sdkTwin);
        const QJsonObject sdk = SdkDecode(reference);
        QVERIFY(sdk["integrity"].toBool());
        QCOMPARE(sdk["errors"].toArray().size(), 0);
        // At least 300 points, so that equal lists are not trivially equal.
        QVERIFY(ours.size() >= 300);
        QCOMPARE(ours, SdkPoints(reference));
        if (babel)
            QCOMPARE(ours, BabelPoints(Fixture(file)));
        else if (!sdkTwin.isEmpty())
            QCOMPARE(ours, BabelPoints(reference));

        TRecorder r;
        ReadSessionFile(QFile::encodeName(Fixture(file)).toStdString(), r);
        QCOMPARE(r.SportSeen, sdk["sport"].toInt());
        QList<QPair<qint64, bool>> timers, sdkTimers;
        for (const auto& [t, running] : r.Timers)
            timers.append({t, running});
        for (const QJsonValue& v : sdk["events"].toArray()) {
            const QJsonArray e = v.toArray();
            // Events whose second entry is 0 are taken as timer events, a third entry of 0 as
            // running, to compare with the reader's Timers.
            if (e[1].toInt() == 0)
                sdkTimers.append({(qint64(e[0].toDouble()) + fit::EpochOffsetSeconds) * 1000,
                                  e[2].toInt() == 0});
        }
        QCOMPARE(timers, sdkTimers);
    }

    void Fixtures_TimerStops_ArePauses() {
        const TZoneTime r =
            ZoneTimeOfFile(QFile::encodeName(Fixture("timer.fit")).toStdString(), kZones);
        // Points 0...899 at 1 Hz without those in the stops (300, 360) and (600, 620).
        QCOMPARE(r.PausedMs, 80000);
        QCOMPARE(r.MovingMs, 819000);
        QCOMPARE(r.Sport, SportRunning);
    }

    void Fixtures_ThreeFormats_SameTimeInZone_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("1 Hz") << "run_1hz";
        QTest::newRow("smart recording") << "smart";
    }
    void Fixtures_ThreeFormats_SameTimeInZone() {
        QFETCH(QString, name);
        const auto of = [&](const QString& file) {
            return ZoneTimeOfFile(QFile::encodeName(Fixture(file)).toStdString(), kZones);
        };
        const TZoneTime fit = of(name + ".fit");
        // The GPX fixture is also gzipped, kept beside it, so the .gpx.gz row reads it.
        QCOMPARE(Run(QStringLiteral("gzip"), {"-k", "-f", Fixture(name + ".gpx")}).Code, 0);
        for (const QString other : {".tcx", ".gpx", ".gpx.gz"}) {
            const TZoneTime r = of(name + other);
            QCOMPARE(Summary(r), Summary(fit));
            QCOMPARE(r.ShareTenths, fit.ShareTenths);
            QCOMPARE(r.MaxHeartRate, fit.MaxHeartRate);
            QCOMPARE(r.Samples, fit.Samples);
        }
        QVERIFY(fit.BandMs[BandZone1] > 0 && fit.BandMs[BandZone3] > 0);
        // Each fixture must also show what it stands for: run_1hz time without heart rate, smart
        // pauses.
        if (name == u"run_1hz")
            QVERIFY(fit.BandMs[BandNoHeartRate] > 0);
        else
            QVERIFY(fit.PausedMs > 0);
    }
};

QTEST_GUILESS_MAIN(TestSessions)
#include "test_sessions.moc"
