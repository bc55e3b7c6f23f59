// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Spooler.h"

#include "platform/Errors.h"

#include <QElapsedTimer>
#include <cstdlib>
#include <cstring>
#include <cups/cups.h>
#include <cups/pwg.h>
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
    decltype(&::httpSetTimeout) SetTimeout = nullptr;
    decltype(&::pwgMediaForSize) MediaForSize = nullptr;
    decltype(&::ippNewRequest) NewRequest = nullptr;
    decltype(&::ippAddString) AddString = nullptr;
    decltype(&::ippAddStrings) AddStrings = nullptr;
    decltype(&::cupsDoRequest) DoRequest = nullptr;
    decltype(&::ippFindAttribute) FindAttribute = nullptr;
    decltype(&::ippGetString) GetString = nullptr;
    decltype(&::ippGetInteger) GetInteger = nullptr;
    decltype(&::ippDelete) Delete = nullptr;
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
        function =
            reinterpret_cast<std::remove_reference_t<decltype(function)>>(dlsym(library, name));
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
    resolve(found.SetTimeout, "httpSetTimeout");
    resolve(found.MediaForSize, "pwgMediaForSize");
    resolve(found.NewRequest, "ippNewRequest");
    resolve(found.AddString, "ippAddString");
    resolve(found.AddStrings, "ippAddStrings");
    resolve(found.DoRequest, "cupsDoRequest");
    resolve(found.FindAttribute, "ippFindAttribute");
    resolve(found.GetString, "ippGetString");
    resolve(found.GetInteger, "ippGetInteger");
    resolve(found.Delete, "ippDelete");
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

namespace {

// Watches the spooler's silence: the client library asks it whenever a wait has gone on for
// a moment without an answer. A step that stays silent too long, or a cancel, ends the wait.
struct TWatch {
    QString Printer; // as the user chose it, for the messages
    const std::atomic<bool>* Cancel = nullptr;
    int StepTimeoutMs = 0;
    QElapsedTimer Step;
    bool TimedOut = false;
    bool Cancelled = false;

    bool CancelAsked() const { return Cancel && Cancel->load(); }
    // Before each step, and after one that failed: a cancel or a silent spooler is said as
    // such, not as whatever the library made of the broken-off wait.
    void Check() const {
        if (Cancelled || CancelAsked())
            throw EPrintCancelled(QStringLiteral("Der Druckauftrag f\u00fcr \u201e%1\u201c wurde "
                                                 "abgebrochen")
                                      .arg(Printer));
        if (TimedOut)
            throw EAppError(QStringLiteral("Der Druckdienst antwortet nicht: der Druckauftrag "
                                           "f\u00fcr \u201e%1\u201c wurde nach %2 s ohne Antwort "
                                           "aufgegeben")
                                .arg(Printer)
                                .arg((StepTimeoutMs + 999) / 1000));
    }
    void NextStep() {
        Check();
        Step.restart();
    }
};

extern "C" int OnSilence(http_t*, void* data) {
    auto* watch = static_cast<TWatch*>(data);
    if (watch->CancelAsked()) {
        watch->Cancelled = true;
        return 0;
    }
    if (watch->Step.elapsed() >= watch->StepTimeoutMs) {
        watch->TimedOut = true;
        return 0;
    }
    return 1;
}

// What the spooler says of the printer now: whether it knows it, whether it is stopped and
// why (a paper jam, an empty tray). Asked on our own connection, so that the watch's
// time-out holds: the client library's own look-ups fall back to a connection of theirs that
// waits a minute for a silent spooler.
struct TPrinterState {
    bool Answered = false;
    bool Known = false;
    bool Stopped = false;
    QString Reason;
};

TPrinterState AskPrinterState(http_t* http, const QByteArray& name) {
    const TCups& cups = Cups();
    ipp_t* request = cups.NewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    const QByteArray uri = "ipp://localhost/printers/" + name;
    cups.AddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                   uri.constData());
    const char* const wanted[] = {"printer-state", "printer-state-message"};
    // One attribute with both names: a second one of the same name would be ignored.
    cups.AddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 2, nullptr,
                    wanted);
    ipp_t* response = cups.DoRequest(http, request, "/"); // takes the request
    TPrinterState state;
    if (!response)
        return state;
    state.Answered = true;
    state.Known = cups.LastError() <= IPP_STATUS_OK_EVENTS_COMPLETE;
    if (ipp_attribute_t* printerState = cups.FindAttribute(response, "printer-state", IPP_TAG_ENUM))
        state.Stopped = cups.GetInteger(printerState, 0) == IPP_PSTATE_STOPPED;
    if (ipp_attribute_t* message =
            cups.FindAttribute(response, "printer-state-message", IPP_TAG_ZERO))
        state.Reason = QString::fromUtf8(cups.GetString(message, 0, nullptr)).trimmed();
    cups.Delete(response);
    return state;
}

} // namespace

