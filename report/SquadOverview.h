// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The squad overview: every athlete's zones on one sheet of A4 pages, one row per athlete.
// Pages are built as page models (PageModel.h) and drawn by the one page renderer; the PDF
// is made page by page, so a squad of any size holds only the rows of the page at hand.

#include "report/PageModel.h"
#include "report/PageRenderer.h"
#include "zones/Zones.h"

#include <QColor>
#include <QDate>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace report {

// Why a row shows no shares of its sessions.
enum class TNoShares {
    NoRecording,      // the table names no recording for the athlete
    Missing,          // a named file is not there
    WithoutHeartRate, // the recordings hold no heart rate
    Unreadable,       // a named file is no session that could be read
};
// The short word the share cells show ("keine", "fehlt", "ohne HF", "Fehler") and the
// reason the page's footnote gives for it.
QString NoSharesWord(TNoShares why);
QString NoSharesReason(TNoShares why);

// One athlete's line on the sheet.
struct TOverviewRow {
    QString Name;
    std::int32_t HFmax = zones::HFmaxDefault;
    std::optional<std::int32_t> Age; // set when HFmax was estimated from this age
    int Level = zones::LevelDefault;
    int Gender = zones::GenderMale;
    zones::TZoneBounds Zones;
    // Each zone's share of the athlete's recorded sessions in tenths of a per cent; nothing
    // when the row names no session that could be read.
    std::optional<std::array<int, zones::ZoneCount>> ShareTenths;
    TNoShares NoShares = TNoShares::NoRecording; // without ShareTenths: why
};

// The name the trackbar gives a performance level ("Einsteiger", "Fitnesssportler",
// "Leistungssportler"); empty for the levels between those.
QString LevelName(int level);
// The note under an estimated HFmax, e.g. "geschätzt (35 J.)".
QString EstimateNote(std::int32_t age);
// The date in the system's short format; where the system names no language (the C or
// POSIX locale) in the German short form dd.MM.yyyy.
QString ShortDateText(const QDate& date);
// A zone's colour from the zone table.
QColor ZoneColour(int zone);
// Black or white, whichever reads better on the fill, on screen and on a grey printer.
QColor ReadableTextColour(const QColor& fill);
// A zone's cell fill: its colour, lightened just enough for black text at 4.5:1 in colour
// and in grey.
QColor CellFill(const QColor& colour);

// A column of the table: its head and where it runs across the paper (mm from the paper's
// left edge).
struct TOverviewColumn {
    QString Head;
    double LeftMm = 0;
    double WidthMm = 0;
};

// The sheet's fixed layout for one table: title, date and source, column heads, rows of one
// height, and the page footer.
class TSquadOverview {
public:
    // withShares: beside each zone a column with its share of the athletes' sessions.
    TSquadOverview(const QString& sourceName, const QString& dateText, bool landscape,
                   bool withShares = false);

    QSizeF PaperMm() const { return FPaperMm; }
    const std::vector<TOverviewColumn>& Columns() const { return FColumns; }
    double RowHeightMm() const { return FRowHeight; }
    // How many rows one page holds; every page holds as many, the last one the rest.
    int RowsPerPage() const { return FRowsPerPage; }
    // Pages for a table of rowCount good rows; an empty table still has its one page.
    int PageCount(std::int64_t rowCount) const;

    // Page pageNumber (from 1) of pageCount, with its rows (at most RowsPerPage()).
    TPage Page(const std::vector<TOverviewRow>& rows, int pageNumber, int pageCount) const;

private:
    // The table's left edge and width on the paper (mm).
    double ContentLeft() const;
    double ContentWidth() const;
    // The bands of a page, top to bottom.
    TBand HeaderBand(const QString& title) const;
    TBand HeadsBand() const;
    // Which words of NoSharesWord the page's share cells show, indexed by TNoShares.
    using TNoSharesShown = std::array<bool, 4>;
    TBand RowsBand(const std::vector<TOverviewRow>& rows, TNoSharesShown& noShares) const;
    TBand FooterBand(int pageNumber, int pageCount, const TNoSharesShown& noShares) const;
    // One row's cells, its top and its number (from 1, as in the items' names) given: name,
    // HFmax, level and gender; then one zone's range, and its share where shown.
    void AddAthleteCells(TBand& detail, const TOverviewRow& row, double top,
                         const QString& id) const;
    void AddZoneCells(TBand& detail, const TOverviewRow& row, int zone, double top,
                      const QString& id, TNoSharesShown& noShares) const;

    QString FSourceName;
    QString FDateText;
    QSizeF FPaperMm;
    std::vector<TOverviewColumn> FColumns;
    std::array<int, zones::ZoneCount> FZoneColumn{}, FShareColumn{-1, -1, -1};
    double FHeadHeight = 0;
    double FRowHeight = 0;
    int FRowsPerPage = 1;
};

// The sheet as PDF, fed one row at a time in table order.
class TOverviewPdf {
public:
    // rowCount is the number of rows that will be added; it gives the "von M" of the footer.
    TOverviewPdf(const TSquadOverview& sheet, std::int64_t rowCount);
    // The same, written into out page by page, so that no more than a page is held; out
    // must be open for writing and outlive the document.
    TOverviewPdf(const TSquadOverview& sheet, std::int64_t rowCount, QIODevice* out);

    void Add(const TOverviewRow& row);
    // Draws the last page and returns the document (nothing when written into out).
    QByteArray Finish();

private:
    void FlushPage();

    const TSquadOverview& FSheet;
    int FPageCount = 1;
    int FPage = 0;
    std::vector<TOverviewRow> FRows;
    TPdfDocument FDocument;
};

} // namespace report
