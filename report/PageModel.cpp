// SPDX-License-Identifier: GPL-3.0-or-later
#include "report/PageModel.h"

#include "report/ShapedText.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QHash>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <mutex>
#include <optional>

namespace report {

QRectF FitPictureRect(const QRectF& box, const QSizeF& pictureSize) {
    if (pictureSize.width() <= 0 || pictureSize.height() <= 0 || box.isEmpty())
        return QRectF(box.center(), QSizeF(0, 0));
    const double scale =
        std::min(box.width() / pictureSize.width(), box.height() / pictureSize.height());
    const QSizeF fitted = pictureSize * scale;
    return QRectF(box.left() + (box.width() - fitted.width()) / 2,
                  box.top() + (box.height() - fitted.height()) / 2, fitted.width(),
                  fitted.height());
}

QSizeF NaturalPictureSizeMm(const QSize& pixels) {
    return QSizeF(pixels.width() * MmPerInch / NaturalPictureDpi,
                  pixels.height() * MmPerInch / NaturalPictureDpi);
}

const TReportItem* TPage::FindItem(const QString& name) const {
    for (const TBand& band : Bands)
        for (const TReportItem& item : band.Items)
            if (item.Name == name)
                return &item;
    return nullptr;
}

TReportItem* TPage::FindItem(const QString& name) {
    return const_cast<TReportItem*>(std::as_const(*this).FindItem(name));
}

const TBand* TPage::BandOf(const QString& name) const {
    for (const TBand& band : Bands)
        for (const TReportItem& item : band.Items)
            if (item.Name == name)
                return &band;
    return nullptr;
}

TFontSpec PageFont(double pointSize, bool bold) {
    TFontSpec font;
    font.PointSize = pointSize;
    font.Bold = bold;
    return font;
}

namespace {

TReportItem Item(const QString& name, TItemKind kind, const QRectF& box) {
    TReportItem item;
    item.Name = name;
    item.Kind = kind;
    item.Box = box;
    return item;
}

} // namespace

TReportItem LabelItem(const QString& name, const QRectF& box, const TFontSpec& font,
                      const QColor& color, const QString& text) {
    TReportItem item = Item(name, TItemKind::Label, box);
    item.Font = font;
    item.Color = color;
    item.Text = text;
    return item;
}

TReportItem BoxTextItem(const QString& name, const QRectF& box, const TFontSpec& font,
                        const QColor& color, const QString& text, TAlign align) {
    TReportItem item = LabelItem(name, box, font, color, text);
    item.AutoSize = false;
    item.Align = align;
    return item;
}

TReportItem MemoItem(const QString& name, const QRectF& box, const TFontSpec& font,
                     const QColor& color, const QString& text) {
    TReportItem item = LabelItem(name, box, font, color, text);
    item.Kind = TItemKind::Memo;
    item.AutoSize = false;
    item.WordWrap = true;
    return item;
}

TReportItem PictureItem(const QString& name, const QRectF& box, TPictureMode mode,
                        const QImage& picture) {
    TReportItem item = Item(name, TItemKind::Picture, box);
    item.PictureMode = mode;
    item.Picture = picture;
    return item;
}

TReportItem RuleItem(const QString& name, const QRectF& box, const QColor& color, double widthPt) {
    TReportItem item = Item(name, TItemKind::Line, box);
    item.Color = color;
    item.LineWidthPt = widthPt;
    return item;
}

TReportItem FillItem(const QString& name, const QRectF& box, const QColor& color) {
    TReportItem item = Item(name, TItemKind::Fill, box);
    item.Color = color;
    return item;
}

QSize PictureSize(const TReportItem& item) {
    return item.Drawing ? item.DrawingSize : item.Picture.size();
}

QFont ItemFont(const TFontSpec& fontSpec) {
    QFont font(fontSpec.Family);
    // Where the family itself is missing, fontconfig's own substitute for it is metric
    // compatible; name it first so Qt does not fall back to an unrelated sans.
    if (fontSpec.Family == QLatin1String("Arial"))
        font.setFamilies({fontSpec.Family, QStringLiteral("Liberation Sans")});
    font.setPointSizeF(fontSpec.PointSize);
    font.setBold(fontSpec.Bold);
    font.setKerning(true);
    font.setStyleStrategy(QFont::PreferOutline);
    return font;
}

namespace {

// A short text that tells fonts apart, for the stores of measurements below.
QString FontKey(const TFontSpec& font) {
    QString key = font.Family;
    key += font.Bold ? u'B' : u'R';
    key += QString::number(qRound64(font.PointSize * 1000));
    return key;
}

// The same as a value to look up by, made without building a text: a table asks for the
// metrics of its few fonts thousands of times a page.
struct TFontId {
    QString Family;
    bool Bold = false;
    qint64 MilliPoints = 0;

