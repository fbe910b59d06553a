// sorrelin-preview-bench [--keep DIR]
//
// Times the preview as a user meets it: makes a 300-dpi A4 scan TIFF, a 50-page PDF of
// 150-dpi page images, a 4000 x 3000 JPEG and an A0 drawing, lists them in a main window and
// selects each row in turn, then picks page 25 of the long PDF and opens the full-page view of
// the A0 page. For each step it prints the time until the picture is there and the longest the
// event loop went without turning meanwhile (a 1 ms timer measures the gaps). Run it under a
// display or with QT_QPA_PLATFORM=offscreen.

#include "imaging/jpegcodec.h"
#include "mainwindow/filelistview.h"
#include "mainwindow/mainwindow.h"
#include "mainwindow/scripteddialogs.h"
#include "preview/pagepreview.h"
#include "preview/previewpane.h"
#include "preview/previewwindow.h"
#include "system/credentialstore.h"
#include "system/preferences.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <tiffio.h>

#include <algorithm>
#include <cstdio>
#include <functional>

using namespace sorrelin;

namespace {

// A grey A4 page at 300 dpi with text-like noise, LZW in strips of 16 rows, as scanners write.
bool writescan(const QString &path)
{
    // A4 is 210 x 297 mm: 210 / 25.4 * 300 gives 2480 pixels and 297 / 25.4 * 300 gives 3508, so
    // the size agrees with the resolution tags set below.
    const int width = 2480, height = 3508;
    TIFF *tif = TIFFOpen(QFile::encodeName(path).constData(), "w");
    if (!tif)
        return false;
    // TIFFSetField takes variable arguments, so the casts give each tag the type libtiff reads for
    // it. The layout tags have to be in place before the first scanline is written, as the strips
    // and the codec are set up from them.
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(width));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(height));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t(8));
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(1));
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, uint16_t(PHOTOMETRIC_MINISBLACK));
    TIFFSetField(tif, TIFFTAG_COMPRESSION, uint16_t(COMPRESSION_LZW));
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, uint32_t(16));
    TIFFSetField(tif, TIFFTAG_XRESOLUTION, 300.0f);
    TIFFSetField(tif, TIFFTAG_YRESOLUTION, 300.0f);
    TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, uint16_t(RESUNIT_INCH));
    // The seed is fixed, so the noise, and with it the compressed size and the decoding work, is
    // the same in each run and timings can be compared.
    QRandomGenerator rng(12345);
    std::vector<unsigned char> row(static_cast<size_t>(width));
    bool ok = true;
    for (int y = 0; y < height && ok; ++y) {
        // Bands of 40 rows alternate between text and blank paper inside a margin of 200 pixels.
        // Row 240 has 240 / 40 = 6, even, so rows 240 to 279 carry text and 280 to 319 are blank.
        // Rows 201 to 239 fall in band 5 and stay blank too.
        const bool line = (y / 40) % 2 == 0 && y > 200 && y < height - 200;
        for (int x = 0; x < width; ++x)
            row[size_t(x)] = static_cast<unsigned char>(
                line && x > 200 && x < width - 200 && rng.bounded(4) == 0 ? rng.bounded(60) : 235 + rng.bounded(20));
        // A failed row ends the loop through `ok`, but the handle is still closed below before the
        // result is returned.
        ok = TIFFWriteScanline(tif, row.data(), uint32_t(y), 0) == 1;
    }
    TIFFClose(tif);
    return ok;
}

// Red rises from left to right and green from top to bottom, both from 0 to 254 at the sizes used
// here. Blue is noise from 128 to 159, which keeps the JPEG from shrinking to almost nothing. The
// fixed seed makes the same size give the same picture.
QImage photo(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB888);
    QRandomGenerator rng(777);
    for (int y = 0; y < height; ++y) {
        // Rows are reached through scanLine because QImage pads them to 4 bytes: 1275 pixels take
        // 3825 bytes, but the next row starts at 3828.
        uchar *line = image.scanLine(y);
        for (int x = 0; x < width; ++x) {
            line[3 * x] = uchar(x * 255 / width);
            line[3 * x + 1] = uchar(y * 255 / height);
            line[3 * x + 2] = uchar(128 + rng.bounded(32));
        }
    }
    return image;
}

