#pragma once

#include <QObject>
#include <QPointer>
#include <QSslConfiguration>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;
class QVersionNumber;

namespace sorrelin {

class Dialogs;

// The property-list key of the update server's address ("https://host[:port]").
inline const QString kUpdateServerKey = QStringLiteral("SorrelinUpdateServer");

inline const QString kUpdateUnreachable =
    QStringLiteral("Our Update Server cannot be reached at the moment. Please try again later");
inline const QString kUpToDate = QStringLiteral("You are currently up to date");

// The bundle version cut before its third full stop: "2.1.7.40" gives "2.1.7".
QString currentversiontext(const QString &bundleversion);
// A version text is one to nine dot-separated groups of decimal digits, nothing else.
std::optional<QVersionNumber> versionvalue(const QString &text);

enum class UpdateVerdict { Unreachable, UpToDate, Newer };
// Compares part by part as numbers ("4.10.0" > "4.9.0", "4.4.5" == "4.4.5.0"). A latest text
// that is no version is Unreachable; an own version that is none offers nothing.
UpdateVerdict compareversions(const QString &latest, const QString &current);

// The version file and the installer on the update server.
QUrl versionfileurl(const QUrl &server);
QUrl downloadurl(const QUrl &server);
// The server address of the property list when it is a plain https address; nothing otherwise.
std::optional<QUrl> updateserver(const QString &text);

struct UpdateTransfer
{
    // Whom the check trusts; the system's certificate authorities unless a test says otherwise.
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    // The whole transfer, from the request to the last byte.
    int timelimitms = 15000;
    // A version file is a few bytes; anything longer is not one.
    qint64 maxbody = 1024;
};

// Asks the update server for the latest published version, without blocking the window, and
// offers the installer's download address when it is newer than ours. The check the user asked
// for reports every outcome; the one at start-up speaks only to offer an update.
class UpdateCheck : public QObject
{
    Q_OBJECT
public:
    UpdateCheck(Dialogs &dialogs, std::function<bool(const QUrl &)> openurl, UpdateTransfer transfer = {},
                QObject *parent = nullptr);
    ~UpdateCheck() override;

    void Checkforupdates(bool userasked);
    bool busy() const { return !m_reply.isNull(); }

signals:
    // After the outcome has been shown (and the question answered).
    void finished(sorrelin::UpdateVerdict verdict);

private:
    void replied();
    void decide(UpdateVerdict verdict, const QString &latest);

    Dialogs &m_dialogs;
    std::function<bool(const QUrl &)> m_openurl;
    UpdateTransfer m_transfer;
    QNetworkAccessManager *m_network = nullptr;
    QPointer<QNetworkReply> m_reply;
    QUrl m_server;
    QString m_current;
    bool m_userasked = false;
    bool m_toolong = false;
};

} // namespace sorrelin
