// SPDX-License-Identifier: GPL-3.0-or-later
#include "Spooler.h"

#include "Errors.h"

#include <QScopeGuard>
#include <cups/cups.h>
#include <memory>

namespace platform {

namespace {

QString LastSpoolerError() {
    return QString::fromUtf8(cupsLastErrorString());
}

// A failure in the spooler's words, after one of ours.
[[noreturn]] void Refuse(const QString& ours) {
    throw EAppError(QStringLiteral("%1: %2").arg(ours, LastSpoolerError()));
}

bool SpoolerUnreachable() {
    const ipp_status_t status = cupsLastError();
    return status == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE || status == IPP_STATUS_ERROR_INTERNAL;
}

} // namespace

void SubmitPdfJob(const TPrintJob& job, const QByteArray& pdf) {
    if (job.Printer.isEmpty())
        throw EAppError(QStringLiteral("Es ist kein Drucker ausgew\u00e4hlt"));
    const QByteArray name = job.Printer.section(u'/', 0, 0).toUtf8();
    const QByteArray instance = job.Printer.section(u'/', 1).toUtf8();
    const QByteArray title = job.Title.toUtf8();

    std::unique_ptr<http_t, void (*)(http_t*)> http(httpConnect2(cupsServer(), ippPort(), nullptr,
                                                                 AF_UNSPEC, cupsEncryption(), 1,
                                                                 30000, nullptr),
                                                    httpClose);
    if (!http)
        Refuse(QStringLiteral("Der Druckdienst ist nicht erreichbar"));

    // The printer as the spooler knows it now, with the user's saved settings for it.
    std::unique_ptr<cups_dest_t, void (*)(cups_dest_t*)> dest(
        cupsGetNamedDest(http.get(), name.constData(),
                         instance.isEmpty() ? nullptr : instance.constData()),
        [](cups_dest_t* d) { cupsFreeDests(1, d); });
    if (!dest) {
        if (SpoolerUnreachable())
            Refuse(QStringLiteral("Der Druckdienst ist nicht erreichbar"));
        throw EAppError(QStringLiteral("Den Drucker \"%1\" gibt es nicht (mehr)").arg(job.Printer));
    }

    int count = 0;
    cups_option_t* options = nullptr;
    for (int i = 0; i < dest->num_options; ++i)
        count = cupsAddOption(dest->options[i].name, dest->options[i].value, count, &options);
    count = cupsAddOption("copies", QByteArray::number(std::max(1, job.Copies)).constData(), count,
                          &options);
    count = cupsAddOption("print-color-mode", job.Colour ? "color" : "monochrome", count, &options);
    count = cupsAddOption("media", "iso_a4_210x297mm", count, &options);
    const auto freeOptions = qScopeGuard([&] { cupsFreeOptions(count, options); });

    const int id = cupsCreateJob(http.get(), name.constData(), title.constData(), count, options);
    if (id == 0)
        Refuse(
            QStringLiteral("Der Drucker \"%1\" nimmt den Druckauftrag nicht an").arg(job.Printer));
    const auto cancel = [&] { cupsCancelJob2(http.get(), name.constData(), id, 0); };
    if (cupsStartDocument(http.get(), name.constData(), id, title.constData(), CUPS_FORMAT_PDF,
                          1) != HTTP_STATUS_CONTINUE) {
        const QString error = LastSpoolerError();
        cancel();
        throw EAppError(QStringLiteral("Der Druckauftrag f\u00fcr \"%1\" konnte nicht "
                                       "gestartet werden: %2")
                            .arg(job.Printer, error));
    }
    const bool sent =
        cupsWriteRequestData(http.get(), pdf.constData(), static_cast<std::size_t>(pdf.size())) ==
        HTTP_STATUS_CONTINUE;
    const ipp_status_t finished = cupsFinishDocument(http.get(), name.constData());
    if (!sent || finished > IPP_STATUS_OK_EVENTS_COMPLETE) {
        const QString error = LastSpoolerError();
        cancel();
        throw EAppError(
            QStringLiteral("Der Druckauftrag f\u00fcr \"%1\" ist nicht vollst\u00e4ndig "
                           "beim Drucker angekommen: %2")
                .arg(job.Printer, error));
    }
}

} // namespace platform
