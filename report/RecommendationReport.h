// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The one-page printed recommendation: its fixed layout, the three things filled in at print
// time (name, sport, chart picture) and the ways out: any paint device and a PDF file. The
// preview (PreviewWindow.h) shows and prints its pages.

#include "platform/Files.h"
#include "report/PageModel.h"
#include "report/SessionPage.h"

#include <QDate>
#include <QImage>
#include <QLocale>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

class QPainter;

namespace report {

// The maker's logo, 160 x 48 pixels, 24 bits, white background (top 14 rows blank).
QImage MakerLogo();
// Draws the logo's art, without its white background, into the 160 x 48 box at the
// painter's origin; the bitmap above is this drawing at one pixel per unit.
void PaintMakerLogo(QPainter& painter);
// The logo on white at any size in device pixels (stretched like the bitmap), for screens
// with more pixels than the bitmap has.
QImage MakerLogo(const QSize& pixels);
// The literature note of the footer: "*) Quellen :" and one reference per line.
QString LiteratureNote();

// The date as the page shows it: the locale's short format, the German one (dd.MM.yyyy)
// under the C or POSIX locale.
QString ReportDate(const QDate& date, const QLocale& locale);

// The head and foot of every page of the recommendation, the items named by each page. The
// head: title and subtitle, today's date, two captions with their values, and the rule.
struct TPageHead {
    QString Band, Title, Subtitle, Date, NameCaption, Name, Caption2, Value2, Rule;
    QString TitleText, SubtitleText, NameText, Caption2Text, Value2Text;
    double Value2MinPointSize = 0; // see TReportItem::MinPointSize
};
TBand PageHeadBand(const TPageHead& head);
// The foot: the maker's logo, tagline and address.
TBand PageFootBand(const QString& band, const QString& logo, const QString& tagline,
                   const QString& address);

// `ppReport1`: the fixed one-page layout.
class TRecommendationReport {
public:
    TRecommendationReport();

    // Caption of `ppNameAthlete`.
    void SetNameAthlete(const QString& name);
    // Caption of `ppDiscipline`.
    void SetDiscipline(const QString& discipline);
    QString NameAthlete() const;
    QString Discipline() const;

    // Picture of `ppImage1`, loaded from a file. Throws platform::EFOpenError
    // ("Datei %s kann nicht geöffnet werden. %s") and keeps the old picture.
    void LoadChartPicture(const QString& path);
    void SetChartPicture(const QImage& picture);
    QImage ChartPicture() const;
    // The chart drawn as vectors in place of the picture on the page, painting (0, 0) ...
    // size and laid out as a picture of that size; the picture itself is kept. A picture set
    // later takes the page again.
    void SetChartDrawing(std::function<void(QPainter&, const QSize&)> drawing, const QSize& size);

    // The page as it prints now (the date item reads today's date).
    TPage Page() const;

    // A recorded session printed on a page of its own after the recommendation; nothing
    // leaves the recommendation alone on its page.
    void SetSession(std::optional<TSessionSheet> session);
    const std::optional<TSessionSheet>& Session() const { return FSession; }
    // A workout's title and step lines, listed under the chart (which gives up room for
    // them); an empty list leaves the page as it is.
    void SetWorkoutSteps(const QString& title, const QStringList& steps);
    // Every page as it prints now: the recommendation, then the session's page if any.
    std::vector<TPage> Pages() const;

    // Paints the page (generated afresh: date read now) into any paint device at its
    // resolution; pageRectInDevicePixels is the whole paper in device pixels.
    void PaintPage(QPainter& painter, const QRectF& pageRectInDevicePixels, qreal dpiX,
                   qreal dpiY) const;
    // Writes the pages as an A4 PDF; the file is replaced only when complete.
    // Throws platform::EFCreateError.
    void WritePdf(const QString& path, const platform::TWriteOptions& options = {}) const;
    // The page as the bytes of a PDF document, for a caller that writes many at once.
    QByteArray Pdf() const;

private:
    QString FNameAthlete;
    QString FDiscipline;
    QImage FChartPicture;
    std::function<void(QPainter&, const QSize&)> FChartDrawing;
    QSize FChartDrawingSize;
    std::optional<TSessionSheet> FSession;
    QString FWorkoutTitle;
    QStringList FWorkoutSteps;
};

} // namespace report
