#pragma once

// Option sets and preference files for the options tests.

#include "options/optionset.h"

#include <QJsonObject>
#include <QString>

namespace sorrelin::fixtures {

// Every option away from its initial value: popups on rows no other popup uses, all boxes
// ticked, texts with white space around them (a non-ASCII master password).
OptionSet distinctOptions();

QJsonObject readJsonObject(const QString &path);
bool writeJsonObject(const QString &path, const QJsonObject &object);

} // namespace sorrelin::fixtures
