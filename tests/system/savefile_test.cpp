// The one way a whole file is written beside its target and put in its place.
#include "support/files.h"
#include "support/fullfolder.h"
#include "system/filesink.h"
#include "system/savefile.h"
#include "system/tempfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <functional>

#include <sys/stat.h>

using namespace sorrelin;
namespace fx = sorrelin::fixtures;

namespace {

// The expected reason is built from the system's own text for the error, so the checks do not
// depend on its wording.
const QString kNoSpace = QString::fromLocal8Bit(std::strerror(ENOSPC));

// One way to save a whole file. The failure tests run every entry of kWriters through the same
// checks, so a new way to write is covered by adding a row.
struct Writer
{
    const char *name;
    std::function<Status(const QString &path, const QByteArray &bytes)> write;
};

// Below and above the 16 KiB a buffered QSaveFile kept back until its commit.
const QByteArray kSmall(300, 's');
const QByteArray kLarge(40000, 'l');

const Writer kWriters[] = {
    {"whole file",
     [](const QString &path, const QByteArray &bytes) { return savewholefile(path, bytes.constData(), bytes.size()); }},
    {"private contents",
     [](const QString &path, const QByteArray &bytes) {
         return replacecontents(path, bytes, BesideFile::Access::OwnerOnly);
     }},
    {"written in parts",
     [](const QString &path, const QByteArray &bytes) {
         BesideFile file(path);
         Status done = file.open();
         // 300 bytes go out in 3 writes and 40000 in 400, with qMin keeping a shorter last part
         // inside the data. The first failed write ends the loop and its status is returned
         // without a commit, so the target stays as it was and the temporary has to go when `file`
         // leaves scope.
         for (qsizetype at = 0; done.ok() && at < bytes.size(); at += 100)
             done = file.write(QByteArrayView(bytes.constData() + at, qMin<qsizetype>(100, bytes.size() - at)));
         return done.ok() ? file.commit() : done;
     }},
};

// The mask keeps the permission bits with setuid, setgid and sticky, and drops the file type. A
// failed stat gives -1, which no real mode equals, so a missing file cannot pass a comparison.
int mode(const QString &path)
{
    struct stat info;
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

} // namespace

TEST(SaveFile, AFullDiskKeepsTheEarlierFileSaysWhyAndLeavesNothing)
{
    fx::FullFolder full;
    ASSERT_TRUE(full.ok()) << full.why().toStdString();
    ASSERT_TRUE(fx::writeBytes(full.path("earlier.json"), "earlier contents"));
    ASSERT_TRUE(full.fill());
    // Listed after the filling, so the filler belongs to the expected entries and anything a
    // failed save leaves behind stands out.
    const QStringList before = fx::entries(full.path());
    for (const Writer &writer : kWriters) {
        for (const QByteArray &bytes : {kSmall, kLarge}) {
            // One target has contents to keep; the other does not exist, and a failed save must
            // not make it appear.
            for (const char *name : {"earlier.json", "new.json"}) {
                const Status saved = writer.write(full.path(name), bytes);
                EXPECT_FALSE(saved.ok()) << writer.name << " " << name << " " << bytes.size();
                EXPECT_TRUE(saved.error().contains(kNoSpace)) << saved.error().toStdString();
                EXPECT_EQ(fx::fileBytes(full.path("earlier.json")), "earlier contents") << writer.name;
                EXPECT_EQ(fx::entries(full.path()), before) << writer.name << " " << name;
            }
        }
    }
    // The message of a whole file names it.
    EXPECT_TRUE(savewholefile(full.path("earlier.json"), "x", 1).error().startsWith(full.path("earlier.json")));
}

TEST(SaveFile, AFailingWriteCancelsAtAnyPoint)
{
    // The write seam under every write: it fails at once, or after a first part went through.
    static std::atomic<long> allowed{0};
    static std::atomic<int> failure{0};
    // The lambda captures nothing, which lets it stand in as a plain function; that is why the two
    // values it reads are static.
    const auto failing = [](int fd, const void *data, size_t length) -> ssize_t {
        // Takes this write's length off the allowance, not below 0, and gets the value from
        // before. With 200 allowed, a write of 40000 bytes gets 200 through and the next one
        // fails; writes of 100 bytes succeed twice (200, then 100) and fail at the third.
        const long left = allowed.exchange(std::max(0L, allowed.load() - long(length)));
        if (left > 0) // a short write, then the failure at the next one
            return ::write(fd, data, std::min(length, size_t(left)));
        errno = failure.load();
        return -1;
    };
    QTemporaryDir dir;
    ASSERT_TRUE(fx::writeBytes(dir.filePath("earlier"), "earlier contents"));
    for (const Writer &writer : kWriters) {
        for (const int error : {ENOSPC, EIO, EDQUOT}) {
            for (const long first : {0L, 200L}) {
                allowed = first;
                failure = error;
                // The replacement stays in force until it is reset with null, so it is installed
                // around this one save only and the successful save further down goes through the
                // real call.
                FileSink::setwritecallfortests(failing);
                const Status saved = writer.write(dir.filePath("earlier"), kLarge);
                FileSink::setwritecallfortests(nullptr);
                EXPECT_FALSE(saved.ok()) << writer.name << " " << std::strerror(error) << " after " << first;
                EXPECT_TRUE(saved.error().contains(QString::fromLocal8Bit(std::strerror(error))))
                    << saved.error().toStdString();
                EXPECT_EQ(fx::fileBytes(dir.filePath("earlier")), "earlier contents");
                EXPECT_EQ(fx::entries(dir.path()), QStringList{"earlier"});
            }
        }
        // After all the failures an ordinary save to the same target must still work. The earlier
        // contents are then put back for the next writer's round.
        ASSERT_TRUE(writer.write(dir.filePath("earlier"), kSmall).ok()) << writer.name;
        EXPECT_EQ(fx::fileBytes(dir.filePath("earlier")), kSmall);
        ASSERT_TRUE(fx::writeBytes(dir.filePath("earlier"), "earlier contents"));
    }
}

TEST(SaveFile, PermissionsAreKeptOrPrivateFromTheStart)
{
    QTemporaryDir dir;
    ASSERT_TRUE(fx::writeBytes(dir.filePath("shared"), "x"));
    ASSERT_TRUE(QFile::setPermissions(dir.filePath("shared"), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                                  QFileDevice::ReadGroup | QFileDevice::WriteGroup));
    // 0660 has the group write bit, which a new file would lose under the common umask of 022
    // (leaving 0640). Finding it afterwards shows that the mode was taken over from the file
    // replaced.
    ASSERT_TRUE(savewholefile(dir.filePath("shared"), "y", 1).ok());
    EXPECT_EQ(mode(dir.filePath("shared")), 0660);

    // OwnerOnly overrides the mode of the existing file: 0660 becomes 0600.
    ASSERT_TRUE(replacecontents(dir.filePath("shared"), "secret", BesideFile::Access::OwnerOnly).ok());
    EXPECT_EQ(mode(dir.filePath("shared")), 0600);
    // The file is opened but neither written nor committed, so the mode is read from the temporary
    // itself. Tightening it only at the commit would leave the contents readable by others in the
    // meantime.
    BesideFile open(dir.filePath("new"), BesideFile::Access::OwnerOnly);
    ASSERT_TRUE(open.open().ok());
    EXPECT_EQ(mode(QFile::decodeName(open.temporarypath())), 0600) << "before a byte is in it";
}

TEST(SaveFile, ALinkStaysAndTheFileItPointsAtIsReplaced)
{
    QTemporaryDir dir;
    ASSERT_TRUE(fx::writeBytes(dir.filePath("real.json"), "old"));
    ASSERT_TRUE(QFile::link(dir.filePath("real.json"), dir.filePath("link.json")));
    ASSERT_TRUE(savewholefile(dir.filePath("link.json"), "new", 3).ok());
    // Renaming the temporary over the link's own path would turn the link into a regular file and
    // leave real.json old.
    EXPECT_TRUE(QFileInfo(dir.filePath("link.json")).isSymLink());
    EXPECT_EQ(fx::fileBytes(dir.filePath("real.json")), "new");
}

TEST(SaveFile, TemporaryNamesFitBesideEveryNameTheFileSystemTakes)
{
    QTemporaryDir dir;
    const QString cjk = QString::fromUtf8("\xe6\x96\x87"); // 3 bytes in UTF-8
    const QString names[] = {
        QStringLiteral("short.pdf"),
        QString(226, u'a'),                     // the first length whose temporary used to be too long
        cjk.repeated(82) + ".PDF",              // 250 bytes
        cjk.repeated(83) + ".PDF",              // 253 bytes
        QString(251, u'b') + ".pdf",            // 255 bytes, the most a name may have
        QStringLiteral("a") + cjk.repeated(84), // 253 bytes, the cut falls inside a character
    };
    for (const QString &name : names) {
        const QString target = dir.filePath(name);
        const QByteArray temporary = besidetemporarypath(target);
        const QByteArray own = temporary.mid(temporary.lastIndexOf('/') + 1);
        EXPECT_LE(own.size(), 255) << name.toStdString();
        // A character cut in half decodes to the replacement character, which encodes to other
        // bytes, so only a name made of whole characters survives the round trip.
        EXPECT_EQ(QString::fromUtf8(own).toUtf8(), own) << "whole characters only: " << own.constData();
        // At least the first 150 bytes of the target's name must be kept. In the last name, 1 + 49
        // * 3 = 148 bytes hold whole characters and byte 150 falls inside the next one, so
        // together with the check above the temporary has to go on to byte 151 or further.
        EXPECT_TRUE(own.startsWith('.' + name.toUtf8().left(qMin<qsizetype>(name.toUtf8().size(), 150))));
        EXPECT_NE(besidetemporarypath(target), temporary) << "a fresh name each time";

        const Status saved = savewholefile(target, "contents", 8);
        ASSERT_TRUE(saved.ok()) << saved.error().toStdString();
        EXPECT_EQ(fx::fileBytes(target), "contents");
        // Each target is removed, so a temporary left by any of the saves would show in the final
        // listing.
        ASSERT_TRUE(QFile::remove(target));
    }
    EXPECT_EQ(fx::entries(dir.path()), QStringList());
}
