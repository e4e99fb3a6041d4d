#pragma once

#include <QFrame>
#include <QString>

// A shortcut line under a window: "F1 Help!F7 Ledger!" shows each "!"-separated segment as its own
// panel; a leading "|~" (the older notation of a window's hint line) is left out.
class HintLine : public QFrame
{
    Q_OBJECT
public:
    explicit HintLine(const QString& segments, QWidget* parent = nullptr);
    void setSegments(const QString& segments);
};
