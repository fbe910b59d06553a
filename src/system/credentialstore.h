#pragma once

#include "system/result.h"

#include <QMap>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <chrono>

namespace sorrelin {

// The system's secure credential store: one text item per key. Every call is synchronous and
// returns within the store's time limit. A failure's message is for diagnostics and never
// holds the secret.
class CredentialStore
{
public:
    virtual ~CredentialStore() = default;

    // The item's text. A failure is NotFound when the store answered and holds no item for the
    // key; any other failure (no store, refused, timed out) says nothing about the item.
    virtual Result<QString> read(const QString &key) = 0;
    // Creates or replaces the item of `key`; an empty text is stored as such.
    virtual Status write(const QString &key, const QString &text) = 0;
    // Removes the item of `key`; a success also when there was none.
    virtual Status remove(const QString &key) = 0;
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

    Result<QString> read(const QString &key) override;
    Status write(const QString &key, const QString &text) override;
    Status remove(const QString &key) override;

    const QString &service() const { return m_service; }
    std::chrono::milliseconds timeLimit() const { return m_timeLimit; }

private:
    enum class Operation { Read, Write, Remove };
    // The text read (empty for the other operations).
    Result<QString> run(Operation operation, const QString &key, const QString &text);

    QString m_service;
    std::chrono::milliseconds m_timeLimit;
    QPointer<QObject> m_pending; // a job that outlived its time limit
};

// An in-memory store for tests, with failures to inject. It records each call as
// "read KEY", "write KEY" or "remove KEY".
class MemoryCredentialStore final : public CredentialStore
{
public:
    Result<QString> read(const QString &key) override;
    Status write(const QString &key, const QString &text) override;
    Status remove(const QString &key) override;

    QMap<QString, QString> items;
    bool failReads = false;
    bool failWrites = false;
    bool failRemoves = false;
    QStringList calls;
};

} // namespace sorrelin
