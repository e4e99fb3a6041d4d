/*
 * Shows a PayCharges object's charges as an editable grid for spreading one payment over them. It
 * also shows a footer, the unapplied amount, and buttons that apply the payment to the oldest
 * charges or to a co-pay. The logic owns every value: refresh() rewrites all cells and labels from
 * it, and cellChanged() sends a checked Complete box or a typed This Payment amount back to it
 * before refreshing again. The m_filling flag keeps refresh's own writes from being taken as user
 * edits.
 */
#include "TformPayCharges.h"

#include "Dates.h"
#include "Formats.h"
#include "MessageBoxes.h"
#include "PayCharges.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {
QString money(Currency c) { return formatNumber(u"%.2f", c); }
} // namespace

TformPayCharges::TformPayCharges(PayCharges& logic, MessageBoxes& boxes, QWidget* parent)
    : QDialog(parent), m_logic(logic), m_boxes(boxes)
{
    setObjectName(QStringLiteral("TformPayCharges"));
    setWindowTitle(logic.caption());

    auto* top = new QVBoxLayout(this);
    auto* heading = new QHBoxLayout;
    auto* payor = new QLabel(logic.payorText());
    auto* forWhom = new QLabel(logic.forText());
    QFont bold = payor->font();
    bold.setBold(true);
    payor->setFont(bold);
    forWhom->setFont(bold);
    heading->addWidget(payor);
    heading->addStretch();
    heading->addWidget(forWhom);
    top->addLayout(heading);

    m_grid = new QTableWidget(0, ColumnCount);
    m_grid->setHorizontalHeaderLabels({QStringLiteral("Complete"), QStringLiteral("Charge"), QStringLiteral("Procedure"),
                                       QStringLiteral("Document"), QStringLiteral("Date From"), QStringLiteral("Balance"),
                                       QStringLiteral("Total Paid"), QStringLiteral("This Payment")});
    m_grid->verticalHeader()->hide();
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    // Edit triggers are allowed everywhere, but refresh() gives only This Payment the editable
    // flag, so only that column can actually be typed into.
    m_grid->setEditTriggers(QAbstractItemView::AllEditTriggers);
    // Each column as wide as its heading and the widest value of its kind in this font, so that no
    // date ("12/13/20...") and no heading is cut.
    const QFontMetrics cell = m_grid->fontMetrics();
    const QFontMetrics title = m_grid->horizontalHeader()->fontMetrics();
    const QString samples[ColumnCount] = {QString(), QStringLiteral("999999"), QStringLiteral("WWWWW"), QStringLiteral("99999999"),
                                          QStringLiteral("12/31/2026"), QStringLiteral("-99,999.99"),
                                          QStringLiteral("-99,999.99"), QStringLiteral("-99,999.99")};
    // gridWidth starts with the frame on both sides plus a vertical scroll bar, then adds every
    // column width. It is used at the end to size the dialog.
    int gridWidth = 2 * m_grid->frameWidth() + m_grid->verticalScrollBar()->sizeHint().width();
    for (int i = 0; i < ColumnCount; ++i) {
        // Each column takes the larger of its heading plus 24 pixels and its sample value plus 16.
        // The Complete sample is empty, so its heading decides that column's width.
        const int width = std::max(title.horizontalAdvance(m_grid->horizontalHeaderItem(i)->text()) + 24,
                                   cell.horizontalAdvance(samples[i]) + 16);
        m_grid->setColumnWidth(i, width);
        gridWidth += width;
    }
    m_grid->horizontalHeader()->setStretchLastSection(true);
    m_grid->verticalHeader()->setDefaultSectionSize(m_grid->fontMetrics().height() + 8);
    m_grid->setMinimumHeight(220);
    // A label on the viewport that covers the grid when the logic has cover text. refresh() shows,
    // hides and resizes it.
    m_cover = new QLabel(PayCharges::NoChargesText, m_grid->viewport());
    m_cover->setAlignment(Qt::AlignCenter);
    m_cover->setWordWrap(true);
    top->addWidget(m_grid, 1);
    m_footer = new QLabel;
    top->addWidget(m_footer);

    auto* lower = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    m_auto = new QCheckBox(QStringLiteral("Automatically check the Complete column"));
    m_auto->setChecked(logic.autoComplete());
    connect(m_auto, &QCheckBox::toggled, this, [this](bool on) { m_logic.setAutoComplete(on); });
    left->addWidget(m_auto);
    auto* buttons = new QHBoxLayout;
    auto* oldest = new QPushButton(QStringLiteral("Apply To Oldest"));
    m_copay = new QPushButton(QStringLiteral("Apply To Co-pay"));
    m_copay->setVisible(logic.showsApplyToCopay());
    buttons->addWidget(oldest);
    buttons->addWidget(m_copay);
    buttons->addStretch();
    left->addLayout(buttons);
    lower->addLayout(left, 1);
    auto* group = new QGroupBox(QStringLiteral(" Unapplied "));
    auto* groupLayout = new QHBoxLayout(group);
    m_unapplied = new QLabel;
    m_unapplied->setObjectName(QStringLiteral("unapplied"));
    m_unapplied->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_unapplied->setMinimumWidth(90);
    QFont big = m_unapplied->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 1.2);
    m_unapplied->setFont(big);
    groupLayout->addWidget(m_unapplied);
    lower->addWidget(group);
    top->addLayout(lower);

    auto* box = new QDialogButtonBox;
    auto* close = box->addButton(QStringLiteral("Close"), QDialogButtonBox::AcceptRole);
    auto* help = box->addButton(QStringLiteral("Help"), QDialogButtonBox::HelpRole);
    // Help is shown but disabled, and nothing is connected to it.
    help->setEnabled(false);
    top->addWidget(box);

    connect(oldest, &QPushButton::clicked, this, [this] {
        m_logic.applyToOldest();
        refresh();
    });
    connect(m_copay, &QPushButton::clicked, this, [this] {
        m_logic.applyToCopay();
        refresh();
    });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_grid, &QTableWidget::itemChanged, this, &TformPayCharges::cellChanged);
    // The grid is filled before the width is fixed. The itemChanged connection already exists at
    // this point, which is why refresh() guards with m_filling.
    refresh();
    // A fixed width: the usual one, or more when this font's columns need more.
    const QMargins margins = top->contentsMargins();
    // The dialog is never narrower than PayCharges::FixedWidth; a larger font can only widen it.
    setFixedWidth(std::max(PayCharges::FixedWidth, gridWidth + margins.left() + margins.right()));
    resize(width(), 420);
}

