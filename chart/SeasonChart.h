// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The season chart: each week's time in the bands as a stacked bar, and below it the daily
// load as thin bars with fitness, fatigue and form as lines. Laid out without drawing, and
// painted by one function for the window, pictures and the printed page. Bands are told
// apart by hatching as well as colour, and the lines by dashes and labels at their ends,
// so that a black-and-white print still reads.

#include "sessions/ZoneTime.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <array>
#include <cstdint>
#include <vector>

class QPainter;

namespace chart {

struct TSeasonChartWeek {
    QString Label; // under the bar: "KW 10"
    std::array<std::int64_t, sessions::BandCount> BandMs{};
    bool Warning = false; // the load rose too fast: a mark above the bar
};

struct TSeasonChartDay {
    double Load = 0, Fitness = 0, Fatigue = 0;
};

struct TSeasonChartModel {
    std::vector<TSeasonChartWeek> Weeks;
    std::vector<TSeasonChartDay> Days; // seven per week, Monday first
    int Selected = -1;                 // a week drawn with a frame
};

// The bands in the order they are stacked, bottom up.
const std::array<sessions::TBand, sessions::BandCount>& SeasonStackOrder();
// The hatching drawn over a band's colour (Qt::NoBrush: plain), so that bands stay apart
// in grey.
Qt::BrushStyle SeasonBandHatch(sessions::TBand band);

struct TSeasonSegment {
    sessions::TBand Band;
    QRectF Rect;
};

struct TSeasonLabel {
    QString Text;
    QRectF Rect;
};

struct TSeasonChartGeometry {
    QSizeF Size;
    QRectF Legend;             // the row of band swatches at the top
    QRectF WeekPlot;           // the weekly bars
    QRectF LoadPlot;           // the daily load and the lines
    double HoursMax = 1;       // the weekly axis, 0 at the bottom
    double HoursStep = 1;      // between its labels
    double LoadLow = 0;        // the load axis: below 0 when form is
    double LoadHigh = 1;       //
    double LoadStep = 1;       //
    std::vector<QRectF> Slots; // the whole column of each week, both plots, for the pointer
    std::vector<std::vector<TSeasonSegment>> Bars; // per week, bottom up, only bands with time
    std::vector<TSeasonLabel> WeekLabels;          // as many as fit without touching
    std::vector<TSeasonLabel> HourLabels, LoadLabels;
    std::vector<std::pair<sessions::TBand, QRectF>> LegendSwatches;
    std::vector<TSeasonLabel> LegendTexts;

    double HoursY(double hours) const;
    double LoadY(double load) const;
    double DayX(std::size_t day) const; // the middle of a day's slot
    // The week under a point of the chart, or -1.
    int WeekAt(const QPointF& p) const;
};

inline const QString SeasonFitnessLabel = QStringLiteral("Fitness");
inline const QString SeasonFatigueLabel = QStringLiteral("Ermüdung");
inline const QString SeasonFormLabel = QStringLiteral("Form");

// The font the chart's texts are drawn in.
QFont SeasonChartFont(int pixels = 12);

TSeasonChartGeometry LayoutSeasonChart(const TSeasonChartModel& model, const QSizeF& size,
                                       const QFont& font);

// Paints the chart into (0, 0) ... size on white.
void PaintSeasonChart(QPainter& painter, const QSizeF& size, const TSeasonChartModel& model,
                      const QFont& font);
void PaintSeasonChart(QPainter& painter, const TSeasonChartGeometry& geometry,
                      const TSeasonChartModel& model, const QFont& font);

} // namespace chart
