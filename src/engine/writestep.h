#pragma once

#include "engine/runoptions.h"
#include "pdf/pdfoutputdocument.h"
#include "system/result.h"

#include <QStringList>

namespace sorrelin {

class RunState;

// How a run's PDFs are written: its passwords and permissions. A user password without an
// owner password gets a random owner password for the whole run, so nobody who can open a
// file can lift its restrictions; the recompression re-encrypts with the same one.
PdfSecurity runsecurity(const RunOptions &options);

// The document information of a split row's PDF, or of the merged PDF.
PdfDocumentInfo rowinfo(const RunOptions &options);
PdfDocumentInfo mergedinfo(const RunOptions &options);

// Writes `document` to `path` (never onto one of `protectedPaths`), then recompresses it and
// patches its version, with hand-overs between. A failed write comes back as a failure and
// the file stays as it was. With `mayAppend` the new pages may be appended to the file
// written before (see PdfOutputDocument::write). qf runs only when the pages the write put in
// the file show an image it may still change, perl only when the header is not the run's
// version: a pass that cannot change the file does not run.
Status writestep(PdfOutputDocument &document, const QString &path, const RunOptions &options,
                 const PdfSecurity &security, const QStringList &protectedPaths, bool mayAppend = false);

// The end of a split row with PDF output: its " is being Saved" line, then recompression and
// version patch once more (none when `path` is empty or not there: the row has no file), each
// only when it may change the file `document` wrote there. A failed step is logged, and fails
// the pass; the file stays valid.
Status finishingpass(RunState &state, const QString &path, const QString &outputName, const RunOptions &options,
                     const PdfSecurity &security, const PdfOutputDocument &document);

// The last recompression and version patch of the file `document` wrote, each failed step logged.
Status finishfile(RunState &state, const QString &path, const RunOptions &options, const PdfSecurity &security,
                  const PdfOutputDocument &document);

// Tests compare the passes as they run with the passes run after every step, as they once were.
void setpassesforcedfortests(bool forced);

} // namespace sorrelin
