#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

class QButtonGroup;
class QFormLayout;
class QGroupBox;
class QLineEdit;
class QWidget;

// Small pieces the dialogs build their fields from, so every window reads a typed date and lays
// out a column of radio buttons alike.
namespace FormFields {

// A line edit named for the tests and the guide; `upper` turns what is typed into capitals.
QLineEdit* lineEdit(QWidget* parent, const char* name, int maxLength, bool upper = false);
// The date typed as MM/DD/YYYY (or YYYY-MM-DD); the empty date for an empty or unreadable text.
QDate typedDate(const QLineEdit* edit);
// A column of radio buttons in `box`, one per caption, with the ids given (their places when none).
QButtonGroup* radioColumn(QWidget* owner, QGroupBox* box, const QStringList& captions, const QList<int>& ids = {});
// Gives the labels of these forms the widest one's width, so that forms stacked in separate group
// boxes start their fields at one x.
void alignLabelColumns(const QList<QFormLayout*>& forms);

} // namespace FormFields
