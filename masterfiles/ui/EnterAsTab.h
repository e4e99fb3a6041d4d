#pragma once

#include <QObject>

class QWidget;

// "Use Enter to move between fields": Enter and Return in a data-entry window move the focus to the
// next field, as Tab does. Installed on a window, it watches the window's children; a button,
// a multi-line text box or an open drop-down keeps Enter for itself, and a window may name widgets
// (a list that opens its row on Enter) that keep it too.
class EnterAsTab : public QObject
{
    Q_OBJECT
public:
    explicit EnterAsTab(QObject* parent = nullptr) : QObject(parent) {}

    // Installs the filter on `window` and on every child it has now and gets later. With `on` false
    // nothing is installed (the option is off) and nullptr is returned.
    static EnterAsTab* install(QWidget* window, bool on);

    void setEnabled(bool on) { m_on = on; }
    bool enabled() const { return m_on; }
    // Widgets whose Enter is their own.
    void exempt(QWidget* widget);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watch(QObject* object);
    bool m_on = true;
    QList<QObject*> m_exempt;
};