// `pages` pages, each one 150-dpi JPEG image over the whole page (Letter), or a drawn page.
bool writepdf(const QString &path, int pages, const QByteArray &jpeg, QSize imageSize, QSizeF pageSize, bool drawing)
{
    try {
        QPDF pdf;
        pdf.emptyPDF();
        QPDFPageDocumentHelper helper(pdf);
        QPDFObjectHandle image;
        if (!drawing) {
            // One stream serves all the pages, so the file holds the JPEG once however many pages
            // refer to it. The order matters: the new dictionary has no /Length, and
            // replaceStreamData then sets it from the data, together with /Filter.
            image = QPDFObjectHandle::newStream(&pdf, jpeg.toStdString());
            image.replaceDict(QPDFObjectHandle::parse(
                "<< /Type /XObject /Subtype /Image /Width " + std::to_string(imageSize.width()) + " /Height " +
                std::to_string(imageSize.height()) +
                " /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /DCTDecode >>"));
            image.replaceStreamData(jpeg.toStdString(), QPDFObjectHandle::parse("/DCTDecode"),
                                    QPDFObjectHandle::newNull());
        }
        const std::string w = std::to_string(int(pageSize.width())), h = std::to_string(int(pageSize.height()));
        for (int n = 0; n < pages; ++n) {
            std::string content;
            if (drawing) {
                // The drawing is 400 overlapping grey rectangles climbing from the bottom left
                // corner, in seven shades from 0 to 0.6. The last starts at x = 399 * 6 = 2394 and
                // y = 3192, so they span the A0 page of 2384 x 3370 points.
                for (int i = 0; i < 400; ++i)
                    content += std::to_string(i % 7 * 0.1) + " g " + std::to_string(i * 6) + " " +
                               std::to_string(i * 8) + " 200 150 re f ";
            } else {
                // An image is drawn into the unit square, so the matrix stretches it over the
                // page. 1275 pixels across 612 points (8.5 inches) make 150 dpi.
                content = "q " + w + " 0 0 " + h + " 0 0 cm /Im0 Do Q";
            }
            QPDFObjectHandle page = pdf.makeIndirectObject(
                QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 " + w + " " + h + "] /Resources << >> >>"));
            if (!drawing) {
                QPDFObjectHandle xobjects = QPDFObjectHandle::newDictionary();
                xobjects.replaceKey("/Im0", image);
                // getKey hands back a handle to the page's own dictionary, so this change shows in
                // the page without storing /Resources again.
                page.getKey("/Resources").replaceKey("/XObject", xobjects);
            }
            page.replaceKey("/Contents", QPDFObjectHandle::newStream(&pdf, content));
            // `false` appends the page at the end, so the pages keep the order of the loop.
            helper.addPage(page, false);
        }
        // The encoded name is kept in a variable so that the pointer handed to the writer stays
        // valid while it works.
        const QByteArray name = QFile::encodeName(path);
        QPDFWriter writer(pdf, name.constData());
        writer.write();
        return true;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return false;
    }
}

// Runs `step`, then turns the event loop until `done` says so; returns the wall time and the
// longest gap between two turns of a 1 ms timer.
struct Timing
{
    qint64 ms = 0;
    // This counts the time inside the step itself as well as the gaps between timer turns after
    // it.
    qint64 blockedMs = 0;
};

