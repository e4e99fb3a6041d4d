/*
 * Builds dialog fields one shared way. lineEdit() names the field and can upper-case it as it is
 * typed; typedDate() reads a field as a date; radioColumn() fills a group box with radio buttons
 * under one QButtonGroup; alignLabelColumns() gives several forms a common label width.
 */
#include "FormFields.h"

#include "Dates.h"

#include <algorithm>

#include <QButtonGroup>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

namespace FormFields {

QLineEdit* lineEdit(QWidget* parent, const char* name, int maxLength, bool upper)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setMaxLength(maxLength);
    if (upper)
        QObject::connect(e, &QLineEdit::textEdited, e, [e](const QString& t) {
            // setText() moves the cursor to the end, so the position is saved and restored to let
            // the user keep typing in the middle of the text.
            const int at = e->cursorPosition();
            e->setText(t.toUpper());
            e->setCursorPosition(at);
        });
    return e;
}

QDate typedDate(const QLineEdit* edit)
{
    const QString t = edit->text().trimmed();
    if (t.isEmpty())
        return {};
    // MM/DD/YYYY is tried before YYYY-MM-DD; text that neither reads leaves the empty date.
    if (auto d = parseMdy(t))
        return *d;
    if (auto d = parseIsoDate(t))
        return *d;
    return {};
}

QButtonGroup* radioColumn(QWidget* owner, QGroupBox* box, const QStringList& captions, const QList<int>& ids)
{
    auto* group = new QButtonGroup(owner);
    auto* layout = new QVBoxLayout(box);
    for (int i = 0; i < captions.size(); ++i) {
        auto* b = new QRadioButton(captions[i], box);
        // When there are fewer ids than captions, the remaining buttons take their index: three
        // captions with ids {10, 20} give ids 10, 20 and 2.
        group->addButton(b, i < ids.size() ? ids[i] : i);
        layout->addWidget(b);
    }
    // The stretch keeps the buttons packed at the top of the box.
    layout->addStretch();
    return group;
}

void alignLabelColumns(const QList<QFormLayout*>& forms)
{
    QList<QWidget*> labels;
    int widest = 0;
    // Two passes are needed because the widest label must be known before any label is set. Rows
    // with no widget in the label role, such as spanning rows, are skipped.
    for (QFormLayout* form : forms)
        for (int row = 0; row < form->rowCount(); ++row)
            if (QLayoutItem* item = form->itemAt(row, QFormLayout::LabelRole); item && item->widget()) {
                labels.append(item->widget());
                widest = std::max(widest, item->widget()->sizeHint().width());
            }
    for (QWidget* label : labels)
        label->setMinimumWidth(widest);
}

} // namespace FormFields
