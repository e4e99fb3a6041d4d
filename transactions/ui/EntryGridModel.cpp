/*
 * Backs the charge and payment grids of the entry window. EntryLookups reads the code lists the
 * editors offer and checks typed codes, EntryColours turns the row colours TransactionEntry
 * reports into the practice's option colours, EntryGridModel shows one of TransactionEntry's two
 * row lists, and EntryGridDelegate builds the cell editors. An edit goes from the delegate's
 * setModelData into setData, which reads the text with parse and then either hands the value to
 * TransactionEntry::setValue or records the typed text as refused. Refusals are keyed by entry
 * number and column, so they follow their row and reload drops them with it.
 */
#include "EntryGridModel.h"

#include "PracticeOptions.h"
#include "Connection.h"
#include "Dates.h"
#include "Formats.h"
#include "MessageBoxes.h"
#include "RowQueries.h"
#include "TransactionLookup.h"

#include <QComboBox>
#include <QCompleter>
#include <QLineEdit>
#include <QSet>

using Kind = EntryColumn::Kind;
using Lookup = EntryColumn::Lookup;
using RowQueries::selectRows;

// ---------------------------------------------------------------- lookups

void EntryLookups::load(Connection& c)
{
    // Kept for the diagnosis queries, which read KVDIA on demand; until load runs,
    // diagnosesStartingWith returns nothing and contains refuses every diagnosis.
    m_c = &c;
    chargeCodes.clear();
    paymentCodes.clear();
    providers.clear();
    // Inactive codes too: the save asks whether to use one anyway.
    for (const RowData& r : selectRows(c, QStringLiteral("SELECT [Code 1], [Description], [Type] FROM KVPRO ORDER BY [Code 1]"))) {
        // Codes are split by a string comparison of their Type: a Type at or below "H" (a blank
        // one included) goes to the charge list, any other to the payment list.
        const Item item{r.text(QStringLiteral("Code 1")), r.text(QStringLiteral("Code 1")) + QStringLiteral("  ")
                                                              + r.text(QStringLiteral("Description"))};
        (r.text(QStringLiteral("Type")) <= QStringLiteral("H") ? chargeCodes : paymentCodes).append(item);
    }
    // Providers show as "code  Last, First"; codeOf maps a picked text back to its code by an
    // exact match on this text.
    for (const RowData& r : selectRows(c, QStringLiteral("SELECT [Code], [Last Name], [First Name] FROM KVPHY ORDER BY [Code]")))
        providers.append({r.text(QStringLiteral("Code")), r.text(QStringLiteral("Code")) + QStringLiteral("  ")
                                                              + r.text(QStringLiteral("Last Name")) + QStringLiteral(", ")
                                                              + r.text(QStringLiteral("First Name"))});
}

QList<EntryLookups::Item> EntryLookups::diagnosesStartingWith(const QString& prefix) const
{
    QList<Item> items;
    if (!m_c)
        return items;
    // The prefix is trimmed, upper-cased and given a trailing %, so "e11" reads codes whose
    // upper-cased Code 1 starts with "E11", at most DiagnosisPage (50) of them, in code order.
    for (const RowData& r : selectRows(*m_c,
                                       QStringLiteral("SELECT [Code 1], [Description] FROM KVDIA WHERE UPPER([Code 1]) LIKE ? "
                                                      "ORDER BY [Code 1] LIMIT %1")
                                           .arg(DiagnosisPage),
                                       {prefix.trimmed().toUpper() + u'%'}))
        items.append({r.text(QStringLiteral("Code 1")),
                      r.text(QStringLiteral("Code 1")) + QStringLiteral("  ") + r.text(QStringLiteral("Description"))});
    return items;
}

