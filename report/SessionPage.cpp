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

const QColor Black(0x00, 0x00, 0x00);
const QColor Grey(0x80, 0x80, 0x80);

TReportItem Text(const QString& name, QRectF box, double pt, bool bold, const QString& text,
                 const QColor& color = Black) {
    TReportItem item;
    item.Name = name;
    item.Kind = TItemKind::Label;
    item.Box = box;
    item.Font.PointSize = pt;
    item.Font.Bold = bold;
    item.Color = color;
    item.Text = text;
    return item;
}

// A text in a fixed box, aligned in it.
TReportItem Cell(const QString& name, QRectF box, double pt, const QString& text, TAlign align) {
    TReportItem item = Text(name, box, pt, false, text);
    item.AutoSize = false;
    item.Align = align;
    return item;
}

TReportItem Fill(const QString& name, QRectF box, const QColor& color) {
    TReportItem item;
    item.Name = name;
    item.Kind = TItemKind::Fill;
    item.Box = box;
    item.Color = color;
    return item;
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
    header.Items.push_back(Text(QStringLiteral("ppSessionTitle"), {8.467, 12.7, 118.83, 6.646}, 16,
                                true, QStringLiteral("Trainingsauswertung")));
    header.Items.push_back(Text(QStringLiteral("ppSessionFile"), {8.996, 19.579, 69.046, 3.598}, 9,
                                false, QStringLiteral("Aufzeichnung: ") + sheet.FileName));
    TReportItem date = Text(QStringLiteral("ppSessionDate"), {165.1, 29.633, 17.463, 3.969}, 10,
                            false, ReportDate(QDate::currentDate(), QLocale()));
    date.Kind = TItemKind::Date;
    header.Items.push_back(date);
    header.Items.push_back(Text(QStringLiteral("ppSessionNameCaption"),
                                {8.467, 38.1, 11.557, 4.995}, 12, true, QStringLiteral("Name")));
    TReportItem name =
        Text(QStringLiteral("ppSessionName"), {38.1, 38.1, 31.221, 3.969}, 12, false, nameAthlete);
    name.MinPointSize = 8;
    header.Items.push_back(name);
    header.Items.push_back(Text(QStringLiteral("ppSessionWhenCaption"),
                                {8.467, 46.567, 16.404, 5.027}, 12, true,
                                QStringLiteral("Training")));
    TReportItem when =
        Text(QStringLiteral("ppSessionWhen"), {38.1, 46.567, 15.081, 3.969}, 12, false,
             SessionStartText(t) + QStringLiteral(" \u2013 ") + SessionWhatText(t));
    when.MinPointSize = 8;
    header.Items.push_back(when);
    TReportItem line;
    line.Name = QStringLiteral("ppSessionLine");
    line.Kind = TItemKind::Line;
    line.Box = {4.233, 28.046, 178.065, 3.969};
    header.Items.push_back(line);

    TBand detail{QStringLiteral("ppSessionDetail"), 62.177, 181.24, {}};
    TReportItem chart;
    chart.Name = QStringLiteral("ppSessionChart");
    chart.Kind = TItemKind::Picture;
    chart.Box = {8.467, 2, 182.298, 95};
    chart.PictureMode = TPictureMode::Stretch;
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
    detail.Items.push_back(Text(QStringLiteral("ppSessionTableHead"), {8.467, top, 80, 5}, 12, true,
                                QStringLiteral("Zeit in den Bereichen")));
    top += 7;
    const std::vector<chart::TBandRow> rows = chart::BandRows(t, sheet.Zones);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const chart::TBandRow& r = rows[i];
        const QString n = QString::number(i);
        detail.Items.push_back(
            Fill(QStringLiteral("ppBandSwatch") + n, {8.467, top + 0.6, 6, 3.6}, r.Color));
        detail.Items.push_back(
            Cell(QStringLiteral("ppBandLabel") + n, {17, top, 90, 5}, 11, r.Label, TAlign::Left));
        detail.Items.push_back(Cell(QStringLiteral("ppBandTime") + n, {110, top, 30, 5}, 11,
                                    r.Duration, TAlign::Right));
        detail.Items.push_back(
            Cell(QStringLiteral("ppBandShare") + n, {145, top, 30, 5}, 11, r.Share, TAlign::Right));
        top += row;
    }
    top += 2;
    const auto summary = [&](const QString& key, const QString& caption, const QString& value) {
        detail.Items.push_back(Cell(QStringLiteral("ppSession") + key + QStringLiteral("Caption"),
                                    {17, top, 90, 5}, 11, caption, TAlign::Left));
        detail.Items.push_back(
            Cell(QStringLiteral("ppSession") + key, {110, top, 30, 5}, 11, value, TAlign::Right));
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
    TReportItem logo;
    logo.Name = QStringLiteral("ppSessionLogo");
    logo.Kind = TItemKind::Picture;
    logo.Box = {143.934, 8.467, 42.333, 12.7};
    logo.PictureMode = TPictureMode::Natural;
    logo.Picture = MakerLogo();
    footer.Items.push_back(logo);
    TReportItem tagline = Text(QStringLiteral("ppSessionTagline"), {144.727, 21.167, 41.804, 8.731},
                               9, false, MakerTagline(), Grey);
    tagline.AutoSize = false;
    tagline.WordWrap = true;
    footer.Items.push_back(tagline);
    footer.Items.push_back(Text(QStringLiteral("ppSessionAddress"), {144.727, 8.467, 25.665, 3.704},
                                9, false, MakerAddress(), Grey));

    page.Bands = {std::move(header), std::move(detail), std::move(footer)};
    return page;
}

} // namespace report
