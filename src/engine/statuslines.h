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

// A helper program that did not answer within its time limit, once a run: the run calls it no
// more, and every file still to be finished by it fails.
inline QString helpertimedoutline(const QString &helper)
{
    return helper + QStringLiteral(" did not answer in time; the files that need it are listed as failed");
}

} // namespace sorrelin
