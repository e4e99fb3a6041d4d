#pragma once

#include "ClaimData.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <stdexcept>

// Where a billing run puts its claims: the paper forms or the electronic files. The run offers each
// claim with stage(); once the claim's billing is committed it calls keep(), and drop() when it was
// not, so that the output holds exactly the claims that were marked Sent. finish() makes the output
// final under its own name (a half-written file never carries it); abandon() removes what was
// staged when the run cannot finish.
class ClaimOutputError : public std::runtime_error
{
public:
    explicit ClaimOutputError(const QString& message) : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString& message() const { return m_message; }

private:
    QString m_message;
};

struct ClaimRunInfo {
    int position = 1;
    std::int64_t batch = 0;
    QDateTime at;     // the run's time, from the session clock
};

class ClaimOutput
{
public:
    virtual ~ClaimOutput() = default;

    // Before the first claim. Throws ClaimOutputError when the output cannot be written at all
    // (no folder, no write access, a receiver without submitter IDs).
    virtual void open(const ClaimRunInfo& run) = 0;
    // Renders one claim. Throws ClaimOutputError when this claim cannot be (the claim is held back
    // with the message); `fatal()` then tells whether any later claim could be.
    virtual void stage(const ClaimOut::Claim& claim) = 0;
    virtual void keep() = 0;
    virtual void drop() = 0;
    virtual bool fatal() const { return false; }
    // The files written. Throws ClaimOutputError, leaving no file under a final name.
    virtual QStringList finish() = 0;
    virtual void abandon() = 0;
};
