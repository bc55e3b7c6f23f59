// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Pages to a printer as its print dialog left it: the job goes to the spooler as PDF, so that
// we learn whether it took the job, or into a file like every other file of ours.

#include "platform/Spooler.h"
#include "report/PageModel.h"

#include <QByteArray>
#include <functional>
#include <vector>

class QPrinter;

namespace report {

// Sends a finished job to the spooler; by default platform::SubmitPdfJob on the caller's
// thread. The preview sends it from a thread of its own.
using TSubmit = std::function<void(const platform::TPrintJob& job, const QByteArray& pdf)>;

// The spooler job for the printer as its print dialog left it: printer, copies, colour,
// paper and orientation, duplex, and every job option the dialog and the printer's
// properties set (hold, priority, billing, page set, banners, pages per sheet).
platform::TPrintJob PrintJobFor(const TPage& page, QPrinter& printer);

// PrintPage for several pages: the printer's page range picks from them (named after the
// first page's document).
void PrintPages(const std::vector<TPage>& pages, QPrinter& printer, const TSubmit& submit = {});

// Prints the page as the printer is set up (printer or PDF file, and the job as
// PrintJobFor takes it): a print job named after the page's document name. Throws
// platform::EAppError with a German message when the spooler does not take the whole job,
// and the creation error when printing into a file fails.
void PrintPage(const TPage& page, QPrinter& printer, const TSubmit& submit = {});

} // namespace report
