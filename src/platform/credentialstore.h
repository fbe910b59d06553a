#pragma once

#include <QMap>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <chrono>

namespace sorrelin {

// The system's secure credential store: one text item per key. Every call is synchronous and
// returns within the store's time limit.
class CredentialStore
{
public:
    enum class Status {
        Ok,
        NotFound, // read only: the store answered and holds no item for the key
        Failed,   // no store, refused, timed out, or any other error: nothing is known
    };

    struct Result
    {
        Status status = Status::Failed;
        QString text;  // the item's text after a successful read
        QString error; // why it failed, for diagnostics; never holds the secret

        bool ok() const { return status == Status::Ok; }
    };

    virtual ~CredentialStore() = default;

    virtual Result read(const QString &key) = 0;
    // Creates or replaces the item of `key`; an empty text is stored as such.
    virtual Result write(const QString &key, const QString &text) = 0;
    // Removes the item of `key`; Ok also when there was none.
    virtual Result remove(const QString &key) = 0;
};

// The service name under which Sorrelin keeps its items.
inline const QString kCredentialService = QStringLiteral("Sorrelin");

// The user's keychain through QtKeychain (Secret Service on Linux). QtKeychain's asynchronous
// jobs run in a local event loop (user input excluded) until they finish or the time limit
// passes; a job that timed out finishes and deletes itself later. QtKeychain runs one job at
// a time, so while a timed-out job is still pending, further calls fail at once.
// UI thread only.
class KeychainCredentialStore final : public CredentialStore
{
public:
    static constexpr std::chrono::milliseconds kDefaultTimeLimit{10000};

    explicit KeychainCredentialStore(const QString &service = kCredentialService,
                                     std::chrono::milliseconds timeLimit = kDefaultTimeLimit);
    ~KeychainCredentialStore() override;

    Result read(const QString &key) override;
    Result write(const QString &key, const QString &text) override;
    Result remove(const QString &key) override;

    const QString &service() const { return m_service; }
    std::chrono::milliseconds timeLimit() const { return m_timeLimit; }

private:
    enum class Operation { Read, Write, Remove };
    Result run(Operation operation, const QString &key, const QString &text);

    QString m_service;
    std::chrono::milliseconds m_timeLimit;
    QPointer<QObject> m_pending; // a job that outlived its time limit
};

// An in-memory store for tests, with failures to inject. It records each call as
// "read KEY", "write KEY" or "remove KEY".
class MemoryCredentialStore final : public CredentialStore
{
public:
    Result read(const QString &key) override;
    Result write(const QString &key, const QString &text) override;
    Result remove(const QString &key) override;

    QMap<QString, QString> items;
    bool failReads = false;
    bool failWrites = false;
    bool failRemoves = false;
    QStringList calls;
};

} // namespace sorrelin
