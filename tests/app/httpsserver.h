#pragma once

// A one-purpose HTTPS server for the update check's tests: it listens on loopback only, reads
// at most one bounded request head per connection, answers it with a scripted reply (or not at
// all) and stops by itself after a few connections or a few seconds.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QString>
#include <QTemporaryDir>
#include <QTimer>

namespace sorrelin::fixtures {

// A certificate for 127.0.0.1 and its key, made with openssl in a private folder.
struct TestCertificate
{
    QSslCertificate certificate;
    QSslKey key;
    bool valid() const { return !certificate.isNull() && !key.isNull(); }
};
TestCertificate makecertificate(const QString &folder, const QString &name, QString *error);

class TestHttpsServer : public QObject
{
    Q_OBJECT
public:
    explicit TestHttpsServer(const TestCertificate &identity, QObject *parent = nullptr);
    ~TestHttpsServer() override;

    bool start();
    quint16 port() const { return m_server.serverPort(); }
    QString address() const;

    // The whole reply, status line to body; empty: read the request and never answer.
    QByteArray reply;
    // The heads of the requests it read.
    QList<QByteArray> requests;

    static QByteArray ok(const QByteArray &body);
    static QByteArray status(int code, const QByteArray &reason, const QByteArray &extraHeaders = {});

private:
    void serve(QSslSocket *socket);

    QSslServer m_server;
    QTimer m_lifetime;
    int m_connections = 0;
};

} // namespace sorrelin::fixtures
