#include "pagefiles.h"

#include "engine/runstate.h"
#include "engine/runtexts.h"
#include "engine/statuslines.h"
#include "imaging/jpegcodec.h"
#include "imaging/pngcodec.h"
#include "pdftools/pdftools.h"
#include "system/pause.h"
#include "version.h"

#include <QFileInfo>

#include <cmath>

namespace sorrelin {

QString canonicalfile(const QString &path)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    // The canonical path is empty for a file that does not exist, as is usual for a new page file;
    // the absolute path then stands in for it.
    return canonical.isEmpty() ? QFileInfo(path).absoluteFilePath() : canonical;
}

Status savepagefile(RunState &state, const Picture &picture, const QString &path, const RunOptions &options,
                    const QSet<QString> &inputFiles)
{
    if (inputFiles.contains(canonicalfile(path)))
        return Status::failure(QStringLiteral("%1 is one of the inputs").arg(path));

    state.beforewriting(path);
    const QString fileName = QFileInfo(path).fileName();
    if (options.imageformat == OutputFormat::Jpg) {
        JpegSettings settings;
        settings.quality = options.ppquality;
        settings.progressive = true;
        settings.optimizeCoding = true;
        settings.dctMethod = 2;
        settings.writeResolution = false; // the stamp below gives it, from the run's options
        const Status written = writejpeg(picture, path, settings);
        if (!written.ok())
            return written;
        state.logline(savingline(fileName));
        handover("page file saved");
        // The picture is saved; a stamp that fails costs its metadata only, not the page.
        (void)qpdfencryptor::updateexif(path, {options.mdotsperinch, options.pauthor, options.ptitle, options.psubject,
                                               qpdfencryptor::exifsoftware(QString::fromLatin1(kVersionText))});
        return Status::success();
    }
    if (options.imageformat == OutputFormat::Png) {
        const Status written = writepng(picture, path);
        if (!written.ok())
            return written;
        state.logline(savingline(fileName));
        handover("page file saved");
    }
    return Status::success();
}

} // namespace sorrelin
