// SPDX-License-Identifier: GPL-3.0-or-later
#include "report/PageView.h"

#include "report/PageRenderer.h"

#include <QPainter>

namespace report {

// Paints each page down the desk at PageRect(index), over a grey shadow offset by 3 px. Page 0
// draws the items in FPlaced, and page n draws those in FMorePlaced[n-1].
void TPageView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Dark));
    for (int index = 0; index < static_cast<int>(FPages.size()); ++index) {
        const QRectF page = PageRect(index);
        painter.fillRect(page.translated(3, 3), QColor(0, 0, 0, 70));
        painter.fillRect(page, Qt::white);
        RenderPlacedItems(index == 0 ? FPlaced : FMorePlaced[std::size_t(index) - 1],
                          FPages[std::size_t(index)], painter, page, DpiX(), DpiY());
    }
    // Matches are painted after every page so that they lie over the text; the current one is
    // orange, the rest yellow.
    for (int i = 0; i < static_cast<int>(FMatches.size()); ++i) {
        const QColor colour = i == FCurrent ? QColor(255, 140, 0, 140) : QColor(255, 225, 0, 110);
        painter.fillRect(Map(FMatchPages[std::size_t(i)]).Rect(FMatches[i].RectMm), colour);
    }
}

} // namespace report
