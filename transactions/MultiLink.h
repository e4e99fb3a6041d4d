#pragma once

#include "RowData.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class Clock;
class Connection;
class MessageBoxes;

// The logic of TformMultilink: keeping one multilink code (KVMUL), a named group of up to eight
// procedure codes charged together.
class MultiLink
{
public:
    MultiLink(Connection& c, MessageBoxes& boxes, const Clock& clock, QString userCode);

    // A new, empty row.
    void newCode();
    // An existing row; false when there is none with that code.
    bool open(const QString& code);
    bool isNew() const { return m_new; }

    const RowData& row() const { return m_row; }
    void setValue(const QString& column, const Value& value) { m_row.set(column, value); }

    // "MultiLink: (new)" or "MultiLink Code: " + code + " " + description.
    QString caption() const;
    // Shown beside the code of a new row; empty otherwise.
    QString codeLabel() const;
    inline static const QString BlankCodeLabel =
        QStringLiteral("If the Code is left blank, the program will assign one.");

    // Saves the row: a blank code is assigned automatically, a typed code that another row has is
    // refused (focus then belongs on the code). A new row gets User Code and Date Created.
    bool save();
    bool focusOnCode() const { return m_focusCode; }

    static QString duplicateMessage(const QString& code);
    static QString noFreeCodeMessage(const QString& prefix);

    // The first automatic candidate for a description: its first six characters in upper case with
    // everything but digits and letters removed, padded with zeros to ten characters.
    static QString firstCandidate(const QString& description);
    // The first free automatic code: the first candidate, then its first six characters followed by
    // 0001, 0002, ... 9999. Nothing when all ten thousand are taken.
    static std::optional<QString> automaticCode(Connection& c, const QString& description);
    static bool exists(Connection& c, const QString& code);
    // The maintenance list: every multilink code (Code, Description, Inactive), in code order.
    static QList<RowData> all(Connection& c);
    // "Delete" of the maintenance list; false when there was no such code.
    static bool remove(Connection& c, const QString& code);

    // What the link-code pickers offer: procedure codes whose Type sorts before "H" (Code 1,
    // Description, Type), in code order.
    static QList<RowData> linkCodeChoices(Connection& c);

private:
    Connection& m_c;
    MessageBoxes& m_boxes;
    const Clock& m_clock;
    QString m_user;
    RowData m_row;
    QString m_storedCode;
    bool m_new = true;
    bool m_focusCode = false;
};

// The logic of TformMultiLinkSelect ("MultiLink"): choosing a multilink code and the date of the
// charges it creates in transaction entry.
class MultiLinkSelect
{
public:
    MultiLinkSelect(Connection& c, const QDate& presetDate);

    QString caption() const { return QStringLiteral("MultiLink"); }
    // The active multilink codes (Code, Description), in code order.
    QList<RowData> codes() const;

    // False (and nothing chosen) for a code that is not in KVMUL.
    bool choose(const QString& code);
    const QString& code() const { return m_code; }
    const QString& description() const { return m_description; }
    // "&Create Transactions" is enabled only while a code is chosen.
    bool canCreate() const { return !m_code.isEmpty(); }
    // The chosen code's non-blank link codes, in order.
    const QStringList& linkCodes() const { return m_links; }

    const QDate& date() const { return m_date; }
    void setDate(const QDate& d) { m_date = d; }

private:
    Connection& m_c;
    QDate m_date;
    QString m_code, m_description;
    QStringList m_links;
};