void EntryLookups::loadWhoPaid(Connection& c, const RowData& caseRow)
{
    whoPaid.clear();
    static const char* const positions[] = {"-Primary", "-Secondary", "-Tertiary"};
    // Carrier slots 1 to 3 become Who Paid values "1" to "3". An empty slot is skipped, and a
    // carrier not found in KVINS or with a blank name shows its code, as "code-Secondary".
    for (int i = 0; i < 3; ++i) {
        const QString carrier = caseRow.text(QStringLiteral("Insurance Carrier #%1").arg(i + 1));
        if (carrier.isEmpty())
            continue;
        QString name = carrier;
        const auto rows = selectRows(c, QStringLiteral("SELECT [Name] FROM KVINS WHERE [Code] = ?"), {carrier});
        if (!rows.isEmpty() && !rows.first().isBlank(QStringLiteral("Name")))
            name = rows.first().text(QStringLiteral("Name"));
        whoPaid.append({QString::number(i + 1), name + QString::fromLatin1(positions[i])});
    }
    // The guarantor is listed in every case, as "G". When the Guarantor value finds a patient,
    // that patient's name is shown; otherwise the raw value is shown, and an empty value leaves
    // just "-Guarantor".
    QString guarantor = caseRow.text(QStringLiteral("Guarantor"));
    if (auto p = TransactionLookup::findPatient(c, guarantor))
        guarantor = p->text(QStringLiteral("First Name")) + u' ' + p->text(QStringLiteral("Last Name"));
    whoPaid.append({QStringLiteral("G"), guarantor.trimmed() + QStringLiteral("-Guarantor")});
    // An attorney is listed only when the case names one.
    const QString attorney = caseRow.text(QStringLiteral("Attorney"));
    if (!attorney.isEmpty())
        whoPaid.append({QStringLiteral("A"), attorney + QStringLiteral("-Attorney")});
}

const QList<EntryLookups::Item>& EntryLookups::items(Lookup lookup) const
{
    // Diagnosis and None share this static empty list, so the reference returned stays valid after
    // the call.
    static const QList<Item> none;
    switch (lookup) {
    case Lookup::ChargeCode: return chargeCodes;
    case Lookup::PaymentCode: return paymentCodes;
    case Lookup::Diagnosis: break;   // read by prefix
    case Lookup::Provider: return providers;
    case Lookup::WhoPaid: return whoPaid;
    case Lookup::None: break;
    }
    return none;
}

QString EntryLookups::codeOf(Lookup lookup, const QString& text) const
{
    // An exact match on a list entry's text gives that entry's code. Otherwise a diagnosis keeps
    // the part before the first two spaces ("A12  description" gives "A12"), and any other text is
    // taken trimmed as the code itself.
    for (const Item& i : items(lookup))
        if (i.text == text)
            return i.code;
    // A picked diagnosis reads "code  description".
    if (lookup == Lookup::Diagnosis)
        return text.section(QStringLiteral("  "), 0, 0).trimmed();
    return text.trimmed();
}

