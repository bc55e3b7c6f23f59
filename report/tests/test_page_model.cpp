// SPDX-License-Identifier: GPL-3.0-or-later
// Geometry of the page model, checked as values without drawing.
// One file above 500 lines on purpose: one Qt test class, whose cases share its fixtures
// and run as one test program.

#include "report/PageItems.h"
#include "report/PageLayout.h"
#include "report/PageRenderer.h"
#include "report/PageText.h"
#include "report/SquadOverview.h"

#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextBoundaryFinder>
#include <QtTest>
#include <cmath>
#include <thread>

using namespace report;

// Qt test class whose private slots QtTest runs in declaration order as separate test cases. A
// slot ending in _data fills a table that QtTest runs its same-named partner once per row for, and
// the partner reads each column with QFETCH. QTEST_MAIN at the end builds the test program around
// this class. Lengths are in millimetres throughout, and picture sizes are in pixels.
class TestPageModel : public QObject {
    Q_OBJECT
private slots:
    void FitPictureRect_KeepsAspectAndCentres_data();
    void FitPictureRect_KeepsAspectAndCentres();
    void FitPictureRect_ChartPictureLeavesEqualMargins();
    void DeviceMap_ConvertsMillimetresPerDevice_data();
    void DeviceMap_ConvertsMillimetresPerDevice();
    void NaturalPictureSize_CountsNinetySixPixelsPerInch();
    void WrapText_BreaksOnlyBetweenWords();
    void WrapText_KeepsSourceLinesAndEmptyLines();
    void WrapText_BreaksAtSoftHyphensOnlyWhereNeeded();
    void WrapText_KeptBreaksFollowFontWidthAndTextOnAnyThread();
    void FitText_ShrinksThenCuts_data();
    void FitText_ShrinksThenCuts();
    void FitText_SizeAsMeasuringFromTheFontsOwnSize();
    void Layout_CentredAndRightAlignedLinesStayInTheirBox();
    void Overview_ZoneColoursAndTheTextOnThem_data();
    void Overview_ZoneColoursAndTheTextOnThem();
    void Overview_PagesHoldWholeRows();
    void Overview_LevelsAsNumbersWithTheirNamesBeneath();
    void Overview_EveryTextReadsOnWhatLiesUnderIt();
    void Overview_NeighbouringTextsThreeMillimetresApart_data();
    void Overview_NeighbouringTextsThreeMillimetresApart();
    void Layout_AutoSizeLabelGrowsOnOneLine();
    void Layout_MemoIsClippedToItsFixedBox();
    void Layout_NaturalPictureTakesPictureSize();
    void FindText_FindsEveryMatchWithinItsLine();
    void Render_TextKeepsItsLaidOutWidthAtAnyZoom_data();
    void Render_TextKeepsItsLaidOutWidthAtAnyZoom();
};

// The box is in millimetres and the picture in pixels; only the picture's aspect ratio matters.
// Wide row: 400x100 is 4:1, so it spans 100 mm and is 25 mm tall, which leaves (50-25)/2 = 12.5 mm
// above. Small row: 10x20 grows to 100 mm tall and 50 mm wide, so it starts at (100-50)/2 = 25. A
// zero-size picture collapses to the box centre (50, 25).
void TestPageModel::FitPictureRect_KeepsAspectAndCentres_data() {
    QTest::addColumn<QRectF>("box");
    QTest::addColumn<QSizeF>("picture");
    QTest::addColumn<QRectF>("expected");
    const QRectF chartBox(12.7, 8.467, 169.598, 106.098);
    // 4:3 in the chart box: full height, 141.464 wide, 14.067 free each side.
    const double w43 = 106.098 * 4.0 / 3.0;
    QTest::newRow("chart 800x600 fills height")
        << chartBox << QSizeF(800, 600) << QRectF(12.7 + (169.598 - w43) / 2, 8.467, w43, 106.098);
    QTest::newRow("wide picture fills width, centred vertically")
        << QRectF(0, 0, 100, 50) << QSizeF(400, 100) << QRectF(0, 12.5, 100, 25);
    QTest::newRow("same aspect fills the box")
        << QRectF(5, 5, 40, 30) << QSizeF(4, 3) << QRectF(5, 5, 40, 30);
    QTest::newRow("small picture is enlarged")
        << QRectF(0, 0, 100, 100) << QSizeF(10, 20) << QRectF(25, 0, 50, 100);
    QTest::newRow("no picture") << QRectF(0, 0, 100, 50) << QSizeF(0, 0) << QRectF(50, 25, 0, 0);
}

// Each edge is compared within 1e-9 rather than exactly, because the chart row's expected values
// come from a floating-point division. The message prints what was actually got.
void TestPageModel::FitPictureRect_KeepsAspectAndCentres() {
    QFETCH(QRectF, box);
    QFETCH(QSizeF, picture);
    QFETCH(QRectF, expected);
    const QRectF fit = FitPictureRect(box, picture);
    QVERIFY2(qAbs(fit.left() - expected.left()) < 1e-9 && qAbs(fit.top() - expected.top()) < 1e-9 &&
                 qAbs(fit.width() - expected.width()) < 1e-9 &&
                 qAbs(fit.height() - expected.height()) < 1e-9,
             qPrintable(QStringLiteral("got %1,%2 %3x%4")
                            .arg(fit.left())
                            .arg(fit.top())
                            .arg(fit.width())
                            .arg(fit.height())));
}