// There is no time limit: if `done` never becomes true, this does not return. `done` is asked
// about once a millisecond and only between events, so a long event delays the answer and is part
// of the time.
Timing measure(const std::function<void()> &step, const std::function<bool()> &done)
{
    QElapsedTimer clock, gap;
    qint64 worst = 0;
    QTimer ticker;
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] { worst = std::max(worst, gap.restart()); });
    ticker.start();
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(1);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (done())
            loop.quit();
    });
    // Events left over from earlier steps are handled before the clocks start, so that they are
    // not charged to this one.
    QCoreApplication::processEvents();
    clock.start();
    gap.start();
    step();
    // The gap is read here but not restarted, so it runs on to the first tick. A step of 30 ms
    // followed by an event of 20 ms counts as one block of 50 ms.
    worst = std::max(worst, gap.elapsed());
    // Polling starts after the step, so `done` is not asked while the step is still running, even
    // if the step turns the event loop itself.
    poll.start();
    loop.exec();
    worst = std::max(worst, gap.elapsed());
    return {clock.elapsed(), worst};
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QTemporaryDir temp;
    QString folder = temp.path();
    const QStringList args = app.arguments();
    // `--keep` as the last argument, with no folder after it, is passed over and the temporary
    // folder is used. That one is removed when `temp` goes out of scope; a kept folder stays.
    if (const qsizetype at = args.indexOf(QStringLiteral("--keep")); at >= 0 && at + 1 < args.size()) {
        folder = args[at + 1];
        QDir().mkpath(folder);
    }
    QTextStream out(stdout);

    QByteArray pageJpeg;
    {
        const QString tmp = folder + QStringLiteral("/page.jpg");
        // 1275 x 1650 is Letter at 150 dpi (8.5 * 150 by 11 * 150). The picture goes through a
        // file because writejpeg writes to a path, and its bytes are read back for the PDF pages.
        if (!writejpeg(Picture::fromImage(photo(1275, 1650)), tmp, {}).ok())
            return 1;
        QFile file(tmp);
        file.open(QIODevice::ReadOnly);
        pageJpeg = file.readAll();
    }
    if (!writescan(folder + QStringLiteral("/scan-a4-300dpi.tif")) ||
        !writepdf(folder + QStringLiteral("/fifty-pages.pdf"), 50, pageJpeg, {1275, 1650}, {612, 792}, false) ||
        !writejpeg(Picture::fromImage(photo(4000, 3000)), folder + QStringLiteral("/photo-4000x3000.jpg"), {}).ok() ||
        !writepdf(folder + QStringLiteral("/drawing-a0.pdf"), 1, {}, {}, {2384, 3370}, true)) {
        std::fprintf(stderr, "sorrelin-preview-bench: the corpus cannot be written in %s\n", qPrintable(folder));
        return 1;
    }

    // The services hold the addresses of these three objects. They are declared before the window,
    // so they are destroyed after it.
    ScriptedDialogs dialogs;
    JsonPreferences preferences(folder + QStringLiteral("/preferences.json"));
    MemoryCredentialStore credentials;
    MainWindowServices services;
    services.preferences = &preferences;
    services.credentials = &credentials;
    services.dialogs = &dialogs;
    mainwindow window(std::move(services));
    window.show();
    PagePreview &preview = window.preview();

    const struct
    {
        const char *name;
        const char *pages;
    } rows[] = {
        {"scan-a4-300dpi.tif", "1"}, {"fifty-pages.pdf", "50"}, {"photo-4000x3000.jpg", "1"}, {"drawing-a0.pdf", "1"}};
    // Rows are appended in the order of the array, because the loop below selects row i and
    // reports it under the name rows[i].
    for (const auto &row : rows)
        window.list().setTag(window.list().appendRow(QLatin1String(row.name), QLatin1String(row.pages),
                                                     QStringLiteral("1"), folder + u'/'),
                             kTagNotTiled.toString());

    auto report = [&](const QString &what, const Timing &t) {
        out << what << ": picture after " << t.ms << " ms, event loop blocked at most " << t.blockedMs << " ms\n";
        out.flush();
    };
    // Both halves are needed with the clear() before each selection: a pane that is not pending
    // may still be empty, and a picture left from the row before would end the wait at once.
    const auto panedone = [&] { return !preview.panePending() && window.previewpic->hasPicture(); };
    for (int i = 0; i < int(std::size(rows)); ++i) {
        window.previewpic->clear();
        report(QStringLiteral("select %1").arg(QLatin1String(rows[i].name)),
               measure([&] { window.Listbox1->selectRow(i); }, panedone));
        // Row 1 is the 50-page PDF and is still selected here; index 24 counts from 0. The pane is
        // not cleared for this step, so only the pending flag is asked.
        if (i == 1)
            report(QStringLiteral("page 25 of %1").arg(QLatin1String(rows[i].name)),
                   measure([&] { window.viewpageno->setCurrentIndex(24); }, [&] { return !preview.panePending(); }));
    }
    // The drawing is the last row selected above, so it is the page this view opens. The view's
    // pointer is tested before its picture is asked for.
    report(
        QStringLiteral("full-page view of drawing-a0.pdf (288 dpi, capped)"),
        measure([&] { preview.fullpageview(); },
                [&] { return !preview.bigviewPending() && preview.fullview() && preview.fullview()->hasPicture(); }));
    if (preview.fullview()) {
        const QSize size = preview.fullview()->picture().size();
        out << "  full-page picture " << size.width() << " x " << size.height() << "\n";
        // Its painting, and the smooth copy at the fitted zoom made meanwhile.
        QElapsedTimer settle;
        settle.start();
        // The step is empty: this only watches the event loop until `settle` passes 2 s.
        const Timing painted = measure([] {}, [&] { return settle.elapsed() > 2000; });
        out << "  the next 2 s (painting the view): event loop blocked at most " << painted.blockedMs << " ms\n";
        preview.fullview()->zoomIn();
        // `settle` is not restarted, so 4000 is counted from its start and leaves about 2 s after
        // the first watch.
        const Timing zoomed = measure([] {}, [&] { return settle.elapsed() > 4000; });
        out << "  one zoom step and 2 s after: event loop blocked at most " << zoomed.blockedMs << " ms\n";
    }
    window.hide();
    return 0;
}
