// SPDX-License-Identifier: GPL-3.0-or-later
#include "report/Printing.h"

#include "platform/Files.h"
#include "report/PageRenderer.h"

#include <QPageLayout>
#include <QPrintEngine>
#include <QPrinter>

namespace report {

namespace {
// Where Qt's print dialog keeps the spooler's job options on a printer (Qt's own key for
// them; there is no public accessor).
constexpr auto KCupsOptionsProperty = QPrintEngine::PrintEnginePropertyKey(0xfe00);
} // namespace

platform::TPrintJob PrintJobFor(const TPage& page, QPrinter& printer) {
    platform::TPrintJob job;
    job.Printer = printer.printerName();
    job.Title = page.DocumentName;
    job.Copies = std::max(1, printer.copyCount());
    job.Colour = printer.colorMode() == QPrinter::Color;
    job.PaperMm = printer.pageLayout().pageSize().size(QPageSize::Millimeter);
    job.Landscape = printer.pageLayout().orientation() == QPageLayout::Landscape;
    // The job options of the print dialog and of the printer's properties, as Qt keeps them
    // on the printer: name and value in turn.
    const QStringList cupsOptions =
        printer.printEngine()->property(KCupsOptionsProperty).toStringList();
    for (qsizetype i = 0; i + 1 < cupsOptions.size(); i += 2)
        // The pages of the range are picked here already; the spooler must not pick again.
        if (cupsOptions[i] != u"page-ranges")
            job.Options.emplace_back(cupsOptions[i].toUtf8(), cupsOptions[i + 1].toUtf8());
    const char* sides = nullptr;
    switch (printer.duplex()) {
    case QPrinter::DuplexNone:
        sides = "one-sided";
        break;
    case QPrinter::DuplexLongSide:
        sides = "two-sided-long-edge";
        break;
    case QPrinter::DuplexShortSide:
        sides = "two-sided-short-edge";
        break;
    case QPrinter::DuplexAuto:
        sides = job.Landscape ? "two-sided-short-edge" : "two-sided-long-edge";
        break;
    }
    job.Options.emplace_back("sides", sides);
    return job;
}

void PrintPage(const TPage& page, QPrinter& printer, const TSubmit& submit) {
    printer.setDocName(page.DocumentName);
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 1)
        return; // the range holds no page of this one-page document
    if (printer.outputFormat() == QPrinter::PdfFormat) {
        // Printing into a file: the copies are pages of our own, and the file is written
        // like every other file of ours.
        platform::WriteWholeFile(printer.outputFileName(),
                                 PagePdf(page, std::max(1, printer.copyCount())));
        return;
    }
    // The spooler gets the page as PDF, so that we learn whether it took the job.
    const platform::TPrintJob job = PrintJobFor(page, printer);
    const QByteArray pdf = PagePdf(page);
    if (submit)
        submit(job, pdf);
    else
        platform::SubmitPdfJob(job, pdf);
}

void PrintPages(const std::vector<TPage>& pages, QPrinter& printer, const TSubmit& submit) {
    if (pages.size() <= 1) {
        if (!pages.empty())
            PrintPage(pages.front(), printer, submit);
        return;
    }
    printer.setDocName(pages.front().DocumentName);
    const int count = static_cast<int>(pages.size());
    int from = 1, to = count;
    if (printer.printRange() == QPrinter::PageRange) {
        from = std::max(1, printer.fromPage());
        to = printer.toPage() > 0 ? std::min(count, printer.toPage()) : count;
    }
    if (from > to)
        return; // the range holds none of these pages
    const std::vector<TPage> chosen(pages.begin() + (from - 1), pages.begin() + to);
    const int copies = std::max(1, printer.copyCount());
    if (printer.outputFormat() == QPrinter::PdfFormat) {
        platform::WriteWholeFile(printer.outputFileName(), PagesPdf(chosen, copies));
        return;
    }
    const platform::TPrintJob job = PrintJobFor(pages.front(), printer);
    const QByteArray pdf = PagesPdf(chosen);
    if (submit)
        submit(job, pdf);
    else
        platform::SubmitPdfJob(job, pdf);
}

} // namespace report