void TestPageModel::FitPictureRect_ChartPictureLeavesEqualMargins() {
    const QRectF box(12.7, 8.467, 169.598, 106.098);
    const QRectF fit = FitPictureRect(box, QSizeF(800, 600));
    QCOMPARE(qRound(fit.height() * 1000), 106098);
    QCOMPARE(qRound(fit.width() * 100), 14146);
    QCOMPARE(qRound((fit.left() - box.left()) * 100), 1407);
    QCOMPARE(qRound((box.right() - fit.right()) * 100), 1407);
}

// Expected pixels follow origin + mm / 25.4 * dpi for position, and mm / 25.4 * dpi alone for
// size. In the PDF row, 2.54 mm at 1200 dpi is 120 px, plus the origin's 10 gives 130. The zero
// top plus 20 gives 20, and width and height are not shifted by the origin. The last row shows x
// and y use their own resolution: 25.4 mm maps to 600 px across and 300 px down.
void TestPageModel::DeviceMap_ConvertsMillimetresPerDevice_data() {
    QTest::addColumn<QPointF>("origin");
    QTest::addColumn<double>("dpiX");
    QTest::addColumn<double>("dpiY");
    QTest::addColumn<QRectF>("mm");
    QTest::addColumn<QRectF>("px");
    QTest::newRow("screen") << QPointF(0, 0) << 96.0 << 96.0 << QRectF(25.4, 50.8, 254, 12.7)
                            << QRectF(96, 192, 960, 48);
    QTest::newRow("pdf with offset") << QPointF(10, 20) << 1200.0 << 1200.0
                                     << QRectF(2.54, 0, 25.4, 2.54) << QRectF(130, 20, 1200, 120);
    QTest::newRow("unequal resolutions")
        << QPointF(0, 0) << 600.0 << 300.0 << QRectF(25.4, 25.4, 25.4, 25.4)
        << QRectF(600, 300, 600, 300);
}

void TestPageModel::DeviceMap_ConvertsMillimetresPerDevice() {
    QFETCH(QPointF, origin);
    QFETCH(double, dpiX);
    QFETCH(double, dpiY);
    QFETCH(QRectF, mm);
    QFETCH(QRectF, px);
    // Aggregate order is origin, horizontal dpi, vertical dpi.
    const TDeviceMap map{origin, dpiX, dpiY};
    const QRectF got = map.Rect(mm);
    QVERIFY(qAbs(got.left() - px.left()) < 1e-9 && qAbs(got.top() - px.top()) < 1e-9);
    QVERIFY(qAbs(got.width() - px.width()) < 1e-9 && qAbs(got.height() - px.height()) < 1e-9);
}

// 160 px at 96 px per inch is 160 / 96 * 25.4 = 42.333 mm, and 48 px is 12.7 mm.
void TestPageModel::NaturalPictureSize_CountsNinetySixPixelsPerInch() {
    const QSizeF logo = NaturalPictureSizeMm(QSize(160, 48));
    QCOMPARE(qRound(logo.width() * 1000), 42333);
    QCOMPARE(qRound(logo.height() * 1000), 12700);
}

// At 30 mm the long compound cannot fit on any line. It must therefore appear whole on a line of
// its own rather than be split mid-word.
void TestPageModel::WrapText_BreaksOnlyBetweenWords() {
    const TFontSpec font{QStringLiteral("Arial"), 12, false};
    const QString text = QStringLiteral("kurz Donaudampfschifffahrtsgesellschaftskapit\u00e4n "
                                        "und noch ein paar W\u00f6rter dahinter");
    // Joining with single spaces reproduces the text exactly, so breaks only replace spaces and no
    // characters are lost or added.
    const double width = 30.0; // narrower than the long word
    const QStringList lines = WrapText(text, font, width);
    QVERIFY(lines.size() > 2);
    // The words come out unbroken and in order.
    QCOMPARE(lines.join(u' '), text);
    // Only lines with a space are held to the width; a lone overlong word is allowed to overrun.
    for (const QString& line : lines) {
        if (line.contains(u' '))
            QVERIFY2(TextWidthMm(line, font) <= width, qPrintable(line));
    }
    QVERIFY(lines.contains(QStringLiteral("Donaudampfschifffahrtsgesellschaftskapit\u00e4n")));
}

// An empty source line stays as an empty string, and the trailing newline yields a final empty
// line, so four lines come out of three newlines.
void TestPageModel::WrapText_KeepsSourceLinesAndEmptyLines() {
    const TFontSpec font{QStringLiteral("Arial"), 8, false};
    const QStringList lines = WrapText(QStringLiteral("eins\n\nzwei drei\n"), font, 100);
    QCOMPARE(lines, (QStringList{QStringLiteral("eins"), QString(), QStringLiteral("zwei drei"),
                                 QString()}));
}

