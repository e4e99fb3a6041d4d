#pragma once

#include <QIcon>
#include <QString>

// The tool bar's and side bar's pictures: a tile in the colour of the command's menu with a short
// mark drawn from its caption.
namespace CommandIcons {
QIcon icon(const QString& id, const QString& menu, const QString& caption);
// The caption without its accelerator and trailing dots ("&Open Practice..." -> "Open Practice").
QString plainCaption(const QString& caption);
} // namespace CommandIcons
