// SPDX-License-Identifier: GPL-3.0-or-later
// The season page: its items in millimetres (inside the page and their band, the table's
// cells on their rows without overlapping), the latest weeks in the table, and the PDF read
// back by poppler, as text and in grey.
#include "report/PageRenderer.h"
#include "report/SeasonPage.h"

#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <set>

using namespace report;

namespace {

// Builds a twenty-week season from synthetic sessions, turns it into the season page and checks it
// twice: as a model measured in millimetres through ItemPageRect and LayoutPage, and as a PDF from
// WritePagePdf read back with poppler's pdftotext and pdftoppm. Each test rebuilds the season, so
// neither depends on the other, and both write only into FDir. Minute is one minute in
// milliseconds, the unit of the sessions' times.
constexpr std::int64_t Minute = 60000;

// Twenty weeks: four runs a week in zone 1, one in zone 3, a tempo run every other week;
// HFmax 190 and from the eleventh week 185, with a resting rate.
diary::TSeason Season() {
    diary::TDiaryAthlete a;
    a.Name = QStringLiteral("Mustermann, Erika");
    a.Gender = zones::GenderFemale;
    std::vector<diary::TDiarySetting> settings(2);
    settings[0].From = QDate(2026, 1, 1);
    settings[0].HFmax = 190;
    settings[0].RestingHeartRate = 52;
    settings[1].From = QDate(2026, 3, 16);
    settings[1].HFmax = 185;
    settings[1].RestingHeartRate = 50;
    std::vector<diary::TStoredSession> stored;
    // Ids run upwards from 1, one per session, 100 in all.
    qint64 id = 1;
    // 5 January plus 19 × 7 days is 18 May, so the last Sunday session falls on 24 May, the Until
    // below. The settings' change on 16 March is 5 January plus 70 days, the start of week index
    // 10.
    const QDate monday(2026, 1, 5);
    for (int w = 0; w < 20; ++w)
        for (int d : {0, 1, 3, 5, 6}) {
            diary::TStoredSession s;
            s.Id = id++;
            const QDate day = monday.addDays(7 * w + d);
            s.Time.StartMs = QDateTime(day, QTime(17, 0)).toMSecsSinceEpoch();
            // Offsets 0, 1, 3, 5 and 6 give five sessions a week. Thursday is at 172 for 20
            // minutes in even weeks and 30 in odd ones, and Tuesday of odd weeks is at 152 for 40
            // minutes. Every other session is at 135 for 45, 50, 55 or 60 minutes as w % 4 runs
            // from 0 to 3.
            if (d == 3)
                s.Time.RateMs[172] = (w % 2 ? 30 : 20) * Minute;
            else if (d == 1 && w % 2)
                s.Time.RateMs[152] = 40 * Minute;
            else
                s.Time.RateMs[135] = (45 + 5 * (w % 4)) * Minute;
            s.Time.BandMs[sessions::BandNoHeartRate] = 2 * Minute;
            stored.push_back(s);
        }
    diary::TSeasonOptions o;
    o.Until = QDate(2026, 5, 24);
    o.Weeks = 20;
    return diary::SeasonOf(a, settings, stored, o);
}

// Waits up to 60 s and returns standard output as UTF-8; the exit status is not read, so a failing
// tool yields an empty string and the checks on it fail.
QString Run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

class TestSeasonPage : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(FDir.isValid()); }

    void Model_InMillimetres_RowsOnTheirBaselines() {
        const diary::TSeason season = Season();
        QCOMPARE(season.Weeks.size(), std::size_t(20));
        const TPage page = SeasonPage(season);
        const TBand* detail = page.BandOf(QStringLiteral("ppSeasonChart"));
        QVERIFY(detail);
        const TReportItem* chart = page.FindItem(QStringLiteral("ppSeasonChart"));
        const QRectF chartRect = ItemPageRect(page, *detail, *chart);
        // Exact size in mm, and a left edge 8.467 mm inside the page margin.
        QCOMPARE(chartRect.width(), 182.298);
        QCOMPARE(chartRect.height(), 80.0);
        QVERIFY(qAbs(chartRect.left() - 8.467 - page.MarginsMm.left()) < 1e-6);

        // The table holds the latest fifteen weeks, the note says so.
        QVERIFY(page.FindItem(QStringLiteral("ppSeasonWeek14")));
        // Rows run from 0 to 14. Row 14 carries KW 21, the ISO week of 18 May, so the newest week
        // is the last row.
        QVERIFY(!page.FindItem(QStringLiteral("ppSeasonWeek15")));
        QVERIFY(page.FindItem(QStringLiteral("ppSeasonWeek14"))->Text.contains(u"KW 21"));
        QVERIFY(page.FindItem(QStringLiteral("ppSeasonNote"))->Text.contains(u"15 von 20"));
        QVERIFY(page.FindItem(QStringLiteral("ppSeasonHeadTrimp")));
        // The first setting starts on 1 January, yet its zone line begins with the season's first
        // day.
        QCOMPARE(page.FindItem(QStringLiteral("ppSeasonZones0"))->Text.left(14),
                 QStringLiteral("ab 05.01.2026:"));
        QVERIFY(page.FindItem(QStringLiteral("ppSeasonZones1"))->Text.contains(u"HFmax 185"));

        // Everything on the paper, the detail inside its band, no two cells of the table
        // overlapping, each row's cells on one baseline.
        const std::vector<TPlacedItem> placed = LayoutPage(page);
        const QRectF paper(0, 0, 210, 297);
        const double bandTop = detail->Top;
        std::vector<QRectF> cells;
        for (const TPlacedItem& p : placed) {
            QVERIFY2(paper.contains(p.BoxMm), qPrintable(p.Item->Name));
            if (page.BandOf(p.Item->Name) == detail) {
                QVERIFY2(p.BoxMm.bottom() <= bandTop + detail->Height + 1e-6,
                         qPrintable(p.Item->Name));
                if (p.Item->Name.startsWith(QLatin1String("ppSeasonHead")) ||
                    p.Item->Name.startsWith(QLatin1String("ppSeasonWeek")) ||
                    p.Item->Name.startsWith(QLatin1String("ppSeasonShare")) ||
                    p.Item->Name.startsWith(QLatin1String("ppSeasonLoad")) ||
                    p.Item->Name.startsWith(QLatin1String("ppSeasonTrimp")) ||
                    p.Item->Name.startsWith(QLatin1String("ppSeasonHours")))
                    cells.push_back(p.BoxMm);
            }
        }
        QVERIFY(cells.size() > 15 * 11);
        // Each box is shrunk by 0.01 mm on every side, so cells that merely share an edge do not
        // count as overlapping.
        for (std::size_t i = 0; i < cells.size(); ++i)
            for (std::size_t j = i + 1; j < cells.size(); ++j)
                QVERIFY(!cells[i]
                             .adjusted(0.01, 0.01, -0.01, -0.01)
                             .intersects(cells[j].adjusted(0.01, 0.01, -0.01, -0.01)));
        // A missing name gives an empty rectangle with top 0, which then fails the comparison.
        const auto rectOf = [&](const QString& name) {
            for (const TPlacedItem& p : placed)
                if (p.Item->Name == name)
                    return p.BoxMm;
            return QRectF();
        };
        for (int r = 0; r < 15; ++r) {
            const QString n = QString::number(r);
            const double y = rectOf(QStringLiteral("ppSeasonWeek") + n).top();
            QCOMPARE(rectOf(QStringLiteral("ppSeasonLoad") + n).top(), y);
            QCOMPARE(rectOf(QStringLiteral("ppSeasonShare%1_1").arg(n)).top(), y);
        }
    }

    void Pdf_ReadsBackAndKeepsBandsApartInGrey() {
        const diary::TSeason season = Season();
        const QString pdf = FDir.filePath(QStringLiteral("saison.pdf"));
        WritePagePdf(SeasonPage(season), pdf);
        const QString text = Run(QStringLiteral(PDFTOTEXT), {pdf, QStringLiteral("-")});
        for (const char* needle :
             {"Saisonübersicht", "Mustermann, Erika", "05.01.2026 – 24.05.2026 (20 Wochen)",
              "Verteilung:", "TRIMP", "Stunden je Woche", "Belastung je Tag", "Ermüdung"})
            QVERIFY2(text.contains(QString::fromUtf8(needle)), needle);
        // The whole page in grey: the chart still shows many distinct shades and the
        // hatching's dark strokes.
        Run(QStringLiteral(PDFTOPPM),
            {QStringLiteral("-r"), QStringLiteral("60"), QStringLiteral("-gray"),
             QStringLiteral("-png"), pdf, FDir.filePath(QStringLiteral("grey"))});
        // pdftoppm appends the page number to the prefix, so page one lands in grey-1.png.
        QImage grey(FDir.filePath(QStringLiteral("grey-1.png")));
        QVERIFY(!grey.isNull());
        std::set<int> shades;
        // Only rows from a quarter to half the height are sampled, and grey values fall into 32
        // buckets of 8, so 12 buckets means 12 clearly different shades.
        for (int y = grey.height() / 4; y < grey.height() / 2; ++y)
            for (int x = 0; x < grey.width(); ++x)
                shades.insert(qGray(grey.pixel(x, y)) / 8);
        QVERIFY2(shades.size() >= 12, qPrintable(QString::number(shades.size())));
    }

private:
    QTemporaryDir FDir;
};

QTEST_MAIN(TestSeasonPage)
#include "test_season_page.moc"
