// SPDX-License-Identifier: GPL-3.0-or-later
// The companion's commands that draw one athlete: the chart as a picture, and one
// recommendation as PDF.

#include "chart/ChartModel.h"
#include "charttools/VectorExport.h"
#include "cli/Commands.h"
#include "cli/ZoneChart.h"
#include "platform/Files.h"
#include "report/RecommendationReport.h"

#include <QFileInfo>

namespace cli {

namespace {

// What the companion writes may go to a pipe or standard output as well as to a file.
const platform::TWriteOptions KWriteOptions{platform::TSpecialFiles::WriteThrough};

} // namespace

int RunChart(const TOptions& o) {
    return RunForAthlete(o, [&](const TAthlete& a) {
        chart::TChartModel chart;
        chart.Size = o.Size;
        ShowZones(chart, a.Zones);
        ExportChartInAnyFormat(chart, o.Size, QString::fromStdString(*o.Chart), *o.Format,
                               KWriteOptions);
    });
}

int RunReport(const TOptions& o) {
    return RunForAthlete(o, [&](const TAthlete& a) {
        report::TRecommendationReport page;
        page.SetNameAthlete(o.Name ? QString::fromStdString(*o.Name)
                                   : QStringLiteral("Name, Vorname"));
        page.SetDiscipline(
            QString::fromUtf8(zones::SportNames()[static_cast<std::size_t>(a.Sport)]));
        page.SetChartDrawing(ChartDrawing(a.Zones), ChartPictureSize);
        if (!o.Sessions.empty()) {
            // The session on a second page, counted against the same zones.
            const std::string& path = o.Sessions.front();
            const QString name = QFileInfo(QString::fromLocal8Bit(path.c_str())).fileName();
            report::TSessionSheet sheet{
                name, sessions::ZoneTimeOfFile(path, a.Zones, name.toStdString()), a.Zones, {}, {}};
            // The workout the watch followed, where the file carries it, as a table.
            if (!sheet.Time.WorkoutSteps.empty()) {
                try {
                    sheet.Plan = sessions::CheckPlan(sheet.Time, sheet.Time.WorkoutSteps, a.HFmax);
                } catch (const sessions::EPlanError& e) {
                    sheet.PlanProblem = e.Message();
                }
            }
            page.SetSession(sheet);
        }
        page.WritePdf(QString::fromStdString(*o.Report), KWriteOptions);
    });
}

} // namespace cli
