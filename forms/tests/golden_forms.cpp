// SPDX-License-Identifier: GPL-3.0-or-later
// Writes what the desktop program makes for a fixed table of inputs: the chart in every
// picture format it exports, the chart as the screen shows it, and the recommendation page
// as a PDF. scripts/golden.sh compares two builds' sets byte for byte.
// Usage: golden_forms <folder>.

#include "forms/tests/FormsFixture.h"

#include "charttools/ChartExport.h"
#include "platform/Edits.h"
#include "platform/RadioGroup.h"
#include "platform/TrackBar.h"
#include "report/RecommendationReport.h"

#include <QComboBox>
#include <QDir>
#include <cstdio>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "Aufruf: golden_forms ORDNER\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    if (!fixture::Start())
        return 1;
    struct TCase {
        const char* HFmax;
        int Level;
        int Gender;
    };
    const TCase cases[] = {{"190", 3, 0}, {"$BE", 0, 1}, {"220", 6, 0}, {"121", 1, 1}};
    int index = 0;
    for (const TCase& c : cases) {
        FMain->sEdit1->setText(QString::fromLatin1(c.HFmax));
        FMain->sTrackBar1->setValue(c.Level);
        FMain->sRadioGroup2->SetItemIndex(c.Gender);
        FMain->Calculate(nullptr);
        const QString stem = out.filePath(QStringLiteral("desktop-%1").arg(index++));
        for (const charttools::TPictureFormatInfo& format : charttools::KPictureFormats)
            if (format.Desktop)
                ExportChart(
                    FMain->Chart1->Model(), 800, 600,
                    stem + QStringLiteral(".") +
                        QString::fromLatin1(format.Name.data(), format.Name.size()).toLower(),
                    format.Format);
        FMain->Chart1->grab().save(stem + QStringLiteral("-screen.png"));
        report::TRecommendationReport page;
        page.SetNameAthlete(QStringLiteral("Muster, Erika"));
        page.SetDiscipline(FMain->sComboBox1->currentText());
        page.SetChartPicture(QImage(stem + QStringLiteral(".bmp")));
        page.SetChartDrawing(FMain->Chart1->Snapshot(), QSize(800, 600));
        page.WritePdf(stem + QStringLiteral("-report.pdf"));
    }
    fixture::Stop();
    return 0;
}
