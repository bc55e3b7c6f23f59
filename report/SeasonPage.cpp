// SPDX-License-Identifier: GPL-3.0-or-later
#include "report/SeasonPage.h"

#include "chart/SessionChart.h"
#include "report/PageItems.h"
#include "report/RecommendationReport.h"
#include "zones/Zones.h"

#include <QPainter>

#include <cmath>

namespace report {

namespace {

using sessions::BandCount;

// Formats with a fixed number of decimals and a comma as the decimal separator, as the German
// texts use: Decimal(12.34, 1) gives "12,3" and Decimal(420.0, 0) gives "420".
QString Decimal(double v, int decimals) {
    return QString::number(v, 'f', decimals).replace(u'.', u',');
}

// The full date with a two-digit day and month and a four-digit year, used for the range and the
// zone lines; the table writes its short "dd.MM." on its own.
QString Day(const QDate& d) {
    return d.toString(QStringLiteral("dd.MM.yyyy"));
}

// Rounds to the nearest minute by adding half a minute before the integer division: 7,530,000 ms
// (2 h 5 min 30 s) becomes 126 minutes, shown as "2:06 h". The minutes are zero-padded to two
// digits, so 61 minutes give "1:01 h".
QString Hours(std::int64_t ms) {
    // Hours and minutes, "12:05 h".
    const std::int64_t minutes = (ms + 30000) / 60000;
    return QStringLiteral("%1:%2 h").arg(minutes / 60).arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

// The bands' short heads in the table.
const char* const BandHeads[BandCount] = {"<Z1", "Z1", "L12", "Z2", "L23", "Z3", ">Z3", "o.HF"};

// Pixel size the season chart is painted at for a box 80 mm high. AddSeasonChart scales the height
// by the box's share of 80 mm, so the drawing keeps the same pixels per millimetre.
constexpr QSize SeasonDrawingSize(900, 430);

} // namespace

// Converts week by week and day by day in the season's order, so the chart's bars and curves line
// up with season.Weeks and season.Days. Each week keeps its band times and warning flag, and each
// day its load, fitness and fatigue; the reserves only spare reallocations.
chart::TSeasonChartModel SeasonChartModel(const diary::TSeason& season) {
    chart::TSeasonChartModel m;
    m.Weeks.reserve(season.Weeks.size());
    for (const diary::TSeasonWeek& w : season.Weeks)
        m.Weeks.push_back({QStringLiteral("KW %1").arg(w.Start.weekNumber()), w.BandMs, w.Warning});
    m.Days.reserve(season.Days.size());
    for (const diary::TSeasonDay& d : season.Days)
        m.Days.push_back({d.Load, d.Fitness, d.Fatigue});
    return m;
}

// With no weeks the result is an empty string, which becomes the header's subtitle. The end is the
// last week's start plus six days, so the range closes on that week's seventh day; the count in
// brackets is weeks, not days.
QString SeasonRangeText(const diary::TSeason& season) {
    if (season.Weeks.empty())
        return {};
    return QStringLiteral("%1 \u2013 %2 (%3 Wochen)")
        .arg(Day(season.Weeks.front().Start), Day(season.Weeks.back().Start.addDays(6)))
        .arg(season.Weeks.size());
}

// Builds the setting's first day, HFmax and level, then the resting heart rate only when the
// setting has one, then the three zone ranges, each formatted by zones::ZoneRangeText from its low
// and high bound.
QString SeasonZonesText(const diary::TSeasonZones& z) {
    const auto range = [](int low, int high) {
        return QString::fromStdString(zones::ZoneRangeText(low, high));
    };
    QString text = QStringLiteral("ab %1: HFmax %2, Leistungszustand %3")
                       .arg(Day(z.From))
                       .arg(z.Setting.HFmax)
                       .arg(z.Setting.Level);
    if (z.Setting.RestingHeartRate)
        text += QStringLiteral(", Ruhepuls %1").arg(*z.Setting.RestingHeartRate);
    return text + QStringLiteral(" \u2013 Zone 1 %1, Zone 2 %2, Zone 3 %3")
                      .arg(range(z.Zones.Zone1Low, z.Zones.Zone1High),
                           range(z.Zones.Zone2Low, z.Zones.Zone2High),
                           range(z.Zones.Zone3Low, z.Zones.Zone3High));
}

// index is used unchecked and must be below season.Weeks.size(). The sentence runs in a fixed
// order: sessions and moving time, the bands with time, load and TRIMP, fitness, fatigue and form,
// monotony and strain, then the warning. Parts whose optional value is empty are left out.
QString SeasonWeekText(const diary::TSeason& season, std::size_t index) {
    const diary::TSeasonWeek& w = season.Weeks[index];
    QString text =
        QStringLiteral("KW %1 (%2\u2013%3): %4 %5, %6")
            .arg(w.Start.weekNumber())
            .arg(w.Start.toString(QStringLiteral("dd.MM.")),
                 w.Start.addDays(6).toString(QStringLiteral("dd.MM.yyyy")))
            .arg(w.Sessions.size())
            .arg(w.Sessions.size() == 1 ? QStringLiteral("Training") : QStringLiteral("Trainings"),
                 Hours(w.MovingMs));
    // Shares come in tenths of a percent from sessions::ShareTenths over all bands. A band with no
    // time is omitted rather than printed as zero, and if no band has time the whole "; ..."
    // segment is dropped.
    const auto shares = sessions::ShareTenths(w.BandMs);
    QStringList parts;
    for (int b = 0; b < BandCount; ++b)
        if (w.BandMs[std::size_t(b)] > 0)
            parts << QStringLiteral("%1 %2 %").arg(
                QString::fromStdString(sessions::BandLabel(sessions::TBand(b))),
                QString::fromStdString(sessions::ShareText(shares[std::size_t(b)])));
    if (!parts.isEmpty())
        text += QStringLiteral("; ") + parts.join(QStringLiteral(", "));
    text += QStringLiteral("; Belastung %1").arg(Decimal(w.Load, 0));
    if (w.Trimp)
        text += QStringLiteral(", TRIMP %1").arg(Decimal(*w.Trimp, 0));
    text += QStringLiteral("; Fitness %1, Ermüdung %2, Form %3")
                .arg(Decimal(w.Fitness, 1), Decimal(w.Fatigue, 1), Decimal(w.Form(), 1));
    // Strain is dereferenced whenever Monotony is set, so the season must fill both together.
    if (w.Monotony)
        text += QStringLiteral("; Monotonie %1, Beanspruchung %2")
                    .arg(Decimal(*w.Monotony, 2), Decimal(*w.Strain, 0));
    // Rise is scaled by 100 and rounded, so a Rise of 0.25 prints as "25 %".
    if (w.Warning)
        text += QStringLiteral("; Warnung: 7-Tage-Belastung %1 % über der 42-Tage-Belastung")
                    .arg(qRound(w.Rise * 100));
    return text + QStringLiteral(".");
}

namespace {

constexpr double DetailLeft = 8.467, DetailWidth = 182.298; // of the detail band's items, mm

// Fills the shared page head with this page's item names and texts and leaves the layout to
// PageHeadBand. The second value sums the whole season: its session count, its moving time through
// Hours and its total load without decimals, with 8 as the value's smallest point size.
TBand SeasonHeaderBand(const diary::TSeason& season) {
    TPageHead head;
    head.Band = QStringLiteral("ppSeasonHeader");
    head.Title = QStringLiteral("ppSeasonTitle");
    head.TitleText = QStringLiteral("Saisonübersicht");
    head.Subtitle = QStringLiteral("ppSeasonRange");
    head.SubtitleText = SeasonRangeText(season);
    head.Date = QStringLiteral("ppSeasonDate");
    head.NameCaption = QStringLiteral("ppSeasonNameCaption");
    head.Name = QStringLiteral("ppSeasonName");
    head.NameText = season.Athlete.Name;
    head.Caption2 = QStringLiteral("ppSeasonTotalCaption");
    head.Caption2Text = QStringLiteral("Zeitraum");
    head.Value2 = QStringLiteral("ppSeasonTotal");
    const std::size_t sessions = season.Sessions.size();
    head.Value2Text = QStringLiteral("%1 Trainings, %2, Belastung %3")
                          .arg(sessions)
                          .arg(Hours(season.MovingMs), Decimal(season.Load, 0));
    head.Value2MinPointSize = 8;
    head.Rule = QStringLiteral("ppSeasonLine");
    return PageHeadBand(head);
}

// Each of these adds its items at top and moves it below them.
// The zones of the period: one line per setting, at most three, the latest kept.
void AddZoneLines(TBand& detail, const diary::TSeason& season, double& top) {
    // Starts three from the end: with five settings firstZone is 2, and settings 2, 3 and 4 get
    // lines. Item names carry the setting's own index, so they begin at firstZone, not at 0. Each
    // line is 4.2 mm high and moves top by exactly that.
    const std::size_t firstZone = season.Zones.size() > 3 ? season.Zones.size() - 3 : 0;
    for (std::size_t i = firstZone; i < season.Zones.size(); ++i) {
        TReportItem line = BoxTextItem(QStringLiteral("ppSeasonZones") + QString::number(i),
                                       {DetailLeft, top, DetailWidth, 4.2}, PageFont(8), PageBlack,
                                       SeasonZonesText(season.Zones[i]));
        line.MinPointSize = 6;
        detail.Items.push_back(line);
        top += 4.2;
    }
}

void AddSeasonChart(TBand& detail, const diary::TSeason& season, double& top) {
    const double chartHeight = 80;
    TReportItem chartItem =
        PictureItem(QStringLiteral("ppSeasonChart"), {DetailLeft, top, DetailWidth, chartHeight},
                    TPictureMode::Stretch, QImage());
    // The model is built once and captured by value, so the closure paints from its own copy
    // without referring to season. The item gets an empty QImage and only the Drawing closure.
    const chart::TSeasonChartModel model = SeasonChartModel(season);
    chartItem.Drawing = [model](QPainter& painter, const QSize& size) {
        chart::PaintSeasonChart(painter, QSizeF(size), model, chart::SeasonChartFont(15));
    };
    // At the present 80 mm the height is exactly 430 px; a 60 mm box would give qRound(322.5) =
    // 323.
    chartItem.DrawingSize =
        QSize(SeasonDrawingSize.width(), qRound(SeasonDrawingSize.height() * chartHeight / 80.0));
    detail.Items.push_back(chartItem);
    top += chartHeight;
}

// The distribution of the whole range.
void AddDistribution(TBand& detail, const diary::TSeason& season, double& top) {
    const diary::TDistribution& d = season.Distribution;
    // Percentages are taken over the three zones' time only, and only when it is positive, which
    // avoids dividing by zero. Each is rounded on its own, so three equal thirds print as 33, 33
    // and 33.
    const std::int64_t zoneMs = d.ZoneMs[0] + d.ZoneMs[1] + d.ZoneMs[2];
    QString distribution = QStringLiteral("Verteilung: ") + diary::DistributionText(d);
    if (zoneMs > 0)
        distribution += QStringLiteral(" \u2013 Zone 1 %1 %, Zone 2 %2 %, Zone 3 %3 %")
                            .arg(qRound(100.0 * double(d.ZoneMs[0]) / double(zoneMs)))
                            .arg(qRound(100.0 * double(d.ZoneMs[1]) / double(zoneMs)))
                            .arg(qRound(100.0 * double(d.ZoneMs[2]) / double(zoneMs)));
    TReportItem distItem =
        BoxTextItem(QStringLiteral("ppSeasonDistribution"), {DetailLeft, top, DetailWidth, 5},
                    PageFont(10, true), PageBlack, distribution);
    distItem.MinPointSize = 7;
    detail.Items.push_back(distItem);
    // The item is 5 mm high but top moves 6.5 mm, leaving 1.5 mm before the table head.
    top += 6.5;
}

// The table of weeks: week, hours, the share of each band, load (and TRIMP), the last
// SeasonTableRows weeks under a head, and the note that explains it.
void AddWeekTable(TBand& detail, const diary::TSeason& season, double& top) {
    // Row height and column widths in millimetres. The share columns follow week and hours side by
    // side, one per band, and load (then TRIMP) follows the last share, so shareX(BandCount) is
    // the load column's left edge.
    const double row = 4.3;
    const double weekW = 30, hoursW = 16, shareW = 12.5, loadW = 14;
    // The lambda captures top by reference, so each cell lands on whatever row top has reached
    // when it is called; a row moves top only after all its cells are added.
    const auto cell = [&](const QString& name, double x, double w, const QString& text,
                          TAlign align, bool bold = false) {
        detail.Items.push_back(
            BoxTextItem(name, {x, top, w, row}, PageFont(8, bold), PageBlack, text, align));
    };
    const auto shareX = [&](int b) { return DetailLeft + weekW + hoursW + shareW * b; };
    const double loadX = shareX(BandCount);
    cell(QStringLiteral("ppSeasonHeadWeek"), DetailLeft, weekW, QStringLiteral("Woche"),
         TAlign::Left, true);
    cell(QStringLiteral("ppSeasonHeadHours"), DetailLeft + weekW, hoursW, QStringLiteral("Zeit"),
         TAlign::Right, true);
    for (int b = 0; b < BandCount; ++b) {
        cell(QStringLiteral("ppSeasonHeadShare_%1").arg(b), shareX(b), shareW,
             QLatin1String(BandHeads[b]), TAlign::Right, true);
    }
    cell(QStringLiteral("ppSeasonHeadLoad"), loadX, loadW, QStringLiteral("Last"), TAlign::Right,
         true);
    if (season.HasTrimp)
        cell(QStringLiteral("ppSeasonHeadTrimp"), loadX + loadW, loadW, QStringLiteral("TRIMP"),
             TAlign::Right, true);
    top += row;
    // The rule as wide as the columns, so that it ends where their figures end.
    const double tableWidth = loadX + loadW * (season.HasTrimp ? 2 : 1) - DetailLeft;
    detail.Items.push_back(RuleItem(QStringLiteral("ppSeasonTableRule"),
                                    {DetailLeft, top, tableWidth, 0.3}, PageGrey, 0.5));
    top += 0.5;
    const std::size_t count = season.Weeks.size();
    // With 20 weeks first is 5, and weeks 5 to 19 fill rows named 0 to 14, because n counts from
    // first rather than from the season's start.
    const std::size_t first = count > std::size_t(SeasonTableRows) ? count - SeasonTableRows : 0;
    for (std::size_t i = first; i < count; ++i) {
        const diary::TSeasonWeek& w = season.Weeks[i];
        const QString n = QString::number(i - first);
        // The week number is zero-padded to two digits and followed by the week's first day; a
        // triangle marks each week with Warning set, and the note below explains it.
        cell(QStringLiteral("ppSeasonWeek") + n, DetailLeft, weekW,
             QStringLiteral("KW %1 %2%3")
                 .arg(w.Start.weekNumber(), 2, 10, QLatin1Char('0'))
                 .arg(w.Start.toString(QStringLiteral("dd.MM.")),
                      w.Warning ? QStringLiteral(" \u25b2") : QString()),
             TAlign::Left);
        cell(QStringLiteral("ppSeasonHours") + n, DetailLeft + weekW, hoursW, Hours(w.MovingMs),
             TAlign::Right);
        const auto shares = sessions::ShareTenths(w.BandMs);
        // Every band gets a cell in every row, and a band with no time shows a dash instead of a
        // share, so the columns stay under their heads.
        for (int b = 0; b < BandCount; ++b)
            cell(QStringLiteral("ppSeasonShare%1_%2").arg(n).arg(b), shareX(b), shareW,
                 w.BandMs[std::size_t(b)] > 0
                     ? QString::fromStdString(sessions::ShareText(shares[std::size_t(b)]))
                     : QStringLiteral("\u2013"),
                 TAlign::Right);
        cell(QStringLiteral("ppSeasonLoad") + n, loadX, loadW, Decimal(w.Load, 0), TAlign::Right);
        // The TRIMP column exists for the whole table once the season has TRIMP; a week without a
        // value shows a dash.
        if (season.HasTrimp)
            cell(QStringLiteral("ppSeasonTrimp") + n, loadX + loadW, loadW,
                 w.Trimp ? Decimal(*w.Trimp, 0) : QStringLiteral("\u2013"), TAlign::Right);
        top += row;
    }
    // The threshold comes from season.WarnRise, on the same scale as a week's Rise. The note sits
    // 1 mm under the last row, and top is not moved after it.
    QString note = QStringLiteral("Anteile in % der Bewegungszeit. Last: Belastung nach Edwards; "
                                  "\u25b2: 7-Tage-Belastung mehr als %1 % über der 42-Tage-"
                                  "Belastung.")
                       .arg(qRound(season.WarnRise * 100));
    // With 20 weeks the prefix reads "Die Tabelle zeigt die letzten 15 von 20 Wochen.", and it is
    // left out when every week fits.
    if (first > 0)
        note = QStringLiteral("Die Tabelle zeigt die letzten %1 von %2 Wochen. ")
                   .arg(count - first)
                   .arg(count) +
               note;
    detail.Items.push_back(MemoItem(QStringLiteral("ppSeasonNote"),
                                    {DetailLeft, top + 1, DetailWidth, 8}, PageFont(7), PageGrey,
                                    note));
}

} // namespace

// Lays out the detail band top-down with one running top starting at 0: the zone lines, a 1 mm
// gap, the chart, a 2 mm gap, the distribution line and the week table. The header and footer come
// from the shared builders, and the three bands are moved into the page in that order.
TPage SeasonPage(const diary::TSeason& season) {
    TPage page;
    page.DocumentName = QStringLiteral("Saisonübersicht");
    TBand header = SeasonHeaderBand(season);
    TBand detail{QStringLiteral("ppSeasonDetail"), 62.177, 181.24, {}};
    double top = 0;
    AddZoneLines(detail, season, top);
    top += 1;
    AddSeasonChart(detail, season, top);
    top += 2;
    AddDistribution(detail, season, top);
    AddWeekTable(detail, season, top);
    TBand footer =
        PageFootBand(QStringLiteral("ppSeasonFooter"), QStringLiteral("ppSeasonLogo"),
                     QStringLiteral("ppSeasonTagline"), QStringLiteral("ppSeasonAddress"));
    page.Bands = {std::move(header), std::move(detail), std::move(footer)};
    return page;
}

} // namespace report
