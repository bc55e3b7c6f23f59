// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Handing finished documents to the system's print spooler, with every refusal reported.

#include <QByteArray>
#include <QString>

namespace platform {

struct TPrintJob {
    QString Printer; // the spooler's name for the printer, with "/instance" where one is chosen
    QString Title;   // the job's name in the printer's queue
    int Copies = 1;
    bool Colour = true;
};

// Sends a PDF document to the printer as one job and returns once the spooler has taken all
// of it. Throws EAppError with a German message naming the printer when the spooler cannot be
// reached, the printer does not exist (any more) or it does not accept the job.
void SubmitPdfJob(const TPrintJob& job, const QByteArray& pdf);

} // namespace platform
