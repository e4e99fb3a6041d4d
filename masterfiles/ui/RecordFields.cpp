/*
 * Builds edit widgets for a table's columns and moves values between them and a row. field,
 * choice, codedChoice, lookup and readOnly each create a widget, tag its kind in a dynamic
 * property and bind it under the lower-cased column name, with m_order keeping the binding order.
 * load fills the widgets from a RowData without committing. Each user edit calls commit, which
 * reads the widget back into a Value and hands it to m_sink. store and storeReadable do the same
 * for every column before a save. Lookups fetch their code lists and descriptions through the
 * connection.
 */
#include "RecordFields.h"

#include "Connection.h"
#include "Currency.h"
#include "DataError.h"
#include "Dates.h"
#include "Formats.h"
#include "MessageBoxes.h"
#include "TcpQuery.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStringListModel>
#include <QTabWidget>

namespace {

// Holds each widget's kind (flag, memo, choice, coded, lookup, readonly, date, int, number or
// text), which decides how load and read treat it.
const char* const KindProperty = "tmKind";
// Joins a code to its description in lookup entries; codeOfLookupText splits on the first
// occurrence.
const QString Separator = QStringLiteral(" - ");

QString kindOf(const QWidget* w) { return w ? w->property(KindProperty).toString() : QString(); }

QString rtrim(QString s)
{
    while (!s.isEmpty() && s.back().isSpace())
        s.chop(1);
    return s;
}

// Money-kind columns and currency values show two decimals, and whole-number types show plain
// digits. For example, 12.5 in a Money column gives 12.50 and 3 in an Integer column gives 3.
QString numberText(const Value& v, FieldType type)
{
    if (v.isEmpty())
        return {};
    if (type == FieldType::Money || type == FieldType::CurDouble || v.isCurrency())
        return formatNumber(u"%.2f", v.toCurrency());
    if (type == FieldType::Integer || type == FieldType::Short || type == FieldType::AutoInc)
        return QString::number(v.toInt());
    // With 'g' and 12 significant digits, trailing zeros drop, so 1.50 shows as 1.5.
    return QString::number(v.toDouble(), 'g', 12);
}

QString displayText(const Value& v, FieldType type)
{
    switch (type) {
    case FieldType::Date: return formatMdy(v.toDate());
    case FieldType::TimeStamp: return v.isEmpty() ? QString() : v.toDateTime().toString(QStringLiteral("M/d/yyyy h:mm AP"));
    case FieldType::Logical: return v.isEmpty() ? QString() : v.toBool() ? QStringLiteral("Yes") : QStringLiteral("No");
    case FieldType::Double:
        return v.isEmpty() ? QString() : QString::number(v.toDouble(), 'f', 2);
    case FieldType::CurDouble:
    case FieldType::Money:
    case FieldType::Integer:
    case FieldType::Short:
    case FieldType::AutoInc: return numberText(v, type);
    default: return rtrim(v.toString());
    }
}

} // namespace

// Takes the text before the first separator, trimmed; text without one is returned trimmed whole.
// For example, "ABC - Main" gives ABC.
QString codeOfLookupText(const QString& text)
{
    const int at = text.indexOf(Separator);
    return (at < 0 ? text : text.left(at)).trimmed();
}

RecordFields::RecordFields(Connection& c, const TableDef& def, MessageBoxes& boxes, QObject* parent)
    : QObject(parent), m_c(c), m_def(def), m_boxes(boxes)
{
}

QString RecordFields::badDateMessage(const QString& label, const QString& text)
{
    return QStringLiteral("%1: \"%2\" is not a valid date.\nEnter the date as month/day/year, for example 2/3/2026.")
        .arg(label, text);
}

QString RecordFields::badNumberMessage(const QString& label, const QString& text)
{
    return QStringLiteral("%1: \"%2\" is not a number.").arg(label, text);
}

QString RecordFields::label(const QString& column) const
{
    // Labels are filled by addRows under the lower-cased column. A column without a label falls
    // back to its own name.
    const QString l = m_labels.value(column.toLower());
    return l.isEmpty() ? column : l;
}

