/*
 * Checks the update check in two layers: the pure functions that cut, compare and address
 * versions, then whole runs of UpdateCheck against a local HTTPS server. A fixture run goes from
 * serve(), which starts a server and writes its address into a property list, through makecheck()
 * and check(), which wait for the finished signal, to the recorded dialogs and opened addresses.
 * The certificates are shared by the whole suite, while the other fixture members are new for each
 * test. Within one test the dialogs and opened addresses pile up, so loops reset them before a
 * pass that compares exact lists.
 */
#include "app/bundlehelper.h"
#include "app/updatecheck.h"
#include "httpsserver.h"
#include "mainwindow/scripteddialogs.h"
#include "support/fixtures.h"

#include <QNetworkProxy>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QVersionNumber>

#include <gtest/gtest.h>

#include <memory>

using namespace sorrelin;
namespace fx = sorrelin::fixtures;

TEST(UpdateVersions, OwnVersionIsCutBeforeItsThirdStop)
{
    const struct
    {
        const char *bundle;
        const char *current;
    } cases[] = {{"2.1.7.40", "2.1.7"},  {"2.1.7", "2.1.7"},         {"2", "2"}, {"4.4.5.998", "4.4.5"},
                 {"1.2.3.4.5", "1.2.3"}, {"Not Found", "Not Found"}, {"", ""}};
    for (const auto &c : cases)
        EXPECT_EQ(currentversiontext(QString::fromUtf8(c.bundle)), QString::fromUtf8(c.current)) << c.bundle;
}

TEST(UpdateVersions, ComparePartByPartAsNumbers)
{
    using V = UpdateVerdict;
    const struct
    {
        const char *latest;
        const char *current;
        UpdateVerdict verdict;
    } cases[] = {
        {"4.4.6", "4.4.5", V::Newer},
        {"4.10.0", "4.9.0", V::Newer},
        {"4.4.5", "4.4.5", V::UpToDate},
        {"4.4.5.0", "4.4.5", V::UpToDate},
        {"4.4.5", "4.4.5.0", V::UpToDate},
        {"4.4.4", "4.4.5", V::UpToDate},
        {"04.4.6", "4.4.5", V::Newer},
        {"5", "4.99.99", V::Newer},
        {"4.4.6", "Not Found", V::UpToDate},
        {"", "4.4.5", V::Unreachable},
        {"google", "4.4.5", V::Unreachable},
        {"4.4.6-beta", "4.4.5", V::Unreachable},
        {"4..6", "4.4.5", V::Unreachable},
        {"4.4.6.", "4.4.5", V::Unreachable},
        {"v4.4.6", "4.4.5", V::Unreachable},
        {"\u0664.4.6", "4.4.5", V::Unreachable}, // Arabic-Indic digit
        {"99999999999.0", "4.4.5", V::Unreachable},
        {"4.4.6 4.4.7", "4.4.5", V::Unreachable},
    };
    for (const auto &c : cases)
        EXPECT_EQ(compareversions(QString::fromUtf8(c.latest), QString::fromUtf8(c.current)), c.verdict)
            << c.latest << " against " << c.current;
}

TEST(UpdateVersions, ServerAddressMustBeHttps)
{
    EXPECT_TRUE(updateserver("https://updates.example.org"));
    // Blanks around the address are tolerated, and an address with a port is accepted.
    EXPECT_TRUE(updateserver(" https://127.0.0.1:8443 "));
    for (const char *bad :
         {"", "Not Found", "http://updates.example.org", "ftp://example.org", "https://", "example.org"})
        EXPECT_FALSE(updateserver(QString::fromUtf8(bad))) << bad;
    // Scheme, host and port are kept; user name, path, query and fragment are dropped before the
    // fixed paths are put on.
    const QUrl server("https://user@updates.example.org:8443/some/path?q=1#f");
    EXPECT_EQ(versionfileurl(server).toString(), "https://updates.example.org:8443/ver/sorrelin.txt");
    EXPECT_EQ(downloadurl(server).toString(), "https://updates.example.org:8443/download/sorrelin.dmg");
}

namespace {

// Made once the application exists: Qt's TLS support must not load before it.
struct Certificates
{
    // The one authority the check accepts, and the identity a server gets unless a test names
    // another.
    fx::TestCertificate trusted;
    // Equally valid in itself, but absent from the check's authorities, so a server that shows it
    // must be refused.
    fx::TestCertificate stranger;
    // Filled while the certificates are made and printed by SetUp when one of them is not valid.
    QString error;
};
std::unique_ptr<Certificates> g_certificates;

} // namespace

