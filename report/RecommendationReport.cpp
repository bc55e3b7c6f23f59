// SPDX-License-Identifier: GPL-3.0-or-later
#include "report/RecommendationReport.h"

#include "chart/ChartSettings.h"
#include "platform/Errors.h"
#include "platform/Files.h"
#include "report/AdviceTexts.h"
#include "report/PageItems.h"
#include "report/PageRenderer.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <cerrno>

// Q_INIT_RESOURCE cannot be used inside a namespace, so it sits in this free function; it
// registers the compiled-in resource that holds the logo, so that the ":/report/logo.bmp" path in
// MakerLogo resolves.
static void InitLogoResource() {
    Q_INIT_RESOURCE(logo);
}

namespace report {

namespace {
// The chart's axis labels are never printed smaller than this.
constexpr double MinChartLabelPoints = 7.0;
} // namespace

// The lambda runs once, on the first call, and registers the resource before reading it. Every
// later call returns the same cached image, converted to 24-bit RGB.
QImage MakerLogo() {
    static const QImage logo = [] {
        InitLogoResource();
        return QImage(QStringLiteral(":/report/logo.bmp")).convertToFormat(QImage::Format_RGB888);
    }();
    return logo;
}

// The save/restore pair hands the caller's painter back with its hints, clip, pen and font
// unchanged. The clip keeps the full 160-unit width but only rows 14 to 47, so nothing is drawn in
// the blank top rows of the 48-row box.
void PaintMakerLogo(QPainter& painter) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setClipRect(QRect(0, 14, 160, 34), Qt::IntersectClip);

