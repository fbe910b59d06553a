#pragma once

#include <QString>

namespace sorrelin {

// The status log's lines about inputs, pages and saved files, as every worker writes them.

inline QString processingline(const QString &name)
{
    return name + QStringLiteral(" is being Processed");
}

inline QString pageline(const QString &inputName, qint64 page)
{
    return processingline(inputName + QStringLiteral(" Page ") + QString::number(page));
}

inline QString savingline(const QString &name)
{
    return name + QStringLiteral(" is being Saved");
}

inline QString missingline(const QString &inputName)
{
    return inputName + QStringLiteral(" is missing");
}

} // namespace sorrelin
