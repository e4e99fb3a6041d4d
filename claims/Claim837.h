#pragma once

#include "ClaimOutput.h"

#include <QByteArray>
#include <QFile>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

class Connection;

// The electronic claim file: an ANSI X12 837 professional claim interchange (version
// 005010X222A1), one per receiver and billing run.
namespace Claim837 {

// What the interchange says about the receiver and about us at the receiver.
struct Receiver {
    QString code, name;
    QString submitterId;     // Submitter ID 1: who we are at the receiver
    QString receiverId;      // Submitter ID 2: the receiver's own ID
    QString interchangeSender, interchangeReceiver;   // ISA06/ISA08 when they differ from the above
    QString applicationSender, applicationReceiver;   // GS02/GS03 likewise
    QString programFile;
    std::int64_t controlNumber = 0;                    // this interchange's, reserved from the practice

    QString isaSender() const { return interchangeSender.isEmpty() ? submitterId : interchangeSender; }
    QString isaReceiver() const { return interchangeReceiver.isEmpty() ? receiverId : interchangeReceiver; }
    // The refusal for a receiver the file cannot name; empty when it can.
    QString missingIds() const;
};

// The receiver's row of KVECR (nullopt when there is none).
std::optional<Receiver> readReceiver(Connection& c, const QString& code);
// The next interchange control number of the receiver, kept in the practice (the receiver's
// Unique_Submission_Number) and committed at once, so that numbers only ever increase even when a
// run fails later. 1 after 999999999.
std::int64_t reserveControlNumber(Connection& c, const QString& code);

// Segments of one claim (the subscriber loop down to the last service line), in the order and with
// the hierarchical numbering the file gives them. Exposed for the tests and the benchmark.
struct Segments {
    QByteArray text;
    int count = 0;
};

// Writes the interchanges of a run: one temporary file per receiver, renamed to its final name
// when the run finishes; the receivers are those listed when it was made, each with its control
// number reserved on open().
class Writer final : public ClaimOutput
{
public:
    Writer(Connection& c, QString folder, QStringList receivers);
    ~Writer() override;

    void open(const ClaimRunInfo& run) override;
    void stage(const ClaimOut::Claim& claim) override;
    void keep() override;
    void drop() override;
    bool fatal() const override { return m_fatal; }
    QStringList finish() override;
    void abandon() override;

    // Final file per receiver code, known after open().
    QString fileFor(const QString& receiver) const;

private:
    struct File;
    Connection& m_c;
    QString m_folder;
    QStringList m_codes;
    ClaimRunInfo m_run;
    QList<std::shared_ptr<File>> m_files;
    File* m_staged = nullptr;
    bool m_fatal = false;
};

// The interchange read back: its segments and what is wrong with its envelopes (counts and control
// numbers of SE, GE, IEA against ST, GS, ISA). Empty problems: whole.
struct Reading {
    QList<QStringList> segments;   // elements of each segment, the segment ID first
    QStringList problems;
    int claims = 0;                // CLM segments
};
Reading read(const QByteArray& text);

} // namespace Claim837
