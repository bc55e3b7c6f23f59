// SPDX-License-Identifier: GPL-3.0-or-later
#include "report/PageText.h"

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
#include <memory>
#include <mutex>
#include <optional>

namespace report {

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

} // namespace report
