#include "system/childsession.h"

#include <QDeadlineTimer>
#include <QProcess>

namespace sorrelin {

namespace {

constexpr qint64 pollMs = 20;
// An answer is a word; a child that says more is not the helper we started.
constexpr qint64 maxAnswerBytes = 256;

} // namespace

ChildSession::ChildSession(const QString &program, const QStringList &arguments, const ChildOptions &options)
    : m_process(std::make_unique<QProcess>()), m_program(program)
{
    ChildOptions own = options;
    own.discardOutput = false;
    preparechild(*m_process, program, arguments, own);
    // stdout carries the answers; what the child says on stderr is not wanted.
    m_process->setStandardErrorFile(QProcess::nullDevice());
    m_process->start(QIODevice::ReadWrite);
    if (!m_process->waitForStarted(std::max(options.timeLimitMs, 1))) {
        m_ended.error = QStringLiteral("%1 could not be started: %2").arg(program, m_process->errorString());
        m_process.reset();
        return;
    }
    m_ended.started = true;
}

ChildSession::~ChildSession()
{
    if (running()) {
        m_process->kill();
        m_process->waitForFinished(5000);
    }
}

bool ChildSession::running() const
{
    return m_process && m_process->state() != QProcess::NotRunning;
}

void ChildSession::end(Answer &answer, bool timedOut, bool stopped, const QString &why)
{
    if (m_process && m_process->state() != QProcess::NotRunning) {
        m_process->kill();
        m_process->waitForFinished(5000);
        m_ended.timedOut = timedOut;
        m_ended.stopped = stopped;
        m_ended.exitCode = -1;
        m_ended.error = why;
    } else if (m_process && m_ended.error.isEmpty()) {
        m_ended.crashed = m_process->exitStatus() == QProcess::CrashExit;
        m_ended.exitCode = m_ended.crashed ? -1 : m_process->exitCode();
        if (m_ended.crashed)
            m_ended.error = QStringLiteral("%1 crashed").arg(m_program);
        else if (m_ended.exitCode != 0)
            m_ended.error = QStringLiteral("%1 ended with exit code %2").arg(m_program).arg(m_ended.exitCode);
    }
    m_process.reset();
    answer.ended = m_ended;
}

ChildSession::Answer ChildSession::ask(const QByteArray &request, int timeLimitMs)
{
    Answer answer;
    if (!m_process) {
        answer.ended = m_ended;
        return answer;
    }
    QDeadlineTimer deadline(std::max(timeLimitMs, 1));
    if (m_process->state() == QProcess::Running)
        m_process->write(request);
    for (;;) {
        if (m_process->canReadLine()) {
            answer.line = m_process->readLine(maxAnswerBytes).trimmed();
            answer.answered = true;
            return answer;
        }
        if (m_process->bytesAvailable() >= maxAnswerBytes) {
            end(answer, false, false, QStringLiteral("%1 answered what it was not asked").arg(m_program));
            return answer;
        }
        if (childstoprequested()) {
            end(answer, false, true, QStringLiteral("%1 was stopped").arg(m_program));
            return answer;
        }
        if (deadline.hasExpired()) {
            end(answer, true, false, QStringLiteral("%1 did not finish in time").arg(m_program));
            return answer;
        }
        if (m_process->state() == QProcess::NotRunning) {
            end(answer, false, false, QString());
            return answer;
        }
        m_process->waitForReadyRead(int(qBound(qint64(1), deadline.remainingTime(), pollMs)));
    }
}

} // namespace sorrelin
