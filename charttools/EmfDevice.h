// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A paint device that records what is painted on it as an enhanced metafile (EMF): solid
// shapes and lines as polygons and polylines, text as Unicode text records with their font
// (a see-through shadow under a text is left out, so readers find each text once), linear
// and radial gradients as bands and rings of solid colour, see-through fills over a plain or
// vertically graded area as bands of the mixed colour, and whatever else a metafile cannot
// say (images, clipped or turned shapes) as a bitmap of the area once painted. One pixel is
// one logical unit at 96 dpi.

#include <QByteArray>
#include <QPaintDevice>
#include <QSize>
#include <memory>

namespace charttools {

class TEmfEngine;

class TEmfDevice : public QPaintDevice {
public:
    // A picture of the given size in pixels (at least 1 x 1).
    explicit TEmfDevice(const QSize& size);
    ~TEmfDevice() override;
    TEmfDevice(const TEmfDevice&) = delete;
    TEmfDevice& operator=(const TEmfDevice&) = delete;

    QPaintEngine* paintEngine() const override;
    QSize Size() const { return FSize; }
    // The whole metafile, complete once the painter on this device has ended.
    const QByteArray& Data() const { return FData; }
    // Whether a picture of an area could not be made for want of memory: the metafile then
    // lacks it and must not be written.
    bool OutOfMemory() const { return FOutOfMemory; }

protected:
    int metric(PaintDeviceMetric metric) const override;

private:
    friend class TEmfEngine;
    QSize FSize;
    QByteArray FData;
    bool FOutOfMemory = false;
    std::unique_ptr<TEmfEngine> FEngine;
};

} // namespace charttools
