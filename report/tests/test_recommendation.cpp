// SPDX-License-Identifier: GPL-3.0-or-later
// The recommendation page: its layout on the paper, the texts that must fit their boxes, and
// the PDF read back with readers we did not write (pdftotext, pdftoppm).
// One file above 500 lines on purpose: one Qt test class, whose cases share its fixtures
// and run as one test program.

#include "chart/ChartSettings.h"
#include "platform/Errors.h"
#include "platform/Files.h"
#include "report/AdviceTexts.h"
#include "report/PageRenderer.h"
#include "report/PageText.h"
#include "report/RecommendationReport.h"
#include "report/tests/FilledReport.h"

#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>
#include <cerrno>

using namespace report;

namespace {

QString RunTool(const QString& program, const QStringList& args) {
    QProcess process;
    process.start(program, args);
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return QString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

QString PdfText(const QString& pdf) {
    return RunTool(QStringLiteral(PDFTOTEXT),
                   {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
}

// The page rendered by poppler at the given resolution.
QImage PdfImage(const QString& pdf, int dpi, const QString& prefix) {
    RunTool(QStringLiteral(PDFTOPPM),
            {QStringLiteral("-png"), QStringLiteral("-r"), QString::number(dpi),
             QStringLiteral("-singlefile"), pdf, prefix});
    return QImage(prefix + QStringLiteral(".png"));
}

// A flat test picture in a colour the page uses nowhere else.
QImage FlatPicture(const QColor& colour, QSize size = QSize(800, 600)) {
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(colour);
    return picture;
}

const TPlacedItem& Placed(const std::vector<TPlacedItem>& placed, const QString& name) {
    for (const TPlacedItem& p : placed)
        if (p.Item->Name == name)
            return p;
    qFatal("no item %s", qPrintable(name));
}

bool IsNear(const QColor& a, const QColor& b, int tolerance = 24) {
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance &&
           qAbs(a.blue() - b.blue()) <= tolerance;
}

// One word as pdftotext -bbox finds it, in millimetres on the page.
struct TPdfWord {
    QString Text;
    QRectF Mm;
};

std::vector<TPdfWord> PdfWords(const QString& pdf) {
    const QString html =
        RunTool(QStringLiteral(PDFTOTEXT), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    static const QRegularExpression word(
        QStringLiteral("<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" "
                       "yMax=\"([\\d.]+)\">([^<]*)</word>"));
    std::vector<TPdfWord> words;
    for (auto it = word.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        auto mm = [&](int i) { return m.captured(i).toDouble() * MmPerInch / PointsPerInch; };
        QString text = m.captured(5);
        text.replace(QStringLiteral("&amp;"), QStringLiteral("&"))
            .replace(QStringLiteral("&lt;"), QStringLiteral("<"))
            .replace(QStringLiteral("&gt;"), QStringLiteral(">"))
            .replace(QStringLiteral("&quot;"), QStringLiteral("\""));
        words.push_back({text, QRectF(QPointF(mm(1), mm(2)), QPointF(mm(3), mm(4)))});
    }
    return words;
}

// The layout line of the PDF text that starts with the given word.
QString LineStartingWith(const QString& text, const QString& start) {
    for (const QString& line : text.split(u'\n'))
        if (line.trimmed().startsWith(start))
            return line.trimmed();
    return QString();
}

} // namespace

class TestRecommendation : public QObject {
    Q_OBJECT
private slots:
    void Bands_FillThePrintableAreaFromTopAndBottom();
    void Logo_IsTwentyFourBitWithBlankTopStrip();
    void FooterColumn_ReadsAddressLogoTagline();
    void AdviceMemo_FillsExactlyItsTenLines();
    void LiteratureNote_TwoReferencesOfTwoLinesEach();
    void Pdf_HoldsEveryTextTheNameTheSportAndTheDate();
    void Pdf_Date_data();
    void Pdf_Date();
    void Pdf_ChartPictureFillsItsBoxCentred();
    void Pdf_ChartPictureIsStoredLosslessly();
    void Pdf_NameLine_data();
    void Pdf_NameLine();
    void Pdf_UnusualNames_StayOnOnePageWhole_data();
    void Pdf_UnusualNames_StayOnOnePageWhole();
    void PaintPage_PlacesItemsByMillimetresOnAnyDevice_data();
    void PaintPage_PlacesItemsByMillimetresOnAnyDevice();
    void LoadChartPicture_ReadsTheBitmap();
    void LoadChartPicture_FailureKeepsThePreviousPicture_data();
    void LoadChartPicture_FailureKeepsThePreviousPicture();
    void WritePdf_UnwritablePath_RaisesCreateErrorAndWritesNothing();
    void Pdf_WorkoutSteps_ChartLabelsStayReadable();

private:
    QTemporaryDir FDir;
};

void TestRecommendation::Bands_FillThePrintableAreaFromTopAndBottom() {
    const TPage page = TRecommendationReport().Page();
    QCOMPARE(page.Bands.size(), size_t(3));
    const TBand& header = page.Bands[0];
    const TBand& detail = page.Bands[1];
    const TBand& footer = page.Bands[2];
    QCOMPARE(header.Top, page.MarginsMm.top());
    QCOMPARE(qRound((header.Top + header.Height) * 1000), qRound(detail.Top * 1000));
    QCOMPARE(qRound((detail.Top + detail.Height) * 1000), 243417);
    // The footer sits on the bottom margin.
    QCOMPARE(qRound((footer.Top + footer.Height) * 1000),
             qRound((page.PaperMm.height() - page.MarginsMm.bottom()) * 1000));
    // Every fixed box stays inside the printable width.
    const double printable = page.PaperMm.width() - page.MarginsMm.left() - page.MarginsMm.right();
    for (const TBand& band : page.Bands)
        for (const TReportItem& item : band.Items)
            QVERIFY2(item.Box.right() <= printable && item.Box.bottom() <= band.Height,
                     qPrintable(item.Name));
}

void TestRecommendation::Logo_IsTwentyFourBitWithBlankTopStrip() {
    const QImage logo = MakerLogo();
    QCOMPARE(logo.size(), QSize(160, 48));
    QCOMPARE(logo.depth(), 24);
    int inkBelow = 0;
    for (int y = 0; y < logo.height(); ++y)
        for (int x = 0; x < logo.width(); ++x) {
            const bool white = logo.pixel(x, y) == qRgb(255, 255, 255);
            if (y < 14)
                QVERIFY2(white, qPrintable(QStringLiteral("ink at %1,%2").arg(x).arg(y)));
            else if (!white)
                ++inkBelow;
        }
    QVERIFY(inkBelow > 500);
    QCOMPARE(logo.pixel(0, 47), qRgb(255, 255, 255)); // on white
}

void TestRecommendation::FooterColumn_ReadsAddressLogoTagline() {
    const TPage page = TRecommendationReport().Page();
    const std::vector<TPlacedItem> placed = LayoutPage(page);
    const TPlacedItem& address = Placed(placed, QStringLiteral("ppLabel3"));
    const TPlacedItem& logo = Placed(placed, QStringLiteral("ppImage2"));
    const TPlacedItem& tagline = Placed(placed, QStringLiteral("ppLabel7"));
    QCOMPARE(address.Lines.front().Text, MakerAddress());
    QCOMPARE(address.Item->Color, QColor(0x80, 0x80, 0x80));
    // The address lies on the logo's blank top strip (14 of its 48 rows).
    QCOMPARE(address.BoxMm.top(), logo.PictureMm.top());
    QVERIFY(address.BoxMm.bottom() <= logo.PictureMm.top() + logo.PictureMm.height() * 14 / 48);
    QVERIFY(address.BoxMm.right() <= page.PaperMm.width() - page.MarginsMm.right());
    // The tagline starts at the logo's lower edge and wraps onto two lines in its box.
    QCOMPARE(qRound(tagline.BoxMm.top() * 1000), qRound(logo.PictureMm.bottom() * 1000));
    QCOMPARE(tagline.Lines.size(), size_t(2));
    QCOMPARE(tagline.Lines[0].Text + u' ' + tagline.Lines[1].Text, MakerTagline());
    QVERIFY(tagline.Lines[1].RectMm.bottom() <= tagline.BoxMm.bottom());
    // The literature note to the left does not run into the column.
    const TPlacedItem& note = Placed(placed, QStringLiteral("ppMemo2"));
    for (const TTextLine& line : note.Lines)
        QVERIFY(line.RectMm.right() < logo.PictureMm.left());
}

void TestRecommendation::AdviceMemo_FillsExactlyItsTenLines() {
    const TPage page = TRecommendationReport().Page();
    const std::vector<TPlacedItem> placed = LayoutPage(page);
    const TPlacedItem& memo = Placed(placed, QStringLiteral("ppMemo1"));
    QCOMPARE(memo.Item->Text, AdviceText());
    // Every line, also those below the box, to see that nothing is cut off.
    const QStringList lines = WrapText(AdviceText(), memo.Item->Font, memo.BoxMm.width());
    QCOMPARE(lines.size(), 10);
    const QList<bool> empty{false, false, true, false, false, false, true, false, false, false};
    for (int i = 0; i < lines.size(); ++i)
        QVERIFY2(lines[i].isEmpty() == empty[i], qPrintable(QStringLiteral("line %1").arg(i)));
    QVERIFY(lines[0].startsWith(QStringLiteral("Die Formel zur Berechnung")));
    QVERIFY(lines[9].endsWith(ProductAddress() + u'.'));
    QVERIFY(lines[5].contains(InstituteAddress()));
    // Ten lines fit the fixed box.
    QCOMPARE(memo.Lines.size(), size_t(10));
    QVERIFY(memo.Lines.back().RectMm.bottom() <= memo.BoxMm.bottom());
}

void TestRecommendation::LiteratureNote_TwoReferencesOfTwoLinesEach() {
    const TPage page = TRecommendationReport().Page();
    const std::vector<TPlacedItem> placed = LayoutPage(page);
    const TPlacedItem& note = Placed(placed, QStringLiteral("ppMemo2"));
    const QStringList source = LiteratureNote().split(u'\n');
    QCOMPARE(source.size(), 3);
    QCOMPARE(source[0], QStringLiteral("*) Quellen :"));
    QCOMPARE(note.Lines.size(), size_t(5));
    QCOMPARE(note.Lines[0].Text, source[0]);
    QCOMPARE(note.Lines[1].Text + u' ' + note.Lines[2].Text, source[1]);
    QCOMPARE(note.Lines[3].Text + u' ' + note.Lines[4].Text, source[2]);
    QVERIFY(note.Lines.back().RectMm.bottom() <= note.BoxMm.bottom());
    QVERIFY(source[1].startsWith(QStringLiteral("Quillmaren")));
    QVERIFY(source[1].contains(QStringLiteral("(2007)")));
    QVERIFY(source[2].contains(QStringLiteral("(2007)")));
}

void TestRecommendation::Pdf_HoldsEveryTextTheNameTheSportAndTheDate() {
    TRecommendationReport report;
    report.SetNameAthlete(QStringLiteral("Mustermann, Max"));
    report.SetDiscipline(QStringLiteral("Laufen"));
    report.SetChartPicture(FlatPicture(Qt::green));
    const QString pdf = FDir.filePath(QStringLiteral("filled.pdf"));
    const QDate before = QDate::currentDate();
    report.WritePdf(pdf);
    const QDate after = QDate::currentDate();
    const QString text = PdfText(pdf);
    QVERIFY2(!text.isEmpty(), "pdftotext read nothing");

    const QStringList expected{
        QStringLiteral("Herzfrequenzwerte f\u00fcr das Ausdauertraining"),
        QStringLiteral("nach der neuen Pulsformel von Prof. Quillmaren*)"),
        QStringLiteral("*) Quellen :"),
        MakerAddress(),
    };
    for (const QString& fixed : expected)
        QVERIFY2(text.contains(fixed), qPrintable(fixed));
    QCOMPARE(LineStartingWith(text, QStringLiteral("Name")).simplified(),
             QStringLiteral("Name Mustermann, Max"));
    QCOMPARE(LineStartingWith(text, QStringLiteral("Sportart")).simplified(),
             QStringLiteral("Sportart Laufen"));
    // Memo and tagline wrap; compare them word for word.
    const QString words = text.simplified();
    QVERIFY(words.contains(QStringList(AdviceParagraphs()).join(u' ').simplified()));
    QVERIFY(words.contains(MakerTagline()));

    // The date in the short format, read when the page was generated.
    const QString dateBefore = ReportDate(before, QLocale());
    const QString dateAfter = ReportDate(after, QLocale());
    QVERIFY2(text.contains(dateBefore) || text.contains(dateAfter), qPrintable(dateBefore));
}

void TestRecommendation::Pdf_Date_data() {
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("pattern");
    QTest::newRow("German") << QLocale(QLocale::German, QLocale::Germany)
                            << QStringLiteral("^\\d\\d\\.\\d\\d\\.\\d\\d$");
    QTest::newRow("C or POSIX: German, not English")
        << QLocale::c() << QStringLiteral("^\\d\\d\\.\\d\\d\\.\\d{4}$");
    QTest::newRow("United States") << QLocale(QLocale::English, QLocale::UnitedStates)
                                   << QStringLiteral("^\\d{1,2}/\\d{1,2}/\\d\\d$");
}

// The date follows the locale's short format; one without a short date of its own (C,
// POSIX) gets the German one, and the date stays inside the printable area.
void TestRecommendation::Pdf_Date() {
    QFETCH(QLocale, locale);
    QFETCH(QString, pattern);
    const QLocale before;
    QLocale::setDefault(locale);
    const QString pdf = FDir.filePath(QStringLiteral("date.pdf"));
    const QDate today = QDate::currentDate();
    TRecommendationReport().WritePdf(pdf);
    QLocale::setDefault(before);
    QCOMPARE(ReportDate(QDate(2026, 12, 3), QLocale::c()), QStringLiteral("03.12.2026"));

    const QRegularExpression format(pattern);
    const std::vector<TPdfWord> words = PdfWords(pdf);
    const auto date = std::find_if(words.begin(), words.end(), [&](const TPdfWord& w) {
        return format.match(w.Text).hasMatch();
    });
    QVERIFY2(date != words.end(), qPrintable(ReportDate(today, locale)));
    QVERIFY(date->Text == ReportDate(today, locale) ||
            date->Text == ReportDate(today.addDays(1), locale));
    QCOMPARE(qRound(date->Mm.left()), qRound(6.35 + 165.1));
    QVERIFY(date->Mm.right() <= 210 - 6.35);
}

void TestRecommendation::Pdf_ChartPictureFillsItsBoxCentred() {
    TRecommendationReport report;
    const QColor green(0, 200, 0);
    report.SetChartPicture(FlatPicture(green));
    const QString pdf = FDir.filePath(QStringLiteral("chart.pdf"));
    report.WritePdf(pdf);
    const int dpi = 50;
    const QImage page = PdfImage(pdf, dpi, FDir.filePath(QStringLiteral("chart")));
    QVERIFY(!page.isNull());
    QCOMPARE(page.width(), qCeil(210 / MmPerInch * dpi));
    auto at = [&](double xMm, double yMm) {
        return page.pixelColor(qRound(xMm / MmPerInch * dpi), qRound(yMm / MmPerInch * dpi));
    };
    // The chart box, page coordinates: left 6.35 + 12.7, top 62.177 + 8.467.
    const double left = 19.05, top = 70.644, width = 169.598, height = 106.098;
    const double free = (width - height * 4 / 3) / 2; // about 14.07 mm each side
    const double middleY = top + height / 2;
    QVERIFY(IsNear(at(left + width / 2, middleY), green));
    QVERIFY(IsNear(at(left + width / 2, top + 1.5), green)); // full height
    QVERIFY(IsNear(at(left + width / 2, top + height - 1.5), green));
    QVERIFY(IsNear(at(left + free + 1.5, middleY), green)); // starts after the gap
    QVERIFY(IsNear(at(left + width - free - 1.5, middleY), green));
    QVERIFY(IsNear(at(left + free - 1.5, middleY), Qt::white)); // the gaps stay blank
    QVERIFY(IsNear(at(left + width - free + 1.5, middleY), Qt::white));
    QVERIFY(IsNear(at(left + width / 2, top - 1.5), Qt::white));
}

// The chart picture goes into the PDF as it is: taken back out, every pixel is the same
// (a JPEG would blur the edges of its texts and lines).
void TestRecommendation::Pdf_ChartPictureIsStoredLosslessly() {
    QImage picture(800, 600, QImage::Format_RGB32);
    picture.fill(QColor(0, 73, 147));
    {
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::white);
        painter.setFont(QFont(QStringLiteral("Arial"), 14));
        painter.drawText(QRect(0, 0, 800, 600), Qt::AlignCenter, QStringLiteral("132-142 s/min"));
        painter.setBrush(QColor(255, 255, 0));
        painter.drawEllipse(QRect(100, 100, 120, 80));
    }
    TRecommendationReport report;
    report.SetChartPicture(picture);
    const QString pdf = FDir.filePath(QStringLiteral("lossless.pdf"));
    report.WritePdf(pdf);
    const QString prefix = FDir.filePath(QStringLiteral("embedded"));
    RunTool(QStringLiteral(PDFIMAGES), {QStringLiteral("-png"), pdf, prefix});
    const QImage embedded = QImage(prefix + QStringLiteral("-000.png"));
    QCOMPARE(embedded.size(), picture.size());
    QCOMPARE(embedded.convertToFormat(QImage::Format_RGB32), picture);
}

void TestRecommendation::Pdf_NameLine_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("shown"); // what pdftotext reads back on the name's line
    QTest::addColumn<double>("minPt");  // the size it is drawn at, from ... to
    QTest::addColumn<double>("maxPt");
    QTest::newRow("empty name leaves the caption alone") << QString() << QString() << 12.0 << 12.0;
    QTest::newRow("untouched edit")
        << QStringLiteral("Name, Vorname") << QStringLiteral("Name, Vorname") << 12.0 << 12.0;
    const QString shrinks = QStringLiteral("Anna-Maria Theresia Wilhelmine Friederike von und zu "
                                           "Hohenberg-Schwanstein-Oberlausitz-Niederrhein");
    QTest::newRow("too long for 12 pt: shrinks, stays whole") << shrinks << shrinks << 8.0 << 11.5;
    const QString longName = QStringLiteral("Ottilie-Wilhelmine ") + QString(181, u'x');
    QTest::newRow("too long for 8 pt: cut with an ellipsis")
        << longName << longName.left(100) << 8.0 << 8.0;
}

// The name keeps one line inside the printable area: shrunk down to 8 pt, then cut short
// with an ellipsis; read back from the PDF with the words' boxes.
void TestRecommendation::Pdf_NameLine() {
    QFETCH(QString, name);
    QFETCH(QString, shown);
    QFETCH(double, minPt);
    QFETCH(double, maxPt);
    TRecommendationReport report;
    report.SetNameAthlete(name);
    report.SetDiscipline(QStringLiteral("Laufen"));
    const QString pdf = FDir.filePath(QStringLiteral("name.pdf"));
    report.WritePdf(pdf);
    const QString line = LineStartingWith(PdfText(pdf), QStringLiteral("Name"));
    QVERIFY(line.startsWith(QStringLiteral("Name")));
    if (name.isEmpty())
        QCOMPARE(line, QStringLiteral("Name"));
    const bool elided = shown.size() < name.size();
    QCOMPARE(line.mid(4).trimmed().left(shown.size()), shown);
    QCOMPARE(line.endsWith(QChar(0x2026)), elided);

    // The words right of the caption "Name", on its line: one line that ends inside the
    // printable area, in letters no smaller than 8 pt.
    const std::vector<TPdfWord> words = PdfWords(pdf);
    const auto caption = std::find_if(words.begin(), words.end(),
                                      [](const TPdfWord& w) { return w.Text == u"Name"; });
    QVERIFY(caption != words.end());
    const double printableRight = 210 - 6.35;
    double right = 0;
    for (const TPdfWord& w : words) {
        if (std::abs(w.Mm.center().y() - caption->Mm.center().y()) > 3 || w.Mm.left() < 40)
            continue;
        right = std::max(right, w.Mm.right());
        // Word boxes are as high as the font's size times the same factor for every size.
        const double pt = w.Mm.height() / caption->Mm.height() * 12;
        QVERIFY2(pt >= minPt - 0.3 && pt <= maxPt + 0.3, qPrintable(QString::number(pt)));
    }
    QVERIFY2(right <= printableRight, qPrintable(QString::number(right)));
    if (!name.isEmpty())
        QVERIFY(right > 6.35 + 38.1);

    // Shrunk or not, the name stands on the caption's baseline. A word box reaches the
    // font's descent below the baseline, the same share of the box's height at every size.
    QFont arial(QStringLiteral("Arial"));
    arial.setPixelSize(1000);
    const QFontMetricsF metrics(arial);
    const double below = metrics.descent() / (metrics.ascent() + metrics.descent());
    const auto baseline = [below](const TPdfWord& w) {
        return w.Mm.bottom() - below * w.Mm.height();
    };
    for (const TPdfWord& w : words) {
        if (std::abs(w.Mm.center().y() - caption->Mm.center().y()) > 3 || w.Mm.left() < 40)
            continue;
        QVERIFY2(std::abs(baseline(w) - baseline(*caption)) < 0.1,
                 qPrintable(QStringLiteral("%1: %2 mm against %3 mm")
                                .arg(w.Text)
                                .arg(baseline(w))
                                .arg(baseline(*caption))));
    }

    // In the layout the label keeps one line, starts at its place and ends in the area.
    const TPage page = report.Page();
    const std::vector<TPlacedItem> placed = LayoutPage(page);
    const TPlacedItem& label = Placed(placed, QStringLiteral("ppNameAthlete"));
    QCOMPARE(label.Lines.size(), size_t(1));
    QCOMPARE(label.BoxMm.left(), 6.35 + 38.1);
    QVERIFY(label.BoxMm.right() <= printableRight);
    QVERIFY(label.Font.PointSize >= minPt && label.Font.PointSize <= maxPt);
}

void TestRecommendation::Pdf_UnusualNames_StayOnOnePageWhole_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("visible"); // a part pdftotext must give back
    QString huge;
    for (int i = 0; huge.size() < 10000; ++i)
        huge += QStringLiteral("Name%1 ").arg(i);
    huge.truncate(10000);
    QTest::newRow("10,000 characters") << huge << huge.left(40);
    QTest::newRow("emoji") << QStringLiteral("L\u00e4ufer \U0001F3C3 Anna")
                           << QStringLiteral("L\u00e4ufer");
    QTest::newRow("right to left")
        << QStringLiteral("\u05D3\u05D5\u05D3 \u0633\u0627\u0631\u0629 Lee")
        << QStringLiteral("Lee");
}

// Names far beyond the page and outside Latin-1 still give one whole page, with the rest of
// the page untouched.
void TestRecommendation::Pdf_UnusualNames_StayOnOnePageWhole() {
    QFETCH(QString, name);
    QFETCH(QString, visible);
    TRecommendationReport report;
    report.SetNameAthlete(name);
    report.SetDiscipline(QStringLiteral("Laufen"));
    const QString pdf = FDir.filePath(QStringLiteral("ungew\u00f6hnlich.pdf"));
    report.WritePdf(pdf);
    const QString text = PdfText(pdf);
    QVERIFY2(text.contains(visible), qPrintable(text.left(400)));
    QVERIFY(text.contains(QStringLiteral("Sportart")));
    QVERIFY(text.contains(QStringLiteral("*) Quellen :")));
    QCOMPARE(text.count(u'\f'), 1);
}

void TestRecommendation::PaintPage_PlacesItemsByMillimetresOnAnyDevice_data() {
    QTest::addColumn<int>("dpi");
    QTest::newRow("screen 96 dpi") << 96;
    QTest::newRow("300 dpi") << 300;
}

void TestRecommendation::PaintPage_PlacesItemsByMillimetresOnAnyDevice() {
    QFETCH(int, dpi);
    TRecommendationReport report;
    report.SetChartPicture(FlatPicture(Qt::blue));
    // The page is painted at an offset inside a larger image, as in a preview.
    const QPointF origin(40, 30);
    const QSizeF paperPx(210 / MmPerInch * dpi, 297 / MmPerInch * dpi);
    QImage image((paperPx + QSizeF(80, 60)).toSize(), QImage::Format_RGB32);
    const int dotsPerMeter = qRound(dpi / MmPerInch * 1000);
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        report.PaintPage(painter, QRectF(origin, paperPx), dpi, dpi);
    }
    const TDeviceMap map{origin, double(dpi), double(dpi)};
    // The rule: 0.75 pt below 6.35 + 28.046 mm, from 10.583 to 188.648 mm.
    const int ruleY = qFloor(map.Y(34.396)) + (dpi > 96 ? 1 : 0);
    QVERIFY(image.pixelColor(qRound(map.X(100)), ruleY).lightness() < 128);
    QVERIFY(image.pixelColor(qRound(map.X(100)), qRound(map.Y(34.396 + 1.5))) == Qt::white);
    QVERIFY(image.pixelColor(qRound(map.X(9.5)), ruleY) == Qt::white);
    QVERIFY(image.pixelColor(qRound(map.X(187.5)), ruleY).lightness() < 128);
    // The chart picture in the middle of its box; white above it.
    QVERIFY(IsNear(image.pixelColor(map.Point(QPointF(103.849, 123.693)).toPoint()), Qt::blue));
    QVERIFY(image.pixelColor(map.Point(QPointF(103.849, 69)).toPoint()) == Qt::white);
    // The logo's red rule in the footer column, nowhere near the page's left.
    bool logoInk = false;
    const QRectF logo = map.Rect(QRectF(150.284, 260.488 + 12.7 * 14 / 48, 42.333, 12.7 * 34 / 48));
    for (int y = qCeil(logo.top()); y < logo.bottom() && !logoInk; ++y)
        for (int x = qCeil(logo.left()); x < logo.right() && !logoInk; ++x)
            logoInk = image.pixelColor(x, y).red() > 150 && image.pixelColor(x, y).green() < 90;
    QVERIFY(logoInk);
    // Nothing is painted outside the paper.
    QCOMPARE(image.pixelColor(5, 5), QColor(Qt::white));
}

