/*
 * Builds one code record's edit window from the table's layout and moves values between its
 * widgets and the CodeRecordEditor. The constructor walks tabs, then groups, then fields;
 * makeEditor creates one typed widget per field, and three lower-case keyed hashes record that
 * widget, its tab index and, for lookups, the label that shows the code's name. load then fills
 * every widget from the editor. save and saveAsDefaults hand each field back through store in the
 * table's field order and stop at the first refusal, which showAt shows on the field's tab.
 * fieldText and setFieldText read and write a widget by its class, and store and updateLookupName
 * go through fieldText.
 */
#include "TformCode.h"

#include "Dates.h"
#include "Formats.h"
#include "MessageBoxes.h"

#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QDoubleValidator>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStringListModel>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// ed<Field>, ck<Field>, cb<Field>, luc<Field>: the column's name without blanks and signs.
QString objectNameFor(const CodeFieldLayout& f)
{
    // Worked example: a field "Zip Code" gives the base "ZipCode", so a Flag becomes "ckZipCode"
    // and a Lookup becomes "lucZipCode".
    QString base = f.field;
    base.remove(QRegularExpression(QStringLiteral("[^A-Za-z0-9]")));
    switch (f.kind) {
    case CodeEditorKind::Flag: return QStringLiteral("ck") + base;
    case CodeEditorKind::Choice: return QStringLiteral("cb") + base;
    case CodeEditorKind::Lookup: return QStringLiteral("luc") + base;
    default: return QStringLiteral("ed") + base;
    }
}

// An empty value gives empty text rather than a formatted number, so a blank money column stays
// blank in the window.
QString moneyText(const Value& v)
{
    if (v.isEmpty())
        return {};
    return formatNumber(u"%.2f", v.toCurrency());
}

QString numberText(const Value& v)
{
    if (v.isEmpty())
        return {};
    // The C locale keeps '.' as the decimal point and adds no group separators, which the Number
    // and Integer validators need; 'g' with 10 digits turns 3.5 into "3.5" and 42 into "42".
    return QLocale::c().toString(v.toDouble(), 'g', 10);
}

// Caps only the drawn width of a plain text field; its maxLength still follows the column's full
// width.
constexpr int MaxTextChars = 40;

// Read-only without the greyed look of a disabled widget: a viewed record stays easy to read.
void keepReadable(QWidget* w)
{
    // Clicks pass through and the widget cannot take focus, so neither the mouse nor the keyboard
    // can change a check box or combo box.
    w->setAttribute(Qt::WA_TransparentForMouseEvents);
    w->setFocusPolicy(Qt::NoFocus);
}

} // namespace

