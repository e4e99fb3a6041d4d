#pragma once

#include "RowData.h"

#include <QDate>
#include <QList>
#include <QString>
#include <cstdint>
#include <optional>

class Session;

// The statement edit window's logic: the statement's general fields, the charges bound to it, and
// Add / Split / Remove with their refusals and questions (through the session's message boxes).
// Every change commits as one unit and leaves the statements it touched with their remainder
// recomputed and their Done status right.
class StatementEdit
{
public:
    struct General {
        QString status;                // "0".."5"
        QString method;                // "P", "E" or empty
        QDate lastBillingDate;
        std::int64_t batch = 0;
        int submissionCount = 0;
        QDate initialBillingDate;
    };

    // nullopt when the statement is gone.
    static std::optional<StatementEdit> open(Session& session, std::int64_t statement);

    std::int64_t number() const { return m_number; }
    QString caption() const { return QStringLiteral("Edit Statement: %1").arg(m_number); }
    const RowData& record() const { return m_record; }
    QString guarantor() const { return m_record.text(QStringLiteral("Chart Number")).trimmed(); }
    QString guarantorName() const { return m_name; }
    QString typeText() const;          // "- Standard", "- Remainder"
    General general() const;

    // "&Save": stores the fields; a new status Challenge puts the guarantor on the collection list.
    void save(const General& general);

    // The charges bound to the statement, in entry order, with "Payment Reference" (the entries
    // of the payments applied to each) and "Missed Copay" ("Y" for a required copayment not paid).
    QList<RowData> transactions() const;

    // "&Add": the refusal of the statement's status, or nullopt.
    std::optional<QString> addRefusal() const;
    // The charges that may join: the guarantor's unbound charges, billed or not as the statement
    // is, meeting the remainder condition on a Remainder statement.
    QList<RowData> addCandidates() const;
    // Shows the refusals and asks; answers whether the entries were added.
    bool add(const QList<std::int64_t>& entries);
    // Moves the entries to a new statement; answers its number, or 0 when refused.
    std::int64_t split(const QList<std::int64_t>& entries);
    // Releases the entries; answers whether they were released.
    bool remove(const QList<std::int64_t>& entries);

    inline static const QString AddNotSent =
        QStringLiteral("To add a transaction to a Statement the Statement must\rbe marked as Sent.");
    inline static const QString AddNotReady =
        QStringLiteral("To add a transaction to a Statement the Statement must\rbe marked as Ready To Send.");
    inline static const QString NoCandidates = QStringLiteral("There are no qualifying transactions to add to this Statement.");
    inline static const QString AddNoneSelected = QStringLiteral("You must select at least one transaction to add.");
    inline static const QString SplitNoneSelected =
        QStringLiteral("You must select at least one transaction\rto split from this Statement.");
    inline static const QString SplitAll = QStringLiteral("You cannot move all transactions to a new Statement");
    inline static const QString SplitOnlyOne =
        QStringLiteral("This transaction cannot be moved to a new Statement.\rEvery Statement must have at least one transaction.");
    inline static const QString RemoveNoneSelected = QStringLiteral("You must select at least one transaction to remove.");
    inline static const QString RemoveAll = QStringLiteral("You cannot remove all transactions from a Statement");
    inline static const QString RemoveOnlyOne =
        QStringLiteral("This transaction cannot be removed.\rEvery Statement must have at least one transaction.");
    static QString addQuestion(qsizetype count);
    static QString splitQuestion(qsizetype count);
    static QString removeQuestion(qsizetype count);

private:
    StatementEdit(Session& session, std::int64_t statement) : m_session(&session), m_number(statement) {}
    void reload();
    std::int64_t boundCount() const;
    // After a change of the bound charges: remainders and Done status of these statements.
    void settle(const QList<std::int64_t>& statements);

    Session* m_session;
    std::int64_t m_number;
    RowData m_record;
    QString m_name;
};
