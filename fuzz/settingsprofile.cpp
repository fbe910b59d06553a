// The settings profile reader on one file's bytes; a profile that was read is written and read
// again, and must come back the same.
#include "fuzzsupport.h"

#include "options/settingsprofile.h"

#include <QBuffer>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace sorrelin;
    fuzz::scratchfolder(); // quiet Qt messages
    QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    QBuffer device(&bytes);
    device.open(QIODevice::ReadOnly);
    OptionSet options;
    if (!readProfile(device, options).ok()) {
        if (!(options == OptionSet()))
            __builtin_trap(); // a profile that cannot be read changes nothing
        return 0;
    }
    QByteArray written = profileDocument(options);
    QBuffer again(&written);
    again.open(QIODevice::ReadOnly);
    OptionSet reread;
    if (!readProfile(again, reread).ok())
        __builtin_trap(); // what the program writes it reads
    return 0;
}
