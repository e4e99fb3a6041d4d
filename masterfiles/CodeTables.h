#pragma once

#include "FieldDefaults.h"
#include "ListCursor.h"
#include "RecordLock.h"
#include "RowData.h"
#include "TcpTable.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class Clock;
class Connection;
class MessageBoxes;
class Session;

// How a column of a code table is edited.
// The entity types of people and organisations (patients, providers, referring providers): the
// stored code and what a window shows for it.
const QList<QPair<QString, QString>>& entityTypes();

enum class CodeEditorKind { Text, Memo, Money, Number, Integer, Date, Flag, Choice, Lookup };

// A column placed on the edit window.
struct CodeFieldLayout {
    QString field;
    QString label;
    CodeEditorKind kind = CodeEditorKind::Text;
    int width = 0;                              // characters of a text column
    QString lookupTable;                        // Lookup: the code table the column refers to
    QList<QPair<QString, QString>> choices;     // Choice: stored value, shown text
    bool required = false;
    bool wide = false;                          // takes a row of its own
};

// A titled box of fields on a tab, laid out in `columns` label/field pairs per row.
struct CodeGroupLayout {
    QString title;
    int columns = 1;
    QList<CodeFieldLayout> fields;
};

struct CodeTabLayout {
    QString title;
    QList<CodeGroupLayout> groups;
};

struct CodeListColumn {
    QString field;
    QString header;
    int width = 80;
    bool money = false;
};

// A way to search the list: the index the typed text seeks in.
struct CodeSearch {
    QString label;
    QString index;
};

// Where a code is used: rows of `table` whose columns hold it. With an index (on the column's
// upper-cased value as its first part) the check is a seek; without one, one query over the columns.
struct CodeUsage {
    QString table;
    QStringList columns;
    QString index;
    QString what;       // "transactions", "cases": completes the refusal message
};

struct CodePermissions {
    int newItem = -1;
    int editItem = -1;
    int viewItem = -1;
    int deleteItem = -1;
};

// One code table as the list and edit windows see it.
struct CodeTable {
    QString commandId;        // the main window's command that opens the list
    QString table;
    QString title;            // caption of the list window
    QString windowClass;      // where its position and grid are kept
    QString recordName;       // "Procedure Code": edit window caption and messages
    QString keyField;
    QString keyIndex = QStringLiteral("PRIMARY");
    QString nameField;        // what a lookup shows beside the code
    QList<CodeListColumn> columns;
    QList<CodeSearch> searches;
    CodePermissions permissions;
    QList<CodeTabLayout> tabs;
    QList<CodeUsage> usages;

    // Every field of the layout, in tab order.
    QList<CodeFieldLayout> fields() const;
    const CodeFieldLayout* layoutOf(const QString& field) const;
};

namespace CodeTables {

// The code lists of the front desk, in menu order.
const QList<CodeTable>& all();
const CodeTable* find(const QString& commandId);
const CodeTable* forTable(const QString& table);

// The field that describes a code of `table` beside its key (Description, Name, Last Name).
QString nameFieldOf(const QString& table);
QString keyFieldOf(const QString& table);

} // namespace CodeTables

// One code offered by a lookup.
struct CodeChoice {
    QString code;
    QString name;
    bool inactive = false;
};

// Codes of a table looked up through its upper-cased primary key.
namespace CodeLookup {
// The codes at or after `prefix` that begin with it, at most `limit`; inactive codes are left out.
QList<CodeChoice> startingWith(Connection& c, const QString& table, const QString& prefix, int limit);
bool exists(Connection& c, const QString& table, const QString& code);
// The descriptive text of a code, or empty when there is no such code.
QString nameOf(Connection& c, const QString& table, const QString& code);
} // namespace CodeLookup

// The rules of a code table's list window: its grid over the table in the order of the chosen
// search, a few rows before the found one, inactive codes dimmed or left out.
class CodeList
{
public:
    static constexpr int PageSize = 60;
    static constexpr int BackPageSize = 20;

