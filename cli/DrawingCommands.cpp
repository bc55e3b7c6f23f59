// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/Commands.h"
#include "cli/Drawing.h"

#include <QGuiApplication>
#include <memory>

namespace cli {

int RunDrawingCommand(int argc, char** argv, const TOptions& o) {
    const auto makeApplication = [&] {
        // Drawing needs no screen: without a platform chosen, take the offscreen one.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        return std::make_unique<QGuiApplication>(argc, argv);
    };
    if (o.Season || o.SeasonDir) {
        // Pages are drawn, and the database drivers are plugins found through it.
        const auto app = makeApplication();
        return RunSeason(o);
    }
    if (o.ReportDir)
        return RunSquad(o, makeApplication);
    const auto app = makeApplication();
    if (o.Overview)
        return RunOverview(o);
    if (o.Report)
        return RunReport(o);
    return RunChart(o);
}

} // namespace cli
