// SPDX-License-Identifier: GPL-3.0-or-later
#include "SessionPage.h"

#include "AdviceTexts.h"
#include "RecommendationReport.h"
#include "SessionChart.h"

#include <QDateTime>
#include <QLocale>
#include <QPainter>

namespace report {

namespace {

// A cell of the table: a fixed box, its text aligned in it.
TReportItem Cell(const QString& name, const QRectF& box, const QString& text, TAlign align) {
    return BoxTextItem(name, box, PageFont(11), PageBlack, text, align);
}

// The drawing's pixels: the chart's fonts and lines are sized for this, then scaled onto
// the paper as vectors.
constexpr QSize ChartDrawingSize(900, 469);

} // namespace

QString SessionStartText(const sessions::TZoneTime& time) {
    const QDateTime start = QDateTime::fromMSecsSinceEpoch(time.StartMs).toLocalTime();
    return start.toString(QStringLiteral("dd.MM.yyyy, HH:mm")) + QStringLiteral(" Uhr");
}

QString SessionWhatText(const sessions::TZoneTime& time) {
    QString text;
    if (time.Sport >= 0)
        text = QString::fromStdString(sessions::SportName(time.Sport)) + QStringLiteral(", ");
    text += QStringLiteral("Dauer ") +
            QString::fromStdString(sessions::DurationText(time.MovingMs + time.PausedMs));
    return text;
}

TPage SessionPage(const TSessionSheet& sheet, const QString& nameAthlete) {
    TPage page;
    page.DocumentName = QStringLiteral("Report");
    const sessions::TZoneTime& t = sheet.Time;

    TBand header{QStringLiteral("ppSessionHeader"), 6.35, 55.827, {}};
    header.Items.push_back(LabelItem(QStringLiteral("ppSessionTitle"), {8.467, 12.7, 118.83, 6.646},
                                     PageFont(16, true), PageBlack,
                                     QStringLiteral("Trainingsauswertung")));
    header.Items.push_back(LabelItem(QStringLiteral("ppSessionFile"),
                                     {8.996, 19.579, 69.046, 3.598}, PageFont(9), PageBlack,
                                     QStringLiteral("Aufzeichnung: ") + sheet.FileName));
    TReportItem date =
        LabelItem(QStringLiteral("ppSessionDate"), {165.1, 29.633, 17.463, 3.969}, PageFont(10),
                  PageBlack, ReportDate(QDate::currentDate(), QLocale()));
    date.Kind = TItemKind::Date;
    header.Items.push_back(date);
    header.Items.push_back(LabelItem(QStringLiteral("ppSessionNameCaption"),
                                     {8.467, 38.1, 11.557, 4.995}, PageFont(12, true), PageBlack,
                                     QStringLiteral("Name")));
    TReportItem name = LabelItem(QStringLiteral("ppSessionName"), {38.1, 38.1, 31.221, 3.969},
                                 PageFont(12), PageBlack, nameAthlete);
    name.MinPointSize = 8;
    header.Items.push_back(name);
    header.Items.push_back(LabelItem(QStringLiteral("ppSessionWhenCaption"),
                                     {8.467, 46.567, 16.404, 5.027}, PageFont(12, true), PageBlack,
                                     QStringLiteral("Training")));
    TReportItem when =
        LabelItem(QStringLiteral("ppSessionWhen"), {38.1, 46.567, 15.081, 3.969}, PageFont(12),
                  PageBlack, SessionStartText(t) + QStringLiteral(" \u2013 ") + SessionWhatText(t));
    when.MinPointSize = 8;
    header.Items.push_back(when);
    header.Items.push_back(
        RuleItem(QStringLiteral("ppSessionLine"), {4.233, 28.046, 178.065, 3.969}, PageBlack));

    TBand detail{QStringLiteral("ppSessionDetail"), 62.177, 181.24, {}};
    TReportItem chart = PictureItem(QStringLiteral("ppSessionChart"), {8.467, 2, 182.298, 95},
                                    TPictureMode::Stretch, QImage());
    const sessions::TZoneTime time = t;
    const zones::TZoneBounds bounds = sheet.Zones;
    chart.Drawing = [time, bounds](QPainter& painter, const QSize& size) {
        chart::PaintSessionChart(painter, QSizeF(size), time, bounds, chart::SessionChartFont(15));
    };
    chart.DrawingSize = ChartDrawingSize;
    detail.Items.push_back(chart);

    // The table: a swatch in the band's colour, its name, its time and its share, one row
    // each, then the session's times and heart rates.
    double top = 101;
    const double row = 5.6;
    detail.Items.push_back(LabelItem(QStringLiteral("ppSessionTableHead"), {8.467, top, 80, 5},
                                     PageFont(12, true), PageBlack,
                                     QStringLiteral("Zeit in den Bereichen")));
    top += 7;
    const std::vector<chart::TBandRow> rows = chart::BandRows(t, sheet.Zones);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const chart::TBandRow& r = rows[i];
        const QString n = QString::number(i);
        detail.Items.push_back(
            FillItem(QStringLiteral("ppBandSwatch") + n, {8.467, top + 0.6, 6, 3.6}, r.Color));
        detail.Items.push_back(
            Cell(QStringLiteral("ppBandLabel") + n, {17, top, 90, 5}, r.Label, TAlign::Left));
        detail.Items.push_back(
            Cell(QStringLiteral("ppBandTime") + n, {110, top, 30, 5}, r.Duration, TAlign::Right));
        detail.Items.push_back(
            Cell(QStringLiteral("ppBandShare") + n, {145, top, 30, 5}, r.Share, TAlign::Right));
        top += row;
    }
    top += 2;
    const auto summary = [&](const QString& key, const QString& caption, const QString& value) {
        detail.Items.push_back(Cell(QStringLiteral("ppSession") + key + QStringLiteral("Caption"),
                                    {17, top, 90, 5}, caption, TAlign::Left));
        detail.Items.push_back(
            Cell(QStringLiteral("ppSession") + key, {110, top, 30, 5}, value, TAlign::Right));
        top += row;
    };
    summary(QStringLiteral("Moving"), QStringLiteral("Bewegungszeit"),
            QString::fromStdString(sessions::DurationText(t.MovingMs)));
    summary(QStringLiteral("Paused"), QStringLiteral("Pausen"),
            QString::fromStdString(sessions::DurationText(t.PausedMs)));
    summary(QStringLiteral("Average"), QStringLiteral("mittlere Herzfrequenz"),
            QStringLiteral("%1 s/min").arg(qRound(t.AverageHeartRate)));
    summary(QStringLiteral("Maximum"), QStringLiteral("h\u00f6chste Herzfrequenz"),
            t.MaxHeartRate == sessions::NoHeartRate
                ? QStringLiteral("\u2013")
                : QStringLiteral("%1 s/min").arg(t.MaxHeartRate));

    TBand footer{QStringLiteral("ppSessionFooter"), 252.021, 38.629, {}};
    footer.Items.push_back(PictureItem(QStringLiteral("ppSessionLogo"),
                                       {143.934, 8.467, 42.333, 12.7}, TPictureMode::Natural,
                                       MakerLogo()));
    TReportItem tagline =
        BoxTextItem(QStringLiteral("ppSessionTagline"), {144.727, 21.167, 41.804, 8.731},
                    PageFont(9), PageGrey, MakerTagline());
    tagline.WordWrap = true;
    footer.Items.push_back(tagline);
    footer.Items.push_back(LabelItem(QStringLiteral("ppSessionAddress"),
                                     {144.727, 8.467, 25.665, 3.704}, PageFont(9), PageGrey,
                                     MakerAddress()));

    page.Bands = {std::move(header), std::move(detail), std::move(footer)};
    return page;
}

} // namespace report
