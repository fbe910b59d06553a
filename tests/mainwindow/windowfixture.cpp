/*
 * Builds the main window a test drives and takes it down again, with pauses switched off in
 * between. The window gets raw pointers to stores and dialogs the fixture owns, so they have to
 * live as long as it does; SetUp makes the preferences that makewindow then wraps.
 */
#include "windowfixture.h"

#include "support/fixtures.h"
#include "system/pause.h"

namespace sorrelin::fixtures {

void WindowTest::SetUp()
{
    ASSERT_TRUE(dir.isValid());
    setpausesenabled(false);
    preferences = std::make_unique<JsonPreferences>(path(QStringLiteral("preferences.json")));
}

void WindowTest::TearDown()
{
    // Goes first: the window's callbacks reach the fixture through `this`, and pauses are still
    // off while it closes.
    window.reset();
    setpausesenabled(true);
}

void WindowTest::makewindow(RunStarter starter)
{
    MainWindowServices services;
    countedPreferences = std::make_unique<CountedPreferences>(*preferences);
    services.preferences = countedPreferences.get();
    services.credentials = &credentials;
    services.dialogs = &dialogs;
    if (starter) {
        services.starter = [this, starter](RunController &run, OptionSet &options, const FileListModel &list) {
            ++starterCalls;
            return starter(run, options, list);
        };
    } else {
        services.starter = [this](RunController &, OptionSet &, const FileListModel &) {
            ++starterCalls;
            return StartResult::Started;
        };
    }
    services.getbundleid = [this] { return bundleId; };
    services.makerpage = makerpage;
    services.openurl = openurl;
    window = std::make_unique<mainwindow>(std::move(services));
}

void WindowTest::addrows(const QStringList &names)
{
    // Call after makewindow, since the rows go straight into its list.
    for (const QString &name : names) {
        const int row = window->list().appendRow(name, QStringLiteral("1"), QStringLiteral("1"), dir.path() + u'/');
        window->list().setTag(row, QStringLiteral("tiled~no"));
    }
}

} // namespace sorrelin::fixtures