namespace {

using THttp = std::unique_ptr<http_t, void (*)(http_t*)>;
using TDest = std::unique_ptr<cups_dest_t, void (*)(cups_dest_t*)>;

// A connection of our own to the spooler, every wait on it watched.
THttp ConnectToSpooler(TWatch& watch) {
    const TCups& cups = Cups();
    watch.NextStep();
    int connectCancel = 0;
    THttp http(cups.Connect(cups.Server(), cups.Port(), nullptr, AF_UNSPEC, cups.Encryption(), 1,
                            watch.StepTimeoutMs, &connectCancel),
               cups.Close);
    if (!http)
        Refuse(QStringLiteral("Der Druckdienst ist nicht erreichbar"));
    // Waits wake every fifth of a second to look at the watch.
    cups.SetTimeout(http.get(), 0.2, OnSilence, &watch);
    return http;
}

// Whether the spooler answers at all, knows the printer, and lets it print.
void CheckPrinterReady(http_t* http, const QByteArray& name, TWatch& watch) {
    watch.NextStep();
    const TPrinterState state = AskPrinterState(http, name);
    watch.Check();
    if (!state.Answered && SpoolerUnreachable())
        Refuse(QStringLiteral("Der Druckdienst ist nicht erreichbar"));
    if (!state.Known)
        throw EAppError(
            QStringLiteral("Den Drucker \u201e%1\u201c gibt es nicht (mehr)").arg(watch.Printer));
    // A stopped queue would keep the job until someone starts it again, perhaps much later
    // and unattended: the user hears why instead.
    if (state.Stopped)
        throw EAppError(QStringLiteral("Der Drucker \u201e%1\u201c ist angehalten: %2")
                            .arg(watch.Printer, state.Reason.isEmpty()
                                                    ? QStringLiteral("ohne Angabe eines Grundes")
                                                    : state.Reason));
}

// The printer with the user's saved settings for it.
TDest SavedPrinter(http_t* http, const QByteArray& name, const QByteArray& instance,
                   TWatch& watch) {
    watch.NextStep();
    TDest dest(Cups().GetNamedDest(http, name.constData(),
                                   instance.isEmpty() ? nullptr : instance.constData()),
               [](cups_dest_t* d) { Cups().FreeDests(1, d); });
    if (!dest) {
        watch.Check();
        if (SpoolerUnreachable())
            Refuse(QStringLiteral("Der Druckdienst ist nicht erreichbar"));
        throw EAppError(
            QStringLiteral("Den Drucker \u201e%1\u201c gibt es nicht (mehr)").arg(watch.Printer));
    }
    return dest;
}

// The job's options: the printer's saved ones, the job's own, then its paper, orientation,
// copies and colour.
class TJobOptions {
public:
    TJobOptions(const cups_dest_t& dest, const TPrintJob& job) {
        for (int i = 0; i < dest.num_options; ++i)
            Add(dest.options[i].name, dest.options[i].value);
        for (const auto& [option, value] : job.Options)
            Add(option.constData(), value.constData());
        const QSizeF paper =
            job.PaperMm.width() <= job.PaperMm.height() ? job.PaperMm : job.PaperMm.transposed();
        if (const pwg_media_t* media =
                Cups().MediaForSize(qRound(paper.width() * 100), qRound(paper.height() * 100)))
            Add("media", media->pwg);
        Add("orientation-requested", job.Landscape ? "4" : "3");
        Add("copies", QByteArray::number(std::max(1, job.Copies)).constData());
        Add("print-color-mode", job.Colour ? "color" : "monochrome");
    }
    ~TJobOptions() { Cups().FreeOptions(FCount, FOptions); }
    TJobOptions(const TJobOptions&) = delete;
    TJobOptions& operator=(const TJobOptions&) = delete;

    int Count() const { return FCount; }
    cups_option_t* Options() const { return FOptions; }

private:
    void Add(const char* name, const char* value) {
        FCount = Cups().AddOption(name, value, FCount, &FOptions);
    }

