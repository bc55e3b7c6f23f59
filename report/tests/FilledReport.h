// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Test helper: the recommendation as a print fills it, with a one-colour chart picture.

#include "report/RecommendationReport.h"

#include <QImage>

inline report::TRecommendationReport FilledReport() {
    report::TRecommendationReport report;
    report.SetNameAthlete(QStringLiteral("Mustermann, Max"));
    report.SetDiscipline(QStringLiteral("Laufen"));
    QImage picture(800, 600, QImage::Format_RGB32);
    picture.fill(QColor(0, 160, 0));
    report.SetChartPicture(picture);
    return report;
}