bool EntryLookups::contains(Lookup lookup, const QString& code) const
{
    if (lookup == Lookup::Diagnosis) {
        if (!m_c)
            return false;
        // Diagnoses are checked one code at a time in the database: the code is trimmed,
        // upper-cased and compared through the expression keyColumn returns for Code 1.
        const QString key = RowQueries::keyColumn(*m_c, QStringLiteral("KVDIA"), QStringLiteral("Code 1"), true);
        return !selectRows(*m_c, QStringLiteral("SELECT [Code 1] FROM KVDIA WHERE %1 = ?").arg(key), {code.trimmed().toUpper()})
                    .isEmpty();
    }
    // The other lists match regardless of case, so "g" is found as the guarantor "G".
    for (const Item& i : items(lookup))
        if (i.code.compare(code, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// ---------------------------------------------------------------- colours

void EntryColours::load(const PracticeOptions& o)
{
    using RC = TransactionEntry::RowColour;
    // An empty option means the colours the options name for it (see PracticeOptions::inEffect).
    enabled = o.inEffect(QStringLiteral("Use Color-coding")).toBool();
    // Each row colour is paired with its options column. A colour whose option is empty gets no
    // entry in byColour, so colour() then gives an invalid QColor and such rows are not coloured.
    const QPair<RC, const char*> columns[] = {
        {RC::NoPayment, "No Payment Color"},           {RC::PartiallyPaid, "Partially Paid Color"},
        {RC::OverpaidCharge, "Overpaid Charge Color"}, {RC::UnappliedPayment, "Unapplied Payment Color"},
        {RC::PartiallyApplied, "Partially Applied Payment Color"},
        {RC::OverappliedPayment, "Overapplied Payment Color"}};
    for (const auto& [colour, column] : columns) {
        // The stored number is read as RGB with the top byte masked off, so 0xFF0000 gives red.
        const Value v = o.inEffect(QString::fromLatin1(column));
        if (!v.isEmpty())
            byColour[int(colour)] = QColor::fromRgb(QRgb(v.toInt() & 0xFFFFFF));
    }
}

QColor EntryColours::colour(TransactionEntry::RowColour colour) const
{
    // Normal rows, and any row while colour-coding is off, get an invalid colour, which data()
    // turns into no background.
    if (!enabled || colour == TransactionEntry::RowColour::Normal)
        return {};
    return byColour.value(int(colour));
}

QString EntryColours::title(TransactionEntry::RowColour colour)
{
    using RC = TransactionEntry::RowColour;
    switch (colour) {
    case RC::NoPayment: return QStringLiteral("No Payment");
    case RC::PartiallyPaid: return QStringLiteral("Partially Paid");
    case RC::OverpaidCharge: return QStringLiteral("Overpaid Charge");
    case RC::UnappliedPayment: return QStringLiteral("Unapplied Payment");
    case RC::PartiallyApplied: return QStringLiteral("Partially Applied Payment");
    case RC::OverappliedPayment: return QStringLiteral("Overapplied Payment");
    case RC::Normal: break;
    }
    return {};
}

// ---------------------------------------------------------------- model

EntryGridModel::EntryGridModel(TransactionEntry& entry, TransactionEntry::Grid grid, QList<EntryColumn> columns,
                               const EntryLookups& lookups, const EntryColours& colours, MessageBoxes& boxes,
                               QObject* parent)
    : QAbstractTableModel(parent), m_entry(entry), m_grid(grid), m_columns(std::move(columns)), m_lookups(lookups),
      m_colours(colours), m_boxes(boxes), m_rowCount(int(rows().size()))
{
}

// The reference follows TransactionEntry's list, so rows it adds show here before the view learns
// of them through reload().
const QList<RowData>& EntryGridModel::rows() const
{
    return m_grid == TransactionEntry::Grid::Charges ? m_entry.charges() : m_entry.payments();
}

// Reports m_rowCount rather than rows().size(): the view is told of a change in the number of rows
// only through a model reset.
int EntryGridModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : m_rowCount; }
int EntryGridModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_columns.size()); }

int EntryGridModel::columnOf(const QString& name) const
{
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// Refusals are keyed by this entry number, not by row index, so they stay with their row when rows
// are sorted or removed.
std::int64_t EntryGridModel::rowKey(int row) const
{
    return rows()[row].integer(EntryColumns::EntryNumber);
}

QString EntryGridModel::formatValue(const Value& v, Kind kind)
{
    if (v.isNull())
        return {};
    switch (kind) {
    case Kind::Date: return formatMdy(v.toDate());
    // Amounts always show two decimals, as "125.00".
    case Kind::Money: return formatNumber(u"%.2f", v.toCurrency());
    case Kind::Number: {
        // Whole numbers show without decimals and others with two: 3.0 shows "3", 2.5 shows
        // "2.50".
        const double d = v.toDouble();
        return d == std::int64_t(d) ? QString::number(std::int64_t(d)) : QString::number(d, 'f', 2);
    }
    // Flags show through CheckStateRole, with no text.
    case Kind::Flag: return {};
    // A memo shows only a pencil mark, and only when it has non-blank text.
    case Kind::Memo: return v.toString().trimmed().isEmpty() ? QString() : QStringLiteral("\u270E");
    case Kind::Text: break;
    }
    return v.toString().trimmed();
}

QVariant EntryGridModel::data(const QModelIndex& index, int role) const
{
    // Also checked against rows().size(), since rows may leave the list before reload() reaches
    // the view.
    if (!index.isValid() || index.row() >= rows().size())
        return {};
    const EntryColumn& col = m_columns[index.column()];
    const RowData& r = rows()[index.row()];
    // Looked up once for all roles: a refused cell shows the typed text in red on pink, with its
    // refusal message as the tooltip.
    const auto refused = m_refused.constFind({rowKey(index.row()), index.column()});
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole: {
        if (refused != m_refused.constEnd())
            return refused->text;
        const Value v = r.value(col.name);
        // Who Paid displays the payer's list text while EditRole keeps the code, so the editor and
        // setData compare codes; a code missing from the case's list shows as it is.
        if (col.lookup == Lookup::WhoPaid && role == Qt::DisplayRole) {
            const QString code = v.toString().trimmed();
            for (const auto& item : m_lookups.whoPaid)
                if (item.code == code)
                    return item.text;
            return code;
        }
        return formatValue(v, col.kind);
    }
    case Qt::CheckStateRole:
        if (col.kind == Kind::Flag)
            return r.flag(col.name) ? Qt::Checked : Qt::Unchecked;
        return {};
    case Qt::TextAlignmentRole:
        if (col.kind == Kind::Money || col.kind == Kind::Number)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    case Qt::BackgroundRole: {
        if (refused != m_refused.constEnd())
            return QColor(255, 190, 190);
        // TransactionEntry gives the colour by row index; EntryColours decides whether it is
        // shown.
        const QColor c = m_colours.colour(m_entry.colour(m_grid, index.row()));
        return c.isValid() ? QVariant(c) : QVariant();
    }
    case Qt::ForegroundRole:
        if (refused != m_refused.constEnd())
            return QColor(Qt::red);
        return {};
    case Qt::ToolTipRole:
        if (refused != m_refused.constEnd())
            return refused->message;
        // Text a narrow column cuts (a payer's name) reads whole on hover.
        if (col.kind == Kind::Text || col.kind == Kind::Memo)
            return data(index, Qt::DisplayRole);
        return {};
    default: return {};
    }
}

