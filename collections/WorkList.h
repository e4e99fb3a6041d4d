#pragma once

#include "CollectionItemStatus.h"
#include "ListCursor.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>

class Connection;
class Session;
class Settings;

// What the collection list shows: the filter of the window ("Date:" .. "to ", "Show All
// Ticklers", "Show Deleted Only", "Exclude Deleted") and the choices of "List Only Ticklers That
// Match", joined with AND.
struct WorkListFilter {
    QDate from, to;                 // on Follow Up Date, each when given
    bool showAll = false;           // "Show All Ticklers": the dates do not count
    bool deletedOnly = false;       // "Show Deleted Only"
    bool excludeDeleted = false;    // "Exclude Deleted"

    // " View Ticklers for ... ": "All Users", or "Selected Users" with these codes.
    bool selectedUsers = false;
    QStringList users;
    QString patientFrom, patientTo;
    QDate resolvedFrom, resolvedTo;
    QDate createdFrom, createdTo;
    std::optional<ResponsibleType> type;          // " Responsible Type ": All when empty
    QString responsibleParty;
    std::optional<CollectionItemStatus> status;   // " Status ": All, Open or Resolved

    // The filter in the list's record-filter language, with what the user typed as parameters.
    // `ownUser`: when not empty, only that user's items.
    QString expression(QList<Value>& params, const QString& ownUser = {}) const;
};

// The logic of the collection list window: the items a page at a time, the filter, sorting by a
// column (remembered as "SortField" under "Window Defaults\kvwrk"), the rule that only one tickler
// dialog is open, and the texts of Edit Claim / Edit Statement when the record is gone.
class WorkList
{
public:
    static constexpr int PageSize = 100;
    inline static const QString Caption = QStringLiteral("Collection List");
    inline static const QString SortRefusal = QStringLiteral("The file may not be sorted by this field type");
    inline static const QString TicklerBusy = QStringLiteral("Need to complete current Tickler process.");
    inline static const QString SortKey = QStringLiteral("kvwrk");
    // Numbered practice settings of the list (a practice without the row takes the default, off).
    static constexpr int OwnItemsOnlySetting = 60;      // each user sees only the items assigned to him
    static constexpr int AssigneeRequiredSetting = 61;  // a tickler must be assigned to a user

    static ListDefinition definition();
    // "Open", "Resolved", "Deleted"; blank for any other code.
    static QString statusName(const QString& code);
    // "Patient", "Insurance"; blank otherwise.
    static QString typeName(const QString& code);
    static QString claimNotFound(std::int64_t claim);
    static QString statementNotFound(std::int64_t statement);
    // A numbered practice setting switched on ("1"); off when the practice has no row for it.
    static bool practiceSetting(Connection& c, int id);

    explicit WorkList(Session& session);

    ListCursor& cursor() { return m_cursor; }
    const WorkListFilter& filter() const { return m_filter; }
    // Takes effect with the next refresh().
    void setFilter(const WorkListFilter& filter);
    // Whether the list is restricted to the logged-in user's items.
    bool ownItemsOnly();
    void refresh();

    // Orders by the column (its refusal shown when it cannot) and remembers it.
    bool sortBy(const QString& field, int currentRow = -1);
    // Remembers the order the cursor has now (after the grid sorted it).
    void rememberSort();
    void loadSort();

    // One tickler dialog at a time: false, with the message, while one is open.
    bool beginTickler();
    void endTickler() { m_ticklerOpen = false; }
    bool ticklerOpen() const { return m_ticklerOpen; }

    // Edit Claim / Edit Statement: whether the record exists; false with its message when not.
    bool claimExists(std::int64_t claim);
    bool statementExists(std::int64_t statement);

    // The items to work on: the selected ones, or the current one when none is selected.
    QList<std::int64_t> selectedItems(int currentRow);
    // Every item the list shows (the All scope of a status change).
    QList<std::int64_t> allItems();

private:
    void applyFilter();

    Session& m_session;
    ListCursor m_cursor;
    WorkListFilter m_filter;
    bool m_ticklerOpen = false;
};