// Lookups through m_widgets ignore case because of the lower-cased key. m_order keeps the spelling
// given and fixes the order in which load, store and storeReadable visit columns.
void RecordFields::bind(const QString& column, QWidget* w)
{
    w->setObjectName(column);
    m_widgets.insert(column.toLower(), w);
    if (!m_order.contains(column))
        m_order << column;
}

// Chooses the widget from the column's declared type. A column the table doesn't have throws
// DataError instead of producing an unbound widget.
QWidget* RecordFields::field(const QString& column, QWidget* parent)
{
    const FieldDef* f = m_def.field(column);
    if (!f)
        throw DataError(DataError::UnknownField, QStringLiteral("%1 has no column %2").arg(m_def.name, column));
    QWidget* w = nullptr;
    switch (f->type) {
    case FieldType::Logical: {
        auto* box = new QCheckBox(parent);
        box->setProperty(KindProperty, QStringLiteral("flag"));
        // Every kind connects its change signal to commit, so each edit reaches the sink at once;
        // load silences these through m_loading.
        connect(box, &QCheckBox::toggled, this, [this, column] { commit(column); });
        w = box;
        break;
    }
    case FieldType::Memo: {
        auto* memo = new QPlainTextEdit(parent);
        memo->setProperty(KindProperty, QStringLiteral("memo"));
        // Tab leaves the memo instead of inserting a tab character.
        memo->setTabChangesFocus(true);
        memo->setMinimumHeight(60);
        connect(memo, &QPlainTextEdit::textChanged, this, [this, column] { commit(column); });
        w = memo;
        break;
    }
    case FieldType::TimeStamp:
    case FieldType::Time:
    case FieldType::AutoInc:
    case FieldType::Binary:
        // Types the user can't enter get a read-only box. readOnly binds it itself, so this
        // returns before the bind below.
        return readOnly(column, parent);
    default: {
        auto* edit = new QLineEdit(parent);
        QString kind = QStringLiteral("text");
        if (f->type == FieldType::Date) {
            kind = QStringLiteral("date");
            edit->setPlaceholderText(QStringLiteral("MM/DD/YYYY"));
            edit->setMaxLength(10);
            edit->setMaximumWidth(110);
        } else if (f->type == FieldType::Integer || f->type == FieldType::Short) {
            kind = QStringLiteral("int");
            edit->setMaximumWidth(110);
            edit->setAlignment(Qt::AlignRight);
        } else if (isNumberType(f->type)) {
            kind = QStringLiteral("number");
            edit->setMaximumWidth(110);
            edit->setAlignment(Qt::AlignRight);
        } else if (f->size > 0) {
            edit->setMaxLength(f->size);
            // Width follows the declared size. Up to 13 characters it is 14 plus 10 per character,
            // at least 40; beyond that it is 60 plus 8 per character, at most 340. A size of 3
            // gives 44, 30 gives 300, and 50 gives 340 (460 capped).
            edit->setMaximumWidth(f->size <= 13 ? qMax(40, 14 + f->size * 10) : qMin(340, 60 + f->size * 8));
        }
        edit->setProperty(KindProperty, kind);
        // Line edits commit on editingFinished, not on each keystroke, so a half-typed date or
        // number is only read when the user leaves the field.
        connect(edit, &QLineEdit::editingFinished, this, [this, column] { commit(column); });
        w = edit;
    }
    }
    bind(column, w);
    return w;
}

QComboBox* RecordFields::choice(const QString& column, const QStringList& items, QWidget* parent)
{
    auto* combo = new QComboBox(parent);
    combo->setProperty(KindProperty, QStringLiteral("choice"));
    // The blank first entry lets the column be cleared; read turns the empty text into null.
    combo->addItem(QString());
    combo->addItems(items);
    combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    connect(combo, &QComboBox::currentIndexChanged, this, [this, column] { commit(column); });
    bind(column, combo);
    return combo;
}

