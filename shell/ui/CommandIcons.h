#pragma once

#include <QIcon>
#include <QString>

// The tool bar's and side bar's pictures: a pictogram per command drawn in the colour of its menu.
// Commands that sit on neither bar get an empty icon (menus show no pictures).
namespace CommandIcons {
QIcon icon(const QString& id, const QString& menu, const QString& caption);
bool hasPicture(const QString& id);
// The program's own icon, for the main window and every window of the workspace: a ledger page
// with a tally mark on the practice's teal.
QIcon programIcon();
// The caption without its accelerator and trailing dots ("&Open Practice..." -> "Open Practice").
QString plainCaption(const QString& caption);
} // namespace CommandIcons
