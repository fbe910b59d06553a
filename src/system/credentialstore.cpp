/*
 * Keeps text items under keys, either in the user's keychain or in a map in memory. On the
 * keychain path read, write and remove all go through run(), which turns one asynchronous
 * QtKeychain job into a blocking call by spinning a local event loop until the job reports or a
 * timer fires. A job that outlasts the timer is left running and remembered, and while it exists
 * run() refuses new work. The in-memory store logs each call before anything else, then either
 * returns an injected failure or works on its map.
 */
#include "system/credentialstore.h"

#include <QEventLoop>
#include <QTimer>

#include <qt6keychain/keychain.h>

#include <optional>

namespace sorrelin {

namespace {

Result<QString> failed(const QString &why)
{
    return Result<QString>::failure(why);
}

Result<QString> notfound()
{
    return Result<QString>::failure(QStringLiteral("no such item"), FailureKind::NotFound);
}

} // namespace

KeychainCredentialStore::KeychainCredentialStore(const QString &service, std::chrono::milliseconds timeLimit)
    : m_service(service), m_timeLimit(timeLimit)
{
}

KeychainCredentialStore::~KeychainCredentialStore() = default;

Result<QString> KeychainCredentialStore::read(const QString &key)
{
    return run(Operation::Read, key, QString());
}

Status KeychainCredentialStore::write(const QString &key, const QString &text)
{
    return run(Operation::Write, key, text).status();
}

Status KeychainCredentialStore::remove(const QString &key)
{
    return run(Operation::Remove, key, QString()).status();
}

Result<QString> KeychainCredentialStore::run(Operation operation, const QString &key, const QString &text)
{
    // m_pending is a QPointer, so it turns null by itself once the late job is deleted, and calls
    // are accepted again without a reset here.
    if (m_pending)
        return failed(QStringLiteral("the keychain has not answered an earlier request"));

    QKeychain::Job *job = nullptr;
    switch (operation) {
    case Operation::Read:
        job = new QKeychain::ReadPasswordJob(m_service);
        break;
    case Operation::Write: {
        auto *writeJob = new QKeychain::WritePasswordJob(m_service);
        writeJob->setTextData(text);
        job = writeJob;
        break;
    }
    case Operation::Remove:
        job = new QKeychain::DeletePasswordJob(m_service);
        break;
    }
    // Never a plain-text file in place of the keychain.
    job->setInsecureFallback(false);
    // The job is deleted by hand below; left to delete itself on finishing, it would be freed
    // twice.
    job->setAutoDelete(false);
    job->setKey(key);

    // Empty means no reply yet, which keeps a timeout apart from a job that finished with an
    // error.
    std::optional<Result<QString>> answer;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    // The loop is the receiver: the connection ends with this call, whenever the job finishes.
    QObject::connect(job, &QKeychain::Job::finished, &loop, [&](QKeychain::Job *done) {
        switch (done->error()) {
        case QKeychain::NoError:
            answer = Result<QString>::success(
                operation == Operation::Read ? static_cast<QKeychain::ReadPasswordJob *>(done)->textData() : QString());
            break;
        case QKeychain::EntryNotFound:
            // Removing an item that is not there leaves the store as asked.
            answer = operation == Operation::Read ? notfound() : Result<QString>::success(QString());
            break;
        default:
            answer = failed(done->errorString());
            break;
        }
        loop.quit();
    });
    // Started before the job, so time spent inside start() counts towards the limit.
    timer.start(m_timeLimit);
    job->start();
    // A job may finish inside start(). quit() does nothing to a loop that is not running yet, so
    // entering exec() then would wait out the whole limit, 10000 ms by default, with the answer
    // already there.
    if (!answer)
        loop.exec(QEventLoop::ExcludeUserInputEvents);

    if (!answer) {
        // The backend may still call back into the job, so it must live until it finishes.
        job->setAutoDelete(true);
        m_pending = job;
        return failed(QStringLiteral("the keychain did not answer within %1 ms").arg(m_timeLimit.count()));
    }
    // finished() has been delivered in full by now, and QtKeychain no longer refers to the job.
    delete job;
    return *answer;
}

Result<QString> MemoryCredentialStore::read(const QString &key)
{
    calls << QStringLiteral("read ") + key;
    if (failReads)
        return failed(QStringLiteral("injected read failure"));
    const auto it = items.constFind(key);
    if (it == items.cend())
        return notfound();
    return Result<QString>::success(it.value());
}

Status MemoryCredentialStore::write(const QString &key, const QString &text)
{
    calls << QStringLiteral("write ") + key;
    if (failWrites)
        return Status::failure(QStringLiteral("injected write failure"));
    items.insert(key, text);
    return Status::success();
}

Status MemoryCredentialStore::remove(const QString &key)
{
    calls << QStringLiteral("remove ") + key;
    if (failRemoves)
        return Status::failure(QStringLiteral("injected remove failure"));
    // An absent key is no failure here either: QMap::remove() then changes nothing, which matches
    // how run() treats EntryNotFound on a removal.
    items.remove(key);
    return Status::success();
}

} // namespace sorrelin
