#pragma once

#include "Value.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

class Connection;
class MessageBoxes;

// The options window's logic over the practice's one-row options table KVOPT: the row's values,
// their defaults, the pages and captions of the window, the checks made on save (in order, each
// with its message and page), the notices after a save, and the audit page that chooses which
// tables the audit triggers watch.
class ProgramOptions
{
public:
    enum class Page { General, DataEntry, PaymentApplication, AgingReports, Hipaa, ColorCoding, Billing, Audit };
    static QList<Page> pages();
    static QString pageCaption(Page page);

    // One control of the window.
    struct Control {
        enum class Kind {
            Check,     // Logical
            Number,    // Integer (days, minutes, counts)
            Decimal,   // Double / money
            Text,      // Char
            Color,     // Integer colour value
            Choice,    // one of `choices`, stored as text, shown as radio buttons
            Shown,     // read only
        };
        Page page;
        Kind kind;
        QString caption;
        QString column;
        QStringList choices = {};
        QStringList choiceCaptions = {};
        QString group = {};   // controls that belong together are framed under this caption
        bool sameRow = false; // shown on the row of the control before it ("after [60] days")
    };
    static const QList<Control>& controls();

    // Options kept as numbered practice settings (KVPRS) instead of KVOPT columns, by the name the
    // window's controls use for them: load() reads them with the row and save() writes them with it.
    static const QHash<QString, int>& settingOptions();
    static const QString ElectronicStatementFolder;   // the folder electronic statements go to

    // The value a new options row starts with; null where it starts empty.
    static Value defaultValue(const QString& column);

    explicit ProgramOptions(Connection& c) : m_c(c) {}
    Connection& connection() { return m_c; }

    // Reads the row. Throws DataError when the table or its row is missing.
    void load();
    bool loaded() const { return m_loaded; }

    bool hasColumn(const QString& column) const { return m_values.contains(column); }
    Value value(const QString& column) const { return m_values.value(column); }
    // The value the program acts on while the column is empty; what the window shows.
    Value valueInEffect(const QString& column) const;
    bool flag(const QString& column) const { return value(column).toBool(); }
    int number(const QString& column) const { return int(value(column).toInt()); }
    QString text(const QString& column) const { return value(column).toString().trimmed(); }
    // Editing in the window; takes effect on save().
    void setValue(const QString& column, const Value& v);
    bool modified() const { return m_values != m_saved; }
    // The row as last read or saved.
    const QHash<QString, Value>& savedValues() const { return m_saved; }
    // Counts the loads and saves, so that a cache of the row knows when to follow.
    int revision() const { return m_revision; }

    struct Failure {
        Page page;
        QString message;
    };
    // The checks of a save, in order; the first failure.
    std::optional<Failure> check();

    // The window's OK. A failed check is shown, nothing is written and `failedPage` names the page
    // to bring to the front. Otherwise: the auto log-off notice when the practice has no users, the
    // row written, the audit triggers matched to the audit list, and the notices of settings that
    // need the windows reopened.
    bool save(MessageBoxes& boxes, bool practiceHasUsers, Page* failedPage = nullptr);

    // The audit page: one entry per audited table for its changes, and one with " Delete" appended
    // for its deletions.
    struct AuditTable {
        QString name;
        QString table;
    };
    static const QList<AuditTable>& auditTables();
    static QString deleteEntry(const QString& name) { return name + QStringLiteral(" Delete"); }
    // Every entry, in the page's order.
    static QStringList allAuditEntries();

    // The entries of `Audit Tables` now. A practice whose list was never set audits everything.
    QStringList auditList() const;
    bool audited(const QString& entry) const { return auditList().contains(entry); }
    void setAudited(const QString& entry, bool on);

    // Puts the practice's audit triggers in line with a list: the triggers of listed entries exist
    // (created, or made again when they sit on the wrong table or event), the others are dropped.
    // Tables the practice does not have are skipped. Throws DataError.
    static void applyAuditList(Connection& c, const QStringList& auditList);
    // The list stored in `Audit Tables` (memo text), as entries.
    static QStringList parseAuditList(const QString& memo);
    static QString formatAuditList(const QStringList& entries);

    static const QString ColorCodingNotice;
    static const QString HideInactiveNotice;
    static const QString AutoLogOffNotice;

private:
    bool codeExists(const QString& table, const QString& code);

    Connection& m_c;
    bool m_loaded = false;
    QHash<QString, Value> m_values;
    QHash<QString, Value> m_saved;
    int m_revision = 0;
    QStringList m_columns;
};