    explicit TFontId(const TFontSpec& font)
        : Family(font.Family), Bold(font.Bold), MilliPoints(qRound64(font.PointSize * 1000)) {}
    bool operator==(const TFontId&) const = default;
};

size_t qHash(const TFontId& id, size_t seed = 0) {
    return qHashMulti(seed, id.Family, id.Bold, id.MilliPoints);
}

struct TLayoutMetrics {
    double LineSpacingPx = 0;
    double AscentPx = 0;
};

// Metrics of a font at the layout resolution. A page of many cells asks for the same few
// fonts again and again, so they are kept once measured. Pages may be laid out on more than
// one thread (a preview drawing beside the window), so every store of measurements here is
// guarded.
TLayoutMetrics LayoutMetrics(const TFontSpec& fontSpec) {
    static std::mutex guard;
    static QHash<TFontId, TLayoutMetrics> cache;
    const TFontId key(fontSpec);
    {
        const std::lock_guard lock(guard);
        if (const auto it = cache.constFind(key); it != cache.constEnd())
            return *it;
    }
    const QFontMetricsF metrics(ItemFont(fontSpec), &LayoutDevice());
    const TLayoutMetrics measured{metrics.lineSpacing(), metrics.ascent()};
    const std::lock_guard lock(guard);
    cache.insert(key, measured);
    return measured;
}

// Advance of a line with the glyphs' design widths, as the renderer places them; for the
// texts that are only tried while lines are broken, so nothing is kept.
double DesignAdvancePx(const QString& text, const QFont& font) {
    if (text.isEmpty())
        return 0;
    QTextLayout layout(text, font, &LayoutDevice());
    QTextOption option;
    option.setUseDesignMetrics(true);
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(1e9);
    layout.endLayout();
    return line.horizontalAdvance();
}

double PxToMm(double px) {
    return px * MmPerInch / LayoutDpi;
}

// The width of a line told from its characters' advances alone, without shaping it: no
// kerning, no ligatures, and one width for every character beyond the Latin, Greek and
// Cyrillic letters. Only a guess, for choosing what to measure first. The advances are
// looked up as characters come, so a page of a few names asks for no more than those.
double GuessWidthMm(const QString& text, const TFontSpec& font) {
    constexpr char16_t Known = 0x0530;
    using TAdvances = std::array<float, Known>;
    static thread_local QHash<TFontId, std::shared_ptr<TAdvances>> tables;
    std::shared_ptr<TAdvances>& advances = tables[TFontId(font)];
    if (!advances) {
        advances = std::make_shared<TAdvances>();
        advances->fill(-1);
    }
    std::optional<QFontMetricsF> metrics;
    double px = 0;
    for (const QChar c : text) {
        float& advance = (*advances)[c.unicode() < Known ? c.unicode() : u'n'];
        if (advance < 0) {
            if (!metrics)
                metrics.emplace(ItemFont(font), &LayoutDevice());
            advance = float(metrics->horizontalAdvance(c.unicode() < Known ? c : QChar(u'n')));
        }
        px += advance;
    }
    return PxToMm(px);
}

} // namespace

double TextWidthMm(const QString& text, const TFontSpec& font) {
    // The line is kept as shaped: tables repeat the same few texts on every row, and a text
    // measured to fit it is drawn from the same line on paper.
    if (text.isEmpty())
        return 0;
    return PxToMm(LayoutLine(text, font)->lineAt(0).horizontalAdvance());
}

double LineHeightMm(const TFontSpec& font) {
    return PxToMm(LayoutMetrics(font).LineSpacingPx);
}

double AscentMm(const TFontSpec& font) {
    return PxToMm(LayoutMetrics(font).AscentPx);
}

namespace {

QStringList BreakLines(const QString& text, const TFontSpec& font, double widthMm) {
    constexpr char16_t SoftHyphen = 0x00AD;
    const QFont layoutFont = ItemFont(font);
    const double widthPx = widthMm * LayoutDpi / MmPerInch;
    const auto fits = [&](const QString& candidate) {
        return DesignAdvancePx(candidate, layoutFont) <= widthPx;
    };
    QStringList lines;
    for (const QString& source : text.split(u'\n')) {
        QString line;
        bool lineHasWord = false;
        for (const QString& word : source.split(u' ')) {
            QStringList pieces = word.split(QChar(SoftHyphen));
            while (true) {
                const QString whole = pieces.join(QString());
                if (!lineHasWord && pieces.size() == 1) {
                    line = whole;
                    lineHasWord = true;
                    break;
                }
                const QString candidate = lineHasWord ? line + u' ' + whole : whole;
                if (fits(candidate)) {
                    line = candidate;
                    lineHasWord = true;
                    break;
                }
                // The longest head of the word that still fits, broken at a soft hyphen.
                qsizetype taken = 0;
                QString broken;
                for (qsizetype n = pieces.size() - 1; n >= 1; --n) {
                    const QString head = pieces.mid(0, n).join(QString()) + u'-';
                    broken = lineHasWord ? line + u' ' + head : head;
                    if (fits(broken)) {
                        taken = n;
                        break;
                    }
                }
                if (taken == 0 && !lineHasWord) {
                    // Not even the first piece fits: it stands alone.
                    taken = 1;
                    broken = pieces.first() + u'-';
                }
                if (taken > 0) {
                    lines << broken;
                    pieces = pieces.mid(taken);
                } else {
                    lines << line;
                }
                line.clear();
                lineHasWord = false;
            }
        }
        lines << line;
    }
    return lines;
}

} // namespace

QStringList WrapText(const QString& text, const TFontSpec& font, double widthMm) {
    // Every page repeats the same advice, sources and column heads, each of which costs a
    // shaping per word to break; they are broken once per process. The key holds all the
    // breaking depends on: the font, the exact width and the text.
    static std::mutex guard;
    static QHash<QString, QStringList> cache;
    QString key = FontKey(font);
    quint64 widthBits = 0;
    static_assert(sizeof widthBits == sizeof widthMm);
    std::memcpy(&widthBits, &widthMm, sizeof widthBits);
    key += u'/';
    key += QString::number(widthBits, 16);
    key += u'\n';
    key += text;
    {
        const std::lock_guard lock(guard);
        if (const auto it = cache.constFind(key); it != cache.constEnd())
            return *it;
    }
    QStringList lines = BreakLines(text, font, widthMm);
    const std::lock_guard lock(guard);
    // Only what repeats is worth keeping: a run of pages with ever new texts (workout steps
    // of each athlete) empties the store now and then instead of growing it.
    if (cache.size() >= 256)
        cache.clear();
    cache.insert(key, lines);
    return lines;
}

namespace {

// The longest start of the text that, followed by an ellipsis, fits the width; whole
// characters only, so that no accent or surrogate half is left behind.
QString ElideRight(const QString& text, const TFontSpec& font, double widthMm) {
    const QString ellipsis(QChar(0x2026));
    std::vector<qsizetype> ends;
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    for (qsizetype at = graphemes.toNextBoundary(); at > 0; at = graphemes.toNextBoundary())
        ends.push_back(at);
    const auto start = [&](std::size_t i) { return text.left(ends[i]).trimmed() + ellipsis; };
    const auto fits = [&](std::size_t i) { return TextWidthMm(start(i), font) <= widthMm; };
    // Widths grow with the length, so the longest start that fits is found by halving:
    // ends[0 .. low) fit.
    const auto halve = [&](std::size_t low, std::size_t high, const auto& test) {
        while (low < high) {
            const std::size_t mid = (low + high) / 2;
            if (test(mid))
                low = mid + 1;
            else
                high = mid;
        }
        return low;
    };
    // Measuring every start tried costs a shaping each. The whole line, shaped once, tells
    // closely where each start ends; the halving runs on that, and only the start it finds
    // and the next longer one are measured as they stand. Where the guess was off (a kerning
    // pair cut apart, text that runs right to left), the halving runs again on measures.
    const std::shared_ptr<const QTextLayout> wholeLayout = LayoutLine(text, font);
    const QTextLine whole = wholeLayout->lineAt(0);
    const double ellipsisMm = TextWidthMm(ellipsis, font);
    const auto guessFits = [&](std::size_t i) {
        const QString head = text.left(ends[i]);
        qsizetype first = 0, last = head.size();
        while (first < last && head[first].isSpace())
            ++first;
        while (last > first && head[last - 1].isSpace())
            --last;
        const double px = std::abs(whole.cursorToX(int(last)) - whole.cursorToX(int(first)));
        return PxToMm(px) + ellipsisMm <= widthMm;
    };
    std::size_t low = halve(0, ends.size(), guessFits);
    const bool confirmed = (low == 0 || fits(low - 1)) && (low == ends.size() || !fits(low));
    if (!confirmed)
        low = halve(0, ends.size(), fits);
    return low == 0 ? ellipsis : start(low - 1);
}

} // namespace

void FitOneLine(QString& text, TFontSpec& font, double widthMm, double minPointSize) {
    // No line of a page holds this many characters at any size we print: a longer text is
    // cut here, at a whole character, before anything is measured, so that a name of any
    // length costs no more than this one.
    constexpr qsizetype KLongestLine = 2000;
    if (text.size() > KLongestLine && font.PointSize > 0) {
        const QString head = text.left(KLongestLine + 64);
        QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, head);
        graphemes.setPosition(KLongestLine);
        const qsizetype cut =
            graphemes.isAtBoundary() ? KLongestLine : graphemes.toPreviousBoundary();
        font.PointSize = std::min(font.PointSize, minPointSize);
        text = ElideRight(head.left(cut), font, widthMm);
        return;
    }
    if (font.PointSize <= 0)
        return;
    // Widths grow in proportion with the whole pixel size the text is laid out in, so one
    // measure at any size tells the width at every other: the size wanted is the largest
    // half point, down to the smallest allowed, whose width in proportion fits.
    const auto proportional = [&](double widthAtFontSize) {
        return std::clamp(std::floor(font.PointSize * widthMm / widthAtFontSize * 2) / 2,
                          minPointSize, font.PointSize);
    };
    const auto inProportion = [&](double widthAt, double at) {
        return widthAt * LayoutPixelSize(font.PointSize) / LayoutPixelSize(at);
    };
    // A text that is surely too wide (a name in a narrow column) is measured first at the size
    // its characters' advances point to: most often the size it ends at, so that it is shaped
    // once, and that shaping is the one drawn. Any other text is measured at its own size.
    TFontSpec smaller = font;
    double width = 0; // at the font's own size
    if (const double guess = GuessWidthMm(text, font); guess > widthMm * 1.02) {
        smaller.PointSize = proportional(guess);
        width = inProportion(TextWidthMm(text, smaller), smaller.PointSize);
    } else {
        width = TextWidthMm(text, font);
        if (width <= widthMm)
            return;
    }
    // From the size wanted, step down until it fits.
    smaller.PointSize = proportional(width);
    while (smaller.PointSize - 0.5 >= minPointSize && TextWidthMm(text, smaller) > widthMm)
        smaller.PointSize -= 0.5;
    font = smaller;
    if (TextWidthMm(text, font) > widthMm)
        text = ElideRight(text, font, widthMm);
}

