// SPDX-License-Identifier: GPL-3.0-or-later
#include "report/SessionPage.h"

#include "chart/SessionChart.h"
#include "report/AdviceTexts.h"
#include "report/PageItems.h"
#include "report/RecommendationReport.h"

#include <QDateTime>
#include <QPainter>

namespace report {

namespace {

// A cell of the table: a fixed box, its text aligned in it.
TReportItem Cell(const QString& name, const QRectF& box, const QString& text, TAlign align) {
    // Every table cell on this page uses the 11-point regular font in black; only the box, the
    // text and the alignment differ.
    return BoxTextItem(name, box, PageFont(11), PageBlack, text, align);
}

// The drawing's pixels: the chart's fonts and lines are sized for this, then scaled onto
// the paper as vectors.
constexpr QSize ChartDrawingSize(900, 469);

} // namespace

// StartMs is read as milliseconds since the epoch and converted to the machine's local time, so
// the shown hour depends on that machine's time zone.
QString SessionStartText(const sessions::TZoneTime& time) {
    const QDateTime start = QDateTime::fromMSecsSinceEpoch(time.StartMs).toLocalTime();
    return start.toString(QStringLiteral("dd.MM.yyyy, HH:mm")) + QStringLiteral(" Uhr");
}

// A negative Sport means the file names none, and the text then starts with "Dauer". The duration
// is moving plus paused time, the whole elapsed span.
QString SessionWhatText(const sessions::TZoneTime& time) {
    QString text;
    if (time.Sport >= 0)
        text = QString::fromStdString(sessions::SportLabel(time.Sport, time.SubSport)) +
               QStringLiteral(", ");
    text += QStringLiteral("Dauer ") +
            QString::fromStdString(sessions::DurationText(time.MovingMs + time.PausedMs));
    return text;
}

// leg is zero-based and used unchecked, so it must be below time.Legs.size(). The printed number
// is leg + 1, and the time is the leg's own start in local hours and minutes.
QString LegText(const sessions::TZoneTime& time, std::size_t leg) {
    const sessions::TLegTime& l = time.Legs[leg];
    return QStringLiteral("%1. %2, ab %3")
        .arg(leg + 1)
        .arg(QString::fromStdString(sessions::SportLabel(l.Sport, l.SubSport)),
             QDateTime::fromMSecsSinceEpoch(l.StartMs).toLocalTime().toString(u"HH:mm"));
}

// Each share is rounded separately against the leg's moving time, so the three need not add to
// 100, and time outside the three zones is not shown. A leg with no moving time prints 0 % for
// each; 24 of 60 moving minutes in zone 1 gives "Z1 40 %".
QString LegZonesText(const sessions::TLegTime& leg) {
    // The three zones' shares of the leg, as "Z1 40 % · Z2 35 % · Z3 5 %".
    QStringList parts;
    for (const auto& [band, name] : {std::pair{sessions::BandZone1, "Z1"},
                                     {sessions::BandZone2, "Z2"},
                                     {sessions::BandZone3, "Z3"}})
        parts << QStringLiteral("%1 %2 %")
                     .arg(QLatin1String(name))
                     .arg(leg.MovingMs > 0
                              ? qRound(100.0 * double(leg.BandMs[band]) / double(leg.MovingMs))
                              : 0);
    return parts.join(QStringLiteral(" \u00b7 "));
}

namespace {

constexpr double RowMm = 5.6;     // a row of the band table, the figures and the legs
constexpr double PlanRowMm = 4.2; // a row of the plan's table

// How the detail band's height is shared. The legs of a race and the note on a file cut
// short take rows below the table, the plan its own table: the chart gives up their height,
// down to 55 mm.
struct TDetailRows {
    std::size_t LegRows = 0;   // the legs' head and up to seven legs
    std::size_t PlanSteps = 0; // the plan's steps listed
    bool PlanMore = false;     // a line says how many more there are
    // Millimetres the chart gets, from 95 down to 55.
    double ChartHeight = 0;
};

// Example: three legs give LegRows 4, so a plan of 8 steps lists min(8, 9 − 4) = 5 with PlanMore
// set. The plan needs 6 + 4.2 × 8 = 39.6 mm and the legs 5.6 × 4 = 22.4 mm, and the remaining 95 −
// 62 = 33 mm is raised to the 55 mm floor.
TDetailRows DetailRows(const TSessionSheet& sheet) {
    const sessions::TZoneTime& t = sheet.Time;
    TDetailRows rows;
    // The +1 is the legs' head row; legs after the seventh are neither counted nor listed.
    rows.LegRows = t.Legs.empty() ? 0 : std::min<std::size_t>(t.Legs.size(), 7) + 1;
    // The plan's table: a head, up to MaxPlanRows steps (and a line for more), the compliance.
    rows.PlanSteps = sheet.Plan ? std::min(sheet.Plan->Steps.size(),
                                           MaxPlanRows > rows.LegRows ? MaxPlanRows - rows.LegRows
                                                                      : std::size_t{1})
                                : 0;
    rows.PlanMore = sheet.Plan && rows.PlanSteps < sheet.Plan->Steps.size();
    // 6 mm for the plan's title, then one plan row each for the head, the listed steps and the
    // compliance line, plus one for the "more" line. A plan problem without a plan takes 12 mm
    // instead.
    const double planHeight =
        sheet.Plan ? 6 + PlanRowMm * double(rows.PlanSteps + 2 + (rows.PlanMore ? 1 : 0))
                   : (sheet.PlanProblem.isEmpty() ? 0 : 12);
    // The truncation note takes one row when TruncatedAfterMs is not negative.
    const double extra =
        RowMm * double(rows.LegRows + (t.TruncatedAfterMs >= 0 ? 1 : 0)) + planHeight;
    rows.ChartHeight = std::max(55.0, 95.0 - extra);
    return rows;
}

TBand SessionHeaderBand(const TSessionSheet& sheet, const QString& nameAthlete) {
    TPageHead head;
    head.Band = QStringLiteral("ppSessionHeader");
    head.Title = QStringLiteral("ppSessionTitle");
    head.TitleText = QStringLiteral("Trainingsauswertung");
    head.Subtitle = QStringLiteral("ppSessionFile");
    head.SubtitleText = QStringLiteral("Aufzeichnung: ") + sheet.FileName;
    head.Date = QStringLiteral("ppSessionDate");
    head.NameCaption = QStringLiteral("ppSessionNameCaption");
    head.Name = QStringLiteral("ppSessionName");
    head.NameText = nameAthlete;
    head.Caption2 = QStringLiteral("ppSessionWhenCaption");
    head.Caption2Text = QStringLiteral("Training");
    head.Value2 = QStringLiteral("ppSessionWhen");
    head.Value2Text =
        SessionStartText(sheet.Time) + QStringLiteral(" \u2013 ") + SessionWhatText(sheet.Time);
    head.Value2MinPointSize = 8;
    head.Rule = QStringLiteral("ppSessionLine");
    // PageHeadBand's date item is found by its name; if no item has that name, the header stays as
    // built.
    TBand header = PageHeadBand(head);
    // The page writes the session's day with the full year; the day it is printed follows.
    for (TReportItem& item : header.Items)
        if (item.Name == head.Date) {
            item.Text = QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"));
            item.Box.setWidth(20);
        }
    return header;
}

// The curve over the zones, drawn as vectors in the place the page gives it.
TReportItem SessionChartItem(const TSessionSheet& sheet, double chartHeight) {
    TReportItem chart =
        PictureItem(QStringLiteral("ppSessionChart"), {8.467, 2, 182.298, chartHeight},
                    TPictureMode::Stretch, QImage());
    const sessions::TZoneTime time = sheet.Time;
    const zones::TZoneBounds bounds = sheet.Zones;
    const std::vector<chart::TPlanSpan> spans =
        sheet.Plan ? chart::PlanSpans(time, *sheet.Plan) : std::vector<chart::TPlanSpan>{};
    chart.Drawing = [time, bounds, spans](QPainter& painter, const QSize& size) {
        chart::PaintSessionChart(painter, QSizeF(size), time, bounds, chart::SessionChartFont(15),
                                 spans);
    };
    // The pixel height follows the box's share of 95 mm, the chart's height when nothing below
    // takes rows, so pixels per millimetre stay fixed: a 55 mm chart gives qRound(469 × 55 / 95) =
    // qRound(271.53) = 272.
    chart.DrawingSize =
        QSize(ChartDrawingSize.width(), qRound(ChartDrawingSize.height() * chartHeight / 95.0));
    return chart;
}

// The table: a swatch in the band's colour, its name, its time and its share, one row each.
// Each of these adds its rows at top and moves it below them.
void AddBandTable(TBand& detail, const TSessionSheet& sheet, double& top) {
    detail.Items.push_back(LabelItem(QStringLiteral("ppSessionTableHead"), {8.467, top, 80, 5},
                                     PageFont(12, true), PageBlack,
                                     QStringLiteral("Zeit in den Bereichen")));
    // The head's 5 mm plus a 2 mm gap.
    top += 7;
    // One row per entry chart::BandRows returns, with label, duration and share already formatted.
    // The columns at 17, 110 and 145 mm are shared with the figures and the legs, so they line up.
    const std::vector<chart::TBandRow> rows = chart::BandRows(sheet.Time, sheet.Zones);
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
        top += RowMm;
    }
}

// The session's times and heart rates.
void AddSessionFigures(TBand& detail, const sessions::TZoneTime& t, double& top) {
    // Each call adds a caption at 17 mm and a value at 110 mm, named from key (for example
    // "ppSessionMovingCaption" and "ppSessionMoving"), and moves top by one row.
    const auto figure = [&](const QString& key, const QString& caption, const QString& value) {
        detail.Items.push_back(Cell(QStringLiteral("ppSession") + key + QStringLiteral("Caption"),
                                    {17, top, 90, 5}, caption, TAlign::Left));
        detail.Items.push_back(
            Cell(QStringLiteral("ppSession") + key, {110, top, 30, 5}, value, TAlign::Right));
        top += RowMm;
    };
    figure(QStringLiteral("Moving"), QStringLiteral("Bewegungszeit"),
           QString::fromStdString(sessions::DurationText(t.MovingMs)));
    figure(QStringLiteral("Paused"), QStringLiteral("Pausen"),
           QString::fromStdString(sessions::DurationText(t.PausedMs)));
    // The average is rounded to whole beats; only the maximum is checked against NoHeartRate,
    // which prints as a dash.
    figure(QStringLiteral("Average"), QStringLiteral("mittlere Herzfrequenz"),
           QStringLiteral("%1 s/min").arg(qRound(t.AverageHeartRate)));
    figure(QStringLiteral("Maximum"), QStringLiteral("h\u00f6chste Herzfrequenz"),
           t.MaxHeartRate == sessions::NoHeartRate
               ? QStringLiteral("\u2013")
               : QStringLiteral("%1 s/min").arg(t.MaxHeartRate));
}

// The legs of a race under their head: each one's sport and start, time and zones.
void AddLegs(TBand& detail, const sessions::TZoneTime& t, std::size_t legRows, double& top) {
    // legRows counts the head row, so the loop lists legRows − 1 legs, the first ones in order.
    top += 1;
    detail.Items.push_back(LabelItem(QStringLiteral("ppSessionLegsHead"), {8.467, top, 80, 5},
                                     PageFont(11, true), PageBlack,
                                     QStringLiteral("Teile des Trainings")));
    top += RowMm;
    for (std::size_t i = 0; i + 1 < legRows; ++i) {
        const QString n = QString::number(i);
        detail.Items.push_back(Cell(QStringLiteral("ppSessionLeg") + n, {17, top, 90, 5},
                                    LegText(t, i), TAlign::Left));
        detail.Items.push_back(Cell(
            QStringLiteral("ppSessionLegTime") + n, {110, top, 30, 5},
            QString::fromStdString(sessions::DurationText(t.Legs[i].MovingMs)), TAlign::Right));
        // The zones column is 45 mm wide from 145 mm, right-aligned, so it ends at 190 mm.
        detail.Items.push_back(Cell(QStringLiteral("ppSessionLegZones") + n, {145, top, 45, 5},
                                    LegZonesText(t.Legs[i]), TAlign::Right));
        top += RowMm;
    }
}

// The plan against the session: the companion's table, cell for cell, and the compliance.
void AddPlanTable(TBand& detail, const TSessionSheet& sheet, const TDetailRows& rows, double& top) {
    top += 1;
    detail.Items.push_back(LabelItem(QStringLiteral("ppPlanTitle"), {8.467, top, 120, 5},
                                     PageFont(11, true), PageBlack,
                                     QStringLiteral("Plan gegen Training")));
    top += 6;
    // Columns: left edge, width, right-aligned.
    struct TColumn {
        double Left, Width;
        bool Right;
    };
    static const TColumn columns[] = {{8.467, 12, false}, {21, 22, false}, {44, 28, false},
                                      {72, 16, true},     {89, 16, true},  {106, 20, true},
                                      {127, 18, true},    {146, 18, true}, {165, 24, true}};
    // Each text goes into the column of its position, and top moves one plan row. Names are the
    // key plus the column index, for example "ppPlan0_3" for step 0 in column 3.
    const auto cells = [&](const QString& key, const QStringList& texts, bool bold) {
        for (int c = 0; c < texts.size(); ++c) {
            const TColumn& col = columns[c];
            detail.Items.push_back(BoxTextItem(
                key + QString::number(c), {col.Left, top, col.Width, PlanRowMm}, PageFont(9, bold),
                PageBlack, texts[c], col.Right ? TAlign::Right : TAlign::Left));
        }
        top += PlanRowMm;
    };
    cells(QStringLiteral("ppPlanHead"),
          {QStringLiteral("Schritt"), QStringLiteral("Art"), QStringLiteral("Ziel"),
           QStringLiteral("geplant"), QStringLiteral("Dauer"), QStringLiteral("im Bereich"),
           QStringLiteral("darunter"), QStringLiteral("dar\u00fcber"),
           QStringLiteral("\u00d8 s/min")},
          true);
    const QStringList lines = QString::fromStdString(sessions::PlanTableText(*sheet.Plan))
                                  .split(u'\n', Qt::SkipEmptyParts);
    for (std::size_t i = 0; i < rows.PlanSteps && i + 1 < std::size_t(lines.size()); ++i) {
        // Cells are split on two spaces, so single spaces inside a cell stay in it; each part is
        // trimmed of leftover padding.
        QStringList parts = lines[qsizetype(i + 1)].split(QStringLiteral("  "), Qt::SkipEmptyParts);
        for (QString& p : parts)
            p = p.trimmed();
        cells(QStringLiteral("ppPlan") + QString::number(i) + QStringLiteral("_"), parts, false);
    }
    // The first column is left blank and the second gets the count not listed: 12 steps with 5
    // listed give "… und 7 weitere Schritte".
    if (rows.PlanMore)
        cells(QStringLiteral("ppPlanMore"),
              {QString(), QStringLiteral("\u2026 und %1 weitere Schritte")
                              .arg(sheet.Plan->Steps.size() - rows.PlanSteps)},
              false);
    detail.Items.push_back(Cell(QStringLiteral("ppPlanCompliance"), {8.467, top, 182, 5},
                                QString::fromStdString(sessions::ComplianceText(*sheet.Plan)),
                                TAlign::Left));
    top += RowMm;
}

} // namespace

