// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/SessionTable.h"

#include "platform/Errors.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <cmath>

namespace cli {

using namespace sessions;

// Splits the cell at each '|', trims spaces and tabs from every name and reads each remaining name
// as a path under folder. Read results are summed in parts. Every failure adds one message to
// errors and one count to the tally.
std::optional<TZoneTime> RowSessions(const std::string& cell, const QString& folder,
                                     const zones::TZoneBounds& zones,
                                     std::vector<std::string>& errors, TRowFiles* files) {
    TRowFiles counted;
    TZoneTimeSum parts;
    std::optional<TZoneTime> single;
    std::size_t begin = 0;
    // Using <= keeps the piece after the last '|'. An empty cell or a trailing '|' yields one
    // empty name, which is skipped, and begin then passes the end.
    while (begin <= cell.size()) {
        std::size_t end = cell.find('|', begin);
        if (end == std::string::npos)
            end = cell.size();
        std::string name = cell.substr(begin, end - begin);
        const auto b = name.find_first_not_of(" \t");
        // Trimming works like this: " a.fit\t" has first non-blank 1 and last non-blank 5, so
        // substr(1, 5) gives "a.fit". A name of only blanks becomes empty.
        name = b == std::string::npos ? std::string()
                                      : name.substr(b, name.find_last_not_of(" \t") - b + 1);
        begin = end + 1;
        if (name.empty())
            continue;
        const QString path = QDir(folder).filePath(QString::fromUtf8(name));
        // Every non-empty name is counted before reading, so Named equals the reads that succeeded
        // plus WithoutHeartRate, Missing and Unreadable.
        ++counted.Named;
        try {
            TZoneTime t = ZoneTimeOfFile(QFile::encodeName(path).toStdString(), zones, name);
            t.Curve = {}; // a row shows sums only
            parts.Add(t);
            // single holds a result only while exactly one file has been read. A second success
            // clears it, so from then on the sum's Result() is returned.
            if (parts.Count() == 1)
                single = std::move(t);
            else
                single.reset();
        } catch (const ENoHeartRate& e) {
            // ENoHeartRate is handled before the general session error, so a file read without
            // heart rate counts apart from the other failures.
            ++counted.WithoutHeartRate;
            errors.push_back(e.Message().toStdString());
        } catch (const ESessionError& e) {
            // After a failed read, whether the path exists decides between Unreadable and Missing.
            ++(QFileInfo::exists(path) ? counted.Unreadable : counted.Missing);
            errors.push_back(e.Message().toStdString());
        }
    }
    // The tally is handed out even when nothing could be read, so the caller still learns why.
    if (files)
        *files = counted;
    if (parts.Count() == 0)
        return std::nullopt;
    // With one readable file, that file's own result is returned rather than a sum of one.
    return single ? *single : parts.Result();
}

const char* BandKey(TBand band) {
    // There are eight keys, indexed by the band's numeric value.
    static const char* const keys[] = {"below_zone1", "zone1", "gap12",       "zone2",
                                       "gap23",       "zone3", "above_zone3", "no_hr"};
    return keys[band];
}

// The heads are BandCount "_s" columns, then BandCount "_pct" columns, then four more.
// AppendSessionFields must push its values in exactly this order.
std::vector<std::string> SessionHeads() {
    std::vector<std::string> heads;
    for (int b = 0; b < BandCount; ++b)
        heads.push_back(std::string(BandKey(TBand(b))) + "_s");
    for (int b = 0; b < BandCount; ++b)
        heads.push_back(std::string(BandKey(TBand(b))) + "_pct");
    for (const char* h : {"moving_s", "paused_s", "hr_avg", "hr_max"})
        heads.emplace_back(h);
    return heads;
}

namespace {
std::string Seconds(std::int64_t ms) {
    // Rounds half up to whole seconds: 1499 ms gives "1" and 1500 ms gives "2".
    return std::to_string((ms + 500) / 1000);
}
std::string Tenths(int tenths, char point) {
    // A share in tenths becomes a decimal: 123 gives "12.3", or "12,3" with a comma.
    return std::to_string(tenths / 10) + point + std::to_string(tenths % 10);
}
} // namespace

void AppendSessionFields(std::vector<std::string>& fields, const TZoneTime* t, char separator) {
    if (!t) {
        // A row without sessions gets one empty field per head, so later columns stay aligned.
        fields.resize(fields.size() + SessionHeads().size());
        return;
    }
    // A decimal comma is used only with ';', so it never clashes with a comma separator.
    const char point = separator == ';' ? ',' : '.';
    for (int b = 0; b < BandCount; ++b)
        fields.push_back(Seconds(t->BandMs[std::size_t(b)]));
    for (int b = 0; b < BandCount; ++b)
        fields.push_back(Tenths(t->ShareTenths[std::size_t(b)], point));
    fields.push_back(Seconds(t->MovingMs));
    fields.push_back(Seconds(t->PausedMs));
    // The average is rounded to tenths: 142.36 becomes lround(1423.6) = 1424, written as "142.4".
    fields.push_back(Tenths(int(std::lround(t->AverageHeartRate * 10)), point));
    fields.push_back(std::to_string(t->MaxHeartRate));
}

QJsonObject ZoneTimeJson(const TZoneTime& t, const zones::TZoneBounds& z) {
    QJsonArray bands;
    // Only bands that BandShown accepts are listed. Seconds are ms / 1000 and are not rounded.
    for (int b = 0; b < BandCount; ++b) {
        if (!BandShown(TBand(b), z, t))
            continue;
        bands.append(
            QJsonObject{{QLatin1String("band"), QLatin1String(BandKey(TBand(b)))},
                        {QLatin1String("label"), QString::fromStdString(BandLine(TBand(b), z))},
                        {QLatin1String("seconds"), double(t.BandMs[std::size_t(b)]) / 1000},
                        {QLatin1String("percent"), t.ShareTenths[std::size_t(b)] / 10.0}});
    }
    QJsonObject o{{QLatin1String("moving_seconds"), double(t.MovingMs) / 1000},
                  {QLatin1String("paused_seconds"), double(t.PausedMs) / 1000},
                  {QLatin1String("samples"), double(t.Samples)},
                  {QLatin1String("skipped_samples"), double(t.SkippedSamples)},
                  {QLatin1String("bands"), bands}};
    // Both heart-rate keys are left out when the result has no heart rate.
    if (t.MaxHeartRate != NoHeartRate) {
        o.insert(QLatin1String("hr_avg"), std::round(t.AverageHeartRate * 10) / 10);
        o.insert(QLatin1String("hr_max"), t.MaxHeartRate);
    }
    // A negative Sport means none, so the key is left out.
    if (t.Sport >= 0)
        o.insert(QLatin1String("sport"), QString::fromStdString(SportName(t.Sport)));
    if (!SubSportName(t.SubSport).empty())
        o.insert(QLatin1String("sub_sport"), QString::fromStdString(SubSportName(t.SubSport)));
    // A non-negative TruncatedAfterMs marks a truncated session. It gets both the warning text and
    // the cut-off time.
    if (t.TruncatedAfterMs >= 0) {
        o.insert(QLatin1String("warning"), QString::fromStdString(TruncationText(t)));
        o.insert(QLatin1String("truncated_after_seconds"), double(t.TruncatedAfterMs) / 1000);
    }
    if (!t.Legs.empty()) {
        QJsonArray legs;
        for (const TLegTime& leg : t.Legs) {
            QJsonArray legBands;
            for (int b = 0; b < BandCount; ++b)
                if (leg.BandMs[std::size_t(b)] > 0)
                    legBands.append(QJsonObject{
                        {QLatin1String("band"), QLatin1String(BandKey(TBand(b)))},
                        {QLatin1String("seconds"), double(leg.BandMs[std::size_t(b)]) / 1000}});
            QJsonObject l{
                {QLatin1String("sport"), QString::fromStdString(SportName(leg.Sport))},
                {QLatin1String("start"),
                 QDateTime::fromMSecsSinceEpoch(leg.StartMs, Qt::UTC).toString(Qt::ISODate)},
                {QLatin1String("moving_seconds"), double(leg.MovingMs) / 1000},
                {QLatin1String("bands"), legBands}};
            if (!SubSportName(leg.SubSport).empty())
                l.insert(QLatin1String("sub_sport"),
                         QString::fromStdString(SubSportName(leg.SubSport)));
            if (leg.MaxHeartRate != NoHeartRate) {
                l.insert(QLatin1String("hr_avg"), std::round(leg.AverageHeartRate * 10) / 10);
                l.insert(QLatin1String("hr_max"), leg.MaxHeartRate);
            }
            legs.append(l);
        }
        o.insert(QLatin1String("legs"), legs);
    }
    return o;
}

std::string ZoneTimeText(const TZoneTime& t, const zones::TZoneBounds& z) {
    std::vector<std::pair<std::string, std::size_t>> labels;
    std::size_t width = 0;
    // The label width is taken over all bands, shown or not, so the columns line up the same for
    // any result with the same zones. Characters are counted as a QString, so a non-ASCII letter
    // counts once.
    for (int b = 0; b < BandCount; ++b) {
        const std::string label = BandLine(TBand(b), z);
        const std::size_t chars = std::size_t(QString::fromStdString(label).size());
        labels.emplace_back(label, chars);
        width = std::max(width, chars);
    }
    std::string out;
    for (int b = 0; b < BandCount; ++b) {
        if (!BandShown(TBand(b), z, t))
            continue;
        const auto& [label, chars] = labels[std::size_t(b)];
        const std::string time = DurationText(t.BandMs[std::size_t(b)]);
        const std::string share = ShareText(t.ShareTenths[std::size_t(b)]);
        // The label is padded to width plus two spaces, the time is right-aligned in 8 columns,
        // and a share shorter than 6 characters is right-aligned in 7. A 4-character share gets 3
        // spaces, and one of 6 or more gets 1.
        out += label + std::string(width - chars + 2, ' ') +
               std::string(time.size() < 8 ? 8 - time.size() : 0, ' ') + time +
               std::string(share.size() < 6 ? 7 - share.size() : 1, ' ') + share + " %\n";
    }
    out += "Bewegungszeit " + DurationText(t.MovingMs) + ", Pause " + DurationText(t.PausedMs);
    if (t.MaxHeartRate != NoHeartRate)
        out += ", Herzfrequenz im Mittel " + std::to_string(std::lround(t.AverageHeartRate)) +
               " s/min, höchstens " + std::to_string(t.MaxHeartRate) + " s/min";
    out += "\n";
    if (t.SkippedSamples > 0)
        out += std::to_string(t.SkippedSamples) +
               " Messpunkte übersprungen (ihre Zeit lag nicht nach der des vorigen)\n";
    for (std::size_t i = 0; i < t.Legs.size(); ++i) {
        const TLegTime& leg = t.Legs[i];
        out += "  Teil " + std::to_string(i + 1) + ": " + SportLabel(leg.Sport, leg.SubSport) +
               ", ab " +
               QDateTime::fromMSecsSinceEpoch(leg.StartMs).toString(u"HH:mm:ss").toStdString() +
               ", " + DurationText(leg.MovingMs);
        for (const TBand b : {BandZone1, BandZone2, BandZone3})
            if (leg.MovingMs > 0)
                out += ", " + BandLabel(b) + " " + DurationText(leg.BandMs[b]);
        out += "\n";
    }
    // TruncationText may be empty, and then no warning line is added.
    const std::string warning = TruncationText(t);
    if (!warning.empty())
        out += warning + "\n";
    return out;
}

void InsertPlanJson(QJsonObject& o, const sessions::TPlanCheck& c) {
    // Rounds ms to tenths of a second: 12345 ms gives round(123.45) = 123, divided by 10 gives
    // 12.3.
    const auto seconds = [](std::int64_t ms) { return std::round(double(ms) / 100) / 10; };
    QJsonArray steps;
    for (const sessions::TStepCheck& s : c.Steps) {
        QJsonObject j{{QLatin1String("index"), s.Index},
                      {QLatin1String("repetition"), s.Repetition},
                      {QLatin1String("name"), QString::fromStdString(s.Name)},
                      {QLatin1String("missing"), s.Missing},
                      {QLatin1String("seconds"), seconds(s.Ms)}};
        // A negative PlannedMs means no planned duration, written as null.
        j.insert(QLatin1String("planned_seconds"),
                 s.PlannedMs >= 0 ? QJsonValue(seconds(s.PlannedMs)) : QJsonValue());
        // Without a range, low and high are null and the step's target text is given instead.
        j.insert(QLatin1String("low"), s.HasRange() ? QJsonValue(s.Low) : QJsonValue());
        j.insert(QLatin1String("high"), s.HasRange() ? QJsonValue(s.High) : QJsonValue());
        if (!s.HasRange())
            j.insert(QLatin1String("target"), QString::fromStdString(s.Target));
        // The in, below and above times only mean something against a range, so they are null
        // without one.
        const auto part = [&](std::int64_t ms) {
            return s.HasRange() ? QJsonValue(seconds(ms)) : QJsonValue();
        };
        j.insert(QLatin1String("in_range_seconds"), part(s.InMs));
        j.insert(QLatin1String("below_seconds"), part(s.BelowMs));
        j.insert(QLatin1String("above_seconds"), part(s.AboveMs));
        // An average of zero or less is written as null.
        j.insert(QLatin1String("hr_avg"), s.AverageHeartRate > 0
                                              ? QJsonValue(std::round(s.AverageHeartRate * 10) / 10)
                                              : QJsonValue());
        steps.append(j);
    }
    o.insert(QLatin1String("steps"), steps);
    // A negative ComplianceTenths means no compliance figure and gives null.
    o.insert(QLatin1String("compliance_percent"),
             c.ComplianceTenths >= 0 ? QJsonValue(c.ComplianceTenths / 10.0) : QJsonValue());
    // The key appears only when some laps fell outside the plan.
    if (c.LapsOutside > 0)
        o.insert(QLatin1String("laps_outside_plan"), c.LapsOutside);
}

} // namespace cli
