// sorrelin-manual SOURCE.html OUT.pdf: lays the manual's HTML out on A4 pages and writes it as
// a PDF. OUT.pdf appears only when it was written in full.
#include "system/savefile.h"
#include "version.h"

#include <QBuffer>
#include <QFile>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QTextDocument>

#include <cstdio>

// Exits with 2 for a wrong argument count, 1 when the source can't be opened or the result can't
// be saved, and 0 otherwise.
int main(int argc, char **argv)
{
    // Must exist before any font or text layout is used; it also takes Qt's own options out of the
    // arguments, so the count below sees only the rest.
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: sorrelin-manual SOURCE.html OUT.pdf\n");
        return 2;
    }
    QFile source(args.at(1));
    if (!source.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "sorrelin-manual: cannot read %s\n", qPrintable(args.at(1)));
        return 1;
    }
    const QString html = QString::fromUtf8(source.readAll());

    // Declared outside the block because the writer keeps only a pointer to it; the block ends the
    // writer before the bytes are read.
    QBuffer pdf;
    pdf.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&pdf);
        writer.setTitle(QStringLiteral("Sorrelin Help"));
        writer.setCreator(QString::fromLatin1(sorrelin::kProductName));
        writer.setResolution(300);
        // A4 is 210 x 297 mm, so these margins leave 170 x 257 mm to paint on.
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(20, 20, 20, 20),
                                         QPageLayout::Millimeter));
        QTextDocument document;
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPointSizeF(10.5);
        // Applies where the HTML sets no font itself.
        document.setDefaultFont(font);
        document.setHtml(html);
        document.print(&writer);
    }
    const sorrelin::Status written = sorrelin::savewholefile(args.at(2), pdf.data().constData(), pdf.data().size());
    if (!written.ok()) {
        std::fprintf(stderr, "sorrelin-manual: %s\n", qPrintable(written.error()));
        return 1;
    }
    return 0;
}
