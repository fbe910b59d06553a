#include "app/updatecheck.h"

#include "app/bundlehelper.h"
#include "mainwindow/desktopopen.h"
#include "mainwindow/dialogs.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QTimer>
#include <QVersionNumber>

namespace sorrelin {

namespace {

const QString kVersionFilePath = QStringLiteral("/ver/sorrelin.txt");
const QString kDownloadPath = QStringLiteral("/download/sorrelin.dmg");

QUrl onserver(const QUrl &server, const QString &path)
{
    // Scheme, host and port are kept. A path, query, fragment or user name in the configured
    // address is dropped, so both addresses depend on the server alone.
    QUrl url = server.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo);
    url.setPath(path);
    return url;
}

} // namespace

QString currentversiontext(const QString &bundleversion)
{
    QString text;
    int stops = 0;
    for (const QChar c : bundleversion) {
        // The count rises only at a full stop, and the loop ends before the third one is added. A
        // text with fewer stops, such as "2.1", comes back whole.
        if (c == u'.' && ++stops == 3)
            break;
        text += c;
    }
    return text;
}

std::optional<QVersionNumber> versionvalue(const QString &text)
{
    // Bounded groups keep every part within an int.
    static const QRegularExpression pattern(QStringLiteral("^[0-9]{1,9}(\\.[0-9]{1,9}){0,8}$"));
    // Nine digits reach 999999999 at most, below the int limit of 2147483647. Empty text, signs,
    // letters and an empty group such as "1..2" are refused.
    if (!pattern.match(text).hasMatch())
        return std::nullopt;
    return QVersionNumber::fromString(text).normalized();
}

UpdateVerdict compareversions(const QString &latest, const QString &current)
{
    const std::optional<QVersionNumber> published = versionvalue(latest);
    // The published text is tested first, so an unreadable answer is Unreachable even when the own
    // version cannot be read either.
    if (!published)
        return UpdateVerdict::Unreachable;
    const std::optional<QVersionNumber> ours = versionvalue(current);
    if (!ours)
        return UpdateVerdict::UpToDate;
    return QVersionNumber::compare(*published, *ours) > 0 ? UpdateVerdict::Newer : UpdateVerdict::UpToDate;
}

QUrl versionfileurl(const QUrl &server)
{
    return onserver(server, kVersionFilePath);
}

QUrl downloadurl(const QUrl &server)
{
    return onserver(server, kDownloadPath);
}

std::optional<QUrl> updateserver(const QString &text)
{
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    // QUrl gives the scheme in lower case, so "HTTPS" passes as well. The "Not Found" text of a
    // missing key is turned away here, as it has no https scheme.
    if (!url.isValid() || url.scheme() != u"https" || url.host().isEmpty())
        return std::nullopt;
    return url;
}

UpdateCheck::UpdateCheck(Dialogs &dialogs, std::function<bool(const QUrl &)> openurl, UpdateTransfer transfer,
                         QObject *parent)
    : QObject(parent), m_dialogs(dialogs), m_openurl(std::move(openurl)), m_transfer(std::move(transfer)),
      m_network(new QNetworkAccessManager(this))
{
}

UpdateCheck::~UpdateCheck()
{
    if (m_reply) {
        // Disconnecting comes first because abort() emits finished at once, which would call
        // replied() and perhaps open a dialog during destruction.
        m_reply->disconnect(this);
        m_reply->abort();
    }
}

void UpdateCheck::Checkforupdates(bool userasked)
{
    if (busy()) {
        // The check under way answers this request too.
        m_userasked = m_userasked || userasked;
        return;
    }
    m_userasked = userasked;
    m_toolong = false;
    // Kept in a member because the comparison happens only in replied(), after this call has
    // returned.
    m_current = currentversiontext(getplistinfo(pappversion));
    const std::optional<QUrl> server = updateserver(getplistinfo(kUpdateServerKey));
    if (!server) {
        // Reported after this call returns, like every other outcome.
        QTimer::singleShot(0, this, [this] { decide(UpdateVerdict::Unreachable, QString()); });
        return;
    }
    m_server = *server;

    QNetworkRequest request(versionfileurl(m_server));
    request.setSslConfiguration(m_transfer.ssl);
    // Redirects stay on https; certificate checks stay on (no error is ever ignored).
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(3);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    QNetworkReply *reply = m_network->get(request);
    m_reply = reply;
    connect(reply, &QNetworkReply::downloadProgress, this, [this, reply](qint64 received, qint64 total) {
        // The total is -1 while the length is unknown, and then only the received count can pass
        // the limit. With the default limit of 1024, an announced length of 5000 ends the transfer
        // at the first progress report. m_toolong is set before abort(), since replied() runs
        // inside that call.
        if (received > m_transfer.maxbody || total > m_transfer.maxbody) {
            m_toolong = true;
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::finished, this, &UpdateCheck::replied);
    // One limit for the whole transfer: a server that answers slowly is cut off as well.
    QTimer::singleShot(m_transfer.timelimitms, reply, [reply] { reply->abort(); });
}

void UpdateCheck::replied()
{
    QNetworkReply *reply = m_reply;
    if (!reply)
        return;
    // Cleared before the verdict, so that busy() is false again when a dialog or a finished
    // handler starts the next check. The reply is deleted later because this method runs inside
    // one of its own signals.
    m_reply = nullptr;
    reply->deleteLater();
    // Without an HTTP answer the attribute is empty and gives 0, which fails the test for 200.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() != QNetworkReply::NoError || status != 200 || m_toolong) {
        decide(UpdateVerdict::Unreachable, QString());
        return;
    }
    // One byte more than allowed is asked for, so that a body of exactly 1024 bytes can be told
    // from a longer one.
    const QByteArray body = reply->read(m_transfer.maxbody + 1);
    if (body.size() > m_transfer.maxbody) {
        decide(UpdateVerdict::Unreachable, QString());
        return;
    }
    const QString latest = QString::fromUtf8(body).trimmed();
    decide(compareversions(latest, m_current), latest);
}

void UpdateCheck::decide(UpdateVerdict verdict, const QString &latest)
{
    // A dialog runs the event loop, where the next check may begin.
    const bool userasked = m_userasked;
    const QUrl download = downloadurl(m_server);
    switch (verdict) {
    case UpdateVerdict::Unreachable:
        if (userasked)
            m_dialogs.showMessage(kUpdateUnreachable);
        break;
    case UpdateVerdict::UpToDate:
        if (userasked)
            m_dialogs.showMessage(kUpToDate);
        break;
    case UpdateVerdict::Newer:
        // The reply is a checked version text here and never becomes part of the address.
        if (messagedlg(m_dialogs, QStringLiteral("There is an Updated Version ") + latest +
                                      QStringLiteral(" available. Do You Want to Download It Now ?")))
            openordeclare(m_openurl, download, m_dialogs, webpagefailure(download));
        break;
    }
    emit finished(verdict);
}

} // namespace sorrelin
