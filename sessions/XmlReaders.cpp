// SPDX-License-Identifier: GPL-3.0-or-later
#include "sessions/XmlReaders.h"

#include <QXmlStreamReader>
#include <algorithm>
#include <cmath>

namespace sessions {

namespace {

// A QXmlStreamReader that asks the input for more whenever it runs dry, so that a document
// of any length is read in pieces of the input's buffer.
class TXmlFeed {
public:
    // The input and the name are kept by reference, not copied, so both must outlive the feed; in
    // ReadXmlSession they are the caller's arguments and the feed is a local.
    TXmlFeed(TInput& in, const std::string& name) : FIn(in), FName(name) {}

    // The pointer is stored as given, so it must point to text that lives as long as the feed,
    // such as a string literal; it only names the file kind in Fail's message.
    void SetFormat(const char* format) { FFormat = format; }

    // The next token; EndDocument at the end, and where the document breaks off after
    // points were read (Cut() then tells). Throws for malformed XML, for one cut off before
    // its first point, and for a token or nesting beyond the bounds.
    QXmlStreamReader::TokenType Next() {
        // readNext reports Invalid with PrematureEndOfDocumentError whenever the data added so far
        // ends inside a token, so the loop adds a piece and asks again until a whole token or a
        // real error comes.
        for (;;) {
            const QXmlStreamReader::TokenType t = FReader.readNext();
            if (t == QXmlStreamReader::Invalid) {
                // More data is added only while Need(1) reports that the input can still supply
                // some; otherwise the premature end is final and handled below.
                if (FReader.error() == QXmlStreamReader::PrematureEndOfDocumentError &&
                    FIn.Need(1)) {
                    // The reader keeps an unfinished token whole in memory and reads it
                    // again with every piece: a token must end within the bound.
                    if (FUnfinished > MaxXmlTokenBytes)
                        Fail("Zeile " + std::to_string(FReader.lineNumber()) +
                             ": ein Text, Kommentar oder Element ist länger als " +
                             std::to_string(MaxXmlTokenBytes >> 20) + " MiB");
                    // Pieces are capped at 1 << 18 bytes (256 KiB), so a long token is fed in
                    // several steps, and the size check above runs between them.
                    const std::size_t n = std::min<std::size_t>(FIn.Available(), 1u << 18);
                    FReader.addData(QByteArray(reinterpret_cast<const char*>(FIn.Data()),
                                               static_cast<qsizetype>(n)));
                    FIn.Skip(n);
                    // FUnfinished grows with every piece handed over while no token completes, and
                    // is reset below once one does.
                    FUnfinished += n;
                    continue;
                }
                if (FReader.error() == QXmlStreamReader::PrematureEndOfDocumentError) {
                    // A cut is accepted only after at least one point was handed on; it is
                    // reported as EndDocument so that the callers' loops end normally, and Cut()
                    // tells the difference.
                    if (FPoints > 0) {
                        FCut = true;
                        return QXmlStreamReader::EndDocument;
                    }
                    Fail("sie endet mitten im Dokument");
                }
                // Any other reader error means malformed XML and is reported with the reader's
                // line and column.
                Fail("Zeile " + std::to_string(FReader.lineNumber()) + ", Spalte " +
                     std::to_string(FReader.columnNumber()) + ": " +
                     FReader.errorString().toStdString());
            }
            // Only a DTD that declares entities is refused; a DTD without declarations passes.
            if (t == QXmlStreamReader::DTD && !FReader.entityDeclarations().isEmpty())
                // Entities that expand into entities can make a few bytes into gigabytes;
                // recordings never declare any.
                Fail("sie deklariert XML-Entitäten; solche Dateien werden nicht gelesen");
            // A token came out whole, so the bytes counted for an unfinished one start again from
            // zero.
            FUnfinished = 0;
            // The depth bound is checked here for every start element, whichever reader consumes
            // the tokens.
            if (t == QXmlStreamReader::StartElement && ++FDepth > MaxXmlDepth)
                Fail("Zeile " + std::to_string(FReader.lineNumber()) +
                     ": Elemente sind tiefer als " + std::to_string(MaxXmlDepth) +
                     " Ebenen verschachtelt");
            if (t == QXmlStreamReader::EndElement)
                --FDepth;
            return t;
        }
    }

    // A point was handed on: a cut after it leaves something to analyse.
    void PointRead() { ++FPoints; }
    bool Cut() const { return FCut; }

    QXmlStreamReader& Reader() { return FReader; }