QComboBox* RecordFields::codedChoice(const QString& column, const QList<QPair<QString, QString>>& items, QWidget* parent)
{
    auto* combo = new QComboBox(parent);
    combo->setProperty(KindProperty, QStringLiteral("coded"));
    const FieldDef* f = m_def.field(column);
    // The blank entry is offered only when the column may be null, or when the table has no such
    // column.
    if (!f || !f->notNull)
        combo->addItem(QString(), QString());
    for (const auto& [code, name] : items)
        combo->addItem(name, code);
    combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    connect(combo, &QComboBox::currentIndexChanged, this, [this, column] { commit(column); });
    bind(column, combo);
    return combo;
}

void RecordFields::fillSmallLookup(QComboBox* combo, const CodeSource& source)
{
    // Code tables of this kind (providers, carriers, billing codes) are short; a bound keeps a
    // practice that grew one very long from loading it whole.
    QStringList shown;
    for (const QString& s : source.shown)
        shown << QStringLiteral("[%1]").arg(s);
    // The code is the first selected column and the shown columns follow it. The loop below relies
    // on this, reading column 0 as the code and the rest as the description.
    const QString sql = QStringLiteral("SELECT [%1]%2 FROM %3%4 ORDER BY UPPER([%1]) LIMIT 2000")
                            .arg(source.code, shown.isEmpty() ? QString() : QStringLiteral(", ") + shown.join(QStringLiteral(", ")),
                                 source.table,
                                 source.condition.isEmpty() ? QString() : QStringLiteral(" WHERE ") + source.condition);
    try {
        // A missing table leaves the drop-down with only its blank entry and shows no error.
        if (!m_c.hasTable(source.table))
            return;
        TcpQuery q(m_c);
        q.setSql(sql);
        q.setParams(source.conditionValues);
        for (q.open(); !q.eof(); q.next()) {
            const QString code = q.value(0).toString().trimmed();
            // Rows with a blank code are left out. Blank description parts are dropped, so a row
            // with none shows its code alone.
            if (code.isEmpty())
                continue;
            QStringList parts;
            for (int i = 1; i < q.fieldCount(); ++i)
                if (const QString p = q.value(i).toString().trimmed(); !p.isEmpty())
                    parts << p;
            combo->addItem(parts.isEmpty() ? code : code + Separator + parts.join(QStringLiteral(", ")), code);
        }
    } catch (const DataError& e) {
        // A query error is reported, and the entries added before it stay.
        m_boxes.error(e.text());
    }
}

void RecordFields::refreshCompleter(QLineEdit* edit, const CodeSource& source, const QString& typed)
{
    auto* model = qobject_cast<QStringListModel*>(edit->completer()->model());
    const QString prefix = typed.trimmed().toUpper();
    // Blank input runs no query and leaves the suggestions as they were.
    if (!model || prefix.isEmpty())
        return;
    QStringList shown;
    for (const QString& s : source.shown)
        shown << QStringLiteral("[%1]").arg(s);
    // Matches codes that start with the typed text, and also the first shown column when there is
    // one. For the prefix AB, both placeholders get AB%.
    QString where = QStringLiteral("UPPER([%1]) LIKE ?").arg(source.code);
    if (!source.shown.isEmpty())
        where = QStringLiteral("(%1 OR UPPER([%2]) LIKE ?)").arg(where, source.shown.first());
    if (!source.condition.isEmpty())
        where += QStringLiteral(" AND ") + source.condition;
    QStringList items;
    try {
        TcpQuery q(m_c);
        q.setSql(QStringLiteral("SELECT [%1]%2 FROM %3 WHERE %4 ORDER BY UPPER([%1]) LIMIT 25")
                     .arg(source.code, shown.isEmpty() ? QString() : QStringLiteral(", ") + shown.join(QStringLiteral(", ")),
                          source.table, where));
        QList<Value> params{Value(prefix + u'%')};
        if (!source.shown.isEmpty())
            params << Value(prefix + u'%');
        // The condition's own values come after the LIKE values, in the order the SQL names its
        // placeholders.
        params << source.conditionValues;
        q.setParams(params);
        for (q.open(); !q.eof(); q.next()) {
            QStringList parts;
            for (int i = 1; i < q.fieldCount(); ++i)
                if (const QString p = q.value(i).toString().trimmed(); !p.isEmpty())
                    parts << p;
            const QString code = q.value(0).toString().trimmed();
            items << (parts.isEmpty() ? code : code + Separator + parts.join(QStringLiteral(", ")));
        }
    } catch (const DataError&) {
        // Suggestions are a help only; a failing query leaves the typed text to the save checks.
    }
    // After a failed query items is empty, so the old suggestions are cleared.
    model->setStringList(items);
}

