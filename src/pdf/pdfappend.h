#pragma once

#include "system/result.h"

#include <QByteArray>
#include <QString>

#include <qpdf/QPDFObjGen.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <map>
#include <string>
#include <sys/types.h>
#include <vector>

namespace sorrelin::pdfappend {

// What a whole write of a document left on disk: enough to add pages to that file as an
// incremental update (new objects, the page tree replaced, an xref section pointing back to
// the last one) instead of writing every page again.
struct WrittenFile
{
    // The file itself, to know it is still the one written: a recompression that replaces it
    // gives another inode, and the version patch keeps its length and its end.
    QString path;
    dev_t device = 0;
    ino_t inode = 0;
    qint64 size = 0;
    QByteArray tail;
    qint64 startxref = 0;

    // Its trailer and page tree, by the numbers of the written file.
    int objectCount = 0; // the trailer's /Size
    QPDFObjGen root, info, encrypt, pagesNode;
    std::string id0, id1;
    std::vector<int> kids;
    std::string fileKey; // AES-256 file key when encrypted
    std::string version; // the header version it was written with

    // The number each object of the document in memory has in the file: what new pages may
    // refer to by reference instead of writing it again.
    std::map<QPDFObjGen, int> numbers;

    // Which protection it was written with, and how many of the document's pages it holds.
    QString userPassword, ownerPassword, requestedOwner;
    bool allowCopy = false, allowPrint = false;
    int pages = 0;
    int updates = 0; // incremental updates appended since the whole write
};

// Reads the trailer and page tree of a just-written file (opened with `owner` when set).
// False when the file is not one pages can be appended to (nested page tree, no /ID ...).
bool readwritten(const char *name, const QString &owner, WrittenFile &facts);

// Takes the place of the file now at facts.path: its inode, size, end and last xref offset.
bool recordfile(WrittenFile &facts);

// Whether the file at facts.path is still exactly the one recorded.
bool unchangedondisk(const WrittenFile &facts);

// Appends `pages` (new pages of the document whose objects `facts.numbers` maps) to the
// recorded file as one incremental update: every object they reach (not through /Parent)
// that the file does not hold yet, strings and streams encrypted with the file key, streams
// as their raw data; then the page tree and an xref section pointing back to the last one.
// Brings `facts` up to date. On failure the file is cut back to its recorded length.
Status appendpages(const std::vector<QPDFPageObjectHelper> &pages, WrittenFile &facts);

} // namespace sorrelin::pdfappend
