#pragma once

#include <QString>
#include <QStringView>

// The answers of silenced confirmations, one entry per message identity, kept in the workstation
// file "MsgBox.ini" so that they outlive the program run. Answers are button names ("Yes").
class MessageBoxSelections
{
public:
    static constexpr QStringView FileName = u"MsgBox.ini";

    explicit MessageBoxSelections(QString folder);

    QString filePath() const;
    // The remembered answer, or "" when the message is not silenced.
    QString answer(int id) const;
    void remember(int id, const QString& answer);
    void forget(int id);
    // Brings every silenced message back.
    void clear();

private:
    QString m_folder;
};