// Each test runs the check against its own loopback server whose certificate the check trusts
// through its SSL configuration; the address comes from a private property list.
class UpdateCheckTest : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        if (g_certificates)
            return;
        // The folder is deleted when this function returns, so the tests can use only what the
        // TestCertificate objects hold themselves.
        QTemporaryDir folder;
        g_certificates = std::make_unique<Certificates>();
        Certificates &c = *g_certificates;
        c.trusted = fx::makecertificate(folder.path(), "trusted", &c.error);
        // Both calls write to the same error text; stopping after a failed first one keeps its
        // message.
        if (c.trusted.valid())
            c.stranger = fx::makecertificate(folder.path(), "stranger", &c.error);
    }
    // Destroys the certificates at the end of the suite rather than at program exit, when the
    // application object may be gone.
    static void TearDownTestSuite() { g_certificates.reset(); }
    static const fx::TestCertificate &trusted() { return g_certificates->trusted; }
    static const fx::TestCertificate &stranger() { return g_certificates->stranger; }

    void SetUp() override
    {
        // A fatal failure here makes GoogleTest skip the test body, so no test runs with half a
        // fixture.
        ASSERT_TRUE(trusted().valid() && stranger().valid()) << g_certificates->error.toStdString();
        ASSERT_TRUE(dir.isValid());
        setbundlefolder(dir.path());
        // Straight to loopback, whatever proxy the machine names.
        QNetworkProxyFactory::setUseSystemConfiguration(false);
        QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
        transfer.ssl = QSslConfiguration::defaultConfiguration();
        // Replaces the whole authority list, so the machine's own certificate store has no say in
        // the outcome.
        transfer.ssl.setCaCertificates({trusted().certificate});
        // Well below the 15 seconds that check() waits, so a transfer that runs out of time still
        // reports its end there.
        transfer.timelimitms = 5000;
    }
    // The folder is set outside the fixture object and would outlast it, so it is taken back
    // before dir is deleted.
    void TearDown() override { setbundlefolder(QString()); }

    // The values go into the XML unescaped, so they must not hold characters such as < or &.
    void plist(const QString &server, const QString &version = QStringLiteral("4.4.5.998"))
    {
        // On failure ASSERT_TRUE leaves only this method; the caller goes on, with the test marked
        // as failed.
        ASSERT_TRUE(fx::writeBytes(dir.filePath("Info.plist"),
                                   ("<plist>\n<dict>\n\t<key>CFBundleVersion</key>\n\t<string>" + version.toUtf8() +
                                    "</string>\n\t<key>SorrelinUpdateServer</key>\n\t<string>" + server.toUtf8() +
                                    "</string>\n</dict>\n</plist>\n")));
    }

    // Serves `reply` (empty: never answers) with `identity` and points the property list at it.
    fx::TestHttpsServer &serve(const QByteArray &reply, const QString &version = QStringLiteral("4.4.5.998"),
                               const fx::TestCertificate *identity = nullptr)
    {
        // The assignment destroys the previous server, so references from earlier calls dangle and
        // the request list belongs to this server alone.
        server = std::make_unique<fx::TestHttpsServer>(identity ? *identity : trusted());
        server->reply = reply;
        EXPECT_TRUE(server->start());
        plist(server->address(), version);
        return *server;
    }

    // A check that opens addresses into `opened`.
    std::unique_ptr<UpdateCheck> makecheck()
    {
        // The check is given transfer as it stands now, so a test sets its limits before calling
        // this. The callback holds this fixture, so the check must not outlive it.
        return std::make_unique<UpdateCheck>(
            dialogs,
            [this](const QUrl &url) {
                opened << url;
                // The result tells the check whether a browser could be started; the address is
                // recorded either way.
                return desktopopens;
            },
            transfer);
    }

    // Runs one check to its end; the verdict.
    UpdateVerdict check(bool userasked)
    {
        const auto updates = makecheck();
        // Connected before the check starts, so the signal cannot slip by unseen.
        QSignalSpy finished(updates.get(), &UpdateCheck::finished);
        updates->Checkforupdates(userasked);
        // Nothing is decided while the call runs: the window goes on at once.
        EXPECT_EQ(finished.count(), 0);
        EXPECT_TRUE(dialogs.messages.isEmpty() && dialogs.questions.isEmpty());
        // Runs the event loop until the signal comes, or for 15 seconds at most.
        EXPECT_TRUE(finished.wait(15000));
        // Without a signal there is no first entry to read. Unreachable stands in for it, and the
        // failed wait above still fails a test that expects that very verdict.
        return finished.isEmpty() ? UpdateVerdict::Unreachable : finished.at(0).at(0).value<UpdateVerdict>();
    }

    // Needs a server from serve(); before that the pointer is null.
    QString download() const { return server->address() + "/download/sorrelin.dmg"; }
    static QString offer(const QString &version)
    {
        return "There is an Updated Version " + version + " available. Do You Want to Download It Now ?";
    }

    QTemporaryDir dir;
    UpdateTransfer transfer;
    ScriptedDialogs dialogs;
    QList<QUrl> opened;
    bool desktopopens = true; // false: no browser could be started
    std::unique_ptr<fx::TestHttpsServer> server;
};

