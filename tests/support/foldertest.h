#pragma once

// A test with a private folder of its own, removed after it.

#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace sorrelin::fixtures {

class FolderTest : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString path(const QString &name) const { return dir.filePath(name); }
    QTemporaryDir dir;
};

} // namespace sorrelin::fixtures
