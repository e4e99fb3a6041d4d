/*
 * Program options dialog built from the ProgramOptions control table: each ordinary page lays its
 * controls out in two columns of form rows, and the audit page is a grid of tick boxes.
 * makeControl creates one widget per control, fills it from the logic's value in effect and
 * records the pair in m_bindings. collect later walks those bindings and writes values back
 * through setValue, plus every audit tick through setAudited. save runs collect, then the logic's
 * save, and on a failed check brings forward the page the logic reports. Colour buttons and choice
 * groups keep their state in Qt dynamic properties that collect reads back.
 */
#include "TformOptions.h"

#include "Connection.h"
#include "DataError.h"
#include "MessageBoxes.h"
#include "WindowPlacement.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QDoubleValidator>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QStyle>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
using Kind = ProgramOptions::Control::Kind;

// Colour values are kept as 0xRRGGBB.
void paintSwatch(QPushButton* button, int value)
{
    // Only the low 24 bits are painted, so 0x123456 gives #123456. The value passed in is stored
    // on the button as colorValue, where the colour dialog and collect read it back.
    const QColor c = QColor::fromRgb(QRgb(value & 0xFFFFFF));
    button->setProperty("colorValue", value);
    button->setStyleSheet(QStringLiteral("background-color: %1; min-width: 48px;").arg(c.name()));
}

// Strips mnemonic ampersands, so "&Delete after" becomes "Delete after", both for form labels and
// for measuring a caption's length.
QString plainCaption(QString caption) { return caption.remove(u'&'); }
} // namespace

TformOptions::TformOptions(ProgramOptions& logic, MessageBoxes& boxes, bool practiceHasUsers, Settings& settings,
                           QWidget* parent)
    : QDialog(parent), m_logic(logic), m_boxes(boxes), m_hasUsers(practiceHasUsers), m_settings(settings)
{
    setObjectName(QStringLiteral("TformOptions"));
    setWindowTitle(QStringLiteral("Program Options"));
    auto* layout = new QVBoxLayout(this);
    m_tabs = new QTabWidget(this);
    for (ProgramOptions::Page page : ProgramOptions::pages())
        m_tabs->addTab(page == ProgramOptions::Page::Audit ? buildAuditPage() : buildPage(page), ProgramOptions::pageCaption(page));
    layout->addWidget(m_tabs);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole)->setDefault(true);
    buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    QPushButton* help = buttons->addButton(QStringLiteral("&Help"), QDialogButtonBox::HelpRole);
    help->setEnabled(false);
    help->setToolTip(QStringLiteral("Help is not part of this version of Tollmark."));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        // OK closes only after a successful save; otherwise the dialog stays with the failing page
        // in front.
        if (save())
            accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    resize(860, 580);
    WindowPlacement::keep(this, settings, objectName());
    // The audit grid's columns are kept as the user leaves them.
    connect(this, &QDialog::finished, this, [this] {
        // finished fires for accept and reject alike, so the audit grid's column widths are saved
        // however the dialog closes.
        WindowPlacement::saveGrid(m_audit->horizontalHeader(), m_settings, objectName(), m_audit->objectName());
    });
}