    // The grid's columns; a column orders the list by the index that begins with its field.
    static ListDefinition definition(Connection& c, const CodeTable& table);

    CodeList(Connection& c, const CodeTable& table, MessageBoxes& boxes);

    const CodeTable& table() const { return m_table; }
    ListCursor& cursor() { return m_cursor; }
    void setSearchIndex(const QString& index) { m_cursor.setIndex(index); }
    const QString& searchIndex() const { return m_cursor.index(); }
    // Inactive codes left out of the list (for tables that mark codes inactive).
    void setHideInactive(bool hide);
    bool hideInactive() const { return m_hideInactive; }

private:
    const CodeTable& m_table;
    bool m_hasInactive = false;
    bool m_hideInactive = false;
    ListCursor m_cursor;
};

// Where the edit window puts the user after a refused save: the field to focus and the message.
struct CodeFieldError {
    QString field;
    QString message;
};

// The logic of a code edit window: one record of a code table being created, edited or viewed.
// An edited record stays locked until it is saved or the window is closed.
class CodeRecordEditor
{
public:
    enum class Mode { New, Edit, View };

    CodeRecordEditor(Session& session, const CodeTable& table);
    ~CodeRecordEditor();
    CodeRecordEditor(const CodeRecordEditor&) = delete;
    CodeRecordEditor& operator=(const CodeRecordEditor&) = delete;

    // Each asks its permission item first; false (with any message shown) when refused.
    bool newRecord();
    bool open(const QString& code, Mode mode);
    void close();

    const CodeTable& table() const { return m_table; }
    Mode mode() const { return m_mode; }
    bool isOpen() const { return m_open; }
    bool readOnly() const { return m_mode == Mode::View; }
    // The key of a saved record stays as it is: other tables refer to it.
    bool keyEditable() const { return m_mode == Mode::New; }
    QString caption() const;

    Value value(const QString& field) const;
    QString text(const QString& field) const { return value(field).toString().trimmed(); }
    // A refusal message (a value too wide, a text that is not a date or amount) or empty.
    QString setValue(const QString& field, const Value& value);
    // Typed text of an editor, converted the way its kind asks (dates m/d/yyyy, money to cents).
    QString setText(const QString& field, const QString& text);

    // The checks of a save, in field order: required fields, a new key that exists, codes that
    // refer to other tables. nullopt when all pass.
    std::optional<CodeFieldError> check();
    // Checks, then writes the record in one transaction. nullopt when saved; the refusal has not
    // been shown (the window shows it at the field).
    std::optional<CodeFieldError> save();
    bool saved() const { return m_saved; }
    QString savedCode() const { return m_savedCode; }

    // Keeps the current values as the defaults of new records (Save as Default permission).
    bool saveAsDefaults();

    // Messages.
    static QString requiredMessage(const QString& label);
    static QString duplicateMessage(const CodeTable& table, const QString& code);
    static QString unknownCodeMessage(const QString& label, const QString& code);
    static QString badDateMessage(const QString& label);
    static QString badAmountMessage(const QString& label);

private:
    Connection& m_c;
    const CodeTable& m_table;
    const Clock& m_clock;
    MessageBoxes& m_boxes;
    Session& m_session;
    LockOwner m_lockOwner;
    std::unique_ptr<TcpTable> m_t;
    Mode m_mode = Mode::View;
    bool m_open = false;
    bool m_saved = false;
    QString m_savedCode;
    RowData m_view;    // the record of View mode, read without a lock
};

// Deleting a code: the Delete permission, a refusal while the code is in use, a question, and the
// delete itself in one transaction.
namespace CodeDeletion {
// The refusal message when the code is in use, else empty.
QString inUse(Connection& c, const CodeTable& table, const QString& code);
bool remove(Session& session, const CodeTable& table, const QString& code);
QString question(const CodeTable& table, const QString& code);
} // namespace CodeDeletion