bool EntryGridModel::parse(const EntryColumn& col, const QString& typed, Value& out, QString& message, QString& title) const
{
    // Empty date, amount and number text is taken as a null value; any other text must parse, or
    // the method returns false with a title and a message naming the column.
    const QString text = typed.trimmed();
    // Messages name the column by the title TransactionEntry gives it in this grid, falling back
    // to the column's own title.
    const QString heading = m_entry.columnTitle(m_grid, col.name).isEmpty() ? col.title : m_entry.columnTitle(m_grid, col.name);
    switch (col.kind) {
    case Kind::Date: {
        if (text.isEmpty()) {
            out = Value();
            return true;
        }
        const auto d = parseMdy(text);
        // parseMdy may give no date or an invalid one, and both are refused.
        if (!d || !d->isValid()) {
            title = QStringLiteral("Date of Service Validation");
            message = QStringLiteral("%1: \"%2\" is not a valid date.  Enter the date as mm/dd/yyyy.").arg(heading, text);
            return false;
        }
        out = *d;
        return true;
    }
    case Kind::Money: {
        if (text.isEmpty()) {
            out = Value();
            return true;
        }
        const auto c = Currency::parse(text);
        if (!c) {
            title = QStringLiteral("Amount Validation");
            message = QStringLiteral("%1: \"%2\" is not a valid amount.  Enter a number such as 125.00.").arg(heading, text);
            return false;
        }
        out = *c;
        return true;
    }
    case Kind::Number: {
        bool ok = false;
        const double d = text.toDouble(&ok);
        if (!text.isEmpty() && !ok) {
            title = QStringLiteral("%1 Validation").arg(heading);
            message = QStringLiteral("%1: \"%2\" is not a valid number.").arg(heading, text);
            return false;
        }
        out = text.isEmpty() ? Value() : Value(d);
        return true;
    }
    default: break;
    }
    // A code typed or picked: it must be one the practice has.
    QString code = m_lookups.codeOf(col.lookup, typed);
    const bool charges = m_grid == TransactionEntry::Grid::Charges;
    // Text and Memo columns also reach this point. Without a lookup, codeOf gives the trimmed
    // text, which is stored as it is; an empty code is taken for any column. Codes of the four
    // checked lists are upper-cased and must pass contains.
    if (!code.isEmpty() && col.lookup != Lookup::None && col.lookup != Lookup::WhoPaid) {
        code = code.toUpper();
        if (!m_lookups.contains(col.lookup, code)) {
            switch (col.lookup) {
            case Lookup::ChargeCode:
            case Lookup::PaymentCode:
                title = charges ? QStringLiteral("Procedure Validation") : QStringLiteral("Payment Validation");
                message = (charges ? QStringLiteral("Procedure code ") : QStringLiteral("Payment code ")) + code
                          + (charges ? QStringLiteral(" is invalid.  Transactions will not be saved until this procedure code is corrected.")
                                     : QStringLiteral(" is invalid.  Transactions will not be saved until this payment code is corrected."));
                break;
            case Lookup::Diagnosis:
                title = QStringLiteral("Diagnosis Validation");
                message = QStringLiteral("Diagnosis code ") + code
                          + QStringLiteral(" is invalid.  Transactions will not be saved until this Diagnosis code is corrected.");
                break;
            // Only Provider reaches this case.
            default:
                title = QStringLiteral("Attending Provider Validation");
                message = QStringLiteral("Attending Provider ") + code
                          + QStringLiteral(" is invalid.  Transactions will not be saved until this is corrected.");
                break;
            }
            return false;
        }
    }
    // Who Paid is checked against the open case's payers; the message quotes the typed text, not
    // the upper-cased code.
    if (col.lookup == Lookup::WhoPaid && !code.isEmpty()) {
        code = code.toUpper();
        if (!m_lookups.contains(col.lookup, code)) {
            title = QStringLiteral("Who Paid Validation");
            message = QStringLiteral("Who Paid \"%1\" is not a payer of this case.").arg(typed.trimmed());
            return false;
        }
    }
    // Checked codes are stored upper-cased, and text without a lookup keeps its case.
    out = code;
    return true;
}

