// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The chart's texts kept shaped between paints, so that a chart drawn again and again (the
// widget while it is dragged) shapes each of its texts once.

#include <QFont>
#include <QString>
#include <Qt>
#include <memory>
#include <vector>

class QPainter;
class QRectF;
class QTextLayout;

namespace chart {

// The texts of the last paint, each laid out once and drawn again from its layout while it
// stays in the chart; a text the last paint did not draw is dropped. Keyed by the text, the
// painter's font, its device's resolution and the layout direction, so that no change of
// either can leave a stale layout. Used by one painter at a time.
class TChartTextLayouts {
public:
    TChartTextLayouts();
    ~TChartTextLayouts();
    TChartTextLayouts(TChartTextLayouts&&) noexcept = default;
    TChartTextLayouts& operator=(TChartTextLayouts&&) noexcept = default;
    // Draws as painter.drawText(rect, flags, text) would, with the painter's font and pen;
    // false, drawing nothing, for a text or flags it leaves to drawText.
    bool Draw(QPainter& painter, const QRectF& rect, int flags, const QString& text);
    // The width of a text drawn before with this font on such a painter; -1 if none is kept.
    double Advance(const QFont& font, const QPainter& painter, const QString& text);
    // Drops every layout not drawn since the last sweep.
    void Sweep();

private:
    struct TEntry {
        QString Text;
        QFont Font;
        Qt::LayoutDirection Direction;
        int Dpi;
        std::unique_ptr<QTextLayout> Layout;
        double Height, Advance;
        bool Used;
    };
    std::vector<TEntry> FEntries;
    // The layout kept for the text in this font on such a painter, or FEntries.end().
    std::vector<TEntry>::iterator Find(const QFont& font, const QPainter& painter,
                                       const QString& text);
};

} // namespace chart