TFittedText FitText(const QString& text, const TFontSpec& font, double widthMm,
                    double minPointSize) {
    TFittedText fitted{text, font.PointSize, 0};
    TFontSpec f = font;
    FitOneLine(fitted.Text, f, widthMm, std::min(minPointSize, font.PointSize));
    fitted.PointSize = f.PointSize;
    fitted.WidthMm = TextWidthMm(fitted.Text, f);
    return fitted;
}

QRectF ItemPageRect(const TPage& page, const TBand& band, const TReportItem& item) {
    return item.Box.translated(page.MarginsMm.left(), band.Top);
}

std::vector<TPlacedItem> LayoutPage(const TPage& page) {
    std::vector<TPlacedItem> placed;
    const QRectF paper(QPointF(0, 0), page.PaperMm);
    for (const TBand& band : page.Bands) {
        for (const TReportItem& item : band.Items) {
            TPlacedItem p;
            p.Item = &item;
            p.BoxMm = ItemPageRect(page, band, item);
            p.ClipMm = p.BoxMm;
            switch (item.Kind) {
            case TItemKind::Label:
            case TItemKind::Date:
            case TItemKind::Memo: {
                p.Font = item.Font;
                const bool wrap = item.Kind == TItemKind::Memo || item.WordWrap;
                QStringList lines =
                    wrap ? WrapText(item.Text, item.Font, p.BoxMm.width()) : QStringList{item.Text};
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
            placed.push_back(std::move(p));
        }
    }
    return placed;
}

std::vector<TTextMatch> FindText(const std::vector<TPlacedItem>& placed, const QString& needle) {
    std::vector<TTextMatch> matches;
    if (needle.isEmpty())
        return matches;
    for (const TPlacedItem& p : placed) {
        for (const TTextLine& line : p.Lines) {
            qsizetype from = 0;
            while (true) {
                const qsizetype at = line.Text.indexOf(needle, from, Qt::CaseInsensitive);
                if (at < 0)
                    break;
                const double x = line.RectMm.left() + TextWidthMm(line.Text.left(at), p.Font);
                const double w = TextWidthMm(line.Text.mid(at, needle.size()), p.Font);
                QRectF rect(x, line.RectMm.top(), w, line.RectMm.height());
                matches.push_back({line.ItemName, rect.intersected(p.ClipMm)});
                from = at + needle.size();
            }
        }
    }
    return matches;
}

} // namespace report
