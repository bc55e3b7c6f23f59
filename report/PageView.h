// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The preview's pages on screen: drawn by the one page renderer at the zoom the window sets,
// one below the other on a grey desk, with the search matches highlighted.

#include "report/PageLayout.h"

#include <QWidget>
#include <algorithm>
#include <cmath>
#include <vector>

namespace report {

// Grey around the page, as on a desk.
inline constexpr int PageMarginPx = 16;

// The page at a zoom factor (1 = real size on this screen), centred on a grey desk, with the
// search matches highlighted.
class TPageView : public QWidget {
public:
    TPageView(const std::vector<TPage>& pages, const std::vector<TPlacedItem>& placed,
              const std::vector<std::vector<TPlacedItem>>& morePlaced,
              const std::vector<TTextMatch>& matches, const std::vector<int>& matchPages,
              const int& current, QWidget* parent)
        : QWidget(parent), FPage(pages.front()), FPages(pages), FPlaced(placed),
          FMorePlaced(morePlaced), FMatches(matches), FMatchPages(matchPages), FCurrent(current) {
        setAttribute(Qt::WA_OpaquePaintEvent);
        setBackgroundRole(QPalette::Dark);
    }

    double Zoom() const { return FZoom; }
    void SetZoom(double zoom) {
        FZoom = std::clamp(zoom, 0.05, 8.0);
        const int pages = static_cast<int>(FPages.size());
        setMinimumSize(QSize(qRound(PageSizePx().width()), qRound(PageSizePx().height() * pages)) +
                       QSize(2 * PageMarginPx, (pages + 1) * PageMarginPx));
        updateGeometry();
        update();
    }

    // Screen pixels per inch of the page at the current zoom.
    double DpiX() const { return FZoom * logicalDpiX(); }
    double DpiY() const { return FZoom * logicalDpiY(); }
    // The page's size at zoom 1.
    QSizeF ActualPageSizePx() const {
        return QSizeF(FPage.PaperMm.width() * logicalDpiX() / MmPerInch,
                      FPage.PaperMm.height() * logicalDpiY() / MmPerInch);
    }
    QSizeF PageSizePx() const { return ActualPageSizePx() * FZoom; }
    QRectF PageRect() const {
        const QSizeF size = PageSizePx();
        const double left = std::max<double>(PageMarginPx, (width() - size.width()) / 2);
        return QRectF(QPointF(std::round(left), PageMarginPx), size);
    }
    TDeviceMap Map() const { return TDeviceMap{PageRect().topLeft(), DpiX(), DpiY()}; }
    // Later pages follow the first one down the desk.
    QRectF PageRect(int index) const {
        return PageRect().translated(0, index * (std::round(PageSizePx().height()) + PageMarginPx));
    }
    TDeviceMap Map(int index) const {
        return TDeviceMap{PageRect(index).topLeft(), DpiX(), DpiY()};
    }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    const TPage& FPage;
    const std::vector<TPage>& FPages;
    const std::vector<TPlacedItem>& FPlaced;
    const std::vector<std::vector<TPlacedItem>>& FMorePlaced;
    const std::vector<TTextMatch>& FMatches;
    const std::vector<int>& FMatchPages;
    const int& FCurrent;
    double FZoom = 1.0;
};

} // namespace report
