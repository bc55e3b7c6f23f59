// SPDX-License-Identifier: GPL-3.0-or-later
#include "report/ShapedText.h"

#include "report/PageText.h"

#include <QCoreApplication>
#include <QHash>
#include <QImage>

namespace report {

QPaintDevice& LayoutDevice() {
    static QImage device = [] {
        QImage image(1, 1, QImage::Format_RGB32);
        const int dotsPerMeter = qRound(LayoutDpi / MmPerInch * 1000.0);
        image.setDotsPerMeterX(dotsPerMeter);
        image.setDotsPerMeterY(dotsPerMeter);
        return image;
    }();
    return device;
}

namespace {

// Everything the shaping depends on: the device's kind and resolution, the face, its weight
// and size, and the text.
struct TShapeId {
    int DevType = 0;
    int DpiX = 0;
    int DpiY = 0;
    QString Family;
    bool Bold = false;
    qint64 Size = 0; // whole pixels, or less than 0: thousandths of a point
    QString Text;
    bool operator==(const TShapeId&) const = default;
};

size_t qHash(const TShapeId& id, size_t seed = 0) {
    return qHashMulti(seed, id.DevType, id.DpiX, id.DpiY, id.Family, id.Bold, id.Size, id.Text);
}

using TLayoutPtr = std::shared_ptr<const QTextLayout>;

// The lines of one thread in two generations: when the newer one is full it becomes the
// older and the older is let go. A line asked for again moves back into the newer, so the
// texts of every row (numbers, zone ranges) stay while a table's ever new names pass through.
struct TShapedLines {
    static constexpr qsizetype GenerationSize = 1024;
    QHash<TShapeId, TLayoutPtr> Newer, Older;

    void Clear() {
        Newer.clear();
        Older.clear();
    }
    void Insert(const TShapeId& key, const TLayoutPtr& layout) {
        if (Newer.size() >= GenerationSize) {
            Older = std::move(Newer);
            Newer = {};
        }
        Newer.insert(key, layout);
    }
    TLayoutPtr Find(const TShapeId& key) {
        if (const auto it = Newer.constFind(key); it != Newer.constEnd())
            return *it;
        if (const auto it = Older.constFind(key); it != Older.constEnd()) {
            TLayoutPtr layout = *it;
            Insert(key, layout);
            return layout;
        }
        return nullptr;
    }
};

TShapedLines& ShapedLines() {
    static thread_local TShapedLines lines;
    static const bool cleared = [] {
        // Runs on the application's thread, whose store is the one that outlives it.
        qAddPostRoutine([] { ShapedLines().Clear(); });
        return true;
    }();
    Q_UNUSED(cleared);
    return lines;
}

} // namespace

std::shared_ptr<const QTextLayout> ShapedLine(const QString& text, const TFontSpec& font,
                                              int pixelSize, QPaintDevice& device) {
    const TShapeId key{device.devType(),
                       device.logicalDpiX(),
                       device.logicalDpiY(),
                       font.Family,
                       font.Bold,
                       pixelSize > 0 ? qint64(pixelSize) : -qRound64(font.PointSize * 1000),
                       text};
    TShapedLines& lines = ShapedLines();
    if (TLayoutPtr kept = lines.Find(key))
        return kept;
    QFont itemFont = ItemFont(font);
    if (pixelSize > 0)
        itemFont.setPixelSize(pixelSize);
    auto layout = std::make_shared<QTextLayout>(text, itemFont, &device);
    QTextOption option;
    option.setUseDesignMetrics(true); // advances as measured by the layout, on every device
    option.setWrapMode(QTextOption::NoWrap);
    layout->setTextOption(option);
    // Without it the layout lets go of its glyphs when it is done and shapes the line again
    // each time it is drawn.
    layout->setCacheEnabled(true);
    layout->beginLayout();
    QTextLine line = layout->createLine();
    line.setLineWidth(1e9);
    layout->endLayout();
    lines.Insert(key, layout);
    return layout;
}

} // namespace report