void TestRecommendation::LoadChartPicture_ReadsTheBitmap() {
    const QString path = FDir.filePath(QStringLiteral("Chart.bmp"));
    QVERIFY(FlatPicture(Qt::red).convertToFormat(QImage::Format_RGB888).save(path, "BMP"));
    TRecommendationReport report;
    report.LoadChartPicture(path);
    QCOMPARE(report.ChartPicture().size(), QSize(800, 600));
    QCOMPARE(report.ChartPicture().pixelColor(400, 300), QColor(Qt::red));
    const TPage page = report.Page();
    QCOMPARE(page.FindItem(QStringLiteral("ppImage1"))->Picture.size(), QSize(800, 600));
}

void TestRecommendation::LoadChartPicture_FailureKeepsThePreviousPicture_data() {
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("content"); // null: do not create a file
    QTest::addColumn<QString>("reason");
    const QString unreadable = QStringLiteral("Das Bild ist besch\u00e4digt");
    QTest::newRow("missing") << QStringLiteral("fehlt.bmp") << QByteArray()
                             << platform::SystemErrorText(ENOENT);
    QTest::newRow("corrupt bitmap")
        << QStringLiteral("kaputt.bmp") << QByteArray("BM\x10\x00garbage that is no bitmap", 27)
        << unreadable;
    QTest::newRow("empty file") << QStringLiteral("leer.bmp") << QByteArray("") << unreadable;
    QTest::newRow("a folder") << QStringLiteral("ordner.bmp") << QByteArray()
                              << platform::SystemErrorText(EISDIR);
}

