// SPDX-License-Identifier: GPL-3.0-or-later
#include "charttools/EmfDevice.h"

#include "charttools/EmfPaintEngine.h"

#include <climits>
#include <cmath>

namespace charttools {

// A zero or negative size is raised to 1 pixel each way. The device owns the engine, and the
// engine keeps a reference back to it.
TEmfDevice::TEmfDevice(const QSize& size)
    : FSize(size.expandedTo(QSize(1, 1))), FEngine(std::make_unique<TEmfEngine>(*this)) {}

TEmfDevice::~TEmfDevice() = default;

QPaintEngine* TEmfDevice::paintEngine() const {
    return FEngine.get();
}
int TEmfDevice::metric(PaintDeviceMetric metric) const {
    switch (metric) {
    case PdmWidth:
        return FSize.width();
    case PdmHeight:
        return FSize.height();
    // Millimetres follow from pixels at 96 dpi: 960 pixels give 254 mm.
    case PdmWidthMM:
        return int(std::lround(FSize.width() * 25.4 / 96));
    case PdmHeightMM:
        return int(std::lround(FSize.height() * 25.4 / 96));
    case PdmNumColors:
        return INT_MAX;
    case PdmDepth:
        return 32;
    case PdmDpiX:
    case PdmDpiY:
    case PdmPhysicalDpiX:
    case PdmPhysicalDpiY:
        return 96;
    case PdmDevicePixelRatio:
        return 1;
    case PdmDevicePixelRatioScaled:
        // The ratio is 1, multiplied by Qt's fixed scale for this metric.
        return int(devicePixelRatioFScale());
    }
    // Any metric not listed above reads as 0.
    return 0;
}

} // namespace charttools