    // Fail always throws, so callers can use it as the last step of a branch; the message names
    // the file and the format set by SetFormat.
    [[noreturn]] void Fail(const std::string& reason) {
        throw ESessionError(FileMessage(FName, "ist keine gültige " + std::string(FFormat) +
                                                   "-Datei (" + reason + ")"));
    }

private:
    TInput& FIn;
    const std::string& FName;
    // Until SetFormat is called, failures name the file as XML.
    const char* FFormat = "XML";
    QXmlStreamReader FReader;
    std::size_t FUnfinished = 0; // bytes given to the reader since its last whole token
    int FDepth = 0;
    // Counts only points the sink actually received, which is what decides whether a cut is
    // tolerated.
    std::int64_t FPoints = 0;
    bool FCut = false;
};

std::optional<double> Number(const QString& text) {
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

int HeartRateOf(const QString& text) {
    const auto v = Number(text);
    // Negative values and values above 1e6 become NoHeartRate, and the upper bound keeps the cast
    // to int in range; a value like 300 still passes, because the valid heart-rate range is
    // checked by whoever uses the rate.
    if (!v || *v < 0 || *v > 1e6)
        return NoHeartRate;
    // lround rounds halves away from zero, so "142.5" becomes 143.
    return static_cast<int>(std::lround(*v));
}

int SportOf(const QString& name) {
    // Comparison ignores case and surrounding blanks, so " Running " is running; empty or unknown
    // names give SportGeneric.
    const QString s = name.trimmed().toLower();
    if (s == u"running" || s == u"run" || s == u"laufen")
        return SportRunning;
    if (s == u"biking" || s == u"cycling" || s == u"radfahren")
        return SportCycling;
    return SportGeneric;
}

// The leaf elements whose text a reader keeps.
enum class TLeaf { None, Time, HeartRate, Distance, Speed, Sport };

// One reader serves both formats: FTcx picks the element names. Leaf text is collected between a
// leaf's start and end tags, converted into FPoint at the end tag, and the point goes to the sink
// when its own element closes.
class TTrackReader {
public:
    TTrackReader(TXmlFeed& feed, TSessionSink& sink, bool tcx)
        : FFeed(feed), FSink(sink), FTcx(tcx) {}

    void Run() {
        QXmlStreamReader& r = FFeed.Reader();
        // The loop ends only at EndDocument, which Next also returns for a document cut after its
        // first point.
        for (;;) {
            switch (FFeed.Next()) {
            case QXmlStreamReader::StartElement:
                Start(r);
                break;
            case QXmlStreamReader::EndElement:
                End(r);
                break;
            case QXmlStreamReader::Characters:
                // Text is kept only while a leaf is open; whitespace and text elsewhere are
                // dropped. A leaf's text may arrive as several Characters tokens, hence the
                // appending.
                if (FLeaf != TLeaf::None) {
                    // A value is a number or a time: a few characters, never megabytes.
                    if (FText.size() + r.text().size() > MaxXmlValueChars)
                        FFeed.Fail("Zeile " + std::to_string(r.lineNumber()) +
                                   ": ein Wert ist länger als " + std::to_string(MaxXmlValueChars) +
                                   " Zeichen");
                    FText += r.text();
                }
                break;
            case QXmlStreamReader::EndDocument:
                return;
            default:
                break;
            }
        }
    }

private:
    void Start(QXmlStreamReader& r) {
        const QStringView n = r.name();
        // The depth is raised before the checks, so a point's direct children sit at FPointDepth +
        // 1.
        ++FDepth;
        if (FTcx) {
            if (n == u"Activity") {
                FSink.Sport(SportOf(r.attributes().value(QStringLiteral("Sport")).toString()));
            } else if (n == u"Trackpoint") {
                BeginPoint();
            } else if (FPointDepth > 0) {
                // Time and DistanceMeters count only as direct children of the point, so
                // same-named elements nested deeper are ignored; Speed and the heart-rate Value
                // may sit at any depth inside the point.
                if (n == u"Time" && FDepth == FPointDepth + 1)
                    Leaf(TLeaf::Time);
                else if (n == u"HeartRateBpm")
                    FInHeartRate = true;
                else if (n == u"Value" && FInHeartRate)
                    Leaf(TLeaf::HeartRate);
                else if (n == u"DistanceMeters" && FDepth == FPointDepth + 1)
                    Leaf(TLeaf::Distance);
                else if (n == u"Speed")
                    Leaf(TLeaf::Speed);
            }
        } else {
            if (n == u"trkpt") {
                BeginPoint();
            } else if (FPointDepth > 0) {
                // As in TCX, only a time directly under the point is taken.
                if (n == u"time" && FDepth == FPointDepth + 1)
                    Leaf(TLeaf::Time);
                // The heart rate of a track-point extension, whatever its namespace.
                else if (n == u"hr" || n == u"heartrate")
                    Leaf(TLeaf::HeartRate);
                else if (n == u"speed")
                    Leaf(TLeaf::Speed);
            } else if (n == u"type" && FInTrack) {
                // The sport is read from a type element only while inside a trk and outside any
                // point; a type inside a point takes the branch above and is ignored.
                Leaf(TLeaf::Sport);
            } else if (n == u"trk") {
                FInTrack = true;
            }
        }
    }

    void End(QXmlStreamReader& r) {
        // An open leaf is converted at the first end tag that follows, normally its own; a leaf
        // with child elements ends with the text gathered up to that child's end.
        if (FLeaf != TLeaf::None)
            TakeLeaf();
        const QStringView n = r.name();
        // The point's own end tag is the one met when the depth comes back to the depth recorded
        // at its start.
        if (FPointDepth > 0 && FDepth == FPointDepth) {
            EndPoint();
        } else if (FTcx && n == u"HeartRateBpm") {
            FInHeartRate = false;
        } else if (!FTcx && n == u"trk") {
            FInTrack = false;
        }
        // Lowered only after the comparisons above, which need the depth of the element being
        // closed.
        --FDepth;
    }

    void Leaf(TLeaf leaf) {
        FLeaf = leaf;
        // Each leaf starts with empty text, so nothing from an earlier element leaks into its
        // value.
        FText.clear();
    }

    void TakeLeaf() {
        switch (FLeaf) {
        case TLeaf::Time: {
            // Times are ASCII; characters outside Latin-1 become '?', which the parser then
            // rejects.
            const QByteArray bytes = FText.trimmed().toLatin1();
            const auto t = ParseXmlTime(std::string_view(bytes.data(), std::size_t(bytes.size())));
            // An unreadable time fails the whole file, while unreadable numbers only become NaN or
            // NoHeartRate.
            if (!t)
                FFeed.Fail("Zeile " + std::to_string(FFeed.Reader().lineNumber()) +
                           ": keine gültige Zeitangabe \"" +
                           FText.trimmed().left(40).toStdString() + "\"");
            FPoint.TimeMs = *t;
            FHasTime = true;
            break;
        }
        case TLeaf::HeartRate:
            FPoint.HeartRate = HeartRateOf(FText);
            break;
        case TLeaf::Distance:
            FPoint.DistanceM = Number(FText).value_or(std::nan(""));
            break;
        case TLeaf::Speed:
            FPoint.SpeedMps = Number(FText).value_or(std::nan(""));
            break;
        case TLeaf::Sport:
            FSink.Sport(SportOf(FText));
            break;
        case TLeaf::None:
            break;
        }
        FLeaf = TLeaf::None;
        FText.clear();
    }

    void BeginPoint() {
        FPointDepth = FDepth;
        // Everything from the previous point is cleared, so a point without a heart rate or speed
        // keeps the defaults of TSample.
        FPoint = TSample{};
        FHasTime = false;
        FInHeartRate = false;
    }

    void EndPoint() {
        // Zero means no point is open; a recorded depth is at least 1, because Start raises the
        // depth first.
        FPointDepth = 0;
        // A point without a time cannot be placed on the timeline (GPX allows them).
        if (FHasTime) {
            FSink.Sample(FPoint);
            // Only points with a time are counted, so a cut after points without time still fails.
            FFeed.PointRead();
        }
    }

    TXmlFeed& FFeed;
    TSessionSink& FSink;
    const bool FTcx;
    int FDepth = 0;
    // The depth at which the current point started, or 0 outside a point.
    int FPointDepth = 0;
    bool FInHeartRate = false, FInTrack = false, FHasTime = false;
    TLeaf FLeaf = TLeaf::None;
    QString FText;
    TSample FPoint;
};

bool Digits(std::string_view s, std::size_t at, std::size_t n, int& value) {
    // The bounds check comes first, so the characters are read only when all n lie inside s; value
    // may hold a partial number after a failure.
    if (at + n > s.size())
        return false;
    value = 0;
    for (std::size_t i = at; i < at + n; ++i) {
        if (s[i] < '0' || s[i] > '9')
            return false;
        value = value * 10 + (s[i] - '0');
    }
    return true;
}

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar.
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    // Counting the year from March puts the leap day last; 146097 is the number of days in a
    // 400-year Gregorian cycle. Example 1970-01-01: y becomes 1969, era 4, yoe 369, doy 306, doe
    // 135080, and 4 * 146097 + 135080 - 719468 gives 0.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

} // namespace

std::optional<std::int64_t> ParseXmlTime(std::string_view s) {
    int year, month, day, hour, minute, second;
    // Short-circuiting keeps the indexing in range: the size check runs before s[4] is read, and
    // it covers indices up to 18.
    if (!Digits(s, 0, 4, year) || s.size() < 19 || s[4] != '-' || !Digits(s, 5, 2, month) ||
        s[7] != '-' || !Digits(s, 8, 2, day) || s[10] != 'T' || !Digits(s, 11, 2, hour) ||
        s[13] != ':' || !Digits(s, 14, 2, minute) || s[16] != ':' || !Digits(s, 17, 2, second))
        return std::nullopt;
    // February has 29 days in the table; the leap rule below removes the 29th in other years, and
    // a second of 60 allows a leap second.
    static constexpr int kDays[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    if (month < 1 || month > 12 || day < 1 || day > kDays[month - 1] ||
        (month == 2 && day == 29 && !leap) || hour > 23 || minute > 59 || second > 60)
        return std::nullopt;
    std::size_t i = 19;
    std::int64_t ms = 0;
    // The first fraction digit is worth 100 ms, the next 10 and the next 1; further digits add
    // nothing, so ".5" gives 500 and ".123456" gives 123. A dot without digits is rejected.
    if (i < s.size() && s[i] == '.') {
        ++i;
        std::int64_t scale = 100;
        const std::size_t first = i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
            ms += (s[i] - '0') * scale;
            scale /= 10;
            ++i;
        }
        if (i == first)
            return std::nullopt;
    }
    std::int64_t offsetMinutes = 0;
    // After the seconds and fraction, only a final "Z" or a final "+hh:mm"/"-hh:mm" may follow;
    // anything else, including trailing blanks, is rejected.
    if (i < s.size()) {
        if (s[i] == 'Z' && i + 1 == s.size()) {
            ++i;
        } else if ((s[i] == '+' || s[i] == '-') && s.size() == i + 6 && s[i + 3] == ':') {
            int oh, om;
            if (!Digits(s, i + 1, 2, oh) || !Digits(s, i + 4, 2, om) || oh > 14 || om > 59)
                return std::nullopt;
            // The offset is subtracted below, so "09:30:00+02:00" yields the same instant as
            // "07:30:00Z".
            offsetMinutes = (s[i] == '-' ? -1 : 1) * (oh * 60 + om);
            i = s.size();
        } else {
            return std::nullopt;
        }
    }
    const std::int64_t days =
        DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
    const std::int64_t seconds =
        days * 86400 + hour * 3600 + minute * 60 + second - offsetMinutes * 60;
    // Negative for times before 1970, since DaysFromCivil counts backwards there.
    return seconds * 1000 + ms;
}

TFormat ReadXmlSession(TInput& in, const std::string& name, TSessionSink& sink, bool nameSaysTcx) {
    TXmlFeed feed(in, name);
    feed.SetFormat(nameSaysTcx ? "TCX" : "GPX");
    for (;;) {
        // The first start element is the root; the prolog, comments and whitespace before it are
        // skipped.
        const auto t = feed.Next();
        if (t == QXmlStreamReader::EndDocument)
            feed.Fail("sie enthält kein Element");
        if (t == QXmlStreamReader::StartElement)
            break;
    }
    const QStringView root = feed.Reader().name();
    // The root element decides the format; the file name only chose the name used in messages up
    // to here.
    const bool tcx = root == u"TrainingCenterDatabase";
    if (!tcx && root != u"gpx")
        throw ESessionError(
            FileMessage(name, "ist weder FIT noch TCX noch GPX (XML mit dem Wurzelelement <" +
                                  root.left(40).toString().toStdString() + ">)"));
    feed.SetFormat(tcx ? "TCX" : "GPX");
    TTrackReader(feed, sink, tcx).Run();
    // The sink learns of the cut only after all points before it were handed on.
    if (feed.Cut())
        sink.Truncated();
    return tcx ? TFormat::Tcx : TFormat::Gpx;
}

} // namespace sessions