// U+00AD marks where a word may break, and U+00A0 is a space that must not break. When nothing is
// broken, the soft hyphens are dropped from the output. When a word is broken at one, the line
// ends with a visible "-".
void TestPageModel::WrapText_BreaksAtSoftHyphensOnlyWhereNeeded() {
    const TFontSpec font{QStringLiteral("Arial"), 9, true};
    const QString word = QStringLiteral("Fettstoff\u00adwechsel\u00adtraining GA\u00a01");
    // Wide enough: the hints vanish.
    QCOMPARE(WrapText(word, font, 200),
             QStringList{QStringLiteral("Fettstoffwechseltraining GA\u00a01")});
    // Narrow: broken at the hints, each line within the width, "GA 1" kept together.
    const double width = TextWidthMm(QStringLiteral("wechsel-"), font) + 0.5;
    // The width is that of "wechsel-" plus 0.5 mm. The widest hyphenated piece just fits, so each
    // soft hyphen has to be used.
    const QStringList lines = WrapText(word, font, width);
    QCOMPARE(lines, (QStringList{QStringLiteral("Fettstoff-"), QStringLiteral("wechsel-"),
                                 QStringLiteral("training"), QStringLiteral("GA\u00a01")}));
    for (const QString& line : lines)
        QVERIFY2(TextWidthMm(line, font) <= width, qPrintable(line));
}

void TestPageModel::WrapText_KeptBreaksFollowFontWidthAndTextOnAnyThread() {
    // Breaks are kept once made: a change of size, weight, width or text breaks afresh, and
    // pages laid out on several threads at once get the lines one thread gets.
    const QString text = QStringLiteral("Die Formel zur Berechnung der Belastungsbereiche wurde "
                                        "nach neuesten wissenschaftlichen Erkenntnissen "
                                        "entwickelt, sie ersetzt keine Laktatdiagnostik.");
    const TFontSpec regular{QStringLiteral("Arial"), 12, false};
    const TFontSpec bold{QStringLiteral("Arial"), 12, true};
    const TFontSpec small{QStringLiteral("Arial"), 8, false};
    // A repeated call must return the same lines, while a smaller font or a wider column must give
    // fewer lines. That shows a kept result is not reused across a change of size or width.
    const QStringList first = WrapText(text, regular, 60);
    QCOMPARE(WrapText(text, regular, 60), first);
    QVERIFY(WrapText(text, small, 60).size() < first.size());
    QVERIFY(WrapText(text, regular, 120).size() < first.size());
    const QStringList boldLines = WrapText(text, bold, 60);
    for (const QString& line : boldLines)
        if (line.contains(u' '))
            QVERIFY2(TextWidthMm(line, bold) <= 60, qPrintable(line));
    // The longer text must not reuse the shorter text's lines: its words must all be there in
    // order.
    const QString other = text + QStringLiteral(" Mehr");
    QCOMPARE(WrapText(other, regular, 60).join(u' '), other);

    // The reference lines are made on this thread before any worker starts.
    std::vector<QStringList> expected;
    for (int i = 0; i < 40; ++i)
        expected.push_back(WrapText(text + QString::number(i), small, 50.0 + i));
    // Four result slots are made before any thread starts, so the outer vector never reallocates.
    // Each thread writes only to its own slot.
    std::vector<std::vector<QStringList>> got(4);
    std::vector<std::thread> threads;
    // Each thread gets its own copy of t, while everything else is captured by reference.
    for (std::size_t t = 0; t < got.size(); ++t)
        threads.emplace_back([&, t] {
            // Every thread measures afresh for part of the texts and looks the rest up.
            for (int i = 0; i < 40; ++i) {
                // Each thread measures a string that only it uses, so threads fill the shared
                // measurements at once while also asking for the wrapped texts the other threads
                // ask for.
                const QString line = text + QString::number(i) + QString::number(t);
                TextWidthMm(line, small);
                got[t].push_back(WrapText(text + QString::number(i), small, 50.0 + i));
            }
        });
    // All threads are joined before any result is read.
    for (std::thread& thread : threads)
        thread.join();
    for (const auto& lines : got)
        QCOMPARE(lines, expected);
}

// The columns are the text, the width in millimetres, whether the point size must fall below the
// starting 10, and whether the text must end in an ellipsis. The emoji row puts surrogate pairs
// where the cut lands, so a cut that splits a pair would be seen.
void TestPageModel::FitText_ShrinksThenCuts_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("width");
    QTest::addColumn<bool>("shrinks");
    QTest::addColumn<bool>("cut");
    QTest::newRow("fits") << QStringLiteral("M\u00fcller, Anna") << 40.0 << false << false;
    QTest::newRow("a little too wide")
        << QStringLiteral("M\u00fcller-L\u00fcdenscheidt, Anna") << 40.0 << true << false;
    QTest::newRow("far too wide") << QString(60, u'W') << 40.0 << true << true;
    QTest::newRow("emoji at the cut")
        << QString(30, u'x') + QStringLiteral("\U0001F3C3\U0001F3C3\U0001F3C3") + QString(30, u'y')
        << 20.0 << true << true;
    // Cuts where a guess from the whole line can be off: a kerning pair cut apart, and text
    // that runs right to left, alone and within a left-to-right name.
    QTest::newRow("kerning at the cut")
        << QStringLiteral("AVATAR Wolf Tonnenberg Yvonne Vogt ").repeated(4) << 40.0 << true
        << true;
    QTest::newRow("right to left")
        << QStringLiteral("\u05e9\u05e8\u05d4 \u05db\u05d4\u05df ").repeated(12) << 20.0 << true
        << true;
    QTest::newRow("both directions")
        << QStringLiteral("Anna ") +
               QStringLiteral("\u05e9\u05e8\u05d4 \u05db\u05d4\u05df ").repeated(8) +
               QStringLiteral("M\u00fcller")
        << 30.0 << true << true;
}

