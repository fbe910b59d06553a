// A Secret Service that never answers: the keychain store gives up within its time limit.
// It runs on a private bus of its own, so this process must not have used the keychain before
// (CTest runs each test of this binary in a process of its own).
#include "system/credentialstore.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QProcess>

#include <gtest/gtest.h>

#include <atomic>

using namespace sorrelin;

namespace {

class SilentSecretService final : public QDBusVirtualObject
{
public:
    QString introspect(const QString &) const override { return QString(); }
    bool handleMessage(const QDBusMessage &, const QDBusConnection &) override
    {
        ++calls; // taken, never answered
        return true;
    }

    std::atomic<int> calls{0};
};

} // namespace

TEST(KeychainTimeLimit, SilentServiceFailsWithinTheLimitAndLaterCallsFailAtOnce)
{
    QProcess daemon;
    daemon.start("dbus-daemon", {"--session", "--nofork", "--print-address"});
    ASSERT_TRUE(daemon.waitForStarted()) << "dbus-daemon is needed";
    while (!daemon.canReadLine())
        ASSERT_TRUE(daemon.waitForReadyRead(30000));
    const QByteArray address = daemon.readLine().trimmed();
    qputenv("DBUS_SESSION_BUS_ADDRESS", address);

    const QString connectionName = QStringLiteral("silent-secret-service");
    SilentSecretService service;
    {
        QDBusConnection bus = QDBusConnection::connectToBus(QString::fromUtf8(address), connectionName);
        ASSERT_TRUE(bus.isConnected());
        ASSERT_TRUE(bus.registerVirtualObject("/", &service, QDBusConnection::SubPath));
        ASSERT_TRUE(bus.registerService("org.freedesktop.secrets"));

        KeychainCredentialStore store(QStringLiteral("SorrelinTest-silent"), std::chrono::milliseconds(300));
        const Result<QString> first = store.read("pdfpassword");
        EXPECT_FALSE(first.ok());
        EXPECT_EQ(first.kind(), FailureKind::Other);
        EXPECT_TRUE(first.error().contains("did not answer within 300 ms")) << first.error().toStdString();
        EXPECT_GT(service.calls.load(), 0); // the request did reach the silent service

        // QtKeychain runs one job at a time; the next call does not queue behind the stuck one.
        const int callsBefore = service.calls.load();
        const Status second = store.write("pdfpassword", "secret");
        EXPECT_FALSE(second.ok());
        EXPECT_EQ(second.kind(), FailureKind::Other);
        EXPECT_TRUE(second.error().contains("has not answered an earlier request")) << second.error().toStdString();
        EXPECT_EQ(service.calls.load(), callsBefore);
        EXPECT_FALSE(second.error().contains("secret"));
        bus.unregisterObject("/", QDBusConnection::UnregisterTree);
    }
    QDBusConnection::disconnectFromBus(connectionName);
    daemon.kill();
    daemon.waitForFinished();
}
