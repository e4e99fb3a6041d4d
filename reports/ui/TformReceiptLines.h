#pragma once

#include "ReceiptReport.h"

#include <QDialog>
#include <functional>

class QTableWidget;
class Session;
class TMainForm;

// "Print Receipt": which of the case's saved lines go on the receipt, one check box each. The
// lines of the program date start checked.
class TformReceiptLines : public QDialog
{
    Q_OBJECT
public:
    TformReceiptLines(QList<ReceiptReport::Line> lines, const QDate& checkedDate, QWidget* parent = nullptr);

    QList<std::int64_t> chosen() const;
    void setChecked(int row, bool on);
    QTableWidget* grid() const { return m_grid; }

    // How the dialog is run: modal by default; tests script it.
    static std::function<bool(TformReceiptLines&)>& runner();

private:
    QList<ReceiptReport::Line> m_lines;
    QTableWidget* m_grid = nullptr;
};

// The receipt commands of transaction entry ("PrintReceipt", "QuickReceipt"): each shows the
// receipt of the front entry window's chart in a preview.
void registerReceiptWindows();

inline const QString SaveBeforeReceipt = QStringLiteral("Save the transactions before printing a receipt.");