// Every case starts from 10 pt with a floor of 7 pt. The fitted width is re-measured at the size
// actually used, both to check the fit and to match the WidthMm the call reports.
void TestPageModel::FitText_ShrinksThenCuts() {
    QFETCH(QString, text);
    QFETCH(double, width);
    QFETCH(bool, shrinks);
    QFETCH(bool, cut);
    const TFontSpec font{QStringLiteral("Arial"), 10, false};
    const TFittedText fitted = FitText(text, font, width, 7);
    TFontSpec used = font;
    used.PointSize = fitted.PointSize;
    QVERIFY(TextWidthMm(fitted.Text, used) <= width);
    QCOMPARE(fitted.WidthMm, TextWidthMm(fitted.Text, used));
    QCOMPARE(fitted.PointSize < 10, shrinks);
    QVERIFY(fitted.PointSize >= 7);
    QCOMPARE(fitted.Text.endsWith(QChar(0x2026)), cut);
    // A cut only happens once shrinking has reached the 7 pt floor. The character before the
    // ellipsis must not be the first half of a surrogate pair, and the kept part must be a prefix
    // of the source.
    if (cut) {
        QCOMPARE(fitted.PointSize, 7.0);
        QVERIFY(!fitted.Text.chopped(1).back().isHighSurrogate());
        const QString head = fitted.Text.chopped(1);
        QVERIFY(text.startsWith(head));
        // The cut is as late as it can be: the next longer start would not fit.
        QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
        graphemes.setPosition(head.size());
        QString longer = head;
        for (qsizetype at = graphemes.toNextBoundary(); at > 0 && longer == head;
             at = graphemes.toNextBoundary())
            longer = text.left(at).trimmed();
        // When no longer prefix exists, the whole text was kept apart from spaces, and there is
        // nothing to compare.
        if (longer != head)
            QVERIFY2(TextWidthMm(longer + QChar(0x2026), used) > width, qPrintable(longer));
    } else {
        QCOMPARE(fitted.Text, text);
    }
}

// Names are measured first at the size their characters point to; whatever that guess,
// the size and cut must be those that measuring at the font's own size and stepping down
// from the size in proportion gives.
void TestPageModel::FitText_SizeAsMeasuringFromTheFontsOwnSize() {
    // Reference model for FitText. If the text is too wide at the font's own size, the size is
    // scaled in proportion and rounded down to a half point, then kept between the minimum and the
    // start size. For example, 10 pt text 50 mm wide in 40 mm gives 10 * 40 / 50 * 2 = 16, which
    // floors to 16, halved to 8.0 pt.
    const auto measuredFirst = [](QString text, TFontSpec font, double width, double minPt) {
        const double own = TextWidthMm(text, font);
        if (own > width) {
            TFontSpec smaller = font;
            smaller.PointSize =
                std::clamp(std::floor(font.PointSize * width / own * 2) / 2, minPt, font.PointSize);
            // From that first guess, the size steps down half a point while the text is still too
            // wide and the next step stays at or above the minimum.
            while (smaller.PointSize - 0.5 >= minPt && TextWidthMm(text, smaller) > width)
                smaller.PointSize -= 0.5;
            font = smaller;
        }
        // If the text is still too wide, the minimum passed equals the current size, so FitText
        // can only cut and not shrink further.
        if (TextWidthMm(text, font) > width)
            text = FitText(text, font, width, font.PointSize).Text;
        return TFittedText{text, font.PointSize, TextWidthMm(text, font)};
    };
    const QStringList names{
        QStringLiteral("Sportler %1, Team %2"),
        QStringLiteral("AVAVA Twyford-Yates %1 %2"),
        QStringLiteral("\u0410\u043b\u0435\u043a\u0441\u0430\u043d\u0434\u0440 %1 %2"),
        QStringLiteral("\u5f20\u4f1f\u5f20\u4f1f %1 %2"),
        QStringLiteral("\u05e9\u05e8\u05d4 \u05db\u05d4\u05df %1 %2"),
        QStringLiteral("fi ffl Waffle Office %1 %2")};
    // n runs 1, 4, 13, 40, 121, 364, 1093, 3280, which gives digits of one to four places. With
    // six patterns, five widths and two weights, that is 480 comparisons.
    for (const QString& pattern : names)
        for (int n = 1; n < 4000; n = n * 3 + 1)
            for (const double width : {12.0, 19.5, 27.0, 33.3, 41.0}) {
                for (const bool bold : {false, true}) {
                    const QString text = pattern.arg(n).arg(n % 17);
                    const TFontSpec font{QStringLiteral("Arial"), 10, bold};
                    const TFittedText got = FitText(text, font, width, 7);
                    const TFittedText want = measuredFirst(text, font, width, 7);
                    QCOMPARE(got.PointSize, want.PointSize);
                    QCOMPARE(got.Text, want.Text);
                    QCOMPARE(got.WidthMm, want.WidthMm);
                }
            }
}

// Each row is a fill and the text colour ReadableTextColour must choose on it. Light zone fills
// take black, and dark fills take white.
void TestPageModel::Overview_ZoneColoursAndTheTextOnThem_data() {
    QTest::addColumn<QColor>("fill");
    QTest::addColumn<QColor>("text");
    QTest::newRow("zone 1") << CellFill(ZoneColour(0)) << QColor(Qt::black);
    QTest::newRow("zone 2") << CellFill(ZoneColour(1)) << QColor(Qt::black);
    QTest::newRow("zone 3") << CellFill(ZoneColour(2)) << QColor(Qt::black);
    QTest::newRow("navy") << QColor(0, 0, 128) << QColor(Qt::white);
    QTest::newRow("dark red") << QColor(128, 0, 0) << QColor(Qt::white);
}