bool EntryGridModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // Rows that TransactionEntry holds but the view has not yet been told of are refused here.
    if (!index.isValid() || index.row() >= rows().size() || index.row() >= m_rowCount)
        return false;
    const EntryColumn& col = m_columns[index.column()];
    const int row = index.row();
    const auto key = qMakePair(rowKey(row), index.column());
    // A check box writes its flag straight to TransactionEntry, with no parsing and no refusal.
    if (role == Qt::CheckStateRole && col.kind == Kind::Flag) {
        m_entry.setValue(m_grid, row, col.name, value.toInt() == Qt::Checked);
    } else if (role == Qt::EditRole) {
        const QString typed = value.toString();
        const QString before = data(index, Qt::EditRole).toString();
        // Writing back the text already shown does nothing, unless the cell was refused: then
        // data() returns that text, and it is parsed again so that it can clear the refusal.
        if (typed == before && !m_refused.contains(key))
            return true;
        Value v;
        QString message, title;
        if (!parse(col, typed, v, message, title)) {
            // The refusal is recorded and the cell repainted before the message box opens, so the
            // cell already reads red during the warning; the row keeps its earlier value.
            m_refused.insert(key, {typed, message});
            emit dataChanged(index, index);
            m_boxes.warning(message, title);
            return false;
        }
        // A value that parses clears any earlier refusal of this cell.
        m_refused.remove(key);
        m_entry.setValue(m_grid, row, col.name, v);
    } else {
        return false;
    }
    // Defaults of a code and computed columns change the rest of the row; a row may even appear.
    if (rows().size() != m_rowCount)
        reload();
    else
        rowChanged(row);
    // Emitted after the grid is refreshed, with the row's index from before any reload.
    emit edited(row);
    return true;
}

Qt::ItemFlags EntryGridModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const EntryColumn& col = m_columns[index.column()];
    // A cell is editable only when its column allows it and the entry is not view-only; flag cells
    // become checkable instead of editable.
    if (col.editable && !m_entry.viewOnly())
        f |= col.kind == Kind::Flag ? Qt::ItemIsUserCheckable : Qt::ItemIsEditable;
    return f;
}

QVariant EntryGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical headers and sections out of range go to the base class.
    if (orientation != Qt::Horizontal || section < 0 || section >= m_columns.size())
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole)
        return m_columns[section].title;
    // The tooltip gives the underlying column name behind the title.
    if (role == Qt::ToolTipRole)
        return m_columns[section].name;
    return {};
}

void EntryGridModel::reload()
{
    // m_rowCount catches up with the list only inside the reset, so the view never sees a count it
    // was not reset to.
    beginResetModel();
    // Refused text of rows that went away goes with them.
    QSet<std::int64_t> keys;
    for (int i = 0; i < rows().size(); ++i)
        keys.insert(rowKey(i));
    for (auto it = m_refused.begin(); it != m_refused.end();)
        it = keys.contains(it.key().first) ? std::next(it) : m_refused.erase(it);
    m_rowCount = int(rows().size());
    endResetModel();
}