    // A pulse trace running into a heart-rate peak, in red.
    const QColor red(0xC8, 0x1E, 0x2D);
    // Units are logo pixels. The trace sits on a baseline at y 34, climbs to y 17 at x 27 and
    // drops to y 44 at x 32. It ends at x 46, just before the word mark's box starts at x 50.
    QPainterPath pulse;
    pulse.moveTo(2, 34);
    pulse.lineTo(12, 34);
    pulse.lineTo(16, 30);
    pulse.lineTo(19, 34);
    pulse.lineTo(23, 34);
    pulse.lineTo(27, 17);
    pulse.lineTo(32, 44);
    pulse.lineTo(36, 30);
    pulse.lineTo(39, 34);
    pulse.lineTo(46, 34);
    painter.setPen(QPen(red, 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(pulse);

    // The word mark in deep blue, with a thin red rule under it.
    const QColor blue(0x1B, 0x3A, 0x6B);
    // The size is set in pixels, not points, so the text scales only with the painter's transform
    // and keeps its place in the box whatever the device resolution.
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(25);
    font.setBold(true);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.0);
    painter.setFont(font);
    painter.setPen(blue);
    painter.drawText(QRectF(50, 14, 108, 28), Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("zorvin"));
    // The rule spans y 42 to 44, directly under the text box, which ends at 14 + 28 = 42.
    painter.fillRect(QRectF(51, 42, 104, 2), red);
    painter.restore();
}

// The scale maps the 160 x 48 design box onto the requested size. For example, 320 x 96 doubles
// both axes, while 320 x 48 stretches only across. The white fill provides the background that
// PaintMakerLogo leaves undrawn.
QImage MakerLogo(const QSize& pixels) {
    QImage logo(pixels, QImage::Format_RGB32);
    logo.fill(Qt::white);
    QPainter painter(&logo);
    painter.scale(pixels.width() / 160.0, pixels.height() / 48.0);
    PaintMakerLogo(painter);
    return logo;
}

QString LiteratureNote() {
    return QStringLiteral(
        "*) Quellen :\n"
        "Quillmaren, R. (2007). Eine neue Herzfrequenzformel f\u00fcr das Ausdauertraining "
        "unter besonderer Ber\u00fccksichtigung des weiblichen Herzens. Sportmedizinisches "
        "Magazin, 9, 14-21.\n"
        "Quillmaren, R. & Ferlach, T. (2007). Zur Geschlechtsspezifit\u00e4t der "
        "Trainingsherzfrequenz bei Ausdauerbelastungen. Deutsche Bl\u00e4tter f\u00fcr "
        "Sportmedizin, 58 (4), 102-109.");
}

// Outside the C locale, the locale itself decides the order of day, month and year and the
// separators between them.
QString ReportDate(const QDate& date, const QLocale& locale) {
    // The C and POSIX locales know only English month names; the page is German.
    if (locale.language() == QLocale::C)
        return date.toString(QStringLiteral("dd.MM.yyyy"));
    return locale.toString(date, QLocale::ShortFormat);
}

// Boxes are x, y, width and height in millimetres within the band, which starts 6.35 mm down and
// is 55.827 mm tall. The name item gets a MinPointSize of 8. The second value takes the caller's
// Value2MinPointSize, which is 0 unless the caller sets it.
TBand PageHeadBand(const TPageHead& head) {
    TBand band{head.Band, 6.35, 55.827, {}};
    band.Items.push_back(LabelItem(head.Title, {8.467, 12.7, 118.83, 6.646}, PageFont(16, true),
                                   PageBlack, head.TitleText));
    band.Items.push_back(LabelItem(head.Subtitle, {8.996, 19.579, 69.046, 3.598}, PageFont(9),
                                   PageBlack, head.SubtitleText));
    // The date is read when the band is built, so each newly built page carries the current day.
    TReportItem date = LabelItem(head.Date, {165.1, 29.633, 17.463, 3.969}, PageFont(10), PageBlack,
                                 ReportDate(QDate::currentDate(), QLocale()));
    date.Kind = TItemKind::Date;
    band.Items.push_back(date);
    band.Items.push_back(LabelItem(head.NameCaption, {8.467, 38.1, 11.557, 4.995},
                                   PageFont(12, true), PageBlack, QStringLiteral("Name")));
    TReportItem name =
        LabelItem(head.Name, {38.1, 38.1, 31.221, 3.969}, PageFont(12), PageBlack, head.NameText);
    name.MinPointSize = 8;
    band.Items.push_back(name);
    band.Items.push_back(LabelItem(head.Caption2, {8.467, 46.567, 16.404, 5.027},
                                   PageFont(12, true), PageBlack, head.Caption2Text));
    TReportItem value2 = LabelItem(head.Value2, {38.1, 46.567, 15.081, 3.969}, PageFont(12),
                                   PageBlack, head.Value2Text);
    value2.MinPointSize = head.Value2MinPointSize;
    band.Items.push_back(value2);
    band.Items.push_back(RuleItem(head.Rule, {4.233, 28.046, 178.065, 3.969}, PageBlack));
    return band;
}

TBand PageFootBand(const QString& band, const QString& logo, const QString& tagline,
                   const QString& address) {
    // The foot band starts 252.021 mm down. The address item is pushed last, so a caller can
    // insert items ahead of it, as Page() does.
    TBand foot{band, 252.021, 38.629, {}};
    foot.Items.push_back(
        PictureItem(logo, {143.934, 8.467, 42.333, 12.7}, TPictureMode::Natural, MakerLogo()));
    TReportItem taglineItem = BoxTextItem(tagline, {144.727, 21.167, 41.804, 8.731}, PageFont(9),
                                          PageGrey, MakerTagline());
    taglineItem.WordWrap = true;
    foot.Items.push_back(taglineItem);
    foot.Items.push_back(
        LabelItem(address, {144.727, 8.467, 25.665, 3.704}, PageFont(9), PageGrey, MakerAddress()));
    return foot;
}

TRecommendationReport::TRecommendationReport() = default;

void TRecommendationReport::SetNameAthlete(const QString& name) {
    FNameAthlete = name;
}
void TRecommendationReport::SetDiscipline(const QString& discipline) {
    FDiscipline = discipline;
}
QString TRecommendationReport::NameAthlete() const {
    return FNameAthlete;
}
QString TRecommendationReport::Discipline() const {
    return FDiscipline;
}

// A directory is rejected with EISDIR before any open is tried. Like the open failure and the
// unreadable-image case below, this throws before FChartPicture changes.
void TRecommendationReport::LoadChartPicture(const QString& path) {
    const QFileInfo info(path);
    if (info.isDir())
        platform::RaiseOpenError(path, EISDIR);
    QFile file(path);
    // errno is cleared so that a stale value is not reported. If open fails without setting errno,
    // the code reports EACCES for an existing file and ENOENT otherwise.
    errno = 0;
    if (!file.open(QIODevice::ReadOnly))
        platform::RaiseOpenError(path, errno != 0 ? errno : info.exists() ? EACCES : ENOENT);
    QImageReader reader(&file);
    QImage picture = reader.read();
    if (picture.isNull()) {
        // The file opens but holds no picture we can read; the old picture stays.
        throw platform::EFOpenError(
            QStringLiteral("Datei %1 kann nicht ge\u00f6ffnet werden. %2")
                .arg(QDir::toNativeSeparators(path),
                     QStringLiteral("Das Bild ist besch\u00e4digt oder hat ein unbekanntes "
                                    "Format")));
    }
    FChartPicture = std::move(picture);
    // Clearing the drawing lets the newly loaded picture take the chart's place on the page again.
    FChartDrawing = nullptr;
}

void TRecommendationReport::SetChartPicture(const QImage& picture) {
    FChartPicture = picture;
    FChartDrawing = nullptr;
}

// Only the drawing and its size change; FChartPicture stays as it was, and Page() passes both to
// the chart item.
void TRecommendationReport::SetChartDrawing(std::function<void(QPainter&, const QSize&)> drawing,
                                            const QSize& size) {
    FChartDrawing = std::move(drawing);
    FChartDrawingSize = size;
}
QImage TRecommendationReport::ChartPicture() const {
    return FChartPicture;
}

// Builds three bands, header, detail and footer, each time it is called. The names are the object
// names given to the items.
TPage TRecommendationReport::Page() const {
    TPage page;
    page.DocumentName = QStringLiteral("Report");

    TPageHead head;
    head.Band = QStringLiteral("ppHeaderBand1");
    head.Title = QStringLiteral("ppLabel1");
    head.TitleText = QStringLiteral("Herzfrequenzwerte f\u00fcr das Ausdauertraining");
    head.Subtitle = QStringLiteral("ppLabel2");
    head.SubtitleText = QStringLiteral("nach der neuen Pulsformel von Prof. Quillmaren*)");
    head.Date = QStringLiteral("ppSystemVariable1");
    head.NameCaption = QStringLiteral("ppLabel6");
    head.Name = QStringLiteral("ppNameAthlete");
    head.NameText = FNameAthlete;
    head.Caption2 = QStringLiteral("ppLabel10");
    head.Caption2Text = QStringLiteral("Sportart");
    head.Value2 = QStringLiteral("ppDiscipline");
    head.Value2Text = FDiscipline;
    head.Rule = QStringLiteral("ppLine1");
    TBand header = PageHeadBand(head);

    TBand detail{QStringLiteral("ppDetailBand1"), 62.177, 181.24, {}};
    TReportItem chart = PictureItem(QStringLiteral("ppImage1"), {12.7, 8.467, 169.598, 106.098},
                                    TPictureMode::Stretch, FChartPicture);
    chart.Drawing = FChartDrawing;
    chart.DrawingSize = FChartDrawingSize;
    // With workout steps, the chart box shrinks from 106.098 to 76 mm tall. The title then sits at
    // y 88 and the steps at y 94 to 125, just above the advice memo at y 127.
    if (!FWorkoutSteps.isEmpty()) {
        // The chart keeps its aspect in a lower box; the steps take the room it leaves.
        chart.Box.setHeight(76);
        if (chart.Drawing && !chart.DrawingSize.isEmpty()) {
            // Laid out as the full picture, its axis labels would print near 4 points there:
            // the drawing is laid out smaller instead, so that they stay readable.
            const double mmPerPixel =
                FitPictureRect(chart.Box, QSizeF(chart.DrawingSize)).height() /
                chart.DrawingSize.height();
            const double wanted = MinChartLabelPoints / PointsPerInch * MmPerInch /
                                  chart::TChartSettings().AxisLabelPixels;
            if (mmPerPixel < wanted)
                chart.DrawingSize = (QSizeF(chart.DrawingSize) * (mmPerPixel / wanted)).toSize();
        }
        detail.Items.push_back(chart);
        detail.Items.push_back(
            LabelItem(QStringLiteral("ppWorkoutTitle"), {12.7, 88, 169.598, 4}, PageFont(10, true),
                      PageBlack, QStringLiteral("Training f\u00fcr die Uhr: ") + FWorkoutTitle));
        detail.Items.push_back(MemoItem(QStringLiteral("ppWorkoutSteps"), {12.7, 94, 169.598, 31},
                                        PageFont(10), PageBlack, FWorkoutSteps.join(u'\n')));
    } else {
        detail.Items.push_back(chart);
    }
    detail.Items.push_back(MemoItem(QStringLiteral("ppMemo1"), {8.467, 127, 182.298, 51.065},
                                    PageFont(12), PageBlack, AdviceText()));

    TBand footer = PageFootBand(QStringLiteral("ppFooterBand1"), QStringLiteral("ppImage2"),
                                QStringLiteral("ppLabel7"), QStringLiteral("ppLabel3"));
    // The sources stand left of the maker's address, drawn before it.
    footer.Items.insert(footer.Items.end() - 1,
                        MemoItem(QStringLiteral("ppMemo2"), {8.467, 4.233, 127.265, 25.665},
                                 PageFont(8), PageBlack, LiteratureNote()));

    page.Bands = {std::move(header), std::move(detail), std::move(footer)};
    return page;
}

void TRecommendationReport::SetSession(std::optional<TSessionSheet> session) {
    FSession = std::move(session);
}

void TRecommendationReport::SetWorkoutSteps(const QString& title, const QStringList& steps) {
    FWorkoutTitle = title;
    FWorkoutSteps = steps;
}

// The recommendation page always comes first; the session page is added only when a session is
// set.
std::vector<TPage> TRecommendationReport::Pages() const {
    std::vector<TPage> pages{Page()};
    if (FSession)
        pages.push_back(SessionPage(*FSession, FNameAthlete));
    return pages;
}

// Only the recommendation page is painted here, even when a session page exists.
void TRecommendationReport::PaintPage(QPainter& painter, const QRectF& pageRectInDevicePixels,
                                      qreal dpiX, qreal dpiY) const {
    RenderPage(Page(), painter, pageRectInDevicePixels, dpiX, dpiY);
}

void TRecommendationReport::WritePdf(const QString& path,
                                     const platform::TWriteOptions& options) const {
    // With a session, both pages go into one PDF written through WriteWholeFile. Without one, the
    // single page goes through WritePagePdf.
    if (FSession)
        platform::WriteWholeFile(path, PagesPdf(Pages()), options);
    else
        WritePagePdf(Page(), path, options);
}

QByteArray TRecommendationReport::Pdf() const {
    // Uses the same split as WritePdf: a multi-page PDF only when a session is set.
    return FSession ? PagesPdf(Pages()) : PagePdf(Page());
}

} // namespace report
