#pragma once

#include "ShellUi.h"

#include <QDialog>

class QCheckBox;
class QRadioButton;

// "Create Data": what to do when there is no practice yet.
class TformAskConvert : public QDialog
{
    Q_OBJECT
public:
    explicit TformAskConvert(QWidget* parent = nullptr);

    ShellUi::CreateDataAnswer answer() const;

private:
    QRadioButton* m_new = nullptr;
    QRadioButton* m_windows = nullptr;
    QRadioButton* m_convert = nullptr;
    QCheckBox* m_tutorial = nullptr;
    bool m_ok = false;
};
