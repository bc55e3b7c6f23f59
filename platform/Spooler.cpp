// SPDX-License-Identifier: GPL-3.0-or-later
#include "Spooler.h"

#include "Errors.h"

#include <QScopeGuard>
#include <cups/cups.h>
#include <dlfcn.h>
#include <memory>
#include <type_traits>

namespace platform {

namespace {

// The spooler's client library, loaded when the first job is sent. Linked to the program, it
// and the two dozen libraries it needs (encryption, Kerberos, service discovery) would be
// loaded and relocated at every start, before the first window could be drawn.
struct TCups {
    decltype(&::cupsLastErrorString) LastErrorString = nullptr;
    decltype(&::cupsLastError) LastError = nullptr;
    decltype(&::cupsServer) Server = nullptr;
    decltype(&::ippPort) Port = nullptr;
    decltype(&::cupsEncryption) Encryption = nullptr;
    decltype(&::httpConnect2) Connect = nullptr;
    decltype(&::httpClose) Close = nullptr;
    decltype(&::cupsGetNamedDest) GetNamedDest = nullptr;
    decltype(&::cupsFreeDests) FreeDests = nullptr;
    decltype(&::cupsAddOption) AddOption = nullptr;
    decltype(&::cupsFreeOptions) FreeOptions = nullptr;
    decltype(&::cupsCreateJob) CreateJob = nullptr;
    decltype(&::cupsCancelJob2) CancelJob = nullptr;
    decltype(&::cupsStartDocument) StartDocument = nullptr;
    decltype(&::cupsWriteRequestData) WriteRequestData = nullptr;
    decltype(&::cupsFinishDocument) FinishDocument = nullptr;
};

// The library under its run-time name (the one a linked program would ask for).
constexpr const char* CupsLibrary = "libcups.so.2";

// Loads the library once; throws when it or one of its calls is missing, and tries again at
// the next job.
const TCups& Cups() {
    static TCups cups;
    static bool loaded = false;
    if (loaded)
        return cups;
    void* library = dlopen(CupsLibrary, RTLD_NOW | RTLD_LOCAL);
    if (!library)
        throw EAppError(QStringLiteral("Der Druckdienst ist nicht erreichbar: %1")
                            .arg(QString::fromLocal8Bit(dlerror())));
    const char* missing = nullptr;
    const auto resolve = [&](auto& function, const char* name) {
        function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(
            dlsym(library, name));
        if (!function && !missing)
            missing = name;
    };
    TCups found;
    resolve(found.LastErrorString, "cupsLastErrorString");
    resolve(found.LastError, "cupsLastError");
    resolve(found.Server, "cupsServer");
    resolve(found.Port, "ippPort");
    resolve(found.Encryption, "cupsEncryption");
    resolve(found.Connect, "httpConnect2");
    resolve(found.Close, "httpClose");
    resolve(found.GetNamedDest, "cupsGetNamedDest");
    resolve(found.FreeDests, "cupsFreeDests");
    resolve(found.AddOption, "cupsAddOption");
    resolve(found.FreeOptions, "cupsFreeOptions");
    resolve(found.CreateJob, "cupsCreateJob");
    resolve(found.CancelJob, "cupsCancelJob2");
    resolve(found.StartDocument, "cupsStartDocument");
    resolve(found.WriteRequestData, "cupsWriteRequestData");
    resolve(found.FinishDocument, "cupsFinishDocument");
    if (missing) {
        dlclose(library);
        throw EAppError(QStringLiteral("Der Druckdienst ist nicht erreichbar: %1 fehlt in %2")
                            .arg(QString::fromLatin1(missing), QString::fromLatin1(CupsLibrary)));
    }
    // Stays loaded: the library keeps per-thread state and handlers of its own.
    cups = found;
    loaded = true;
    return cups;
}

QString LastSpoolerError() {
    return QString::fromUtf8(Cups().LastErrorString());
}

// A failure in the spooler's words, after one of ours.
[[noreturn]] void Refuse(const QString& ours) {
    throw EAppError(QStringLiteral("%1: %2").arg(ours, LastSpoolerError()));
}

bool SpoolerUnreachable() {
    const ipp_status_t status = Cups().LastError();
    return status == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE || status == IPP_STATUS_ERROR_INTERNAL;
}

} // namespace

void SubmitPdfJob(const TPrintJob& job, const QByteArray& pdf) {
    if (job.Printer.isEmpty())
        throw EAppError(QStringLiteral("Es ist kein Drucker ausgew\u00e4hlt"));
    const QByteArray name = job.Printer.section(u'/', 0, 0).toUtf8();
    const QByteArray instance = job.Printer.section(u'/', 1).toUtf8();
    const QByteArray title = job.Title.toUtf8();

    const TCups& cups = Cups();
    std::unique_ptr<http_t, void (*)(http_t*)> http(cups.Connect(cups.Server(), cups.Port(), nullptr,
                                                                 AF_UNSPEC, cups.Encryption(), 1,
                                                                 30000, nullptr),
                                                    cups.Close);
    if (!http)
        Refuse(QStringLiteral("Der Druckdienst ist nicht erreichbar"));

    // The printer as the spooler knows it now, with the user's saved settings for it.
    std::unique_ptr<cups_dest_t, void (*)(cups_dest_t*)> dest(
        cups.GetNamedDest(http.get(), name.constData(),
                         instance.isEmpty() ? nullptr : instance.constData()),
        [](cups_dest_t* d) { Cups().FreeDests(1, d); });
    if (!dest) {
        if (SpoolerUnreachable())
            Refuse(QStringLiteral("Der Druckdienst ist nicht erreichbar"));
        throw EAppError(QStringLiteral("Den Drucker \"%1\" gibt es nicht (mehr)").arg(job.Printer));
    }

    int count = 0;
    cups_option_t* options = nullptr;
    for (int i = 0; i < dest->num_options; ++i)
        count = cups.AddOption(dest->options[i].name, dest->options[i].value, count, &options);
    count = cups.AddOption("copies", QByteArray::number(std::max(1, job.Copies)).constData(), count,
                          &options);
    count = cups.AddOption("print-color-mode", job.Colour ? "color" : "monochrome", count, &options);
    count = cups.AddOption("media", "iso_a4_210x297mm", count, &options);
    const auto freeOptions = qScopeGuard([&] { cups.FreeOptions(count, options); });

    const int id = cups.CreateJob(http.get(), name.constData(), title.constData(), count, options);
    if (id == 0)
        Refuse(
            QStringLiteral("Der Drucker \"%1\" nimmt den Druckauftrag nicht an").arg(job.Printer));
    const auto cancel = [&] { cups.CancelJob(http.get(), name.constData(), id, 0); };
    if (cups.StartDocument(http.get(), name.constData(), id, title.constData(), CUPS_FORMAT_PDF,
                          1) != HTTP_STATUS_CONTINUE) {
        const QString error = LastSpoolerError();
        cancel();
        throw EAppError(QStringLiteral("Der Druckauftrag f\u00fcr \"%1\" konnte nicht "
                                       "gestartet werden: %2")
                            .arg(job.Printer, error));
    }
    const bool sent =
        cups.WriteRequestData(http.get(), pdf.constData(), static_cast<std::size_t>(pdf.size())) ==
        HTTP_STATUS_CONTINUE;
    const ipp_status_t finished = cups.FinishDocument(http.get(), name.constData());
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