TEST_F(UpdateCheckTest, NewerVersionIsOfferedAndYesOpensTheFixedAddress)
{
    const struct
    {
        QByteArray body;
        QString own;
        QString shown;
    } cases[] = {
        {"4.4.6", "4.4.5.998", "4.4.6"},
        {"  4.5 \r\n", "4.4.5", "4.5"},
        {"4.10.0\n", "4.9.0", "4.10.0"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.body.toStdString());
        dialogs = ScriptedDialogs();
        opened.clear();
        dialogs.yesNoAnswers = {true};
        serve(fx::TestHttpsServer::ok(c.body), c.own);
        // Offered also when nobody asked.
        EXPECT_EQ(check(false), UpdateVerdict::Newer);
        EXPECT_EQ(dialogs.questions, QStringList{offer(c.shown)});
        // The address is built from the configured server; the reply contributes nothing to it.
        EXPECT_EQ(opened, QList<QUrl>{QUrl(download())});
        // Fatal, because the next line reads the first request.
        ASSERT_EQ(server->requests.size(), 1);
        EXPECT_TRUE(server->requests[0].startsWith("GET /ver/sorrelin.txt HTTP/1.1\r\n"));
    }

    // "No" opens nothing.
    dialogs = ScriptedDialogs();
    opened.clear();
    dialogs.yesNoAnswers = {false};
    serve(fx::TestHttpsServer::ok("5.0"));
    EXPECT_EQ(check(true), UpdateVerdict::Newer);
    EXPECT_EQ(dialogs.questions.size(), 1);
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_TRUE(dialogs.messages.isEmpty());

    // "Yes" where no browser can be started: the user is told.
    dialogs = ScriptedDialogs();
    dialogs.yesNoAnswers = {true};
    // Stays false for the rest of this test, so this case comes last; the next test gets a new
    // fixture.
    desktopopens = false;
    serve(fx::TestHttpsServer::ok("5.0"));
    EXPECT_EQ(check(true), UpdateVerdict::Newer);
    // The "No" case left the list empty, so exactly one entry proves the address was tried once.
    EXPECT_EQ(opened, QList<QUrl>{QUrl(download())});
    EXPECT_EQ(dialogs.messages, QStringList{"The web page " + download() +
                                            " could not be opened: no web browser could be started on this desktop"});
}