QWidget* TformOptions::makeControl(const ProgramOptions::Control& control, QWidget* parent)
{
    // The value in effect seeds the widget. collect compares against it again to tell what the
    // user changed.
    const Value value = m_logic.valueInEffect(control.column);
    QWidget* widget = nullptr;
    switch (control.kind) {
    case Kind::Check: {
        auto* box = new QCheckBox(control.caption, parent);
        box->setChecked(value.toBool());
        widget = box;
        break;
    }
    case Kind::Number: {
        auto* spin = new QSpinBox(parent);
        // A stored value outside this range is clamped by the spin box when shown.
        spin->setRange(-9999, 99999);
        spin->setValue(int(value.toInt()));
        spin->setMaximumWidth(90);
        widget = spin;
        break;
    }
    case Kind::Decimal: {
        // An empty value stays an empty field rather than 0.00. Otherwise two decimals are shown,
        // so 12.5 appears as 12.50.
        auto* edit = new QLineEdit(value.isEmpty() ? QString() : QString::number(value.toDouble(), 'f', 2), parent);
        edit->setValidator(new QDoubleValidator(-1e9, 1e9, 4, edit));
        edit->setMaximumWidth(120);
        widget = edit;
        break;
    }
    case Kind::Text: {
        auto* edit = new QLineEdit(value.toString().trimmed(), parent);
        // The length limit and width come from the KVOPT field's size. A column with no field
        // definition, or a size of 0, keeps the edit's defaults.
        if (const FieldDef* f = m_logic.connection().tableDef(QStringLiteral("KVOPT")).field(control.column); f && f->size > 0) {
            edit->setMaxLength(f->size);
            // Three quarters of an 'M' per character plus 16: a size of 20 with a 10 px 'M' gives
            // 20*10*3/4+16 = 166. The minimum width is held between 60 and 240, and the maximum is
            // capped at 360 but never falls below that minimum.
            const int width = f->size * edit->fontMetrics().horizontalAdvance(u'M') * 3 / 4 + 16;
            edit->setMinimumWidth(qBound(60, width, 240));
            edit->setMaximumWidth(qMax(edit->minimumWidth(), qMin(360, width)));
        }
        widget = edit;
        break;
    }
    case Kind::Color: {
        auto* button = new QPushButton(parent);
        button->setToolTip(QStringLiteral("Click to choose the colour."));
        // An empty value paints white and shows "(none)". colorChanged stays false until a colour
        // is picked, so collect writes nothing for an untouched colour.
        paintSwatch(button, value.isEmpty() ? 0xFFFFFF : int(value.toInt()));
        if (value.isEmpty())
            button->setText(QStringLiteral("(none)"));
        button->setProperty("colorChanged", false);
        connect(button, &QPushButton::clicked, this, [this, button] {
            // The dialog opens on the current swatch. Cancelling returns an invalid colour, and
            // the button is left as it was.
            const QColor chosen = QColorDialog::getColor(QColor::fromRgb(QRgb(button->property("colorValue").toInt())), this);
            if (chosen.isValid()) {
                paintSwatch(button, int(chosen.rgb() & 0xFFFFFF));
                button->setText(QString());
                button->setProperty("colorChanged", true);
            }
        });
        widget = button;
        break;
    }
    case Kind::Choice: {
        auto* group = new QGroupBox(control.caption, parent);
        auto* rows = new QVBoxLayout(group);
        auto* buttons = new QButtonGroup(group);
        for (int i = 0; i < control.choices.size(); ++i) {
            // A radio's caption comes from choiceCaptions at the same index, falling back to the
            // stored choice text when there is none.
            auto* radio = new QRadioButton(control.choiceCaptions.value(i, control.choices[i]), group);
            // Matched against the trimmed stored value without regard to case. If nothing matches,
            // no radio is checked and collect leaves the value alone.
            radio->setChecked(value.toString().trimmed().compare(control.choices[i], Qt::CaseInsensitive) == 0);
            buttons->addButton(radio, i);
            rows->addWidget(radio);
        }
        // A QButtonGroup is not a widget, so it is attached to the group box as a property for
        // collect to find.
        group->setProperty("buttonGroup", QVariant::fromValue(static_cast<QObject*>(buttons)));
        widget = group;
        break;
    }
    case Kind::Shown:
        widget = new QLabel(value.toString(), parent);
        break;
    }
    widget->setObjectName(control.column);
    // Every kind is bound, Shown labels included; collect simply skips those.
    m_bindings.append({control, widget});
    return widget;
}

