// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The chart's one series: horizontal bars from a start to an end value at a vertical position,
// each with its own label and colour, kept in order of their start values.

#include <QColor>
#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

namespace chart {

struct TGanttBar {
    double Start;
    double End;
    double Y;
    QString Label;
    QColor Colour;
    bool operator==(const TGanttBar&) const = default;
};

// $00BBGGRR (red in the low byte) -> QColor. The top byte is ignored.
QColor ColorFromBGR(std::uint32_t value);

class TGanttSeries : public QObject {
    Q_OBJECT
public:
    using TGetMarkText =
        std::function<void(TGanttSeries* sender, int valueIndex, QString& markText)>;

    explicit TGanttSeries(QObject* parent = nullptr);

    // Removes every bar.
    void Clear();
    // Takes the other series' bars and mark-text handler.
    void Assign(const TGanttSeries& other);
    // Adds a bar, keeping bars sorted by ascending start (equal starts: after the earlier
    // ones). Returns its index.
    int AddGanttColor(double start, double end, double y, const QString& label,
                      const QColor& colour);
    int Count() const;
    // The bar at index 0 ... Count() - 1.
    const TGanttBar& Bar(int index) const;
    const std::vector<TGanttBar>& Bars() const { return FBars; }

    // Mark-text event: called for every bar at every drawing with the bar's index and its
    // default text (the label); the text it leaves is drawn, an empty text draws no mark.
    TGetMarkText OnGetMarkText;
    // The bar's label passed through OnGetMarkText.
    QString MarkText(int index);

signals:
    // Bars were added or removed.
    void Changed();

private:
    std::vector<TGanttBar> FBars;
};

} // namespace chart