void EntryGridModel::rowChanged(int row)
{
    // Rows the view does not know of yet are ignored.
    if (row >= 0 && row < rowCount())
        emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

QModelIndex EntryGridModel::firstRefusedCell() const
{
    // Scans row by row, then column by column, so the first refused cell in grid order comes back,
    // or an invalid index when there is none.
    for (int r = 0; r < rows().size(); ++r)
        for (int c = 0; c < m_columns.size(); ++c)
            if (m_refused.contains({rowKey(r), c}))
                return index(r, c);
    return {};
}

QString EntryGridModel::refusedMessage(const QModelIndex& index) const
{
    // An invalid index or a cell without a refusal gives an empty message.
    return index.isValid() ? m_refused.value({rowKey(index.row()), index.column()}).message : QString();
}

// ---------------------------------------------------------------- delegate

QWidget* EntryGridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const auto* model = qobject_cast<const EntryGridModel*>(index.model());
    // Any other model gets the base class's editor.
    if (!model)
        return QStyledItemDelegate::createEditor(parent, option, index);
    const EntryColumn& col = model->column(index.column());
    // Columns without a list, Date, Money and Number among them, get a plain line edit.
    if (col.lookup == Lookup::None)
        return new QLineEdit(parent);
    auto* combo = new QComboBox(parent);
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    // The empty first entry lets the user clear the cell; setModelData treats index 0 as typed
    // text, so an empty text reaches setData.
    combo->addItem(QString());
    // Each entry shows its list text and carries its code as item data; a diagnosis column gets no
    // entries from items().
    for (const auto& item : m_lookups.items(col.lookup))
        combo->addItem(item.text, item.code);
    // Diagnoses are read again on each keystroke, by the code part of the typed text. The blocker
    // keeps the removal and refill from firing the combo's own signals, and the typed text and
    // cursor position are put back afterwards.
    if (col.lookup == Lookup::Diagnosis) {
        const EntryLookups* lookups = &m_lookups;
        auto fill = [combo, lookups](const QString& typed) {
            const QSignalBlocker block(combo);
            const int cursor = combo->lineEdit()->cursorPosition();
            while (combo->count() > 1)
                combo->removeItem(1);
            for (const auto& item : lookups->diagnosesStartingWith(typed.section(QStringLiteral("  "), 0, 0)))
                combo->addItem(item.text, item.code);
            combo->setEditText(typed);
            combo->lineEdit()->setCursorPosition(cursor);
        };
        // Filled once when the editor opens, from the cell's current text.
        fill(index.data(Qt::EditRole).toString());
        // The connection has the combo as its context, so it ends when the editor is destroyed.
        connect(combo->lineEdit(), &QLineEdit::textEdited, combo, fill);
    }
    // The completer offers list entries whose text starts with what was typed, ignoring case.
    combo->completer()->setCompletionMode(QCompleter::PopupCompletion);
    combo->completer()->setCaseSensitivity(Qt::CaseInsensitive);
    combo->completer()->setFilterMode(Qt::MatchStartsWith);
    return combo;
}

void EntryGridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    const QString text = index.data(Qt::EditRole).toString();
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        // The cell's EditRole text is a code: when it matches an entry's data, that entry is
        // selected; otherwise the text goes into the edit line as it is.
        const int at = combo->findData(text);
        if (at >= 0)
            combo->setCurrentIndex(at);
        else
            combo->setEditText(text);
        return;
    }
    if (auto* line = qobject_cast<QLineEdit*>(editor)) {
        line->setText(text);
        return;
    }
    QStyledItemDelegate::setEditorData(editor, index);
}

void EntryGridDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        // A picked entry gives its code; typed text is taken as the code itself.
        QString text = combo->currentText();
        // Only an exact match on an entry after the empty first one is replaced by its code.
        // Picking "code  description" gives the code, while text that matches no entry is passed
        // on unchanged for parse to check.
        const int at = combo->findText(text, Qt::MatchExactly);
        if (at > 0)
            text = combo->itemData(at).toString();
        model->setData(index, text, Qt::EditRole);
        return;
    }
    if (auto* line = qobject_cast<QLineEdit*>(editor)) {
        model->setData(index, line->text(), Qt::EditRole);
        return;
    }
    // Other editors go to the base class.
    QStyledItemDelegate::setModelData(editor, model, index);
}