QWidget* TformOptions::buildPage(ProgramOptions::Page page)
{
    // Each page scrolls rather than making the dialog grow.
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget;
    auto* columns = new QHBoxLayout(content);
    auto* left = new QVBoxLayout;
    auto* right = new QVBoxLayout;
    int leftRows = 0;
    int rightRows = 0;

    QList<ProgramOptions::Control> controls;
    // The order from controls() is kept, because fillForm pairs a control with the one right after
    // it.
    for (const ProgramOptions::Control& c : ProgramOptions::controls())
        if (c.page == page)
            controls << c;

    // Rows of a form: a check box spans its row, a field has its caption, a description followed
    // by its colour (the flags) shares a row.
    const auto fillForm = [&](QFormLayout* form, QWidget* parent, const QList<ProgramOptions::Control>& list) {
        // A caption too long for its column puts its field under it rather than widen the page.
        form->setRowWrapPolicy(QFormLayout::WrapLongRows);
        // Counts form rows, with a joined pair counting as one. The count is used only to balance
        // the two columns.
        int rows = 0;
        for (int i = 0; i < list.size(); ++i) {
            const ProgramOptions::Control& c = list[i];
            ++rows;
            if (i + 1 < list.size() && list[i + 1].sameRow) {
                // "Delete ... after [60] days": the control, then the next one with its caption after it.
                // A long check-box caption keeps its own line and the field comes under it,
                // indented, so the page stays as wide as its columns.
                const bool ownLine = c.kind == Kind::Check && plainCaption(c.caption).size() > 32;
                auto* row = new QHBoxLayout;
                QWidget* first = makeControl(c, parent);
                if (ownLine) {
                    form->addRow(first);
                    // The indent is the check indicator's width plus its label gap, lining the
                    // field up under the caption's text.
                    row->addSpacing(first->style()->pixelMetric(QStyle::PM_IndicatorWidth) +
                                    first->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing));
                } else {
                    row->addWidget(first);
                }
                row->addWidget(makeControl(list[i + 1], parent));
                row->addWidget(new QLabel(list[i + 1].caption, parent));
                row->addStretch();
                // A check box carries its own caption, so its row has no label. Other kinds put
                // their plain caption in the label column.
                if (c.kind == Kind::Check)
                    form->addRow(row);
                else
                    form->addRow(plainCaption(c.caption), row);
                // The partner control was placed on this row, so it is skipped.
                ++i;
            } else if (c.kind == Kind::Check || c.kind == Kind::Choice) {
                form->addRow(makeControl(c, parent));
            } else if (c.kind == Kind::Text && i + 1 < list.size() && list[i + 1].kind == Kind::Color && list[i + 1].caption.isEmpty()) {
                auto* row = new QHBoxLayout;
                row->addWidget(makeControl(c, parent), 1);
                row->addWidget(makeControl(list[i + 1], parent));
                form->addRow(c.caption, row);
                ++i;
            } else {
                // An empty caption still gets an empty label, so the field stays in the field
                // column.
                form->addRow(c.caption.isEmpty() ? QString() : plainCaption(c.caption), makeControl(c, parent));
            }
        }
        return rows;
    };

    // Ungrouped check boxes on the left, ungrouped fields on the right, then each group framed,
    // in the column that is shorter so far.
    QList<ProgramOptions::Control> checks, fields;
    QStringList groups;
    for (const ProgramOptions::Control& c : controls) {
        // Grouped controls are set aside here, and each group name is listed once, in the order it
        // first appears.
        if (!c.group.isEmpty()) {
            if (!groups.contains(c.group))
                groups << c.group;
        } else if (c.kind == Kind::Check || c.kind == Kind::Choice) {
            checks << c;
        } else {
            fields << c;
        }
    }
    if (!checks.isEmpty()) {
        auto* form = new QFormLayout;
        leftRows += fillForm(form, content, checks);
        left->addLayout(form);
    }
    if (!fields.isEmpty()) {
        auto* form = new QFormLayout;
        // The check-box form does not get this policy; only the field forms and group boxes let
        // their fields grow.
        form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
        rightRows += fillForm(form, content, fields);
        right->addLayout(form);
    }
    for (const QString& group : groups) {
        QList<ProgramOptions::Control> members;
        for (const ProgramOptions::Control& c : controls)
            if (c.group == group)
                members << c;
        auto* box = new QGroupBox(group, content);
        auto* form = new QFormLayout(box);
        form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
        // One extra row is counted for the group box's title and frame. With left at 5 and right
        // at 3, a group of 3 form rows goes right and counts 4, making right 7; the next group
        // then goes left.
        const int rows = fillForm(form, box, members) + 1;
        // A tie goes to the left column.
        if (leftRows <= rightRows) {
            left->addWidget(box);
            leftRows += rows;
        } else {
            right->addWidget(box);
            rightRows += rows;
        }
    }
    left->addStretch();
    right->addStretch();
    columns->addLayout(left, 1);
    columns->addSpacing(12);
    columns->addLayout(right, 1);
    scroll->setWidget(content);
    return scroll;
}

