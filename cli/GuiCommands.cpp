// SPDX-License-Identifier: GPL-3.0-or-later
// The companion's commands that draw: the chart as a picture, one recommendation as PDF, and
// one recommendation per athlete of a table.

#include "AthleteTable.h"
#include "ChartWidget.h"
#include "Commands.h"
#include "Errors.h"
#include "Files.h"
#include "RecommendationReport.h"
#include "TextRules.h"
#include "ZoneChart.h"
#include "ZorvinChartTools.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QSet>
#include <QSvgGenerator>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <memory>
#include <unistd.h>

namespace cli {

namespace {

std::atomic<int> GInterrupted{0}; // the signal that asked us to stop, or 0

extern "C" void OnInterrupt(int signal) {
    GInterrupted = signal;
}

// SVG and PDF beyond the five picture formats, through Qt's own generators.
// What the companion writes may go to a pipe or standard output as well as to a file.
const platform::TWriteOptions KWriteOptions{platform::TSpecialFiles::WriteThrough, true};

void ExportVector(chart::TChartWidget& chart, const QSize& size, const QString& path,
                  const QString& format) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    if (format == u"SVG") {
        QSvgGenerator svg;
        svg.setOutputDevice(&buffer);
        svg.setSize(size);
        svg.setViewBox(QRect(QPoint(0, 0), size));
        svg.setResolution(96);
        svg.setTitle(QStringLiteral("Empfohlene Trainingsintensit\u00e4t"));
        {
            QPainter painter(&svg);
            chart.PaintTo(painter, size);
        }
        // The generator gives the size in millimetres, which readers turn into pixels at
        // differing resolutions; pixels are what the user asked for.
        QByteArray data = buffer.data();
        static const QRegularExpression mm(
            QStringLiteral("<svg([^>]*) width=\"[^\"]*\" height=\"[^\"]*\""));
        QString text = QString::fromUtf8(data);
        text.replace(mm, QStringLiteral("<svg\\1 width=\"%1px\" height=\"%2px\"")
                             .arg(size.width())
                             .arg(size.height()));
        platform::WriteWholeFile(path, text.toUtf8(), KWriteOptions);
        return;
    }
    {
        QPdfWriter pdf(&buffer);
        pdf.setResolution(96);
        pdf.setTitle(QStringLiteral("Empfohlene Trainingsintensit\u00e4t"));
        pdf.setPageSize(QPageSize(QSizeF(size) * 72.0 / 96.0, QPageSize::Point));
        pdf.setPageMargins(QMarginsF());
        QPainter painter(&pdf);
        chart.PaintTo(painter, size);
    }
    platform::WriteWholeFile(path, buffer.data(), KWriteOptions);
}

// Marks that turn the direction of the text around: in a file name they make "gpj.exe"
// look like "exe.jpg", so they are left out.
bool IsDirectionControl(char16_t ch) {
    return (ch >= 0x202A && ch <= 0x202E) || (ch >= 0x2066 && ch <= 0x2069) || ch == 0x200E ||
           ch == 0x200F || ch == 0x061C;
}

// Names that Windows keeps for its devices, whatever extension follows.
bool IsReservedDeviceName(const QString& name) {
    static const QStringList reserved = {"CON", "PRN", "AUX", "NUL"};
    const QString stem = name.section(u'.', 0, 0).trimmed().toUpper();
    if (reserved.contains(stem))
        return true;
    return stem.size() == 4 && (stem.startsWith(u"COM") || stem.startsWith(u"LPT")) &&
           stem[3] >= u'1' && stem[3] <= u'9';
}

// A file name from an athlete's name: no path separators or characters that other systems
// forbid, no direction controls, no device name, not hidden, not empty, at most 120 bytes;
// unique among the names of this run, ignoring letter case so that the folder can be copied
// to any system.
QString SafeFileName(const std::string& name, QSet<QString>& used) {
    QString base;
    for (const QChar ch : QString::fromUtf8(name)) {
        if (IsDirectionControl(ch.unicode()))
            continue;
        if (ch.unicode() < 0x20 || ch == u'/' || ch == u'\\' || ch == u':' || ch == u'*' ||
            ch == u'?' || ch == u'"' || ch == u'<' || ch == u'>' || ch == u'|' ||
            (ch.unicode() >= 0x7F && ch.unicode() <= 0x9F))
            base += u'_';
        else
            base += ch;
    }
    // Shorten by whole characters, never leaving half of a surrogate pair.
    while (base.toUtf8().size() > 120)
        base.chop(base.size() >= 2 && base.back().isLowSurrogate() ? 2 : 1);
    base = base.trimmed();
    while (base.startsWith(u'.'))
        base.remove(0, 1);
    while (base.endsWith(u'.') || base.endsWith(u' '))
        base.chop(1);
    if (base.isEmpty())
        base = QStringLiteral("Sportler");
    if (IsReservedDeviceName(base))
        base += u'_';
    QString candidate = base;
    for (int n = 2; used.contains(candidate.toCaseFolded()); ++n)
        candidate = QStringLiteral("%1 (%2)").arg(base).arg(n);
    used.insert(candidate.toCaseFolded());
    return candidate + QStringLiteral(".pdf");
}

// Counts the lines of a table file for the progress display (0 when unknown).
int CountRows(const std::string& path) {
    if (path == "-")
        return 0;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!f)
        return 0;
    // Line ends as the table reader counts them: LF, CRLF, or a lone CR.
    int lines = 0;
    char last = '\n';
    char buffer[1 << 16];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f.get())) > 0;) {
        for (std::size_t i = 0; i < n; ++i) {
            lines += buffer[i] == '\n' ? last != '\r' : buffer[i] == '\r';
            last = buffer[i];
        }
    }
    return std::max(0, lines + (last != '\n' && last != '\r') - 1);
}

