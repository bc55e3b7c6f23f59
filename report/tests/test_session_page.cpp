// SPDX-License-Identifier: GPL-3.0-or-later
// The recorded session's page: read back from the PDF by poppler (every band's time and
// share on its row, on the second page), the recommendation alone without a session, and
// the preview that shows, saves and prints both pages.
#include "chart/SessionChart.h"
#include "report/PageRenderer.h"
#include "report/PreviewWindow.h"
#include "report/tests/FilledReport.h"

#include <QDate>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

using namespace report;

namespace {

// Checks the page for one recorded session: its plan table built from a zone timer, the
// recommendation PDF with that page appended, the single page left once the session is cleared,
// the preview's outline, search and printing, and the zone bands' rendered colours and grey
// levels. RunTool, Words and PageCount run poppler's pdftotext, pdfinfo and pdftoppm and turn
// their output into words placed in mm or a page count, so checks can find where text landed.
// Sheet feeds one sample per second into a TZoneTimer. All files go into FDir.
QString RunTool(const QString& program, const QStringList& args) {
    QProcess process;
    process.start(program, args);
    process.waitForFinished(60000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

// One word as pdftotext places it. Page counts from 1, and Y and X are the top and left of its box
// in mm; the members follow the order in which Words fills them, yMin before xMin.
struct TWord {
    int Page;
    double Y;
    double X;
    QString Text;
};

// Every word poppler finds, with its page (1-based) and its top in mm.
std::vector<TWord> Words(const QString& pdf) {
    // With -bbox, pdftotext writes XHTML in which every word carries its box in points.
    const QString html =
        RunTool(QStringLiteral(PDFTOTEXT), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    // One pattern matches both a page's opening tag and a word, so a single pass in document order
    // can count pages. A word's text is taken as written, with HTML entities left undecoded.
    static const QRegularExpression token(
        QStringLiteral("<page |<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\"[^>]*>([^<]*)</word>"));
    std::vector<TWord> words;
    // Raised on each page tag, so words on the first page get 1.
    int page = 0;
    for (auto it = token.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (m.captured(0).startsWith(QLatin1String("<page"))) {
            ++page;
            continue;
        }
        // Both coordinates are converted from points to millimetres; captured(2) is yMin and
        // captured(1) is xMin.
        words.push_back({page, m.captured(2).toDouble() * MmPerInch / PointsPerInch,
                         m.captured(1).toDouble() * MmPerInch / PointsPerInch, m.captured(3)});
    }
    return words;
}

int PageCount(const QString& pdf) {
    const QString info = RunTool(QStringLiteral(PDFINFO), {pdf});
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info);
    // -1 when no Pages line is found, as when the tool did not run; any comparison with a real
    // count then fails.
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// A session that visits every band: a minute each at 100, 137, 144, 150, 157, 165 and 190,
// half a minute without heart rate, a two-minute pause.
TSessionSheet Sheet() {
    // The same bounds go into the sheet, so band rows and chart geometry derived from it match
    // what the timer counted.
    const zones::TZoneBounds z = zones::ComputeZones(190, 3, zones::GenderMale, 0);
    sessions::TZoneTimer timer(z);
    timer.Sport(sessions::SportRunning);
    std::int64_t t = 1'725'000'000'000;
    for (const int rate : {100, 137, 144, 150, 157, 165, 190}) {
        for (int s = 0; s < 60; ++s, t += 1000)
            timer.Sample({t, rate});
        // Thirty samples without heart rate, then a 120 s jump in time for the pause. The page
        // shows that pause as 0:02:01, or 121 s, because the last second without heart rate opens
        // it.
        if (rate == 150) {
            for (int s = 0; s < 30; ++s, t += 1000)
                timer.Sample({t, sessions::NoHeartRate});
            t += 120000;
        }
    }
    timer.Sample({t, 100});
    return {QStringLiteral("lauf.fit"), timer.Result(), z, {}, {}};
}

} // namespace

class TestSessionPage : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(FDir.isValid()); }

    // A session that followed a plan of two steps (the second 60 s at 160 against 140-150):
    // its table on the page, cell for cell as the companion prints it, and the compliance;
    // laps that do not fit give their sentence instead.
    void Plan_TableOnThePage() {
        sessions::TZoneTimer timer(zones::ComputeZones(190, 3, 0, 0));
        const std::int64_t t0 = 1700000000000;
        // Two laps of 60 s each, one per plan step.
        timer.Laps({{t0, t0 + 60000, 60000, 0}, {t0 + 60000, t0 + 120000, 60000, 1}});
        sessions::TFitStep warm{0, 0, 60000, 1, 0, 220, 240, 2};
        sessions::TFitStep hard{1, 0, 60000, 1, 0, 240, 250, 0};
        timer.WorkoutSteps({warm, hard});
        // Samples 0 to 59 are at 130 and samples 60 to 120 at 160, so the whole second lap lies
        // above its step's range.
        for (int s = 0; s <= 120; ++s)
            timer.Sample({t0 + s * 1000, s < 60 ? 130 : 160});
        TSessionSheet sheet{
            QStringLiteral("plan.fit"), timer.Result(), zones::ComputeZones(190, 3, 0, 0), {}, {}};
        // The page prints CheckPlan's result as a table whose items are named
        // ppPlan<row>_<column>.
        sheet.Plan = sessions::CheckPlan(sheet.Time, sheet.Time.WorkoutSteps, 190);
        const TPage page = SessionPage(sheet, QStringLiteral("Muster, Maxi"));
        // A missing item yields the text (fehlt), so QCOMPARE reports a readable mismatch instead
        // of dereferencing null.
        const auto text = [&](const QString& name) {
            const TReportItem* item = page.FindItem(name);
            return item ? item->Text : QStringLiteral("(fehlt)");
        };
        QCOMPARE(text(QStringLiteral("ppPlan0_2")), QStringLiteral("120-140 s/min"));
        QCOMPARE(text(QStringLiteral("ppPlan0_5")), QStringLiteral("1:00"));
        // Row 1, the hard step, counts no time in column 5 and the full minute in column 7.
        QCOMPARE(text(QStringLiteral("ppPlan1_5")), QStringLiteral("0:00"));
        QCOMPARE(text(QStringLiteral("ppPlan1_7")), QStringLiteral("1:00"));
        QCOMPARE(text(QStringLiteral("ppPlan1_8")), QStringLiteral("160"));
        QCOMPARE(text(QStringLiteral("ppPlanCompliance")),
                 QStringLiteral("Planerf\u00fcllung 50,0 %"));
        QVERIFY(!page.FindItem(QStringLiteral("ppPlanProblem")));
        // Swapping the plan for a problem replaces the compliance line with the problem sentence,
        // which the page prefixes. An empty athlete name is also accepted.
        sheet.Plan.reset();
        sheet.PlanProblem = QStringLiteral("Die Aufzeichnung hat 2 Runden.");
        const TPage problem = SessionPage(sheet, QString());
        QVERIFY(!problem.FindItem(QStringLiteral("ppPlanCompliance")));
        QCOMPARE(problem.FindItem(QStringLiteral("ppPlanProblem"))->Text,
                 QStringLiteral("Plan gegen Training: Die Aufzeichnung hat 2 Runden."));
    }

    void Pdf_SecondPageHoldsEveryBandOnItsRow() {
        TRecommendationReport report = FilledReport();
        const TSessionSheet sheet = Sheet();
        // Attaching the session adds its page after the recommendation page.
        report.SetSession(sheet);
        const QString pdf = FDir.filePath(QStringLiteral("two.pdf"));
        report.WritePdf(pdf);
        QCOMPARE(PageCount(pdf), 2);
        const std::vector<TWord> words = Words(pdf);

        const std::vector<chart::TBandRow> rows = chart::BandRows(sheet.Time, sheet.Zones);
        QCOMPARE(rows.size(), std::size_t(8)); // every band, "ohne Herzfrequenz" too
        for (const chart::TBandRow& row : rows) {
            // Only first words are compared, because pdftotext splits at spaces: 13,4 % becomes
            // the words 13,4 and %.
            const QString first = row.Label.section(u' ', 0, 0);
            const QString share = row.Share.section(u' ', 0, 0);
            // The label's first word, the time and the share on the same baseline, in
            // this order from left to right.
            bool found = false;
            for (const TWord& label : words) {
                // Only page-2 words within the left 30 mm can be the label, so the same word
                // elsewhere on the page does not match.
                if (label.Page != 2 || label.Text != first || label.X > 30)
                    continue;
                // Finds a page-2 word with the given text whose top lies within 0.6 mm of the
                // label's top, that is, on the same line.
                const auto on = [&](const QString& text) -> const TWord* {
                    for (const TWord& w : words)
                        if (w.Page == 2 && w.Text == text && std::abs(w.Y - label.Y) < 0.6)
                            return &w;
                    return nullptr;
                };
                const TWord* time = on(row.Duration);
                const TWord* percent = on(share);
                if (time && percent && label.X < time->X && time->X < percent->X) {
                    found = true;
                    break;
                }
            }
            QVERIFY2(found, qPrintable(row.Label + u' ' + row.Duration + u' ' + row.Share));
        }
        // Known values: one minute of 7:29 moving in zone 1 (29 s without heart rate, the
        // last of them opening the pause).
        QCOMPARE(rows[1].Duration, QStringLiteral("0:01:00"));
        // 60 s of 449 s moving is 13.36 %, printed with one decimal and a decimal comma.
        QCOMPARE(rows[1].Share, QStringLiteral("13,4 %"));
        QCOMPARE(rows[7].Duration, QStringLiteral("0:00:29"));
        const auto has = [&](int page, const QString& text) {
            return std::any_of(words.begin(), words.end(),
                               [&](const TWord& w) { return w.Page == page && w.Text == text; });
        };
        QVERIFY(has(2, QStringLiteral("Trainingsauswertung")));
        QVERIFY(has(2, QStringLiteral("Mustermann,")));
        QVERIFY(has(2, QStringLiteral("0:02:01"))); // the pause
        // The recommendation page must not carry the session heading.
        QVERIFY(!has(1, QStringLiteral("Trainingsauswertung")));
        // The day it is printed with its full year, as the page writes the session's day.
        QVERIFY(has(2, QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"))));
    }

    void WithoutSession_TheRecommendationStaysOnePage() {
        TRecommendationReport report = FilledReport();
        QCOMPARE(report.Pages().size(), std::size_t(1));
        // Setting a session and then clearing it must remove the second page, not leave it empty.
        report.SetSession(Sheet());
        report.SetSession(std::nullopt);
        const QString pdf = FDir.filePath(QStringLiteral("one.pdf"));
        report.WritePdf(pdf);
        QCOMPARE(PageCount(pdf), 1);
    }

    void Preview_ShowsPrintsAndSavesBothPages() {
        TRecommendationReport report = FilledReport();
        report.SetSession(Sheet());
        TPreviewWindow preview(report.Pages());
        auto* outline = preview.findChild<QTreeWidget*>(QStringLiteral("outline"));
        QVERIFY(outline);
        // The outline's first top-level item has one child per page.
        QCOMPARE(outline->topLevelItem(0)->childCount(), 2);
        // Search finds text on the second page.
        QVERIFY(preview.Search(QStringLiteral("Bewegungszeit")) >= 1);

        const QString all = FDir.filePath(QStringLiteral("printed.pdf"));
        // The printer keeps its settings between prints, so the second print changes only the file
        // and the range and is still a PDF.
        preview.Printer().setOutputFormat(QPrinter::PdfFormat);
        preview.Printer().setOutputFileName(all);
        preview.PrintNow();
        QCOMPARE(PageCount(all), 2);
        const QString second = FDir.filePath(QStringLiteral("second.pdf"));
        preview.Printer().setOutputFileName(second);
        preview.Printer().setPrintRange(QPrinter::PageRange);
        preview.Printer().setFromTo(2, 2);
        preview.PrintNow();
        QCOMPARE(PageCount(second), 1);
        const std::vector<TWord> words = Words(second);
        QVERIFY(std::any_of(words.begin(), words.end(), [](const TWord& w) {
            return w.Text == QStringLiteral("Trainingsauswertung");
        }));
    }

    // The curve's page as pixels: zone bands in their colours behind the curve, with the
    // gap between zone 1 and zone 2 left white.
    void Page_ShowsTheZoneBandsInTheirColours() {
        const TSessionSheet sheet = Sheet();
        const TPage page = SessionPage(sheet, QStringLiteral("Muster"));
        // 840 × 1188 pixels is A4 at 4 px per mm. The last two arguments of RenderPage are pixels
        // per inch along each axis.
        QImage image(QSize(840, 1188), QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            RenderPage(page, painter, QRectF(0, 0, 840, 1188), 840 / (210 / MmPerInch),
                       1188 / (297 / MmPerInch));
        }
        const TReportItem* chartItem = page.FindItem(QStringLiteral("ppSessionChart"));
        QVERIFY(chartItem);
        const QRectF box =
            ItemPageRect(page, *page.BandOf(QStringLiteral("ppSessionChart")), *chartItem);
        const QSizeF drawing(chartItem->DrawingSize);
        // The chart layout is recomputed from the same session, zones and drawing size with font
        // size 15, so g.Y gives the drawing's y for a rate. The check relies on this matching the
        // layout used when the page was drawn.
        const chart::TSessionChartGeometry g = chart::LayoutSessionChart(
            sheet.Time, sheet.Zones, drawing, chart::SessionChartFont(15));
        const auto pixel = [&](double rate) {
            // A point near the plot's right end, in page pixels (4 px per mm).
            const double x = box.left() + (g.Plot.right() - 3) / drawing.width() * box.width();
            // Drawing coordinates are scaled into the item's box in mm, and the lambda then
            // multiplies by 4 for pixels.
            const double y = box.top() + g.Y(rate) / drawing.height() * box.height();
            return image.pixelColor(qRound(x * 4), qRound(y * 4));
        };
        const QColor zone1 = pixel((sheet.Zones.Zone1Low + sheet.Zones.Zone1High) / 2.0);
        QVERIFY2(zone1.green() > 200 && zone1.red() < 200 && zone1.blue() < 200,
                 qPrintable(zone1.name()));
        const QColor zone3 = pixel((sheet.Zones.Zone3Low + sheet.Zones.Zone3High) / 2.0);
        QVERIFY2(zone3.red() > 200 && zone3.green() < 200, qPrintable(zone3.name()));
        // No band lies between Zone1High and Zone2Low, so the paper's white shows there.
        QCOMPARE(pixel((sheet.Zones.Zone1High + sheet.Zones.Zone2Low) / 2.0), QColor(Qt::white));
    }

    // The page on a grey printer, as poppler turns it to grey: each swatch of the table 25
    // grey values or more from the rows beside it, and the chart's zone bands stepping down
    // from the white paper by 25 or more each.
    void Pdf_InGrey_NeighbouringBandsStepApart() {
        const TSessionSheet sheet = Sheet();
        const TPage page = SessionPage(sheet, QStringLiteral("Muster"));
        const QString pdf = FDir.filePath(QStringLiteral("grau.pdf"));
        WritePagePdf(page, pdf);
        // -singlefile writes grau.png with no page suffix.
        const int dpi = 100;
        QProcess render;
        render.start(QStringLiteral(PDFTOPPM),
                     {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-gray"),
                      QStringLiteral("-png"), QStringLiteral("-singlefile"), pdf,
                      FDir.filePath(QStringLiteral("grau"))});
        // Unlike RunTool, this run is checked to have finished within 60 s.
        QVERIFY(render.waitForFinished(60000));
        const QImage grey(FDir.filePath(QStringLiteral("grau.png")));
        QVERIFY(!grey.isNull());
        // Turns a point in mm into the grey value of its pixel at the chosen dpi.
        const auto at = [&](const QPointF& mm) {
            return qGray(
                grey.pixel(qRound(mm.x() * dpi / MmPerInch), qRound(mm.y() * dpi / MmPerInch)));
        };
        // Centre of a named item in mm; a missing item gives (0, 0), which reads the top-left
        // pixel.
        const auto centre = [&](const QString& name) {
            const TReportItem* item = page.FindItem(name);
            return item ? ItemPageRect(page, *page.BandOf(name), *item).center() : QPointF();
        };
        const std::vector<chart::TBandRow> rows = chart::BandRows(sheet.Time, sheet.Zones);
        QCOMPARE(rows.size(), std::size_t(8));
        for (std::size_t i = 1; i < rows.size(); ++i) {
            // Swatches are named ppBandSwatch0 to 7, one per band row in BandRows order.
            const int above = at(centre(QStringLiteral("ppBandSwatch") + QString::number(i - 1)));
            const int below = at(centre(QStringLiteral("ppBandSwatch") + QString::number(i)));
            QVERIFY2(std::abs(above - below) >= 25, qPrintable(QStringLiteral("%1: %2, %3: %4")
                                                                   .arg(rows[i - 1].Label)
                                                                   .arg(above)
                                                                   .arg(rows[i].Label)
                                                                   .arg(below)));
        }
        const TReportItem* chartItem = page.FindItem(QStringLiteral("ppSessionChart"));
        QVERIFY(chartItem);
        const QRectF box =
            ItemPageRect(page, *page.BandOf(QStringLiteral("ppSessionChart")), *chartItem);
        const QSizeF drawing(chartItem->DrawingSize);
        const chart::TSessionChartGeometry g = chart::LayoutSessionChart(
            sheet.Time, sheet.Zones, drawing, chart::SessionChartFont(15));
        const auto band = [&](double rate) {
            const double x = box.left() + (g.Plot.right() - 3) / drawing.width() * box.width();
            return at({x, box.top() + g.Y(rate) / drawing.height() * box.height()});
        };
        const zones::TZoneBounds& z = sheet.Zones;
        // The order is the gap between zones 1 and 2, then the middles of zones 2, 1 and 3. In
        // grey, zone 2 must therefore be the lightest band and zone 3 the darkest, each at least
        // 25 below the one before.
        const std::vector<int> steps = {
            band((z.Zone1High + z.Zone2Low) / 2.0), band((z.Zone2Low + z.Zone2High) / 2.0),
            band((z.Zone1Low + z.Zone1High) / 2.0), band((z.Zone3Low + z.Zone3High) / 2.0)};
        QCOMPARE(steps[0], 255); // between the zones: the paper
        for (std::size_t i = 1; i < steps.size(); ++i)
            QVERIFY2(steps[i - 1] - steps[i] >= 25,
                     qPrintable(QStringLiteral("%1 then %2").arg(steps[i - 1]).arg(steps[i])));
    }

private:
    QTemporaryDir FDir;
};

QTEST_MAIN(TestSessionPage)
#include "test_session_page.moc"
