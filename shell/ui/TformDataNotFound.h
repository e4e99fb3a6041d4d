#pragma once

#include "DataConnector.h"

#include <QDialog>

class QLabel;
class QPushButton;

// "Data files not found": the root folder or the server cannot be reached.
class TformDataNotFound : public QDialog
{
    Q_OBJECT
public:
    TformDataNotFound(DataNotFoundPrompt& prompt, QWidget* parent = nullptr);

    DataNotFoundPrompt::Outcome outcome() const { return m_outcome; }
    void toggleDetails();

private:
    void updateHeight();

    DataNotFoundPrompt& m_prompt;
    QLabel* m_details = nullptr;
    QPushButton* m_detailsButton = nullptr;
    DataNotFoundPrompt::Outcome m_outcome = DataNotFoundPrompt::Outcome::Cancel;
};