    int FCount = 0;
    cups_option_t* FOptions = nullptr;
};

int CreateJob(http_t* http, const QByteArray& name, const QByteArray& title,
              const TJobOptions& options, TWatch& watch) {
    watch.NextStep();
    const int id = Cups().CreateJob(http, name.constData(), title.constData(), options.Count(),
                                    options.Options());
    if (id == 0) {
        watch.Check();
        Refuse(QStringLiteral("Der Drucker \u201e%1\u201c nimmt den Druckauftrag nicht an")
                   .arg(watch.Printer));
    }
    return id;
}

// Withdraws a job after a failed step and says why: a cancel or a silent spooler as such,
// anything else in the spooler's words as the second argument of what.
[[noreturn]] void WithdrawJob(http_t* http, const QByteArray& name, int id, TWatch& watch,
                              const QString& what) {
    const QString error = LastSpoolerError();
    const bool cancelled = watch.Cancelled || watch.CancelAsked();
    const bool timedOut = watch.TimedOut;
    const std::atomic<bool>* cancel = watch.Cancel;
    // Withdrawn in a step of its own, so that a cancel does not cut the withdrawal short.
    watch.Cancel = nullptr;
    watch.TimedOut = watch.Cancelled = false;
    watch.Step.restart();
    Cups().CancelJob(http, name.constData(), id, 0);
    watch.Cancelled = cancelled;
    watch.TimedOut = timedOut;
    watch.Cancel = cancel;
    watch.Check();
    throw EAppError(what.arg(watch.Printer, error));
}

void SendDocument(http_t* http, const QByteArray& name, int id, const QByteArray& title,
                  const QByteArray& pdf, TWatch& watch) {
    const TCups& cups = Cups();
    watch.NextStep();
    if (cups.StartDocument(http, name.constData(), id, title.constData(), CUPS_FORMAT_PDF, 1) !=
        HTTP_STATUS_CONTINUE)
        WithdrawJob(http, name, id, watch,
                    QStringLiteral("Der Druckauftrag f\u00fcr \u201e%1\u201c konnte nicht "
                                   "gestartet werden: %2"));
    // The document goes in pieces, so that a cancel is seen between them.
    bool sent = true;
    for (qsizetype at = 0; sent && at < pdf.size(); at += 64 * 1024) {
        if (watch.CancelAsked())
            WithdrawJob(http, name, id, watch, QString());
        watch.Step.restart();
        const auto piece =
            static_cast<std::size_t>(std::min<qsizetype>(64 * 1024, pdf.size() - at));
        sent = cups.WriteRequestData(http, pdf.constData() + at, piece) == HTTP_STATUS_CONTINUE;
    }
    watch.NextStep();
    const ipp_status_t finished = cups.FinishDocument(http, name.constData());
    if (!sent || finished > IPP_STATUS_OK_EVENTS_COMPLETE)
        WithdrawJob(http, name, id, watch,
                    QStringLiteral("Der Druckauftrag f\u00fcr \u201e%1\u201c ist nicht "
                                   "vollst\u00e4ndig beim Drucker angekommen: %2"));
}

} // namespace

void SubmitPdfJob(const TPrintJob& job, const QByteArray& pdf, const std::atomic<bool>* cancel) {
    if (job.Printer.isEmpty())
        throw EAppError(QStringLiteral("Es ist kein Drucker ausgew\u00e4hlt"));
    const QByteArray name = job.Printer.section(u'/', 0, 0).toUtf8();
    const QByteArray instance = job.Printer.section(u'/', 1).toUtf8();
    const QByteArray title = job.Title.toUtf8();

    TWatch watch;
    watch.Printer = job.Printer;
    watch.Cancel = cancel;
    watch.StepTimeoutMs = std::max(1, job.StepTimeoutMs);
    watch.Step.start();
    const THttp http = ConnectToSpooler(watch);
    CheckPrinterReady(http.get(), name, watch);
    const TDest dest = SavedPrinter(http.get(), name, instance, watch);
    const TJobOptions options(*dest, job);
    const int id = CreateJob(http.get(), name, title, options, watch);
    SendDocument(http.get(), name, id, title, pdf, watch);
}

bool SpoolerSilent(int timeoutMs, const std::atomic<bool>* cancel) {
    const TCups* cups = nullptr;
    try {
        cups = &Cups();
    } catch (const EAppError&) {
        return false; // no spooler library: the dialog offers files only, and asks no one
    }
    TWatch watch;
    watch.Cancel = cancel;
    watch.StepTimeoutMs = std::max(1, timeoutMs);
    watch.Step.start();
    int connectCancel = 0;
    std::unique_ptr<http_t, void (*)(http_t*)> http(
        cups->Connect(cups->Server(), cups->Port(), nullptr, AF_UNSPEC, cups->Encryption(), 1,
                      watch.StepTimeoutMs, &connectCancel),
        cups->Close);
    if (watch.CancelAsked())
        throw EPrintCancelled(QStringLiteral("Der Druckdialog wurde abgebrochen"));
    if (!http)
        return watch.Step.elapsed() >= watch.StepTimeoutMs; // refused at once: none running
    cups->SetTimeout(http.get(), 0.2, OnSilence, &watch);
    // The question the dialog asks first: the default printer.
    ipp_t* response = cups->DoRequest(http.get(), cups->NewRequest(IPP_OP_CUPS_GET_DEFAULT), "/");
    if (response)
        cups->Delete(response);
    if (watch.Cancelled || watch.CancelAsked())
        throw EPrintCancelled(QStringLiteral("Der Druckdialog wurde abgebrochen"));
    return !response && watch.TimedOut;
}

} // namespace platform
