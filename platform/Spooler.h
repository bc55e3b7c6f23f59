// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Handing finished documents to the system's print spooler, with every refusal reported.

#include "platform/Errors.h"

#include <QByteArray>
#include <QSizeF>
#include <QString>
#include <atomic>
#include <utility>
#include <vector>

namespace platform {

struct TPrintJob {
    QString Printer; // the spooler's name for the printer, with "/instance" where one is chosen
    QString Title;   // the job's name in the printer's queue
    int Copies = 1;
    bool Colour = true;
    QSizeF PaperMm{210, 297}; // the paper asked for, portrait (width below height)
    bool Landscape = false;
    // Further job options in the spooler's names ("sides", "job-hold-until", "page-set",
    // ...), in order: one named again replaces the earlier one. They come after the printer's
    // saved settings and before the paper, orientation, copies and colour above.
    std::vector<std::pair<QByteArray, QByteArray>> Options;
    // How long the spooler may stay silent in any one step (connecting, asking for the
    // printer, creating the job, sending, finishing) before the job is given up.
    int StepTimeoutMs = 15000;
};

// The user stopped the sending of a job.
class EPrintCancelled : public EAppError {
public:
    using EAppError::EAppError;
};

// Sends a PDF document to the printer as one job and returns once the spooler has taken all
// of it. Throws EAppError with a German message naming the printer when the spooler cannot be
// reached or stays silent for a step's time-out, the printer does not exist (any more), is
// stopped (the spooler's message, such as a paper jam, is given) or does not accept the job.
// Safe to call from a thread other than the GUI thread; when cancel turns true, the sending
// stops within a fraction of a second with EPrintCancelled and the job is withdrawn.
void SubmitPdfJob(const TPrintJob& job, const QByteArray& pdf,
                  const std::atomic<bool>* cancel = nullptr);

// Whether the spooler is there but silent: it takes the connection and then leaves a simple
// question unanswered for timeoutMs. A spooler that answers, or none at all (not running,
// its library missing), is not silent; Qt's print dialog asks it on the GUI thread and waits
// as long as it takes, so it is opened only after this says no. Safe to call from a thread
// other than the GUI thread; throws EPrintCancelled when cancel turns true.
bool SpoolerSilent(int timeoutMs, const std::atomic<bool>* cancel = nullptr);

} // namespace platform