void ShowProgress(int done, int total) {
    if (total <= 0) {
        std::fprintf(stderr, "\rEmpfehlungen: %d", done);
    } else {
        const int width = 30;
        const int filled = std::min(width, done * width / total);
        std::fprintf(
            stderr, "\r[%s%s] %d/%d", std::string(static_cast<std::size_t>(filled), '#').c_str(),
            std::string(static_cast<std::size_t>(width - filled), '.').c_str(), done, total);
    }
    std::fflush(stderr);
}

} // namespace

int RunChart(const TOptions& o) {
    return RunForAthlete(o, [&](const TAthlete& a) {
        chart::TChartWidget chart;
        chart.resize(o.Size);
        ShowZones(chart, a.Zones);
        const QString path = QString::fromStdString(*o.Chart);
        const QString format = QString::fromStdString(o.Format);
        if (format == u"SVG" || format == u"PDF")
            ExportVector(chart, o.Size, path, format);
        else
            ExportChart(chart, o.Size.width(), o.Size.height(), path, format, KWriteOptions);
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
        page.WritePdf(QString::fromStdString(*o.Report), KWriteOptions);
    });
}

int RunSquad(const TOptions& o) {
    const QString dir = QString::fromStdString(*o.ReportDir);
    if (!QDir().mkpath(dir)) {
        Complain("Verzeichnis " + *o.ReportDir + " kann nicht angelegt werden. " +
                 std::strerror(errno));
        return ExitFailed;
    }
    const TInput input = OpenTable(*o.Csv);
    if (!input)
        return ExitFailed;
    std::FILE* in = input.get();
    // An interrupt lets the page being written finish (each is replaced only when complete),
    // then stops: no half-written file is left behind.
    GInterrupted = 0;
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    struct sigaction oldInt {
    }, oldTerm{};
    sigaction(SIGINT, &action, &oldInt);
    sigaction(SIGTERM, &action, &oldTerm);

    const bool progress = isatty(STDERR_FILENO);
    const int total = progress ? CountRows(*o.Csv) : 0;
    int status = ExitOk, written = 0;
    try {
        TAthleteTable table(in);
        report::TRecommendationReport page;
        page.SetDiscipline(QString::fromUtf8(zones::SportNames()[0]));
        QSet<QString> used;
        TAthlete a;
        std::string error;
        int rows = 0;
        while (!GInterrupted && table.Next(a, error)) {
            ++rows;
            if (!error.empty()) {
                if (progress)
                    std::fputs("\r\033[K", stderr);
                Complain(error);
                status = ExitFailed;
                continue;
            }
            page.SetNameAthlete(QString::fromStdString(a.Name));
            page.SetDiscipline(
                QString::fromUtf8(zones::SportNames()[static_cast<std::size_t>(a.Sport)]));
            page.SetChartDrawing(ChartDrawing(a.Zones), ChartPictureSize);
            try {
                // Squad files are always files of our own naming; they reach the disk
                // together at the end.
                page.WritePdf(QDir(dir).filePath(SafeFileName(a.Name, used)),
                              platform::TWriteOptions{platform::TSpecialFiles::Refuse, false});
                ++written;
            } catch (const platform::EAppError& e) {
                if (progress)
                    std::fputs("\r\033[K", stderr);
                Complain("Zeile " + std::to_string(table.LineNumber()) + ": " +
                         platform::ErrorBoxText(e.Message()).toStdString());
                status = ExitFailed;
            }
            if (progress)
                ShowProgress(rows, std::max(total, rows));
        }
        if (progress)
            std::fputs("\n", stderr);
    } catch (const ETableError& e) {
        Complain(e.what());
        status = ExitFailed;
    }
    // Whatever happened, what was written reaches the disk before we say so.
    try {
        platform::SyncFolder(dir);
    } catch (const platform::EAppError& e) {
        Complain(platform::ErrorBoxText(e.Message()).toStdString());
        status = ExitFailed;
    }
    sigaction(SIGINT, &oldInt, nullptr);
    sigaction(SIGTERM, &oldTerm, nullptr);
    if (const int signal = GInterrupted.load()) {
        Complain("abgebrochen nach " + std::to_string(written) + " vollständigen Empfehlungen");
        return 128 + signal; // as a shell reports a command ended by that signal
    }
    return status;
}

} // namespace cli
