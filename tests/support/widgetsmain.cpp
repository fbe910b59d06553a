// Main of the widget test binaries: the shared test main with a QApplication.
#include <QApplication>

#define SORRELIN_TEST_APPLICATION QApplication
#include "support/testmain.cpp"
