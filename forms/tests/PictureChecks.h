// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a person sees, checked on the controls' own pictures at the screen's pixel ratio: the
// age in bold, focus marks that stand out from what lies under them and keep clear of the
// trackbar's ticks, ticks that keep clear of the level names.

#include "forms/Main.h"
#include "forms/Parameter.h"
#include "platform/Buttons.h"
#include "platform/Edits.h"
#include "platform/TrackBar.h"

#include "chart/ChartWidget.h"

#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QTest>
#include <cmath>

namespace pictures {

// Relative luminance and contrast ratio as the web's accessibility rules define them.
inline double Luminance(QColor c) {
    const auto channel = [](double v) {
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}
inline double Contrast(QColor a, QColor b) {
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// How much darker than the lightest pixel the area is, summed over its pixels (0 ... 1 each).
inline double Ink(const QImage& image, const QRect& area) {
    const QRect r = area.intersected(image.rect());
    int lightest = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            lightest = std::max(lightest, qGray(image.pixel(x, y)));
    double ink = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            ink += (lightest - qGray(image.pixel(x, y))) / 255.0;
    return ink;
}

// The ink of a text drawn on white at a pixel ratio, for comparison with a control's.
inline double TextInk(const QString& text, const QFont& font, const QColor& colour, qreal ratio) {
    QImage image((QSizeF(200, 60) * ratio).toSize(), QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(colour);
    painter.drawText(QPointF(10, 40), text);
    painter.end();
    return Ink(image, image.rect());
}

inline QImage Grab(QWidget* widget, const QRect& area = QRect()) {
    return widget->grab(area.isNull() ? widget->rect() : area)
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// The age edit's text carries the ink of its bold font, not of the regular one.
inline void CheckAgeIsBold() {
    forms::ParameterWindow()->show();
    QVERIFY(QTest::qWaitForWindowExposed(forms::ParameterWindow()));
    platform::TsMaskEdit* edit = forms::ParameterWindow()->sMaskEdit1;
    edit->SetText(QStringLiteral("30"));
    edit->deselect();
    forms::ParameterWindow()->sBitBtn1->setFocus(); // no cursor in the edit
    QTRY_VERIFY(!edit->hasFocus());
    const qreal ratio = edit->devicePixelRatioF();
    const QImage shot = Grab(edit);
    const QRect inside =
        QRect(QPoint(0, 0), shot.size())
            .adjusted(qCeil(2 * ratio), qCeil(2 * ratio), -qCeil(2 * ratio), -qCeil(2 * ratio));
    const double ink = Ink(shot, inside);
    QFont regular = edit->font();
    regular.setBold(false);
    QFont bold = regular;
    bold.setBold(true);
    const QColor colour = edit->palette().color(QPalette::Text);
    const double regularInk = TextInk(QStringLiteral("30"), regular, colour, ratio);
    const double boldInk = TextInk(QStringLiteral("30"), bold, colour, ratio);
    QVERIFY2(boldInk > 1.25 * regularInk, "bold and regular hardly differ here");
    QVERIFY2(
        std::abs(ink - boldInk) < std::abs(ink - regularInk),
        qPrintable(
            QStringLiteral("ink %1, bold %2, regular %3").arg(ink).arg(boldInk).arg(regularInk)));
    forms::ParameterWindow()->hide();
}

// Share of the places along the widget's edge where, within depth device pixels inwards, the
// focused picture differs from the unfocused one by a contrast of at least 3:1.
inline double MarkedEdgeShare(const QImage& focused, const QImage& unfocused, int depth) {
    const int w = focused.width(), h = focused.height();
    const auto marked = [&](int x, int y, int dx, int dy) {
        for (int d = 0; d < depth; ++d) {
            const int px = x + d * dx, py = y + d * dy;
            if (Contrast(focused.pixel(px, py), unfocused.pixel(px, py)) >= 3.0)
                return true;
        }
        return false;
    };
    int places = 0, hits = 0;
    for (int x = depth; x < w - depth; ++x) {
        hits += marked(x, 0, 0, 1) + marked(x, h - 1, 0, -1);
        places += 2;
    }
    for (int y = depth; y < h - depth; ++y) {
        hits += marked(0, y, 1, 0) + marked(w - 1, y, -1, 0);
        places += 2;
    }
    return double(hits) / places;
}

// The chart's focus mark stands out all round, over the blue and the white of its background.
// A white dotted line, say, vanishes over the white and between its dots.
inline void CheckChartFocusMark() {
    chart::TChartWidget* chart = FMain->Chart1;
    FMain->sEdit1->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(!chart->hasFocus());
    const QImage unfocused = Grab(chart);
    chart->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(chart->hasFocus());
    const QImage focused = Grab(chart);
    const int depth = qCeil(5 * chart->devicePixelRatioF());
    const double share = MarkedEdgeShare(focused, unfocused, depth);
    // All round but for a few places where a small chart's texts run under both rings.
    QVERIFY2(share > 0.99, qPrintable(QString::number(share)));
    FMain->sEdit1->setFocus(Qt::TabFocusReason);
}

// The trackbar's focus ring stands out from the panel and stays a pixel clear of every tick;
// the ticks stay clear of the level names beneath them.
inline void CheckTrackBarFocusAndTicks() {
    platform::TsTrackBar* bar = FMain->sTrackBar1;
    QWidget* panel = bar->parentWidget();
    const qreal ratio = bar->devicePixelRatioF();
    // The trackbar and the three names under it, in the panel's picture.
    const QList<QLabel*> names{FMain->sLabel3, FMain->sLabel5, FMain->sLabel4};
    QRect area = bar->geometry();
    for (QLabel* name : names)
        area |= name->geometry();
    FMain->sEdit1->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(!bar->hasFocus());
    const QImage unfocused = Grab(panel, area);
    bar->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(bar->hasFocus());
    const QImage focused = Grab(panel, area);
    FMain->sEdit1->setFocus(Qt::TabFocusReason);

    const auto device = [&](const QRect& r) {
        return QRect(QPoint(qFloor((r.left() - area.left()) * ratio),
                            qFloor((r.top() - area.top()) * ratio)),
                     QPoint(qCeil((r.right() + 1 - area.left()) * ratio) - 1,
                            qCeil((r.bottom() + 1 - area.top()) * ratio) - 1));
    };
    const QRect barRect = device(bar->geometry());
    const QRgb tick = QColor(0x6f, 0x8a, 0xad).rgb();
    std::vector<QPoint> ticks, ring;
    for (int y = barRect.top(); y <= std::min(barRect.bottom(), focused.height() - 1); ++y)
        for (int x = barRect.left(); x <= std::min(barRect.right(), focused.width() - 1); ++x) {
            if (unfocused.pixel(x, y) == tick)
                ticks.push_back({x, y});
            if (focused.pixel(x, y) != unfocused.pixel(x, y)) {
                ring.push_back({x, y});
                QVERIFY2(Contrast(focused.pixel(x, y), unfocused.pixel(x, y)) >= 3.0,
                         "the focus ring is faint");
            }
        }
    QVERIFY(!ticks.empty());
    QVERIFY(ring.size() > std::size_t(2 * bar->width()));
    for (const QPoint& t : ticks)
        for (const QPoint& r : ring)
            QVERIFY2(std::max(std::abs(t.x() - r.x()), std::abs(t.y() - r.y())) > 1,
                     "the focus ring touches a tick");

    // Between a tick and the letters of a name below it, at least one and a half pixels
    // of panel.
    const int needed = qCeil(1.5 * ratio);
    int checked = 0;
    for (QLabel* name : names) {
        const QRect label = device(name->geometry());
        for (const QPoint& t : ticks) {
            if (t.x() < label.left() || t.x() > label.right())
                continue;
            int lowestTick = t.y();
            for (const QPoint& u : ticks)
                if (u.x() == t.x())
                    lowestTick = std::max(lowestTick, u.y());
            // The first row of the name's letters in the tick's column or beside it.
            for (int y = lowestTick + 1; y < unfocused.height(); ++y) {
                bool letter = false;
                for (int x = t.x() - 1; x <= t.x() + 1; ++x)
                    letter = letter || (label.contains(x, y) && qGray(unfocused.pixel(x, y)) < 160);
                if (letter) {
                    QVERIFY2(y - lowestTick - 1 >= needed,
                             qPrintable(QStringLiteral("tick at %1 touches \"%2\"")
                                            .arg(t.x())
                                            .arg(name->text())));
                    ++checked;
                    break;
                }
            }
        }
    }
    QVERIFY2(checked > 0, "no tick stands over a name");
}

} // namespace pictures