void TestPageModel::Overview_ZoneColoursAndTheTextOnThem() {
    QFETCH(QColor, fill);
    QFETCH(QColor, text);
    QCOMPARE(ReadableTextColour(fill), text);
    // At least 4.5:1 on screen and, turned to grey as a black-and-white printer does, on paper.
    const auto luminance = [](const QColor& c) {
        const auto channel = [](double v) {
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) +
               0.0722 * channel(c.blueF());
    };
    // qGray is Qt's weighted grey of the fill. Contrast is checked on both the colour and that
    // grey, so the text also reads once printed without colour.
    const int grey = qGray(fill.rgb());
    for (const QColor& ground : {fill, QColor(grey, grey, grey)}) {
        const double a = luminance(ground) + 0.05, b = luminance(text) + 0.05;
        QVERIFY2(std::max(a, b) / std::min(a, b) >= 4.5, qPrintable(ground.name()));
    }
    // The zone table's $00BBGGRR values: green, yellow, red.
    QCOMPARE(ZoneColour(0), QColor(0, 255, 0));
    QCOMPARE(ZoneColour(1), QColor(255, 255, 0));
    QCOMPARE(ZoneColour(2), QColor(255, 0, 0));
}

// PageCount shows an empty squad still has one page, a full page of rows stays on one page, and
// one row more starts a second page. Both orientations are checked because RowsPerPage differs
// between them.
void TestPageModel::Overview_PagesHoldWholeRows() {
    for (const bool landscape : {false, true}) {
        const TSquadOverview sheet(QStringLiteral("kader.csv"), QStringLiteral("01.02.2026"),
                                   landscape);
        const int perPage = sheet.RowsPerPage();
        QCOMPARE(sheet.PageCount(0), 1);
        QCOMPARE(sheet.PageCount(perPage), 1);
        QCOMPARE(sheet.PageCount(perPage + 1), 2);
        const std::vector<TOverviewRow> rows(static_cast<std::size_t>(perPage));
        // Page is given exactly one page's rows as page 2 of 3. The footer must then read "Seite 2
        // von 3".
        const TPage page = sheet.Page(rows, 2, 3);
        // The last row ends above the footer, and the columns stay within the paper's margins.
        const TBand* detail = page.BandOf(QStringLiteral("Name") + QString::number(perPage));
        const TBand* footer = page.BandOf(QStringLiteral("Seite"));
        QVERIFY(detail && footer);
        // The band of the last row's name is found. Its top plus that many row heights must not
        // pass the footer's top.
        QVERIFY(detail->Top + perPage * sheet.RowHeightMm() <= footer->Top + 1e-9);
        const TOverviewColumn& last = sheet.Columns().back();
        // 6.35 mm is a quarter inch. The last column must end inside the paper width less that
        // margin, with a tolerance for rounding.
        QVERIFY(last.LeftMm + last.WidthMm <= sheet.PaperMm().width() - 6.35 + 1e-9);
        QCOMPARE(page.FindItem(QStringLiteral("Seite"))->Text, QStringLiteral("Seite 2 von 3"));
    }
}

