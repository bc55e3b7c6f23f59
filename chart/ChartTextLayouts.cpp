// SPDX-License-Identifier: GPL-3.0-or-later
#include "chart/ChartTextLayouts.h"

#include <QPaintDevice>
#include <QPainter>
#include <QTextLayout>
#include <algorithm>

namespace chart {

// Draws a text of one line exactly as QPainter::drawText(rect, flags | Qt::TextDontClip)
// does: the same layout drawn line by line at the same place, only shaped once. Anything
// that drawText would treat specially (line breaks, tabs, mnemonics, spaces at either end,
// alignments other than left, centred, top and middle) goes to drawText itself.
bool TChartTextLayouts::Draw(QPainter& painter, const QRectF& rect, int flags,
                             const QString& text) {
    constexpr int Handled =
        Qt::AlignLeft | Qt::AlignHCenter | Qt::AlignTop | Qt::AlignVCenter | Qt::TextDontClip;
    if (text.isEmpty() || (flags & ~Handled) != 0 || text.front().isSpace() ||
        text.back().isSpace())
        return false;
    for (const QChar c : text)
        if (c == u'\n' || c == u'\r' || c == u'\t' || c == u'&' || c == QChar(0x9c) ||
            c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            return false;
    const QFont& font = painter.font();
    const Qt::LayoutDirection direction = painter.layoutDirection();
    const int dpi = painter.device() ? painter.device()->logicalDpiY() : 0;
    auto found = Find(font, painter, text);
    if (found == FEntries.end()) {
        TEntry entry{text, font, direction, dpi, std::make_unique<QTextLayout>(text, font),
                     0,    0,    false};
        QTextOption option;
        option.setTextDirection(direction);
        option.setAlignment(Qt::AlignLeft); // aligned below, by the place it is drawn at
        entry.Layout->setTextOption(option);
        entry.Layout->setCacheEnabled(true);
        entry.Layout->beginLayout();
        QTextLine line = entry.Layout->createLine();
        line.setLineWidth(0x01000000);
        line.setPosition(QPointF(0, 0));
        entry.Layout->endLayout();
        if (!line.isValid() || entry.Layout->lineCount() != 1)
            return false;
        entry.Height = line.height();
        entry.Advance = line.horizontalAdvance();
        FEntries.push_back(std::move(entry));
        found = std::prev(FEntries.end());
    }
    found->Used = true;
    qreal yoff = 0;
    if (flags & Qt::AlignVCenter) {
        yoff = (rect.height() - found->Height) / 2;
        // Rounded as drawText rounds it, to the device's pixels.
        if (painter.transform().type() <= QTransform::TxScale) {
            const qreal scale = painter.transform().m22();
            if (scale != 0)
                yoff = -qRound(-yoff * scale) / scale;
        }
    }
    const qreal xoff = (flags & Qt::AlignHCenter) ? (rect.width() - found->Advance) / 2 : 0;
    found->Layout->lineAt(0).draw(&painter, QPointF(rect.x() + xoff, rect.y() + yoff));
    return true;
}

double TChartTextLayouts::Advance(const QFont& font, const QPainter& painter, const QString& text) {
    const auto found = Find(font, painter, text);
    return found == FEntries.end() ? -1 : found->Advance;
}

std::vector<TChartTextLayouts::TEntry>::iterator
TChartTextLayouts::Find(const QFont& font, const QPainter& painter, const QString& text) {
    const Qt::LayoutDirection direction = painter.layoutDirection();
    const int dpi = painter.device() ? painter.device()->logicalDpiY() : 0;
    return std::find_if(FEntries.begin(), FEntries.end(), [&](const TEntry& e) {
        return e.Text == text && e.Direction == direction && e.Dpi == dpi && e.Font == font;
    });
}

void TChartTextLayouts::Sweep() {
    std::erase_if(FEntries, [](const TEntry& e) { return !e.Used; });
    for (TEntry& e : FEntries)
        e.Used = false;
}

TChartTextLayouts::TChartTextLayouts() = default;
TChartTextLayouts::~TChartTextLayouts() = default;

} // namespace chart
