#pragma once

#include "pdf/pdfappend.h"
#include "system/result.h"

namespace sorrelin::pdfappend {

// What the file held before an update: its length, its last xref section and its /Size.
struct BeforeUpdate
{
    qint64 size = 0;
    qint64 startxref = 0;
    int objectCount = 0;
};

// Reads back the incremental update that appendpages added to the file at facts.path, and
// nothing before it: its xref section lists the page tree and the objects numbered from the
// old /Size on, each entry leads to that object, whole and parsable (a stream framed by its
// length), no object refers past the new /Size, the trailer carries the file's /Root, /Info,
// /Encrypt and /ID with /Prev at the old xref section, and the page tree holds facts.kids.
// The file before the update was checked when it was written whole.
Status checkupdate(const WrittenFile &facts, const BeforeUpdate &before);

} // namespace sorrelin::pdfappend
