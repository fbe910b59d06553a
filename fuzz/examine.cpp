// Input examination as the file list does it when files are added: the first byte picks the
// kind by the name's ending (TIFF, PDF, JPEG, PNG), the rest is the file. TIFF and PDF files
// are opened and counted; JPEG and PNG ones are examined by name alone.
#include "fuzzsupport.h"

#include "inputlist/examine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    static const char *const names[] = {"input.tif", "input.pdf", "input.jpg", "input.png"};
    const QString name = QString::fromLatin1(names[data[0] % 4]);
    sorrelin::fuzz::writeinput(name, data + 1, size - 1);
    const QString &folder = sorrelin::fuzz::scratchfolder();
    for (const auto adder : {sorrelin::Adder::AddFiles, sorrelin::Adder::AddFolder}) {
        const sorrelin::Examination result = sorrelin::examine(name, folder, adder);
        if (result.outcome == sorrelin::Examination::Added && result.row.range.isEmpty())
            __builtin_trap(); // every added row has a range text
    }
    return 0;
}
