// SPDX-License-Identifier: GPL-3.0-or-later
#include "report/PageLayout.h"

#include "report/PageText.h"

#include <QStringList>
#include <algorithm>

namespace report {

// Item boxes count from the left margin and the band's top, and the band's Top already counts from
// the paper's edge. So only the left margin is added: a margin of 6.35, a band top of 40 and a box
// at (10, 5) land at (16.35, 45).
QRectF ItemPageRect(const TPage& page, const TBand& band, const TReportItem& item) {
    return item.Box.translated(page.MarginsMm.left(), band.Top);
}

// Each Item pointer points into page.Bands, so the result is usable only while that page lives and
// its bands and items are not resized.
std::vector<TPlacedItem> LayoutPage(const TPage& page) {
    std::vector<TPlacedItem> placed;
    const QRectF paper(QPointF(0, 0), page.PaperMm);
    for (const TBand& band : page.Bands) {
        for (const TReportItem& item : band.Items) {
            TPlacedItem p;
            p.Item = &item;
            p.BoxMm = ItemPageRect(page, band, item);
            // The clip starts as the box; only auto-sized one-line text and pictures change it.
            p.ClipMm = p.BoxMm;
            switch (item.Kind) {
            case TItemKind::Label:
            case TItemKind::Date:
            case TItemKind::Memo: {
                p.Font = item.Font;
                // A Memo always wraps, while a Label or Date wraps only with WordWrap. Unwrapped
                // text stays a single entry, even if it holds '\n'.
                const bool wrap = item.Kind == TItemKind::Memo || item.WordWrap;
                QStringList lines =
                    wrap ? WrapText(item.Text, item.Font, p.BoxMm.width()) : QStringList{item.Text};
                // AutoSize is ignored for wrapped text.
                if (!wrap && item.AutoSize) {
                    // One line that grows to the right: up to the printable area's edge for an
                    // item that fits itself, otherwise up to the paper's.
                    if (item.MinPointSize > 0)
                        FitOneLine(lines[0], p.Font,
                                   page.PaperMm.width() - page.MarginsMm.right() - p.BoxMm.left(),
                                   item.MinPointSize);
                    p.BoxMm.setWidth(TextWidthMm(lines[0], p.Font));
                    p.BoxMm.setHeight(LineHeightMm(p.Font));
                    // A shrunk line stays on the baseline of its own size, beside the
                    // caption that shares the box's top.
                    p.BoxMm.moveTop(p.BoxMm.top() + AscentMm(item.Font) - AscentMm(p.Font));
                    // The clip is widened to the paper, so a label without MinPointSize may run
                    // past the right margin.
                    p.ClipMm = paper;
                }
                const double lineHeight = LineHeightMm(p.Font);
                const double ascent = AscentMm(p.Font);
                const bool aligned = !(!wrap && item.AutoSize) && item.Align != TAlign::Left;
                double top = p.BoxMm.top();
                for (const QString& text : lines) {
                    const double width = TextWidthMm(text, p.Font);
                    double left = p.BoxMm.left();
                    if (aligned) {
                        // The clamp keeps text wider than its box starting at the box's left. For
                        // a 50 mm box and 30 mm of text, Center adds 10 mm and Right adds 20 mm.
                        const double room = std::max(0.0, p.BoxMm.width() - width);
                        left += item.Align == TAlign::Center ? room / 2 : room;
                    }
                    TTextLine line;
                    line.ItemName = item.Name;
                    line.Text = text;
                    line.BaselineMm = QPointF(left, top + ascent);
                    line.RectMm = QRectF(left, top, width, lineHeight);
                    // Lines wholly below a fixed box are never seen; keep them out of
                    // the search too.
                    if (line.RectMm.top() < p.ClipMm.bottom())
                        p.Lines.push_back(line);
                    top += lineHeight;
                }
                break;
            }
            case TItemKind::Picture:
                if (item.PictureMode == TPictureMode::Natural) {
                    // The box takes the picture's size at 96 dpi, with its top-left corner kept:
                    // 960 × 480 px becomes 254 × 127 mm.
                    p.BoxMm.setSize(NaturalPictureSizeMm(PictureSize(item)));
                    p.PictureMm = p.BoxMm;
                } else {
                    p.PictureMm = FitPictureRect(p.BoxMm, PictureSize(item));
                }
                p.ClipMm = p.BoxMm;
                break;
            case TItemKind::Line:
            case TItemKind::Fill:
                break;
            }
            // Every item is kept, even one with no lines, so the result follows the bands' drawing
            // order.
            placed.push_back(std::move(p));
        }
    }
    return placed;
}

std::vector<TTextMatch> FindText(const std::vector<TPlacedItem>& placed, const QString& needle) {
    std::vector<TTextMatch> matches;
    // An empty needle would match at every position without advancing, so it gives no matches.
    if (needle.isEmpty())
        return matches;
    for (const TPlacedItem& p : placed) {
        for (const TTextLine& line : p.Lines) {
            qsizetype from = 0;
            while (true) {
                const qsizetype at = line.Text.indexOf(needle, from, Qt::CaseInsensitive);
                if (at < 0)
                    break;
                // The prefix is measured in the placed font, so matches on shrunk labels line up
                // with what is drawn.
                const double x = line.RectMm.left() + TextWidthMm(line.Text.left(at), p.Font);
                const double w = TextWidthMm(line.Text.mid(at, needle.size()), p.Font);
                QRectF rect(x, line.RectMm.top(), w, line.RectMm.height());
                matches.push_back({line.ItemName, rect.intersected(p.ClipMm)});
                // Searching resumes past the match, so matches never overlap: "aa" in "aaaa" gives
                // two.
                from = at + needle.size();
            }
        }
    }
    return matches;
}

} // namespace report
