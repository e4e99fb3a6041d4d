/*
 * Practice picker: lists the OpenPractice logic's entries and routes each button to that logic,
 * rebuilding the list after anything that can change the entries. OK or a double click opens the
 * selected row through the logic. New asks the logic for a NewPractice object and hands it to the
 * injected runNewPractice callback, so the caller decides how the New Practice dialog is shown. A
 * hint label under the list shows the logic's text for a pressed row and hides itself when that
 * text is empty.
 */
#include "TformOpenDatabase.h"

#include "HintLine.h"
#include "NewPractice.h"
#include "OpenPractice.h"
#include "WindowPlacement.h"

#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

TformOpenDatabase::TformOpenDatabase(OpenPractice& logic, Settings& settings,
                                     std::function<bool(NewPractice&)> runNewPractice, QWidget* parent)
    : QDialog(parent), m_logic(logic), m_runNew(std::move(runNewPractice))
{
    setObjectName(QStringLiteral("TformOpenDatabase"));
    setWindowTitle(OpenPractice::caption());
    auto* layout = new QGridLayout(this);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("lstDataSets"));
    layout->addWidget(m_list, 0, 0);

    auto* buttons = new QVBoxLayout;
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    auto* newButton = new QPushButton(QStringLiteral("&New"), this);
    auto* remove = new QPushButton(QStringLiteral("&Delete"), this);
    auto* help = new QPushButton(QStringLiteral("&Help"), this);
    help->setEnabled(false);
    help->setToolTip(QStringLiteral("Help is not part of this version of Tollmark."));
    auto* tutorial = new QPushButton(QStringLiteral("&Add Tutorial"), this);
    for (QPushButton* b : {ok, cancel, newButton, remove, help})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(tutorial);
    layout->addLayout(buttons, 0, 1);

    m_hint = new QLabel(this);
    m_hint->setObjectName(QStringLiteral("lblHint"));
    m_hint->setWordWrap(true);
    // Room for two wrapped lines plus a few pixels, so a two-line hint fits without the label
    // growing.
    m_hint->setMinimumHeight(m_hint->fontMetrics().height() * 2 + 4);
    layout->addWidget(m_hint, 1, 0, 1, 2);
    layout->addWidget(new HintLine(OpenPractice::hintLine(), this), 2, 0, 1, 2);

    connect(ok, &QPushButton::clicked, this, &TformOpenDatabase::okClicked);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_list, &QListWidget::itemDoubleClicked, this, &TformOpenDatabase::okClicked);
    connect(m_list, &QListWidget::itemPressed, this,
            [this](QListWidgetItem* item) {
                // The list row is used as the index into the logic's entries, which holds because
                // fill adds them in the same order.
                m_hint->setText(m_logic.hint(m_list->row(item)));
                m_hint->setVisible(!m_hint->text().isEmpty());
            });
    connect(remove, &QPushButton::clicked, this, [this] {
        // The list is rebuilt only when the logic reports the delete; with nothing current the row
        // passed is -1.
        if (m_logic.remove(m_list->currentRow()))
            fill();
    });
    connect(tutorial, &QPushButton::clicked, this, [this] {
        m_logic.addTutorial();
        fill();
    });
    connect(newButton, &QPushButton::clicked, this, [this] {
        // A fresh creation object comes from the logic on each press. On success its folder is
        // handed back to the logic and this dialog closes as accepted.
        auto creation = m_logic.newPractice();
        // An empty callback counts as a cancelled creation.
        if (m_runNew && m_runNew(*creation)) {
            m_logic.newCreated(creation->folder());
            accept();
        } else {
            // After a cancelled or failed creation the logic reloads, and the list is rebuilt from
            // whatever entries it now has.
            m_logic.reload();
            fill();
        }
    });
    fill();
    resize(520, 340);
    WindowPlacement::keep(this, settings, objectName());
}

void TformOpenDatabase::fill()
{
    // Rebuilt from scratch so row i is always entry i, which hint, remove and ok rely on.
    m_list->clear();
    for (const PracticeEntry& e : m_logic.entries())
        m_list->addItem(e.name);
    // The first row is made current so OK works at once. An empty list leaves the current row at
    // -1.
    if (m_list->count() > 0)
        m_list->setCurrentRow(0);
    m_hint->clear();
    // Out of the way until a practice is picked: the list reaches down to the key row.
    m_hint->hide();
}

void TformOpenDatabase::okClicked()
{
    // Nothing happens without a selected name.
    const int row = m_list->currentRow();
    // A current row is not enough on its own: its item must also be selected, and otherwise OK
    // does nothing.
    if (row < 0 || !m_list->currentItem() || !m_list->currentItem()->isSelected())
        return;
    // The logic decides whether the row can be opened. If it refuses, the dialog stays open.
    if (m_logic.ok(row))
        accept();
}
