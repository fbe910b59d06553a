#pragma once

// Files for the preview's tests: PDF pages each filled with their own grey, and grey TIFFs
// whose pixels tell where they came from.

#include <QRect>
#include <QString>

#include <functional>

namespace sorrelin::fixtures {

// The grey that fills page `page` (from 1) of a shaded PDF.
int pageshade(int page);

struct ShadedPdf
{
    int pages = 1;
    double width = 612;
    double height = 792;
    QRect cropBox; // empty: none
};

// Every page is filled edge to edge with pageshade(its number).
bool writeShadedPdf(const QString &path, const ShadedPdf &options = ShadedPdf());

struct GreyTiff
{
    int width = 64;
    int height = 32;
    int pages = 1;
    int rowsPerStrip = 0; // 0: one strip
    int tileSize = 0;     // 0: strips
    int orientation = 1;  // ORIENTATION_TOPLEFT
    int compression = 1;  // COMPRESSION_NONE
    // The grey of the stored pixel (x, y) on page `page` (from 0).
    std::function<int(int x, int y, int page)> pixel = [](int x, int, int) { return x & 0xff; };
};

bool writeGreyTiff(const QString &path, const GreyTiff &options = GreyTiff());

} // namespace sorrelin::fixtures