TformCode::TformCode(CodeRecordEditor& editor, Connection& c, MessageBoxes& boxes, QWidget* parent)
    : QDialog(parent), m_editor(editor), m_c(c), m_boxes(boxes)
{
    const CodeTable& table = editor.table();
    // Worked example: the record name "Zip  Code" is simplified to "Zip Code", then the space is
    // removed, which gives the object name "TformZipCode".
    setObjectName(QStringLiteral("Tform") + table.recordName.simplified().remove(QLatin1Char(' ')));
    setWindowTitle(editor.caption());

    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("pgcPages"));
    // The tab index of this page is m_tabs->count() until addTab runs at the end of the loop, and
    // m_tabOf stores that index for each of the page's fields.
    for (const CodeTabLayout& tab : table.tabs) {
        auto* page = new QWidget;
        auto* pageLayout = new QVBoxLayout(page);
        // One label column per page: every group's first column is as wide as the widest first label.
        QList<QGridLayout*> grids;
        // The widest label in column 0 over all groups of this page; it is applied to every grid
        // only after the whole page is built.
        int firstLabels = 0;
        for (const CodeGroupLayout& g : tab.groups) {
            auto* box = new QGroupBox(g.title, page);
            auto* grid = new QGridLayout(box);
            grid->setHorizontalSpacing(10);
            int row = 0, col = 0;
            for (const CodeFieldLayout& f : g.fields) {
                // A wide field takes a row of its own, so when the current row already holds
                // fields it moves to the next row first.
                if (f.wide && col != 0) {
                    col = 0;
                    ++row;
                }
                QWidget* w = makeEditor(f, box);
                // Keys are lower-cased so that editorOf, showAt and the tab lookup find a field
                // whatever the case of the name they are given.
                m_editors.insert(f.field.toLower(), w);
                m_tabOf.insert(f.field.toLower(), m_tabs->count());
                // A check box carries its own label, so it spans both the label column and the
                // editor column of its slot.
                if (f.kind == CodeEditorKind::Flag) {
                    grid->addWidget(w, row, col * 2, 1, 2);
                } else {
                    // Worked example: a required field "Name" gets the label "Name *:", which
                    // matches the "* required" note beside the buttons.
                    auto* label = new QLabel(f.label + (f.required ? QStringLiteral(" *") : QString()) + QStringLiteral(":"), box);
                    label->setBuddy(w);
                    grid->addWidget(label, row, col * 2);
                    if (col == 0)
                        firstLabels = std::max(firstLabels, label->sizeHint().width());
                    QWidget* cell = w;
                    if (f.kind == CodeEditorKind::Lookup) {
                        // The code's name beside it, so a typed code can be read.
                        cell = new QWidget(box);
                        auto* h = new QHBoxLayout(cell);
                        h->setContentsMargins(0, 0, 0, 0);
                        // The editor is moved into the row widget so the name label sits just
                        // right of it in the same grid cell.
                        w->setParent(cell);
                        h->addWidget(w);
                        auto* name = new QLabel(cell);
                        // The editor's name is "luc" plus the base, and mid(3) strips that prefix:
                        // "lucZipCode" gives the label "lblZipCode".
                        name->setObjectName(QStringLiteral("lbl") + w->objectName().mid(3));
                        name->setMinimumWidth(fontMetrics().horizontalAdvance(QLatin1Char('x')) * 24);
                        h->addWidget(name, 1);
                        m_lookupNames.insert(f.field.toLower(), name);
                    }
                    // A slot's editor sits in grid column col*2+1. A wide field spans the rest of
                    // the row: with 2 columns per group it spans 3 grid columns, from 1 to 3.
                    grid->addWidget(cell, row, col * 2 + 1, 1, f.wide ? g.columns * 2 - 1 : 1, Qt::AlignLeft);
                }
                // Worked example with g.columns = 2: fields go to (0,0), (0,1), (1,0) and so on,
                // and a wide field always ends its row.
                if (f.wide || ++col >= g.columns) {
                    col = 0;
                    ++row;
                }
            }
            // The fields of a row keep together; the room left over goes to the right.
            grid->setColumnStretch(g.columns * 2 - 1, 1);
            grids.append(grid);
            pageLayout->addWidget(box);
        }
        for (QGridLayout* grid : grids)
            grid->setColumnMinimumWidth(0, firstLabels);
        pageLayout->addStretch(1);
        m_tabs->addTab(page, tab.title);
    }

    m_save = new QPushButton(QStringLiteral("&Save"), this);
    m_save->setObjectName(QStringLiteral("btnSave"));
    m_save->setDefault(true);
    auto* defaults = new QPushButton(QStringLiteral("Save as &Default"), this);
    defaults->setObjectName(QStringLiteral("btnSaveDefault"));
    auto* cancel = new QPushButton(editor.readOnly() ? QStringLiteral("&Close") : QStringLiteral("&Cancel"), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    auto* buttons = new QHBoxLayout;
    if (!editor.readOnly())
        buttons->addWidget(defaults);
    else
        defaults->hide();
    auto* required = new QLabel(editor.readOnly() ? QString() : QStringLiteral("* required"), this);
    buttons->addWidget(required);
    buttons->addStretch(1);
    if (!editor.readOnly())
        buttons->addWidget(m_save);
    else
        m_save->hide();
    buttons->addWidget(cancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs, 1);
    layout->addLayout(buttons);

    connect(m_save, &QPushButton::clicked, this, [this] { save(); });
    connect(defaults, &QPushButton::clicked, this, [this] { saveAsDefaults(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    // Runs last because load looks up every widget through editorOf, and those widgets exist only
    // once all the tabs are built.
    load();
}

QWidget* TformCode::makeEditor(const CodeFieldLayout& f, QWidget* parent)
{
    // The key field is also read-only when the editor does not allow the key to change; store then
    // skips that field entirely.
    const bool readOnly = m_editor.readOnly() || (f.field == m_editor.table().keyField && !m_editor.keyEditable());
    const int charWidth = fontMetrics().horizontalAdvance(QLatin1Char('M'));
    QWidget* w = nullptr;
    switch (f.kind) {
    case CodeEditorKind::Flag: {
        auto* ck = new QCheckBox(f.label, parent);
        if (readOnly)
            keepReadable(ck);
        w = ck;
        break;
    }
    case CodeEditorKind::Choice: {
        auto* cb = new QComboBox(parent);
        // Each choice is a (stored value, shown text) pair. The value goes into the item data,
        // which load's findData and fieldText's currentData both use.
        for (const auto& [value, text] : f.choices)
            cb->addItem(text, value);
        if (readOnly)
            keepReadable(cb);
        // The widest choice text sets the combo's width, with at least 6 characters so that short
        // lists stay usable.
        int longest = 6;
        for (const auto& choice : f.choices)
            longest = qMax(longest, int(choice.second.size()));
        cb->setMinimumContentsLength(longest);
        cb->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        w = cb;
        break;
    }
    case CodeEditorKind::Memo: {
        auto* ed = new QPlainTextEdit(parent);
        ed->setReadOnly(readOnly);
        ed->setFixedHeight(fontMetrics().height() * 4);
        w = ed;
        break;
    }
    default: {
        auto* ed = new QLineEdit(parent);
        ed->setReadOnly(readOnly);
        int chars = 12;
        switch (f.kind) {
        case CodeEditorKind::Money:
            ed->setAlignment(Qt::AlignRight);
            // Digits with commas and up to two decimals, such as "-1,234.50".
            ed->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?[0-9,]*(\\.[0-9]{0,2})?")), ed));
            chars = 9;
            break;
        case CodeEditorKind::Number:
            ed->setAlignment(Qt::AlignRight);
            ed->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?[0-9]*(\\.[0-9]*)?")), ed));
            chars = 9;
            break;
        case CodeEditorKind::Integer:
            ed->setAlignment(Qt::AlignRight);
            // At most nine digits, which keeps any accepted value inside a 32-bit int.
            ed->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?[0-9]{0,9}")), ed));
            chars = 7;
            break;
        case CodeEditorKind::Date:
            // '_' is the blank character of the mask; fieldText turns it into spaces.
            ed->setInputMask(QStringLiteral("99/99/9999;_"));
            chars = 9;
            break;
        default:
            if (f.width > 0) {
                ed->setMaxLength(f.width);
                // Worked example: a width of 60 allows 60 typed characters but draws the box 40
                // characters wide, and a width of 1 draws it 3 characters wide.
                chars = qBound(3, f.width, MaxTextChars);
            }
            break;
        }
        // Completion is offered only when the field can be edited.
        if (f.kind == CodeEditorKind::Lookup && !readOnly) {
            auto* model = new QStringListModel(ed);
            auto* completer = new QCompleter(model, ed);
            completer->setCaseSensitivity(Qt::CaseInsensitive);
            completer->setCompletionMode(QCompleter::PopupCompletion);
            ed->setCompleter(completer);
            const QString table = f.lookupTable;
            // The choices follow the typed prefix: a seek on the code table, a few codes at a time.
            connect(ed, &QLineEdit::textEdited, ed, [this, model, table](const QString& text) {
                QStringList codes;
                for (const CodeChoice& c : CodeLookup::startingWith(m_c, table, text, 20))
                    codes << c.code;
                model->setStringList(codes);
            });
        }
        if (f.kind == CodeEditorKind::Lookup) {
            // A copy of the layout is captured, so the lambda does not hold a reference to f after
            // makeEditor returns.
            const CodeFieldLayout layout = f;
            // textChanged also fires on programmatic setText, so the name label fills in when load
            // sets the code.
            connect(ed, &QLineEdit::textChanged, ed, [this, layout] { updateLookupName(layout); });
        }
        // Worked example: with an 'M' 10 px wide and 12 characters, the width is 10*12*3/4+16 =
        // 106 px.
        ed->setFixedWidth(charWidth * chars * 3 / 4 + 16);
        w = ed;
        break;
    }
    }
    w->setObjectName(objectNameFor(f));
    return w;
}

void TformCode::load()
{
    for (const CodeFieldLayout& f : m_editor.table().fields()) {
        QWidget* w = editorOf(f.field);
        const Value v = m_editor.value(f.field);
        switch (f.kind) {
        case CodeEditorKind::Flag:
            // These static casts rely on makeEditor having built the widget of this same kind for
            // this field.
            static_cast<QCheckBox*>(w)->setChecked(v.toBool());
            break;
        case CodeEditorKind::Choice: {
            auto* cb = static_cast<QComboBox*>(w);
            // Trimmed before matching because findData compares the item data exactly.
            const QString value = v.toString().trimmed();
            int i = cb->findData(value);
            if (i < 0) {
                // A value the list does not offer stays as it is.
                cb->addItem(value, value);
                i = cb->count() - 1;
            }
            cb->setCurrentIndex(i);
            break;
        }
        case CodeEditorKind::Memo:
            static_cast<QPlainTextEdit*>(w)->setPlainText(v.toString());
            break;
        case CodeEditorKind::Money:
            static_cast<QLineEdit*>(w)->setText(moneyText(v));
            break;
        case CodeEditorKind::Number:
        case CodeEditorKind::Integer:
            static_cast<QLineEdit*>(w)->setText(numberText(v));
            break;
        case CodeEditorKind::Date:
            // A date field is shown through formatMdy, matching the 99/99/9999 input mask.
            static_cast<QLineEdit*>(w)->setText(formatMdy(v.toDate()));
            break;
        default:
            static_cast<QLineEdit*>(w)->setText(v.toString().trimmed());
            break;
        }
    }
}

void TformCode::updateLookupName(const CodeFieldLayout& f)
{
    QLabel* label = m_lookupNames.value(f.field.toLower());
    if (!label)
        return;
    // Asks the code table for the name of the code now in the field and shows it beside that
    // field.
    label->setText(CodeLookup::nameOf(m_c, f.lookupTable, fieldText(f.field)));
}

void TformCode::setFieldText(const QString& field, const QString& text)
{
    QWidget* w = editorOf(field);
    // Only "1" or "true" in any case checks the box; any other text unchecks it.
    if (auto* ck = qobject_cast<QCheckBox*>(w))
        ck->setChecked(text == u"1" || text.compare(u"true", Qt::CaseInsensitive) == 0);
    else if (auto* cb = qobject_cast<QComboBox*>(w))
        cb->setCurrentIndex(qMax(0, cb->findData(text)));
    else if (auto* pe = qobject_cast<QPlainTextEdit*>(w))
        pe->setPlainText(text);
    else if (auto* ed = qobject_cast<QLineEdit*>(w))
        ed->setText(text);
}

QString TformCode::fieldText(const QString& field) const
{
    QWidget* w = editorOf(field);
    if (auto* ck = qobject_cast<QCheckBox*>(w))
        return ck->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    if (auto* cb = qobject_cast<QComboBox*>(w))
        return cb->currentData().toString();
    if (auto* pe = qobject_cast<QPlainTextEdit*>(w))
        return pe->toPlainText();
    if (auto* ed = qobject_cast<QLineEdit*>(w)) {
        // A masked date: what is shown, blanks as spaces, so an untouched mask reads as no date.
        if (!ed->inputMask().isEmpty())
            return ed->displayText().replace(QLatin1Char('_'), QLatin1Char(' '));
        return ed->text();
    }
    // An unknown field name gives empty text.
    return {};
}

QString TformCode::store(const CodeFieldLayout& f)
{
    // A key the editor keeps fixed is not handed over, so it can never be refused.
    if (f.field == m_editor.table().keyField && !m_editor.keyEditable())
        return {};
    // A flag goes to the editor as a bool Value, and every other kind goes as text for the editor
    // to parse.
    if (f.kind == CodeEditorKind::Flag)
        return m_editor.setValue(f.field, Value(fieldText(f.field) == u"1"));
    return m_editor.setText(f.field, fieldText(f.field));
}

void TformCode::showAt(const QString& field, const QString& message)
{
    if (!field.isEmpty()) {
        // If the field is on no tab, the current tab stays.
        m_tabs->setCurrentIndex(m_tabOf.value(field.toLower(), m_tabs->currentIndex()));
        if (QWidget* w = editorOf(field))
            w->setFocus();
    }
    // A refusal at a field is a warning; a database failure has no field and is an error.
    if (field.isEmpty())
        m_boxes.error(message);
    else
        m_boxes.warning(message);
    // Focus is set again after the message, so the field has it whatever showing the message did
    // to focus.
    if (!field.isEmpty())
        if (QWidget* w = editorOf(field))
            w->setFocus();
}

bool TformCode::save()
{
    // A viewed record is never stored, and false is returned.
    if (m_editor.readOnly())
        return false;
    // The first refusal stops the pass, so fields after it are not handed to the editor this time.
    for (const CodeFieldLayout& f : m_editor.table().fields()) {
        const QString refusal = store(f);
        if (!refusal.isEmpty()) {
            showAt(f.field, refusal);
            return false;
        }
    }
    // A refusal from the save itself may carry no field; showAt then shows it as an error.
    if (const auto refusal = m_editor.save()) {
        showAt(refusal->field, refusal->message);
        return false;
    }
    // The window closes as accepted only after the editor has saved.
    accept();
    return true;
}

// Runs the same store pass as save and then hands over to the editor's defaults save; the window
// stays open either way.
bool TformCode::saveAsDefaults()
{
    for (const CodeFieldLayout& f : m_editor.table().fields()) {
        const QString refusal = store(f);
        if (!refusal.isEmpty()) {
            showAt(f.field, refusal);
            return false;
        }
    }
    return m_editor.saveAsDefaults();
}