QWidget* RecordFields::lookup(const QString& column, const CodeSource& source, QWidget* parent)
{
    const FieldDef* f = m_def.field(column);
    const int width = f ? f->size : 0;
    // A large code table gets a line edit with suggestions fetched as the user types, plus a
    // description label. A small one gets a combo filled once.
    if (source.large) {
        auto* edit = new QLineEdit(parent);
        edit->setProperty(KindProperty, QStringLiteral("lookup"));
        edit->setPlaceholderText(QStringLiteral("code or name"));
        auto* completer = new QCompleter(new QStringListModel(edit), edit);
        completer->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
        completer->setCaseSensitivity(Qt::CaseInsensitive);
        edit->setCompleter(completer);
        // textEdited fires only for the user's typing, not for setText, so loading a value runs no
        // query.
        connect(edit, &QLineEdit::textEdited, this, [this, edit, source](const QString& t) { refreshCompleter(edit, source, t); });
        connect(completer, qOverload<const QString&>(&QCompleter::activated), this, [this, edit, column](const QString& t) {
            // A picked suggestion of the form code - name is cut back to its code before commit.
            edit->setText(codeOfLookupText(t));
            commit(column);
        });
        connect(edit, &QLineEdit::editingFinished, this, [this, edit, column] {
            if (edit->text().contains(Separator))
                edit->setText(codeOfLookupText(edit->text()));
            commit(column);
        });
        edit->setMaximumWidth(110);
        // The edit and its label share a box, and addRows puts the box in the grid. The edit alone
        // is what gets bound, read and focused.
        auto* box = new QWidget(parent);
        auto* row = new QHBoxLayout(box);
        row->setContentsMargins(0, 0, 0, 0);
        edit->setParent(box);
        row->addWidget(edit);
        auto* name = new QLabel(box);
        name->setObjectName(column + QStringLiteral(" Name"));
        row->addWidget(name, 1);
        m_described.insert(column.toLower(), Described{source, name, box});
        // The label is refreshed after each committed edit of this column. Because the label is
        // the receiver, the connection ends when the label does.
        connect(this, &RecordFields::edited, name, [this, column](const QString& changed) {
            if (changed == column)
                describe(column);
        });
        bind(column, edit);
        return edit;
    }
    auto* combo = new QComboBox(parent);
    combo->setProperty(KindProperty, QStringLiteral("lookup"));
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->addItem(QString(), QString());
    fillSmallLookup(combo, source);
    combo->completer()->setCompletionMode(QCompleter::PopupCompletion);
    combo->completer()->setFilterMode(Qt::MatchStartsWith);
    // Room for the code and most of its name.
    combo->setMinimumContentsLength(qMax(width, 26));
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // activated covers picks from the list, and editingFinished covers codes typed into the edit.
    connect(combo, &QComboBox::activated, this, [this, column] { commit(column); });
    connect(combo->lineEdit(), &QLineEdit::editingFinished, this, [this, column] { commit(column); });
    bind(column, combo);
    return combo;
}

QWidget* RecordFields::readOnly(const QString& column, QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setReadOnly(true);
    // NoFocus keeps Tab, and Enter used as Tab, from stopping here.
    edit->setFocusPolicy(Qt::NoFocus);
    edit->setProperty(KindProperty, QStringLiteral("readonly"));
    edit->setMaximumWidth(160);
    const FieldDef* f = m_def.field(column);
    if (f && isNumberType(f->type))
        edit->setAlignment(Qt::AlignRight);
    bind(column, edit);
    return edit;
}