void TestRecommendation::LoadChartPicture_FailureKeepsThePreviousPicture() {
    QFETCH(QString, fileName);
    QFETCH(QByteArray, content);
    QFETCH(QString, reason);
    const QString path = FDir.filePath(fileName);
    if (fileName == QStringLiteral("ordner.bmp")) {
        QVERIFY(QDir(FDir.path()).mkpath(fileName));
    } else if (!content.isNull()) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    TRecommendationReport report;
    const QImage previous = FlatPicture(Qt::cyan, QSize(40, 30));
    report.SetChartPicture(previous);
    try {
        report.LoadChartPicture(path);
        QFAIL("no error raised");
    } catch (const platform::EFOpenError& e) {
        const QString prefix =
            QStringLiteral("Datei %1 kann nicht ge\u00f6ffnet werden. ").arg(path);
        QVERIFY2(e.Message().startsWith(prefix + reason), qPrintable(e.Message()));
    }
    QCOMPARE(report.ChartPicture(), previous);
}

void TestRecommendation::WritePdf_UnwritablePath_RaisesCreateErrorAndWritesNothing() {
    const QString path = FDir.filePath(QStringLiteral("gibt-es-nicht/Report.pdf"));
    TRecommendationReport report;
    QVERIFY_THROWS_EXCEPTION(platform::EFCreateError, report.WritePdf(path));
    QVERIFY(!QFileInfo::exists(path));
    // A folder in the way is no file either.
    QVERIFY(QDir(FDir.path()).mkpath(QStringLiteral("ordner.pdf")));
    QVERIFY_THROWS_EXCEPTION(platform::EFCreateError,
                             report.WritePdf(FDir.filePath(QStringLiteral("ordner.pdf"))));
}

