#include "FormFields.h"

#include "Dates.h"

#include <QButtonGroup>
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
        group->addButton(b, i < ids.size() ? ids[i] : i);
        layout->addWidget(b);
    }
    layout->addStretch();
    return group;
}

} // namespace FormFields