void RecordFields::describe(const QString& column)
{
    const auto it = m_described.constFind(column.toLower());
    if (it == m_described.constEnd())
        return;
    // The code is read from the widget rather than the row, so the label matches what is typed
    // before any save.
    const std::optional<Value> code = read(column);
    QString text;
    // An empty code, or one read() rejects, leaves text empty and clears the label.
    if (code && !code->isEmpty()) {
        QStringList shown;
        for (const QString& c : it->source.shown)
            shown << QStringLiteral("[%1]").arg(c);
        try {
            TcpQuery q(m_c);
            // Both sides are upper-cased, so the code matches regardless of case.
            q.setSql(QStringLiteral("SELECT %1 FROM %2 WHERE UPPER([%3]) = ?")
                         .arg(shown.join(QStringLiteral(", ")), it->source.table, it->source.code));
            q.setParams({Value(code->toString().toUpper())});
            q.open();
            if (q.eof()) {
                text = QStringLiteral("(not on file)");
            } else {
                QStringList parts;
                for (int i = 0; i < q.fieldCount(); ++i)
                    if (const QString p = q.value(i).toString().trimmed(); !p.isEmpty())
                        parts << p;
                text = parts.join(QStringLiteral(", "));
            }
        } catch (const DataError&) {
        }
    }
    // If the query failed, text is still empty and the label is cleared.
    it->name->setText(text);
}

void RecordFields::load(const RowData& row)
{
    // Held for the whole pass, so the signals fired by setChecked, setText and setCurrentIndex
    // don't commit the loaded values back into the sink.
    m_loading = true;
    for (const QString& column : m_order) {
        QWidget* w = widget(column);
        const FieldDef* f = m_def.field(column);
        const FieldType type = f ? f->type : FieldType::Char;
        const Value v = row.value(column);
        const QString kind = kindOf(w);
        if (kind == u"flag") {
            static_cast<QCheckBox*>(w)->setChecked(v.toBool());
        } else if (kind == u"memo") {
            auto* memo = static_cast<QPlainTextEdit*>(w);
            // The text is set only on a real change, because setPlainText rebuilds the document
            // and fires textChanged.
            if (memo->toPlainText() != v.toString())
                memo->setPlainText(v.toString());
        } else if (kind == u"choice") {
            auto* combo = static_cast<QComboBox*>(w);
            const QString text = rtrim(v.toString());
            // MatchFixedString ignores case. A value not in the list is appended, so the stored
            // text still shows and reads back unchanged.
            int i = combo->findText(text, Qt::MatchFixedString);
            if (i < 0) {
                combo->addItem(text);
                i = combo->count() - 1;
            }
            combo->setCurrentIndex(i);
        } else if (kind == u"coded") {
            auto* combo = static_cast<QComboBox*>(w);
            const QString code = v.isEmpty() ? QString() : rtrim(v.toString());
            // findData compares the code exactly. An unlisted code is added with itself as its
            // name, so it survives a load and save unchanged.
            int i = combo->findData(code);
            if (i < 0) {
                combo->addItem(code, code);
                i = combo->count() - 1;
            }
            combo->setCurrentIndex(i);
        } else if (kind == u"lookup") {
            const QString code = rtrim(v.toString());
            if (auto* combo = qobject_cast<QComboBox*>(w)) {
                // A code missing from the list is shown as edit text, which read then returns as
                // typed.
                const int i = combo->findData(code, Qt::UserRole, Qt::MatchFixedString);
                if (i >= 0)
                    combo->setCurrentIndex(i);
                else
                    combo->setEditText(code);
            } else {
                static_cast<QLineEdit*>(w)->setText(code);
                // The large lookup's label is refreshed here because setText doesn't lead to
                // edited.
                describe(column);
            }
        } else if (kind == u"readonly") {
            static_cast<QLineEdit*>(w)->setText(displayText(v, type));
        } else if (kind == u"date") {
            static_cast<QLineEdit*>(w)->setText(formatMdy(v.toDate()));
        } else if (kind == u"int" || kind == u"number") {
            // Amounts kept in floating columns read as money.
            const bool money = kind == u"number" && !v.isEmpty()
                               && (column.contains(u"Amount") || column.contains(u"Charges") || column.contains(u"Deductible"));
            static_cast<QLineEdit*>(w)->setText(money ? formatNumber(u"%.2f", v.toCurrency()) : numberText(v, type));
        } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
            edit->setText(rtrim(v.toString()));
        }
    }
    m_loading = false;
}