// With a workout's steps under it the chart has a lower box; its axis labels (11 pixels of
// the 800 x 600 drawing, 8 points on the screen) still print at 7 points or more.
void TestRecommendation::Pdf_WorkoutSteps_ChartLabelsStayReadable() {
    TRecommendationReport report = FilledReport();
    report.SetChartDrawing(
        [](QPainter& painter, const QSize& size) {
            QFont font(QStringLiteral("Liberation Sans"));
            font.setPixelSize(chart::TChartSettings().AxisLabelPixels);
            painter.setFont(font);
            painter.drawText(QPointF(size.width() / 2.0, size.height() / 2.0),
                             QStringLiteral("140"));
        },
        QSize(800, 600));
    report.SetWorkoutSteps(QStringLiteral("GA 1"),
                           {QStringLiteral("1. Einlaufen: 10 min, bis 142 s/min"),
                            QStringLiteral("2. Dauerlauf: 40 min, 146\u2013156 s/min")});
    const QString pdf = FDir.filePath(QStringLiteral("schritte.pdf"));
    report.WritePdf(pdf);
    const std::vector<TPdfWord> words = PdfWords(pdf);
    const auto label = std::find_if(words.begin(), words.end(),
                                    [](const TPdfWord& w) { return w.Text == u"140"; });
    QVERIFY(label != words.end());
    // The word's box is as high as the font's ascent and descent, 1.117 times its size.
    const double points = label->Mm.height() / MmPerInch * PointsPerInch / 1.117;
    QVERIFY2(points >= 6.95, qPrintable(QString::number(points)));
    QVERIFY(std::any_of(words.begin(), words.end(),
                        [](const TPdfWord& w) { return w.Text == u"Einlaufen:"; }));
}

QTEST_MAIN(TestRecommendation)
#include "test_recommendation.moc"
