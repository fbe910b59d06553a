/*
 * Makes a short-lived certificate with the openssl tool and serves scripted HTTPS replies under
 * it. A test makes the identity, constructs the server, sets reply and calls start; the address is
 * of use only after that, since the system picks the port. Each accepted socket passes through
 * serve, which gathers the request head, records it and then writes the reply or stays silent. The
 * connection count and the lifetime timer both close the listener.
 */
#include "httpsserver.h"

#include "support/files.h"
#include "support/toolrun.h"

#include <QFile>
#include <QHostAddress>
#include <QSslSocket>

namespace sorrelin::fixtures {

namespace {

constexpr int kMaxConnections = 4;
constexpr int kLifetimeMs = 20000;
constexpr qint64 kMaxRequestHead = 8192;

} // namespace

// On failure the result is not valid() and the reason goes to error, which must not be null; on
// success error is left untouched.
TestCertificate makecertificate(const QString &folder, const QString &name, QString *error)
{
    const QString key = folder + u'/' + name + QStringLiteral(".key");
    const QString cert = folder + u'/' + name + QStringLiteral(".pem");
    // The address is given as an IP subjectAltName, where TLS clients look for it. The -nodes
    // option leaves the key unencrypted, so it can be loaded below without a passphrase.
    const checks::ToolRun openssl = checks::runTool(
        QStringLiteral("openssl"),
        {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
         QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
         QStringLiteral("-keyout"), key, QStringLiteral("-out"), cert, QStringLiteral("-days"), QStringLiteral("2"),
         QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"),
         QStringLiteral("subjectAltName=IP:127.0.0.1")},
        {.mergeChannels = true, .timeLimitMs = 30000});
    TestCertificate result;
    if (openssl.exitCode != 0) {
        *error = QStringLiteral("openssl failed: ") + QString::fromLocal8Bit(openssl.out);
        return result;
    }
    result.certificate = QSslCertificate(fileBytes(cert), QSsl::Pem);
    result.key = QSslKey(fileBytes(key), QSsl::Ec, QSsl::Pem);
    if (!result.valid())
        *error = QStringLiteral("openssl wrote no usable certificate");
    return result;
}

TestHttpsServer::TestHttpsServer(const TestCertificate &identity, QObject *parent) : QObject(parent)
{
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setLocalCertificate(identity.certificate);
    config.setPrivateKey(identity.key);
    config.setPeerVerifyMode(QSslSocket::VerifyNone); // the client shows no certificate
    m_server.setSslConfiguration(config);
    m_server.setHandshakeTimeout(5000);
    // QSslServer queues a socket once its handshake is done, and the sockets it queues are
    // QSslSocket objects, hence the cast.
    connect(&m_server, &QTcpServer::pendingConnectionAvailable, this, [this] {
        while (QTcpSocket *socket = m_server.nextPendingConnection())
            serve(static_cast<QSslSocket *>(socket));
    });
    m_lifetime.setSingleShot(true);
    m_lifetime.setInterval(kLifetimeMs);
    connect(&m_lifetime, &QTimer::timeout, this, [this] { m_server.close(); });
}

TestHttpsServer::~TestHttpsServer()
{
    m_server.close();
}

bool TestHttpsServer::start()
{
    if (!m_server.listen(QHostAddress::LocalHost, 0))
        return false;
    m_lifetime.start();
    return true;
}

QString TestHttpsServer::address() const
{
    return QStringLiteral("https://127.0.0.1:") + QString::number(port());
}

QByteArray TestHttpsServer::ok(const QByteArray &body)
{
    return "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " + QByteArray::number(body.size()) +
           "\r\nConnection: close\r\n\r\n" + body;
}

// Each line of extraHeaders must end in "\r\n", as Content-Type follows it directly.
QByteArray TestHttpsServer::status(int code, const QByteArray &reason, const QByteArray &extraHeaders)
{
    const QByteArray body = reason + "\n";
    return "HTTP/1.1 " + QByteArray::number(code) + ' ' + reason + "\r\n" + extraHeaders +
           "Content-Type: text/plain\r\nContent-Length: " + QByteArray::number(body.size()) +
           "\r\nConnection: close\r\n\r\n" + body;
}

void TestHttpsServer::serve(QSslSocket *socket)
{
    socket->setParent(this);
    // The fourth connection closes the listener but is still answered itself, since closing leaves
    // accepted sockets open.
    if (++m_connections >= kMaxConnections)
        m_server.close();
    // Shared with the handler, because a head may arrive in several pieces.
    auto head = std::make_shared<QByteArray>();
    connect(socket, &QSslSocket::readyRead, socket, [this, socket, head] {
        *head += socket->read(kMaxRequestHead - head->size());
        const bool complete = head->contains("\r\n\r\n");
        // At 8192 bytes without a blank line the wait ends and the request is answered as it
        // stands.
        if (!complete && head->size() < kMaxRequestHead)
            return;
        // Later bytes, such as a body, must not record the request or send the reply a second
        // time.
        disconnect(socket, &QSslSocket::readyRead, nullptr, nullptr);
        requests << *head;
        if (reply.isEmpty())
            return; // holds the connection open without a word
        socket->write(reply);
        // Closes only after the written reply has gone out.
        socket->disconnectFromHost();
    });
    connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
}

} // namespace sorrelin::fixtures
