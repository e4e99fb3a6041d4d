#pragma once

#include <QLineEdit>

// A criteria field of a dialog: named for the window's code and tests, its width as the column
// allows, and for codes upper-cased as the user types (the cursor stays where it was).
inline QLineEdit* fieldEdit(QWidget* parent, const char* name, int maxLength, bool upper = false)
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