QWidget* TformOptions::buildAuditPage()
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    auto* text = new QLabel(QStringLiteral("Changes and deletions of the ticked tables are written to the audit log."), page);
    text->setWordWrap(true);
    layout->addWidget(text);
    // One row per audit table, in auditTables() order. No cell is editable or selectable, but the
    // tick boxes can still be toggled.
    m_audit = new QTableWidget(int(ProgramOptions::auditTables().size()), 3, page);
    m_audit->setObjectName(QStringLiteral("grdAuditTables"));
    m_audit->setHorizontalHeaderLabels({QStringLiteral("Table"), QStringLiteral("Changes"), QStringLiteral("Deletions")});
    m_audit->verticalHeader()->hide();
    m_audit->setSelectionMode(QAbstractItemView::NoSelection);
    m_audit->setEditTriggers(QAbstractItemView::NoEditTriggers);
    const QStringList audited = m_logic.auditList();
    int row = 0;
    for (const ProgramOptions::AuditTable& t : ProgramOptions::auditTables()) {
        auto* name = new QTableWidgetItem(t.name);
        name->setFlags(Qt::ItemIsEnabled);
        m_audit->setItem(row, 0, name);
        // Column 1 ticks the table's own name, and column 2 ticks the name deleteEntry gives for
        // it.
        const QStringList entries = {t.name, ProgramOptions::deleteEntry(t.name)};
        for (int col = 1; col <= 2; ++col) {
            auto* box = new QTableWidgetItem;
            box->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
            box->setCheckState(audited.contains(entries[col - 1]) ? Qt::Checked : Qt::Unchecked);
            // Each cell keeps its audit entry in UserRole, so collect writes it without having to
            // know which column it came from.
            box->setData(Qt::UserRole, entries[col - 1]);
            m_audit->setItem(row, col, box);
        }
        ++row;
    }
    m_audit->horizontalHeader()->setStretchLastSection(false);
    // The table names take whatever the two tick columns leave of the grid's width.
    m_audit->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_audit->setColumnWidth(1, 120);
    m_audit->setColumnWidth(2, 120);
    m_audit->verticalHeader()->setDefaultSectionSize(m_audit->fontMetrics().height() + 8);
    // Called after the defaults are set, so whatever it restores is applied over them.
    WindowPlacement::restoreGrid(m_audit->horizontalHeader(), m_settings, objectName(), m_audit->objectName());
    layout->addWidget(m_audit);
    return page;
}

void TformOptions::collect()
{
    for (const Binding& b : m_bindings) {
        const ProgramOptions::Control& c = b.control;
        const Value before = m_logic.valueInEffect(c.column);
        switch (c.kind) {
        case Kind::Check: {
            // These casts rely on makeControl having built the widget type that matches each
            // control's kind.
            const bool on = static_cast<QCheckBox*>(b.widget)->isChecked();
            if (on != before.toBool())
                m_logic.setValue(c.column, on);
            break;
        }
        case Kind::Number: {
            const int n = static_cast<QSpinBox*>(b.widget)->value();
            // An empty stored value counts as 0, so an untouched spin box showing 0 writes
            // nothing.
            if (before.isEmpty() ? n != 0 : n != before.toInt())
                m_logic.setValue(c.column, n);
            break;
        }
        case Kind::Decimal: {
            const QString text = static_cast<QLineEdit*>(b.widget)->text().trimmed();
            // Written on every save, changed or not. The text is parsed in the C locale, so
            // "12.50" gives 12.5, and an empty field writes an empty Value.
            m_logic.setValue(c.column, text.isEmpty() ? Value() : Value(QLocale::c().toDouble(text)));
            break;
        }
        case Kind::Text:
            m_logic.setValue(c.column, static_cast<QLineEdit*>(b.widget)->text().trimmed());
            break;
        case Kind::Color:
            // Only a colour picked in the dialog is written, so an empty colour that was never
            // touched stays empty.
            if (b.widget->property("colorChanged").toBool())
                m_logic.setValue(c.column, b.widget->property("colorValue").toInt());
            break;
        case Kind::Choice: {
            auto* group = static_cast<QButtonGroup*>(b.widget->property("buttonGroup").value<QObject*>());
            const int chosen = group->checkedId();
            // checkedId is -1 when no radio is on, and the stored value is then left alone.
            // Otherwise the id is the index into choices.
            if (chosen >= 0)
                m_logic.setValue(c.column, c.choices.value(chosen));
            break;
        }
        case Kind::Shown:
            break;
        }
    }
    if (m_audit) {
        for (int row = 0; row < m_audit->rowCount(); ++row)
            for (int col = 1; col <= 2; ++col) {
                const QTableWidgetItem* item = m_audit->item(row, col);
                // Every audit cell is passed on, with its ticked or unticked state.
                m_logic.setAudited(item->data(Qt::UserRole).toString(), item->checkState() == Qt::Checked);
            }
    }
}

bool TformOptions::save()
{
    try {
        // A DataError thrown while collecting is shown in a message box, and the dialog stays
        // open.
        collect();
    } catch (const DataError& e) {
        m_boxes.error(e.text());
        return false;
    }
    // failed starts at General and is handed over by pointer, so the logic can name the page whose
    // check failed.
    ProgramOptions::Page failed = ProgramOptions::Page::General;
    if (m_logic.save(m_boxes, m_hasUsers, &failed))
        return true;
    showPage(failed);
    return false;
}

// An index outside pages(), such as -1 when there are no tabs, gives a default-constructed Page
// from QList::value.
ProgramOptions::Page TformOptions::currentPage() const { return ProgramOptions::pages().value(m_tabs->currentIndex()); }

void TformOptions::showPage(ProgramOptions::Page page) { m_tabs->setCurrentIndex(int(ProgramOptions::pages().indexOf(page))); }