// Returns the value to store, or nullopt. When the text can't be converted, why is set; a widget
// with nothing to give (read-only, or not a line edit) leaves why untouched, which store relies
// on.
std::optional<Value> RecordFields::read(const QString& column, QString* why) const
{
    QWidget* w = widget(column);
    const QString kind = kindOf(w);
    const FieldDef* f = m_def.field(column);
    auto fail = [&](const QString& message) -> std::optional<Value> {
        if (why)
            *why = message;
        return std::nullopt;
    };
    if (kind == u"flag")
        return Value(static_cast<QCheckBox*>(w)->isChecked());
    if (kind == u"memo") {
        const QString t = static_cast<QPlainTextEdit*>(w)->toPlainText();
        return t.isEmpty() ? Value() : Value(t);
    }
    if (kind == u"choice") {
        const QString t = static_cast<QComboBox*>(w)->currentText();
        return t.isEmpty() ? Value() : Value(t);
    }
    if (kind == u"coded") {
        const QString code = static_cast<QComboBox*>(w)->currentData().toString();
        if (code.isEmpty())
            return Value();
        // A coded choice over a numeric column stores its code as an integer, so the code 7 is
        // stored as the number 7.
        return f && isNumberType(f->type) ? Value(std::int64_t(code.toLongLong())) : Value(code);
    }
    if (kind == u"lookup") {
        QString t;
        if (auto* combo = qobject_cast<QComboBox*>(w)) {
            const int i = combo->currentIndex();
            // The edit text is what counts: the user may have typed over a chosen entry.
            t = combo->currentText();
            // The item's code is used only while its text still matches what is shown. Typed text
            // goes through codeOfLookupText, so "ABC - Main" gives ABC.
            if (i >= 0 && combo->itemText(i) == t)
                t = combo->itemData(i).toString();
        } else {
            t = static_cast<QLineEdit*>(w)->text();
        }
        t = codeOfLookupText(t);
        // A code longer than the column's size is refused with a message; a size of 0 sets no
        // limit here.
        if (f && f->size > 0 && t.size() > f->size)
            return fail(QStringLiteral("%1: \"%2\" is longer than %3 characters.").arg(label(column), t).arg(f->size));
        return t.isEmpty() ? Value() : Value(t);
    }
    auto* edit = qobject_cast<QLineEdit*>(w);
    if (!edit || kind == u"readonly")
        return std::nullopt;
    const QString text = edit->text().trimmed();
    if (kind == u"date") {
        // The date is parsed even when empty, so what parseMdy does with blank text decides
        // whether a blank date is accepted.
        const std::optional<QDate> d = parseMdy(text);
        if (!d)
            return fail(badDateMessage(label(column), text));
        return Value(*d);
    }
    // Blank numbers and blank text become null, in line with sameValue treating empty text and
    // null as the same.
    if (text.isEmpty())
        return Value();
    if (kind == u"int") {
        bool ok = false;
        const qlonglong n = text.toLongLong(&ok);
        if (!ok)
            return fail(badNumberMessage(label(column), text));
        return Value(std::int64_t(n));
    }
    if (kind == u"number") {
        // Numbers are parsed as Currency. Money columns keep the Currency, and other number
        // columns take its double.
        const std::optional<Currency> amount = Currency::parse(text);
        if (!amount)
            return fail(badNumberMessage(label(column), text));
        if (f && f->type == FieldType::Money)
            return Value(*amount);
        return Value(amount->toDouble());
    }
    // Only trailing blanks are cut, taken from the untrimmed text, so leading blanks are kept.
    return Value(rtrim(edit->text()));
}

void RecordFields::commit(const QString& column)
{
    // Commits during load, or with no sink set, are dropped.
    if (m_loading || !m_sink)
        return;
    // Unreadable input is not passed on; store reports it later with its message.
    if (const std::optional<Value> v = read(column)) {
        m_sink(column, *v);
        // edited is emitted only after the sink has the value, so a listener such as the lookup
        // label sees the new value.
        emit edited(column);
    }
}

