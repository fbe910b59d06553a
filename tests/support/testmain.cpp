// Shared main of the test binaries: no display, a private HOME and XDG folders, one locale.
#include <QDir>
#include <QTemporaryDir>

// widgetsmain.cpp reuses this main with a QApplication.
#ifndef SORRELIN_TEST_APPLICATION
#include <QGuiApplication>
#define SORRELIN_TEST_APPLICATION QGuiApplication
#endif

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char **argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("LC_ALL", "C.UTF-8", 1);

    QTemporaryDir home;
    if (home.isValid()) {
        const QByteArray base = QFile::encodeName(home.path());
        setenv("HOME", base.constData(), 1);
        setenv("XDG_CONFIG_HOME", (base + "/.config").constData(), 1);
        setenv("XDG_DATA_HOME", (base + "/.local/share").constData(), 1);
        setenv("XDG_CACHE_HOME", (base + "/.cache").constData(), 1);
        if (!getenv("XDG_RUNTIME_DIR")) {
            QDir(home.path()).mkpath("run");
            QFile::setPermissions(home.filePath("run"),
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
            setenv("XDG_RUNTIME_DIR", (base + "/run").constData(), 1);
        }
    }

    testing::InitGoogleTest(&argc, argv);
    SORRELIN_TEST_APPLICATION app(argc, argv);
    return RUN_ALL_TESTS();
}
