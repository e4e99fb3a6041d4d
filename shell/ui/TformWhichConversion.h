#pragma once

#include <QDialog>

class DataConversion;
class QRadioButton;

// "Which Conversion?": the converter for the older data.
class TformWhichConversion : public QDialog
{
    Q_OBJECT
public:
    TformWhichConversion(DataConversion& logic, bool windowsFirst, QWidget* parent = nullptr);

private:
    DataConversion& m_logic;
    QRadioButton* m_windows = nullptr;
    QRadioButton* m_dos = nullptr;
};