TEST_F(UpdateCheckTest, SameOrOlderVersionIsUpToDateWhenAskedSilentOtherwise)
{
    for (const QByteArray &body : {QByteArray("4.4.5"), QByteArray("4.4.5.0\n"), QByteArray("4.4.4")}) {
        SCOPED_TRACE(body.toStdString());
        dialogs = ScriptedDialogs();
        serve(fx::TestHttpsServer::ok(body));
        EXPECT_EQ(check(true), UpdateVerdict::UpToDate);
        EXPECT_EQ(dialogs.messages, QStringList{kUpToDate});

        dialogs = ScriptedDialogs();
        serve(fx::TestHttpsServer::ok(body));
        EXPECT_EQ(check(false), UpdateVerdict::UpToDate);
        EXPECT_TRUE(dialogs.messages.isEmpty() && dialogs.questions.isEmpty());
    }
    // The list is not cleared in the loop, so this covers all six checks.
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(UpdateCheckTest, AskingWhileTheSilentCheckRunsReportsItsOutcomeOnce)
{
    serve(fx::TestHttpsServer::ok("4.4.5"));
    const auto updates = makecheck();
    QSignalSpy finished(updates.get(), &UpdateCheck::finished);
    updates->Checkforupdates(false);
    EXPECT_TRUE(updates->busy());
    // The second call joins the check already running: the server sees one request, and the
    // outcome is reported as for a user who asked.
    updates->Checkforupdates(true);
    ASSERT_TRUE(finished.wait(15000));
    EXPECT_FALSE(updates->busy());
    EXPECT_EQ(server->requests.size(), 1);
    EXPECT_EQ(dialogs.messages, QStringList{kUpToDate});
    // The wait above ends at the first signal; these 50 ms give a second one time to show up.
    QTest::qWait(50);
    EXPECT_EQ(finished.count(), 1);
}

TEST_F(UpdateCheckTest, EveryFailedOrStrangeReplyIsUnreachable)
{
    // Shortens the case that never answers, which runs twice. It must be set before makecheck()
    // hands the limits on.
    transfer.timelimitms = 400;
    // Higher than the own version 4.4.5, so a bad reply taken at face value would show up as
    // Newer.
    const QByteArray newer = "9.9.9";
    const struct
    {
        const char *what;
        QByteArray reply; // empty: the server never answers
        bool untrusted;
    } cases[] = {
        {"malformed", fx::TestHttpsServer::ok("<html>Welcome to Google Wi-Fi</html>"), false},
        {"path in the reply", fx::TestHttpsServer::ok("9.9.9/../../evil"), false},
        {"empty", fx::TestHttpsServer::ok(""), false},
        {"404 with a version", "HTTP/1.1 404 Not Found\r\nContent-Length: 5\r\nConnection: close\r\n\r\n" + newer,
         false},
        {"500", fx::TestHttpsServer::status(500, "Internal Server Error"), false},
        {"too long", fx::TestHttpsServer::ok(newer + QByteArray(4096, ' ')), false},
        {"redirect to http",
         fx::TestHttpsServer::status(302, "Found", "Location: http://127.0.0.1:9/ver/sorrelin.txt\r\n"), false},
        {"never answers", QByteArray(), false},
        {"untrusted certificate", fx::TestHttpsServer::ok(newer), true},
    };
    for (const auto &c : cases) {
        for (const bool userasked : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (userasked ? " (asked)" : " (at start-up)"));
            dialogs = ScriptedDialogs();
            // With a "yes" ready, a wrongly made offer would also open an address, which the check
            // after the loops would catch.
            dialogs.yesNoAnswers = {true};
            serve(c.reply, QStringLiteral("4.4.5"), c.untrusted ? &stranger() : nullptr);
            EXPECT_EQ(check(userasked), UpdateVerdict::Unreachable);
            EXPECT_EQ(dialogs.messages, userasked ? QStringList{kUpdateUnreachable} : QStringList());
            EXPECT_TRUE(dialogs.questions.isEmpty());
        }
    }
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(UpdateCheckTest, NoServerOrAClosedPortIsUnreachable)
{
    // Port 0 lets the system pick a free port. Closing the socket again leaves a port number on
    // which nobody listens, so a connection there is refused.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const QString closedAddress = "https://127.0.0.1:" + QString::number(closed.serverPort());
    closed.close();
    // The closed port fails at connecting, while the http address and the empty one already fail
    // the test for an https server.
    for (const QString &address : {closedAddress, QString("http://127.0.0.1:1"), QString()}) {
        SCOPED_TRACE(address.toStdString());
        dialogs = ScriptedDialogs();
        plist(address);
        EXPECT_EQ(check(true), UpdateVerdict::Unreachable);
        EXPECT_EQ(dialogs.messages, QStringList{kUpdateUnreachable});
        dialogs = ScriptedDialogs();
        EXPECT_EQ(check(false), UpdateVerdict::Unreachable);
        EXPECT_TRUE(dialogs.messages.isEmpty());
    }
    // No property list at all.
    QFile::remove(dir.filePath("Info.plist"));
    dialogs = ScriptedDialogs();
    EXPECT_EQ(check(true), UpdateVerdict::Unreachable);
    EXPECT_EQ(dialogs.messages, QStringList{kUpdateUnreachable});
    EXPECT_TRUE(opened.isEmpty());
}