namespace {

// A squad that fills every column: estimates, every level, both genders, long names.
std::vector<TOverviewRow> SampleSquad() {
    // Seven rows, one per level 0 to 6. Gender alternates 0 and 1, and HFmax rises from 160 by 7
    // per level. Age is set only for levels 1 and 4; the other rows leave it at its default.
    std::vector<TOverviewRow> rows;
    const char* const names[] = {"M\u00fcller, Anna",
                                 "Schmidt, Jonas",
                                 "Schulz, Maximilian-Alexander",
                                 "Becker, Marie-Luise",
                                 "Wagner, Tim",
                                 "Hoffmann, Sophie",
                                 "Ng, Li"};
    for (int level = 0; level <= 6; ++level) {
        TOverviewRow row;
        row.Name = QString::fromUtf8(names[level]);
        row.Level = level;
        row.Gender = level % 2;
        row.HFmax = 160 + 7 * level;
        if (level % 3 == 1)
            row.Age = 20 + 7 * level;
        row.Zones = zones::ComputeZones(row.HFmax, level, row.Gender, zones::SportRunning);
        rows.push_back(row);
    }
    return rows;
}

// WCAG's relative luminance and contrast ratio.
double Contrast(const QColor& a, const QColor& b) {
    const auto luminance = [](const QColor& c) {
        const auto channel = [](double v) {
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) +
               0.0722 * channel(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The single band's first number shows up in the layout tests as 10 mm added to each item's top. A
// box at top 5 lands at 15, and one at top 0 lands at 10.
TPage OneBandPage(const TReportItem& item) {
    TPage page;
    page.Bands.push_back(TBand{QStringLiteral("band"), 10, 100, {item}});
    return page;
}

} // namespace

// The label keeps the default AutoSize. The box is 31 mm wide, but 200 capitals at 12 pt are far
// wider. Instead of wrapping, the placed box must take the text's own width and one line's height.
void TestPageModel::Layout_AutoSizeLabelGrowsOnOneLine() {
    TReportItem label;
    label.Name = QStringLiteral("label");
    label.Box = QRectF(38.1, 5, 31.221, 3.969);
    label.Font = TFontSpec{QStringLiteral("Arial"), 12, false};
    label.Text = QString(200, u'M');
    const TPage page = OneBandPage(label);
    const std::vector<TPlacedItem> placed = LayoutPage(page);
    QCOMPARE(placed.size(), size_t(1));
    const TPlacedItem& p = placed.front();
    QCOMPARE(p.Lines.size(), size_t(1));
    // The left edge moves by the page's 6.35 mm margin, and the top moves by the band's 10 mm.
    QCOMPARE(p.BoxMm.left(), 38.1 + 6.35);
    QCOMPARE(p.BoxMm.top(), 15.0);
    QVERIFY(p.BoxMm.width() > 200); // far beyond its initial width, still one line
    QCOMPARE(p.BoxMm.width(), TextWidthMm(label.Text, label.Font));
    QCOMPARE(p.BoxMm.height(), LineHeightMm(label.Font));
}

// The text sits in a fixed 30 mm box for each alignment. The line must neither start left of the
// box nor end right of it, with a small tolerance on the right. Its baseline must start where its
// rect starts.
void TestPageModel::Layout_CentredAndRightAlignedLinesStayInTheirBox() {
    TReportItem cell;
    cell.Name = QStringLiteral("cell");
    cell.Box = QRectF(20, 0, 30, 5);
    cell.AutoSize = false;
    cell.Text = QStringLiteral("146-155 s/min");
    for (const TAlign align : {TAlign::Left, TAlign::Center, TAlign::Right}) {
        cell.Align = align;
        const std::vector<TPlacedItem> placed = LayoutPage(OneBandPage(cell));
        const TTextLine& line = placed.front().Lines.front();
        const QRectF box = placed.front().BoxMm;
        const double left = line.RectMm.left() - box.left();
        const double right = box.right() - line.RectMm.right();
        QVERIFY(left >= 0 && right >= -1e-9);
        QCOMPARE(line.BaselineMm.x(), line.RectMm.left());
        if (align == TAlign::Left)
            QCOMPARE(left, 0.0);
        else if (align == TAlign::Right)
            QVERIFY(qAbs(right) < 1e-9);
        else
            QVERIFY(qAbs(left - right) < 1e-9);
    }
}

// The box is fixed at 50 x 20 mm and holds eight source lines. With a line height h, lines start
// at 0, h, 2h and so on, and ceil(20 / h) of them start above the bottom. That count must be below
// eight for the clipping to be tested at all.
void TestPageModel::Layout_MemoIsClippedToItsFixedBox() {
    TReportItem memo;
    memo.Name = QStringLiteral("memo");
    memo.Kind = TItemKind::Memo;
    memo.AutoSize = false;
    memo.WordWrap = true;
    memo.Box = QRectF(0, 0, 50, 20);
    memo.Font = TFontSpec{QStringLiteral("Arial"), 12, false};
    memo.Text = QStringLiteral("a\nb\nc\nd\ne\nf\ng\nh");
    const TPage page = OneBandPage(memo);
    const TPlacedItem p = LayoutPage(page).front();
    // The placed box is the source box moved by the 6.35 mm margin and the band's 10 mm. The clip
    // is that same box, so a line that only starts inside is cut at the bottom.
    QCOMPARE(p.BoxMm, QRectF(6.35, 10, 50, 20));
    QCOMPARE(p.ClipMm, p.BoxMm);
    // Only lines that start inside the box are laid out; the rest would never show.
    const int visible = static_cast<int>(std::ceil(20 / LineHeightMm(memo.Font)));
    QCOMPARE(static_cast<int>(p.Lines.size()), visible);
    QVERIFY(visible < 8);
}

// In Natural mode the 10 x 10 mm box is ignored. The 160 x 48 px picture takes 42.333 x 12.7 mm at
// 96 px per inch, and it fills its placed box without margins.
void TestPageModel::Layout_NaturalPictureTakesPictureSize() {
    TReportItem picture;
    picture.Name = QStringLiteral("logo");
    picture.Kind = TItemKind::Picture;
    picture.PictureMode = TPictureMode::Natural;
    picture.Box = QRectF(143.934, 8.467, 10, 10);
    picture.Picture = QImage(160, 48, QImage::Format_RGB888);
    const TPage page = OneBandPage(picture);
    const TPlacedItem p = LayoutPage(page).front();
    QCOMPARE(p.PictureMm, p.BoxMm);
    QCOMPARE(qRound(p.PictureMm.width() * 1000), 42333);
    QCOMPARE(qRound(p.PictureMm.height() * 1000), 12700);
}

// The three spellings Laufen, laufen and LAUFEN must all match "laufen". That requires matching
// regardless of case, reported line by line in reading order.
void TestPageModel::FindText_FindsEveryMatchWithinItsLine() {
    TReportItem memo;
    memo.Name = QStringLiteral("memo");
    memo.Kind = TItemKind::Memo;
    memo.AutoSize = false;
    memo.Box = QRectF(0, 0, 120, 40);
    memo.Font = TFontSpec{QStringLiteral("Arial"), 12, false};
    memo.Text = QStringLiteral("Laufen und Radfahren\nlaufen, LAUFEN");
    const TPage page = OneBandPage(memo);
    const std::vector<TPlacedItem> placed = LayoutPage(page);
    const std::vector<TTextMatch> matches = FindText(placed, QStringLiteral("laufen"));
    QCOMPARE(matches.size(), size_t(3));
    const auto& lines = placed.front().Lines;
    // First match starts the first line; the others sit on the second line, left to right.
    QCOMPARE(matches[0].RectMm.left(), lines[0].RectMm.left());
    QCOMPARE(matches[0].RectMm.top(), lines[0].RectMm.top());
    QCOMPARE(matches[1].RectMm.top(), lines[1].RectMm.top());
    QVERIFY(matches[2].RectMm.left() > matches[1].RectMm.right());
    QVERIFY(lines[1].RectMm.contains(matches[2].RectMm.center()));
    // A match rect is as wide as the matched text measured in the memo's font, here the
    // capitalised first word.
    QVERIFY(qAbs(matches[0].RectMm.width() - TextWidthMm(QStringLiteral("Laufen"), memo.Font)) <
            1e-9);
    // A word that is absent, or an empty search, must give no matches.
    QVERIFY(FindText(placed, QStringLiteral("Schwimmen")).empty());
    QVERIFY(FindText(placed, QString()).empty());
}

// Each dpi is a zoom of a 96 dpi screen: 48 / 96 is 50 %, 88.3 / 96 is about 92 %, and 133.7 / 96
// is about 139 %.
void TestPageModel::Render_TextKeepsItsLaidOutWidthAtAnyZoom_data() {
    QTest::addColumn<double>("dpi");
    // A 96 dpi screen showing the page zoomed: the point sizes fall between whole pixels.
    QTest::newRow("50 %") << 48.0;
    QTest::newRow("92 %") << 88.3;
    QTest::newRow("100 %") << 96.0;
    QTest::newRow("139 %") << 133.7;
}

void TestPageModel::Render_TextKeepsItsLaidOutWidthAtAnyZoom() {
    QFETCH(double, dpi);
    TReportItem label;
    label.Name = QStringLiteral("line");
    label.Box = QRectF(0, 0, 10, 5);
    label.Font = TFontSpec{QStringLiteral("Arial"), 12, false};
    label.Text = QStringLiteral("Die Formel zur Berechnung der Belastungsbereiche wurde nach "
                                "neuesten wissenschaftlichen");
    TPage page;
    // With zero margins and the band at 0, the text starts at the page's left edge. The ink's
    // right end in millimetres is then its width.
    page.MarginsMm = QMarginsF(0, 0, 0, 0);
    page.Bands.push_back(TBand{QStringLiteral("band"), 0, 20, {label}});
    // The image covers only the top 200 x 10 mm of the page at the given dpi. The page rect passed
    // below is a whole 210 x 297 mm sheet at the same dpi.
    QImage image(qCeil(200 / MmPerInch * dpi), qCeil(10 / MmPerInch * dpi), QImage::Format_RGB32);
    // 3780 dots per metre is 3780 * 0.0254, about 96 dpi, so the image claims a normal screen's
    // resolution whatever dpi it is drawn at.
    image.setDotsPerMeterX(3780); // the screen's own 96 dpi
    image.setDotsPerMeterY(3780);
    image.fill(Qt::white);
    {
        // The painter lives in its own block, so it has ended before the pixels are read.
        QPainter painter(&image);
        RenderPage(page, painter, QRectF(0, 0, 210 / MmPerInch * dpi, 297 / MmPerInch * dpi), dpi,
                   dpi);
    }
    // right ends as the rightmost column holding any pixel darker than grey 160, or -1 if nothing
    // was drawn.
    int right = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 160)
                right = std::max(right, x);
    // Adding one turns the pixel index into that pixel's right edge before converting to
    // millimetres.
    const double inkRightMm = (right + 1) * MmPerInch / dpi;
    const double laidOut = TextWidthMm(label.Text, label.Font);
    // The ink ends within a pixel or two (and the last glyph's side bearing) of the layout.
    QVERIFY2(qAbs(inkRightMm - laidOut) < 0.8 + 2 * MmPerInch / dpi,
             qPrintable(QStringLiteral("ink %1 mm, laid out %2 mm").arg(inkRightMm).arg(laidOut)));
}

// Levels 0 to 6 appear as the digits 0 to 6 in items Stufe1 to Stufe7. A name item exists only for
// levels 0, 3 and 6, and where one exists it must sit below its number.
void TestPageModel::Overview_LevelsAsNumbersWithTheirNamesBeneath() {
    const TSquadOverview sheet(QStringLiteral("kader.csv"), QStringLiteral("01.02.2026"), false);
    const TPage page = sheet.Page(SampleSquad(), 1, 1);
    const QStringList named = {QStringLiteral("Einsteiger"),       QString(), QString(),
                               QStringLiteral("Fitnesssportler"),  QString(), QString(),
                               QStringLiteral("Leistungssportler")};
    for (int level = 0; level <= 6; ++level) {
        const QString id = QString::number(level + 1);
        const TReportItem* number = page.FindItem(QStringLiteral("Stufe") + id);
        const TReportItem* name = page.FindItem(QStringLiteral("Stufenname") + id);
        QVERIFY(number);
        QCOMPARE(number->Text, QString::number(level));
        QCOMPARE(name ? name->Text : QString(), named[level]);
        if (name)
            QVERIFY(name->Box.top() >= number->Box.bottom() - 1e-9);
    }
}

// Every text of the sheet against what lies under it (a zone's fill or the white paper), in
// the colours the renderer is given: at least 4.5:1.
void TestPageModel::Overview_EveryTextReadsOnWhatLiesUnderIt() {
    // Labels are checked only against Fill items of their own band. The default ground is white,
    // and a later fill containing the label's centre wins over an earlier one.
    for (const bool landscape : {false, true}) {
        const TSquadOverview sheet(QStringLiteral("kader.csv"), QStringLiteral("01.02.2026"),
                                   landscape);
        const TPage page = sheet.Page(SampleSquad(), 1, 1);
        int checked = 0;
        for (const TBand& band : page.Bands) {
            if (band.Name == QStringLiteral("Fuss"))
                continue; // the page number is not part of the table
            for (const TReportItem& text : band.Items) {
                if (text.Kind != TItemKind::Label || text.Text.isEmpty())
                    continue;
                QColor under(Qt::white);
                for (const TReportItem& fill : band.Items)
                    if (fill.Kind == TItemKind::Fill && fill.Box.contains(text.Box.center()))
                        under = fill.Color;
                QVERIFY2(
                    Contrast(text.Color, under) >= 4.5,
                    qPrintable(QStringLiteral("%1 \"%2\": %3 on %4")
                                   .arg(text.Name, text.Text, text.Color.name(), under.name())));
                ++checked;
            }
        }
        // Seven sample rows with at least seven texts each must all have been checked, so a sheet
        // that lost its labels would fail here.
        QVERIFY(checked > 7 * 7);
    }
}

// The same PDF check runs once per orientation.
void TestPageModel::Overview_NeighbouringTextsThreeMillimetresApart_data() {
    QTest::addColumn<bool>("landscape");
    QTest::newRow("portrait") << false;
    QTest::newRow("landscape") << true;
}

// Read back from the PDF: on every line of heads and rows, the texts of neighbouring columns
// stay at least 3 mm apart, and in landscape no column is left mostly empty.
void TestPageModel::Overview_NeighbouringTextsThreeMillimetresApart() {
    QFETCH(bool, landscape);
    const TSquadOverview sheet(QStringLiteral("kader.csv"), QStringLiteral("01.02.2026"),
                               landscape);
    const std::vector<TOverviewRow> rows = SampleSquad();
    TOverviewPdf document(sheet, std::int64_t(rows.size()));
    for (const TOverviewRow& row : rows)
        document.Add(row);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("kader.pdf"));
    {
        // The file closes at the end of its block, so all bytes are on disk before the external
        // tool reads it.
        QFile file(pdf);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(document.Finish());
    }
    QProcess tool;
    // PDFTOTEXT is a path set at build time. With -bbox the tool writes each word with its box in
    // points, and "-" sends that to standard output. The 60 second wait covers a slow first start.
    tool.start(QStringLiteral(PDFTOTEXT), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    QVERIFY(tool.waitForFinished(60000));
    static const QRegularExpression tag(
        QStringLiteral("<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" "
                       "yMax=\"([\\d.]+)\">([^<]*)</word>"));
    struct TWord {
        QString Text;
        QRectF Mm;
        int Column;
    };
    const auto& columns = sheet.Columns();
    std::vector<TWord> words;
    const QString html = QString::fromUtf8(tool.readAllStandardOutput());
    for (auto it = tag.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // Points become millimetres by multiplying by 25.4 / 72.
        const auto mm = [&](int i) { return m.captured(i).toDouble() * 25.4 / 72; };
        const QRectF box(QPointF(mm(1), mm(2)), QPointF(mm(3), mm(4)));
        // The table is taken to span 6.35 + 24 = 30.35 mm to 150.35 mm from the top, and only
        // words starting inside that span are kept.
        if (box.top() < 6.35 + 24.0 || box.top() > 6.35 + 24.0 + 120)
            continue; // title, date and source above the table; the footer below
        // A word belongs to the column that holds its centre. Every kept word must fall in some
        // column, and its text is printed if it does not.
        int column = -1;
        for (std::size_t c = 0; c < columns.size(); ++c)
            if (box.center().x() >= columns[c].LeftMm &&
                box.center().x() < columns[c].LeftMm + columns[c].WidthMm)
                column = int(c);
        QVERIFY2(column >= 0, qPrintable(m.captured(5)));
        words.push_back({m.captured(5), box, column});
    }
    QVERIFY(words.size() > 7 * 8);
    int pairs = 0;
    // Two words are on one line when their vertical spans overlap. Only pairs with the first word
    // in a column to the left are measured, so each pair of neighbours counts once.
    for (const TWord& a : words)
        for (const TWord& b : words) {
            const bool sameLine = a.Mm.top() < b.Mm.bottom() && b.Mm.top() < a.Mm.bottom();
            if (!sameLine || a.Column >= b.Column)
                continue;
            ++pairs;
            QVERIFY2(b.Mm.left() - a.Mm.right() >= 3.0,
                     qPrintable(QStringLiteral("\"%1\" and \"%2\": %3 mm")
                                    .arg(a.Text, b.Text)
                                    .arg(b.Mm.left() - a.Mm.right())));
        }
    // At least 42 pairs must have been measured, so a PDF with few words on each line fails rather
    // than passing.
    QVERIFY(pairs > 7 * 6);
    // The name column holds what most names need, not half the sheet.
    const double share = columns.front().WidthMm /
                         (columns.back().LeftMm + columns.back().WidthMm - columns.front().LeftMm);
    QVERIFY2(share < 0.3, qPrintable(QString::number(share)));
}

QTEST_MAIN(TestPageModel)
#include "test_page_model.moc"
