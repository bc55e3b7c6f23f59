// SPDX-License-Identifier: GPL-3.0-or-later
// Kept whole on purpose: the sheet's columns, its share cells with their words and the
// footnote that explains them are measured against each other; each step is a named function.
#include "report/SquadOverview.h"

#include "report/PageItems.h"
#include "report/PageText.h"

#include <QLocale>
#include <algorithm>
#include <cmath>

namespace report {

namespace {

// The recommendation page's margins.
constexpr double Margin = 6.35;
constexpr double Indent = 8.467; // text starts this far in from the margin, as on that page
// The notes under a value: grey, yet as readable on white as the rules for small print ask.
const QColor NoteGrey(0x66, 0x66, 0x66);

// Text to the cell's edges, left and right: neighbouring texts stay 3 mm apart, which the
// eye reads as a gap between columns even on a wall.
constexpr double CellPadding = 1.5;
constexpr double RowPadding = 0.9;    // text block to the row's top and bottom
constexpr double FillInsetX = 0.6;    // zone fills stay apart from their neighbours
constexpr double FillInsetY = 0.5;    //   and from the rules between rows
constexpr double HeaderHeight = 24.0; // title, date and source, rule
constexpr double FooterHeight = 8.0;
constexpr double StripeHeight = 1.6; // the zone colour above a zone's head
constexpr double MinNamePt = 7.0;    // names shrink to this, then are cut
constexpr double NameRoom = 55.0;    // what most names need, before the others get more
constexpr double MinCellPt = 6.0;

const TFontSpec TitleFont = PageFont(16, true);
const TFontSpec SubtitleFont = PageFont(10);
const TFontSpec HeadFont = PageFont(9, true);
const TFontSpec NameFont = PageFont(10);
const TFontSpec CellFont = PageFont(9);
const TFontSpec NoteFont = PageFont(8);
constexpr double ShareBarMm = 9.0;
constexpr double ShareBarHeightMm = 2.2;
const TFontSpec FooterFont = PageFont(9);

enum TColumnIndex { ColName, ColHFmax, ColLevel, ColGender, ColZone1 };

// One line of text in a cell, shrunk and cut to its width, centred on the row's height.
TReportItem CellText(const QString& name, double left, double width, double top, double height,
                     const TFontSpec& font, double minPt, const QColor& colour, const QString& text,
                     TAlign align) {
    const double inner = width - 2 * CellPadding;
    const TFittedText fitted = FitText(text, font, inner, minPt);
    TFontSpec f = font;
    f.PointSize = fitted.PointSize;
    const double lineHeight = LineHeightMm(f);
    return BoxTextItem(
        name, QRectF(left + CellPadding, top + (height - lineHeight) / 2, inner, lineHeight), f,
        colour, fitted.Text, align);
}

// Heads may break inside the long compounds of the zone labels, where a reader expects it,
// but never between "GA" and its number.
QString WithBreakHints(QString text) {
    text.replace(QStringLiteral("GA "), QStringLiteral("GA\u00a0"));
    static const char* const joints[] = {"wechsel", "kreislauf", "dauer", "training", "zustand"};
    for (const char* joint : joints) {
        const QString j = QString::fromLatin1(joint);
        for (qsizetype at = text.indexOf(j); at >= 0; at = text.indexOf(j, at + j.size() + 1)) {
            if (at > 0 && text[at - 1].isLetter())
                text.insert(at++, QChar(0x00AD));
        }
    }
    return text;
}

} // namespace

QString NoSharesWord(TNoShares why) {
    switch (why) {
    case TNoShares::NoRecording:
        return QStringLiteral("keine");
    case TNoShares::Missing:
        return QStringLiteral("fehlt");
    case TNoShares::WithoutHeartRate:
        return QStringLiteral("ohne HF");
    case TNoShares::Unreadable:
        break;
    }
    return QStringLiteral("Fehler");
}

QString NoSharesReason(TNoShares why) {
    switch (why) {
    case TNoShares::NoRecording:
        return QStringLiteral("keine Aufzeichnung genannt");
    case TNoShares::Missing:
        return QStringLiteral("Datei nicht gefunden");
    case TNoShares::WithoutHeartRate:
        return QStringLiteral("Aufzeichnung ohne Herzfrequenz");
    case TNoShares::Unreadable:
        break;
    }
    return QStringLiteral("Datei nicht lesbar");
}

QString LevelName(int level) {
    switch (level) {
    case 0:
        return QStringLiteral("Einsteiger");
    case 3:
        return QStringLiteral("Fitnesssportler");
    case 6:
        return QStringLiteral("Leistungssportler");
    default:
        return QString();
    }
}

QString EstimateNote(std::int32_t age) {
    return QStringLiteral("gesch\u00e4tzt (%1 J.)").arg(age);
}

QString ShortDateText(const QDate& date) {
    const QLocale system = QLocale::system();
    if (system.language() == QLocale::C)
        return date.toString(QStringLiteral("dd.MM.yyyy"));
    return system.toString(date, QLocale::ShortFormat);
}

QColor ZoneColour(int zone) {
    const std::uint32_t c = zones::ZoneTable()[static_cast<std::size_t>(zone)].Colour;
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

// Relative luminance as the web's accessibility rules define it.
double Luminance(const QColor& c) {
    const auto channel = [](double v) {
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

// Black text's contrast on a fill, the lower of on screen and on a grey printer.
double BlackContrast(const QColor& fill) {
    const int grey = qGray(fill.rgb());
    return (std::min(Luminance(fill), Luminance(QColor(grey, grey, grey))) + 0.05) / 0.05;
}

QColor ReadableTextColour(const QColor& fill) {
    const double onBlack = BlackContrast(fill);
    const double onWhite = 1.05 / (Luminance(fill) + 0.05);
    return onBlack >= onWhite ? PageBlack : QColor(0xFF, 0xFF, 0xFF);
}

// Red is dark in grey though light in colour: it gives up some of its depth to white.
QColor CellFill(const QColor& colour) {
    for (int white = 0; white <= 10; ++white) {
        const auto mix = [white](int v) { return v + (255 - v) * white / 10; };
        const QColor fill(mix(colour.red()), mix(colour.green()), mix(colour.blue()));
        if (BlackContrast(fill) >= 4.5)
            return fill;
    }
    return Qt::white;
}

TSquadOverview::TSquadOverview(const QString& sourceName, const QString& dateText, bool landscape,
                               bool withShares)
    : FSourceName(sourceName), FDateText(dateText),
      FPaperMm(landscape ? QSizeF(297.0, 210.0) : QSizeF(210.0, 297.0)) {
    const double contentLeft = Margin + Indent;
    const double contentWidth = FPaperMm.width() - 2 * contentLeft;
    const auto widest = [](const TFontSpec& font, std::initializer_list<QString> texts) {
        double w = 0;
        for (const QString& t : texts)
            w = std::max(w, TextWidthMm(t, font));
        return w + 2 * CellPadding;
    };
    // The narrow columns take what their texts need; heads may break at their joints.
    const QString levelHead = QStringLiteral("Leistungszustand");
    const QString genderHead = QStringLiteral("Geschlecht");
    const double hfmaxWidth =
        std::max({widest(CellFont, {QStringLiteral("000")}), widest(NoteFont, {EstimateNote(99)}),
                  widest(HeadFont, {QStringLiteral("HFmax")})});
    const double levelWidth =
        std::max({widest(CellFont, {QStringLiteral("0")}),
                  widest(NoteFont, {LevelName(0), LevelName(3), LevelName(6)}),
                  widest(HeadFont, {QStringLiteral("Leistungs-"), QStringLiteral("zustand")})});
    const double genderWidth =
        std::max(widest(CellFont, {QString::fromUtf8(zones::GenderNames()[0]),
                                   QString::fromUtf8(zones::GenderNames()[1])}),
                 widest(HeadFont, {genderHead}));
    // Room for a range of three-digit bounds with some air inside the fill.
    const double zoneMin =
        widest(CellFont, {QStringLiteral("000-000 s/min")}) + 2 * FillInsetX + 2.0;
    // A share: a small bar in the zone's colour and its per cent.
    const double shareWidth =
        withShares
            ? std::max({widest(NoteFont, {QStringLiteral("100,0 %")}), ShareBarMm + 2 * CellPadding,
                        widest(HeadFont, {QStringLiteral("Anteil")})})
            : 0.0;
    // The name takes the rest up to what most names need. Room beyond that is shared by
    // every column in proportion to what it holds, so that wide paper keeps the table's
    // proportions instead of leaving one column empty.
    std::vector<double> widths{0, hfmaxWidth, levelWidth, genderWidth};
    for (int z = 0; z < zones::ZoneCount; ++z) {
        widths.push_back(zoneMin);
        if (withShares)
            widths.push_back(shareWidth);
    }
    double others = 0;
    for (const double w : widths)
        others += w;
    const double rest = contentWidth - others;
    constexpr double minName = 30;
    widths[ColName] = std::max(minName, std::min(rest, NameRoom));
    if (rest > NameRoom) {
        const double share = contentWidth / (others + NameRoom);
        for (double& w : widths)
            w *= share;
    }

    double x = contentLeft;
    const auto add = [&](const QString& head, double width) {
        FColumns.push_back({head, x, width});
        x += width;
    };
    std::size_t next = 0;
    add(QStringLiteral("Name"), widths[next++]);
    add(QStringLiteral("HFmax"), widths[next++]);
    add(WithBreakHints(levelHead), widths[next++]);
    add(genderHead, widths[next++]);
    for (int z = 0; z < zones::ZoneCount; ++z) {
        FZoneColumn[std::size_t(z)] = int(FColumns.size());
        add(WithBreakHints(QString::fromUtf8(zones::ZoneTable()[std::size_t(z)].Label)),
            widths[next++]);
        if (withShares) {
            FShareColumn[std::size_t(z)] = int(FColumns.size());
            add(QStringLiteral("Anteil"), widths[next++]);
        }
    }

    std::size_t headLines = 1;
    for (const TOverviewColumn& column : FColumns)
        headLines = std::max<std::size_t>(
            headLines, WrapText(column.Head, HeadFont, column.WidthMm - 2 * CellPadding).size());
    FHeadHeight = StripeHeight + 2 * RowPadding + double(headLines) * LineHeightMm(HeadFont);
    FRowHeight = LineHeightMm(CellFont) + LineHeightMm(NoteFont) + 2 * RowPadding;
    const double rowsTop = Margin + HeaderHeight + FHeadHeight;
    const double rowsBottom = FPaperMm.height() - Margin - FooterHeight;
    FRowsPerPage = std::max(1, int(std::floor((rowsBottom - rowsTop) / FRowHeight)));
}

int TSquadOverview::PageCount(std::int64_t rowCount) const {
    if (rowCount <= 0)
        return 1;
    return int((rowCount + FRowsPerPage - 1) / FRowsPerPage);
}

namespace {

// Item boxes count from the left margin, as on every page of ours.
double FromMargin(double paperX) {
    return paperX - Margin;
}

} // namespace

double TSquadOverview::ContentLeft() const {
    return FColumns.front().LeftMm;
}

double TSquadOverview::ContentWidth() const {
    return FColumns.back().LeftMm + FColumns.back().WidthMm - ContentLeft();
}

TPage TSquadOverview::Page(const std::vector<TOverviewRow>& rows, int pageNumber,
                           int pageCount) const {
    TPage page;
    page.PaperMm = FPaperMm;
    page.MarginsMm = QMarginsF(Margin, Margin, Margin, Margin);
    page.DocumentName = QStringLiteral("Trainingsbereiche \u2013 \u00dcbersicht");
    TBand heads = HeadsBand();
    TNoSharesShown noShares{};
    TBand detail = RowsBand(rows, noShares);
    // Fills and rules lie beneath the texts and never reach into another cell's text, so
    // they are drawn first. On paper the page then turns from filling to writing once, not
    // at every cell: each turn writes the pen and brush anew, a dozen times a row.
    for (TBand* band : {&heads, &detail})
        std::stable_partition(band->Items.begin(), band->Items.end(), [](const TReportItem& item) {
            return item.Kind == TItemKind::Fill || item.Kind == TItemKind::Line;
        });
    page.Bands = {HeaderBand(page.DocumentName), std::move(heads), std::move(detail),
                  FooterBand(pageNumber, pageCount, noShares)};
    return page;
}

TBand TSquadOverview::HeaderBand(const QString& title) const {
    const double contentLeft = ContentLeft(), contentWidth = ContentWidth();
    TBand header{QStringLiteral("Kopf"), Margin, HeaderHeight, {}};
    header.Items.push_back(
        BoxTextItem(QStringLiteral("Titel"),
                    {FromMargin(contentLeft), 4.0, contentWidth, LineHeightMm(TitleFont)},
                    TitleFont, PageBlack, title));
    const double dateWidth = TextWidthMm(FDateText, SubtitleFont);
    header.Items.push_back(
        BoxTextItem(QStringLiteral("Datum"),
                    {FromMargin(contentLeft), 12.5, dateWidth, LineHeightMm(SubtitleFont)},
                    SubtitleFont, PageBlack, FDateText));
    const double sourceLeft = contentLeft + dateWidth + 6.0;
    const double sourceWidth = contentLeft + contentWidth - sourceLeft;
    const TFittedText source =
        FitText(QStringLiteral("Tabelle: ") + FSourceName, SubtitleFont, sourceWidth, 8);
    TFontSpec sourceFont = SubtitleFont;
    sourceFont.PointSize = source.PointSize;
    header.Items.push_back(
        BoxTextItem(QStringLiteral("Quelle"),
                    {FromMargin(sourceLeft), 12.5, sourceWidth, LineHeightMm(sourceFont)},
                    sourceFont, PageBlack, source.Text));
    header.Items.push_back(RuleItem(QStringLiteral("Linie"),
                                    {FromMargin(contentLeft), 19.5, contentWidth, 1.0}, PageBlack,
                                    0.75));
    return header;
}

TBand TSquadOverview::HeadsBand() const {
    TBand heads{QStringLiteral("Spaltenkoepfe"), Margin + HeaderHeight, FHeadHeight, {}};
    for (std::size_t c = 0; c < FColumns.size(); ++c) {
        const TOverviewColumn& column = FColumns[c];
        int zone = -1;
        for (int z = 0; z < zones::ZoneCount; ++z)
            if (FZoneColumn[std::size_t(z)] == int(c) || FShareColumn[std::size_t(z)] == int(c))
                zone = z;
        if (zone >= 0)
            heads.Items.push_back(FillItem(QStringLiteral("Farbe%1").arg(c - ColZone1 + 1),
                                           {FromMargin(column.LeftMm) + FillInsetX, 0,
                                            column.WidthMm - 2 * FillInsetX, StripeHeight},
                                           ZoneColour(zone)));
        TReportItem head = BoxTextItem(
            QStringLiteral("Kopf%1").arg(c + 1),
            {FromMargin(column.LeftMm) + CellPadding, StripeHeight + RowPadding,
             column.WidthMm - 2 * CellPadding, FHeadHeight - StripeHeight - RowPadding},
            HeadFont, PageBlack, column.Head, c == ColName ? TAlign::Left : TAlign::Center);
        head.WordWrap = true;
        heads.Items.push_back(head);
    }
    heads.Items.push_back(RuleItem(
        QStringLiteral("Kopflinie"),
        {FromMargin(ContentLeft()), FHeadHeight - 0.3, ContentWidth(), 1.0}, PageBlack, 0.75));
    return heads;
}

TBand TSquadOverview::RowsBand(const std::vector<TOverviewRow>& rows,
                               TNoSharesShown& noShares) const {
    TBand detail{QStringLiteral("Zeilen"),
                 Margin + HeaderHeight + FHeadHeight,
                 FRowHeight * FRowsPerPage,
                 {}};
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const double top = double(r) * FRowHeight;
        const QString id = QString::number(r + 1);
        if (r + 1 < rows.size())
            detail.Items.push_back(
                RuleItem(QStringLiteral("Trenner") + id,
                         {FromMargin(ContentLeft()), top + FRowHeight, ContentWidth(), 1.0},
                         PageGrey, 0.25));
        AddAthleteCells(detail, rows[r], top, id);
        for (int z = 0; z < zones::ZoneCount; ++z)
            AddZoneCells(detail, rows[r], z, top, id, noShares);
    }
    if (rows.empty())
        detail.Items.push_back(BoxTextItem(
            QStringLiteral("Leer"),
            {FromMargin(ContentLeft()), RowPadding, ContentWidth(), LineHeightMm(CellFont)},
            CellFont, NoteGrey,
            QStringLiteral("Die Tabelle enth\u00e4lt keine g\u00fcltige "
                           "Zeile.")));
    return detail;
}

void TSquadOverview::AddAthleteCells(TBand& detail, const TOverviewRow& row, double top,
                                     const QString& id) const {
    const double cellLine = LineHeightMm(CellFont);
    const double noteLine = LineHeightMm(NoteFont);
    const auto column = [&](int c) -> const TOverviewColumn& { return FColumns[std::size_t(c)]; };
    detail.Items.push_back(CellText(QStringLiteral("Name") + id, FromMargin(column(ColName).LeftMm),
                                    column(ColName).WidthMm, top, FRowHeight, NameFont, MinNamePt,
                                    PageBlack, row.Name, TAlign::Left));
    const TOverviewColumn& hf = column(ColHFmax);
    if (row.Age) {
        // The estimate is marked under the value, with the age it came from.
        const double blockTop = top + (FRowHeight - cellLine - noteLine) / 2;
        detail.Items.push_back(CellText(QStringLiteral("HFmax") + id, FromMargin(hf.LeftMm),
                                        hf.WidthMm, blockTop, cellLine, CellFont, MinCellPt,
                                        PageBlack, QString::number(row.HFmax), TAlign::Center));
        detail.Items.push_back(CellText(QStringLiteral("Schaetzung") + id, FromMargin(hf.LeftMm),
                                        hf.WidthMm, blockTop + cellLine, noteLine, NoteFont,
                                        MinCellPt, NoteGrey, EstimateNote(*row.Age),
                                        TAlign::Center));
    } else {
        detail.Items.push_back(CellText(QStringLiteral("HFmax") + id, FromMargin(hf.LeftMm),
                                        hf.WidthMm, top, FRowHeight, CellFont, MinCellPt, PageBlack,
                                        QString::number(row.HFmax), TAlign::Center));
    }
    // The level as its number, so that the column reads and sorts at a glance; the
    // three levels with a name carry it beneath, as the trackbar does.
    const TOverviewColumn& lc = column(ColLevel);
    const QString levelName = LevelName(row.Level);
    const double levelTop =
        levelName.isEmpty() ? top : top + (FRowHeight - cellLine - noteLine) / 2;
    detail.Items.push_back(CellText(QStringLiteral("Stufe") + id, FromMargin(lc.LeftMm), lc.WidthMm,
                                    levelTop, levelName.isEmpty() ? FRowHeight : cellLine, CellFont,
                                    MinCellPt, PageBlack, QString::number(row.Level),
                                    TAlign::Center));
    if (!levelName.isEmpty())
        detail.Items.push_back(CellText(QStringLiteral("Stufenname") + id, FromMargin(lc.LeftMm),
                                        lc.WidthMm, levelTop + cellLine, noteLine, NoteFont,
                                        MinCellPt, NoteGrey, levelName, TAlign::Center));
    const int gender = std::clamp(row.Gender, 0, 1);
    detail.Items.push_back(
        CellText(QStringLiteral("Geschlecht") + id, FromMargin(column(ColGender).LeftMm),
                 column(ColGender).WidthMm, top, FRowHeight, CellFont, MinCellPt, PageBlack,
                 QString::fromUtf8(zones::GenderNames()[std::size_t(gender)]), TAlign::Center));
}

void TSquadOverview::AddZoneCells(TBand& detail, const TOverviewRow& row, int z, double top,
                                  const QString& id, TNoSharesShown& noShares) const {
    const TOverviewColumn& zc = FColumns[std::size_t(FZoneColumn[std::size_t(z)])];
    const QColor fill = ZoneColour(z);
    const QColor cell = CellFill(fill);
    const QString zid = QStringLiteral("Zone%1_").arg(z + 1) + id;
    detail.Items.push_back(FillItem(QStringLiteral("Feld") + zid,
                                    {FromMargin(zc.LeftMm) + FillInsetX, top + FillInsetY,
                                     zc.WidthMm - 2 * FillInsetX, FRowHeight - 2 * FillInsetY},
                                    cell));
    detail.Items.push_back(
        CellText(zid, FromMargin(zc.LeftMm) + FillInsetX, zc.WidthMm - 2 * FillInsetX, top,
                 FRowHeight, CellFont, MinCellPt, ReadableTextColour(cell),
                 QString::fromStdString(zones::ZoneRangeText(row.Zones.Low(z), row.Zones.High(z))),
                 TAlign::Center));
    if (FShareColumn[std::size_t(z)] < 0)
        return;
    const TOverviewColumn& sc = FColumns[std::size_t(FShareColumn[std::size_t(z)])];
    const QString sid = QStringLiteral("Anteil%1_").arg(z + 1) + id;
    if (!row.ShareTenths) {
        // Why there is no share, in a word; the footnote gives the reason.
        detail.Items.push_back(CellText(sid, FromMargin(sc.LeftMm), sc.WidthMm, top, FRowHeight,
                                        NoteFont, MinCellPt, NoteGrey, NoSharesWord(row.NoShares),
                                        TAlign::Center));
        noShares[std::size_t(row.NoShares)] = true;
        return;
    }
    const int tenths = std::clamp((*row.ShareTenths)[std::size_t(z)], 0, 1000);
    // The bar above its per cent, both centred in the column.
    const double noteLine = LineHeightMm(NoteFont);
    const double barTop = top + (FRowHeight - ShareBarHeightMm - 0.8 - noteLine) / 2;
    const double barLeft = FromMargin(sc.LeftMm) + (sc.WidthMm - ShareBarMm) / 2;
    // A near-white track in a thin grey frame shows 100 %; the zone's colour fills the
    // share of it. Even yellow stays a step darker than the track in grey.
    constexpr double frame = 0.2;
    detail.Items.push_back(FillItem(
        QStringLiteral("Rahmen") + sid,
        {barLeft - frame, barTop - frame, ShareBarMm + 2 * frame, ShareBarHeightMm + 2 * frame},
        QColor(0x80, 0x80, 0x80)));
    detail.Items.push_back(FillItem(QStringLiteral("Spur") + sid,
                                    {barLeft, barTop, ShareBarMm, ShareBarHeightMm},
                                    QColor(0xF6, 0xF6, 0xF6)));
    if (tenths > 0)
        detail.Items.push_back(
            FillItem(QStringLiteral("Balken") + sid,
                     {barLeft, barTop, ShareBarMm * tenths / 1000.0, ShareBarHeightMm}, fill));
    detail.Items.push_back(
        CellText(sid, FromMargin(sc.LeftMm), sc.WidthMm, barTop + ShareBarHeightMm + 0.8, noteLine,
                 NoteFont, MinCellPt, PageBlack,
                 QStringLiteral("%1,%2 %").arg(tenths / 10).arg(tenths % 10), TAlign::Center));
}

TBand TSquadOverview::FooterBand(int pageNumber, int pageCount,
                                 const TNoSharesShown& noShares) const {
    TBand footer{
        QStringLiteral("Fuss"), FPaperMm.height() - Margin - FooterHeight, FooterHeight, {}};
    const QString pageText = QStringLiteral("Seite %1 von %2").arg(pageNumber).arg(pageCount);
    footer.Items.push_back(
        BoxTextItem(QStringLiteral("Seite"),
                    {FromMargin(ContentLeft()), FooterHeight - LineHeightMm(FooterFont),
                     ContentWidth(), LineHeightMm(FooterFont)},
                    FooterFont, PageGrey, pageText, TAlign::Right));
    // The words in the share cells of this page, each with its reason.
    QStringList reasons;
    for (std::size_t why = 0; why < noShares.size(); ++why)
        if (noShares[why])
            reasons << QStringLiteral("\u201e%1\u201c: %2")
                           .arg(NoSharesWord(TNoShares(why)), NoSharesReason(TNoShares(why)));
    if (!reasons.isEmpty()) {
        const double pageWidth = TextWidthMm(pageText, FooterFont) + 6.0;
        footer.Items.push_back(MemoItem(
            QStringLiteral("Fussnote"),
            {FromMargin(ContentLeft()), 0, ContentWidth() - pageWidth, FooterHeight}, NoteFont,
            NoteGrey, QStringLiteral("Anteil ohne Zahl \u2013 ") + reasons.join(u"; ")));
    }
    return footer;
}

TOverviewPdf::TOverviewPdf(const TSquadOverview& sheet, std::int64_t rowCount)
    : TOverviewPdf(sheet, rowCount, nullptr) {}

TOverviewPdf::TOverviewPdf(const TSquadOverview& sheet, std::int64_t rowCount, QIODevice* out)
    : FSheet(sheet), FPageCount(sheet.PageCount(rowCount)),
      FDocument(sheet.PaperMm(), QStringLiteral("Trainingsbereiche \u2013 \u00dcbersicht"), out) {
    FRows.reserve(std::size_t(sheet.RowsPerPage()));
}

void TOverviewPdf::Add(const TOverviewRow& row) {
    FRows.push_back(row);
    if (int(FRows.size()) == FSheet.RowsPerPage())
        FlushPage();
}

void TOverviewPdf::FlushPage() {
    ++FPage;
    // A table that grew after it was counted still gets a footer that adds up.
    FPageCount = std::max(FPageCount, FPage);
    FDocument.AddPage(FSheet.Page(FRows, FPage, FPageCount));
    FRows.clear();
}

QByteArray TOverviewPdf::Finish() {
    if (!FRows.empty() || FPage == 0)
        FlushPage();
    return FDocument.Finish();
}

} // namespace report