// Builds the header, then the detail band from the top: the chart at the height from DetailRows,
// the band table, a 2 mm gap, the figures, and the legs when there are any. Then comes either the
// plan table or the plan problem, with the plan taking precedence, and last the truncation note,
// which does not move top. The footer comes from the shared builder.
TPage SessionPage(const TSessionSheet& sheet, const QString& nameAthlete) {
    TPage page;
    page.DocumentName = QStringLiteral("Report");
    const sessions::TZoneTime& t = sheet.Time;
    TBand header = SessionHeaderBand(sheet, nameAthlete);

    TBand detail{QStringLiteral("ppSessionDetail"), 62.177, 181.24, {}};
    const TDetailRows rows = DetailRows(sheet);
    detail.Items.push_back(SessionChartItem(sheet, rows.ChartHeight));
    // The chart runs from 2 mm to ChartHeight + 2, so the table starts 4 mm under it.
    double top = rows.ChartHeight + 6;
    AddBandTable(detail, sheet, top);
    top += 2;
    AddSessionFigures(detail, t, top);
    if (rows.LegRows > 0)
        AddLegs(detail, t, rows.LegRows, top);
    if (sheet.Plan) {
        AddPlanTable(detail, sheet, rows, top);
    } else if (!sheet.PlanProblem.isEmpty()) {
        detail.Items.push_back(Cell(QStringLiteral("ppPlanProblem"), {8.467, top + 1, 182, 10},
                                    QStringLiteral("Plan gegen Training: ") + sheet.PlanProblem,
                                    TAlign::Left));
        // The problem's box starts 1 mm down and is 10 mm high, so top moves past both.
        top += 11;
    }
    // A negative TruncatedAfterMs means the file was not cut short; the sentence from
    // TruncationText gets a closing full stop.
    if (t.TruncatedAfterMs >= 0)
        detail.Items.push_back(
            Cell(QStringLiteral("ppSessionTruncated"), {8.467, top + 1, 182, 5},
                 QString::fromStdString(sessions::TruncationText(t)) + QStringLiteral("."),
                 TAlign::Left));

    TBand footer =
        PageFootBand(QStringLiteral("ppSessionFooter"), QStringLiteral("ppSessionLogo"),
                     QStringLiteral("ppSessionTagline"), QStringLiteral("ppSessionAddress"));
    page.Bands = {std::move(header), std::move(detail), std::move(footer)};
    return page;
}

} // namespace report
