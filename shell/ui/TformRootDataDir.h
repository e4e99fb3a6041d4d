#pragma once

#include <QDialog>

class QLineEdit;

// "Enter the Root Data Directory": the folder that holds the practice list and the practices.
class TformRootDataDir : public QDialog
{
    Q_OBJECT
public:
    explicit TformRootDataDir(const QString& suggestion, QWidget* parent = nullptr);

    static QString text()
    {
        return QStringLiteral("Cannot connect to the Tollmark data directory.  Enter the Tollmark data directory.");
    }
    QString path() const;

private:
    QLineEdit* m_path = nullptr;
};
