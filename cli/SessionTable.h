// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Time in zone for the companion: a table row's sessions, their columns, JSON and lines.

#include "sessions/PlanCheck.h"
#include "sessions/ZoneTime.h"

#include <QJsonObject>
#include <QString>
#include <optional>
#include <string>
#include <vector>

namespace cli {

// What became of the files a table cell names.
struct TRowFiles {
    int Named = 0;            // file names in the cell
    int Missing = 0;          // no such file
    int WithoutHeartRate = 0; // read, but no heart rate in it
    int Unreadable = 0;       // there, but no session that could be read
};

// The sessions a table cell names ("a.fit|b.tcx.gz"), paths relative to folder, summed.
// Nothing when the cell is empty or no file could be read; errors gets one German
// sentence per file that could not be read, files (when given) what became of each.
std::optional<sessions::TZoneTime> RowSessions(const std::string& cell, const QString& folder,
                                               const zones::TZoneBounds& zones,
                                               std::vector<std::string>& errors,
                                               TRowFiles* files = nullptr);

// The column heads the table gains, and a row's fields (empty without sessions). Shares
// are written with a decimal comma where the separator is ";", with a point otherwise.
std::vector<std::string> SessionHeads();
void AppendSessionFields(std::vector<std::string>& fields, const sessions::TZoneTime* time,
                         char separator);

// A band's key in tables and JSON: below_zone1, zone1, gap12, zone2, gap23, zone3,
// above_zone3, no_hr.
const char* BandKey(sessions::TBand band);
// The result as JSON: times in seconds, shares in per cent, bands with label and range.
QJsonObject ZoneTimeJson(const sessions::TZoneTime& time, const zones::TZoneBounds& zones);
// The result as lines: one per band (label, h:mm:ss, per cent), then times and heart rate.
std::string ZoneTimeText(const sessions::TZoneTime& time, const zones::TZoneBounds& zones);

// The plan check's fields for a session's JSON: "steps" (index, repetition, seconds,
// planned_seconds, low, high, in_range_seconds, below_seconds, above_seconds, hr_avg,
// missing) and "compliance_percent".
void InsertPlanJson(QJsonObject& object, const sessions::TPlanCheck& check);

} // namespace cli