bool RecordFields::store()
{
    for (const QString& column : m_order) {
        QWidget* w = widget(column);
        // Read-only and disabled widgets are left out, so their values in the record stay as
        // loaded.
        if (kindOf(w) == u"readonly" || !w->isEnabled())
            continue;
        QString why;
        const std::optional<Value> v = read(column, &why);
        if (!v) {
            // With no message, the widget simply has no value to give, and it is skipped rather
            // than refused.
            if (why.isEmpty())
                continue;
            m_boxes.warning(why);
            focus(column);
            // The first bad field stops the pass after its warning and focus; the columns before
            // it have already gone to the sink.
            return false;
        }
        if (m_sink)
            m_sink(column, *v);
    }
    return true;
}

// Same pass as store, but silent: unreadable fields are skipped and the rest still reach the sink.
void RecordFields::storeReadable()
{
    for (const QString& column : m_order) {
        QWidget* w = widget(column);
        if (kindOf(w) == u"readonly" || !w->isEnabled() || !m_sink)
            continue;
        if (const std::optional<Value> v = read(column))
            m_sink(column, *v);
    }
}

void RecordFields::focus(const QString& column)
{
    QWidget* w = widget(column);
    if (!w)
        return;
    // Every notebook page on the way up is brought to the front, the outermost last.
    for (QWidget* p = w; p; p = p->parentWidget()) {
        // A tab page is a direct child of the tab widget's internal stacked widget, which is how
        // both the page and its tab widget are recognised.
        QWidget* stack = p->parentWidget();
        if (qobject_cast<QStackedWidget*>(stack)) {
            if (auto* tabs = qobject_cast<QTabWidget*>(stack->parentWidget()))
                tabs->setCurrentWidget(p);
        }
        if (auto* scroll = qobject_cast<QScrollArea*>(p))
            scroll->ensureWidgetVisible(w);
    }
    w->setFocus(Qt::OtherFocusReason);
    // Selecting the text lets the user type over the refused value.
    if (auto* edit = qobject_cast<QLineEdit*>(w))
        edit->selectAll();
}

void RecordFields::addRows(QGridLayout* grid, const QList<std::pair<QString, QString>>& labelsAndColumns, int gridColumn,
                           int firstRow)
{
    // A negative firstRow appends below the last used row of this column pair. For grid column 1,
    // which uses grid columns 2 and 3, with rows 0 to 3 taken, the new rows start at 4.
    int row = firstRow < 0 ? 0 : firstRow;
    if (firstRow < 0) {
        // Below whatever this grid column already holds.
        for (int r = grid->rowCount() - 1; r >= 0; --r)
            if (grid->itemAtPosition(r, gridColumn * 2 + 1) || grid->itemAtPosition(r, gridColumn * 2)) {
                row = r + 1;
                break;
            }
    }
    for (const auto& [caption, column] : labelsAndColumns) {
        QWidget* w = widget(column);
        if (!w)
            w = field(column, grid->parentWidget());
        m_labels.insert(column.toLower(), caption);
        auto* l = new QLabel(caption.isEmpty() ? QString() : caption + u':', grid->parentWidget());
        l->setBuddy(w);
        grid->addWidget(l, row, gridColumn * 2, Qt::AlignRight | Qt::AlignVCenter);
        const QString kind = kindOf(w);
        // Check boxes, drop-downs and lookups keep their natural width, on the left; line edits
        // stretch up to their maximum width.
        const bool natural = kind == u"flag" || kind == u"choice" || kind == u"coded" || kind == u"lookup";
        const auto described = m_described.constFind(column.toLower());
        if (described != m_described.constEnd())
            grid->addWidget(described->box, row, gridColumn * 2 + 1);
        else
            grid->addWidget(w, row, gridColumn * 2 + 1, natural ? Qt::AlignLeft : Qt::Alignment());
        ++row;
    }
    // The field columns take the spare width, and the label columns stay at their natural size.
    grid->setColumnStretch(gridColumn * 2 + 1, 1);
}