void TformPayCharges::refresh()
{
    // Set for the whole fill because setText and setCheckState below emit itemChanged. Without the
    // flag, cellChanged would push each value back into the logic and call refresh again.
    m_filling = true;
    const auto& rows = m_logic.rows();
    m_grid->setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r) {
        const PayCharges::Row& row = rows[r];
        const QString texts[ColumnCount] = {QString(),          money(row.charge),    row.procedure,
                                            row.document,       formatMdy(row.dateFrom), money(row.balance),
                                            money(row.totalPaid), money(row.thisPayment)};
        for (int c = 0; c < ColumnCount; ++c) {
            auto* item = m_grid->item(r, c);
            // Items are created only for new rows and reused afterwards. setRowCount deletes the
            // items of rows that no longer exist.
            if (!item) {
                item = new QTableWidgetItem;
                m_grid->setItem(r, c, item);
            }
            item->setText(texts[c]);
            // Every cell starts as read-only; then Complete gains a check box and This Payment
            // becomes editable.
            Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
            if (c == Complete) {
                f |= Qt::ItemIsUserCheckable;
                item->setCheckState(row.complete ? Qt::Checked : Qt::Unchecked);
            } else if (c == ThisPayment) {
                f |= Qt::ItemIsEditable;
            }
            if (c == Charge || c == Balance || c == TotalPaid || c == ThisPayment)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            item->setFlags(f);
        }
    }
    m_cover->setText(m_logic.coverText());
    m_cover->setVisible(!m_logic.coverText().isEmpty());
    // At least 400 by 120 pixels, so the message stays readable in a small viewport.
    m_cover->resize(m_grid->viewport()->size().expandedTo(QSize(400, 120)));
    m_footer->setText(m_logic.footerText());
    m_unapplied->setText(m_logic.unappliedText());
    m_unapplied->setStyleSheet(m_logic.unappliedIsRed() ? QStringLiteral("color: red;") : QStringLiteral("color: black;"));
    m_filling = false;
}

void TformPayCharges::cellChanged(QTableWidgetItem* item)
{
    if (m_filling || !item)
        return;
    const int r = item->row();
    if (item->column() == Complete) {
        m_logic.setComplete(r, item->checkState() == Qt::Checked);
    } else if (item->column() == ThisPayment) {
        const QString text = item->text().trimmed();
        // An empty cell counts as a default-constructed Currency, and any other text must parse.
        const auto amount = text.isEmpty() ? std::optional<Currency>(Currency()) : Currency::parse(text);
        // A bad amount only warns. The refresh below then rewrites the cell from the logic's
        // unchanged value, discarding the typed text.
        if (!amount) {
            m_boxes.warning(QStringLiteral("\"%1\" is not a valid amount.  Enter a number such as 25.00.").arg(text),
                            QStringLiteral("Amount Validation"));
        } else {
            m_logic.setThisPayment(r, *amount);
        }
    } else {
        // The other columns are read-only, so nothing needs redrawing.
        return;
    }
    refresh();
}

void TformPayCharges::typeThisPayment(int row, const QString& text)
{
    // Setting the text emits itemChanged, so this goes through cellChanged exactly as typing into
    // the cell would.
    m_grid->item(row, ThisPayment)->setText(text);
}

QString TformPayCharges::unappliedText() const { return m_unapplied->text(); }
