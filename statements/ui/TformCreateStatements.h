#pragma once

#include "StatementCreateForm.h"

#include <QDialog>
#include <functional>
#include <optional>

class BatchProgress;
class QLabel;
class QLineEdit;
class QRadioButton;
class QWidget;
class Session;

// "Create Statements": the criteria of a creation run from Statement Management, or for one chart
// the statement type alone with its explanations. The type and the minimum are kept per user.
class TformCreateStatements final : public QDialog
{
    Q_OBJECT
public:
    // `chart` empty: the full criteria.
    TformCreateStatements(Session& session, const QString& chart = {}, bool showMessages = true, QWidget* parent = nullptr);

    // Runs the dialog; nullopt for Cancel.
    std::optional<StatementCreation::Request> ask();
    StatementCreation::Criteria criteria() const;

    QWidget* pnlSelection;
    QLineEdit* edBegDate;
    QLineEdit* edEndDate;
    QLineEdit* lucBegChart;
    QLineEdit* lucEndChart;
    QLineEdit* edBillCode;
    QLineEdit* edCaseIndicator;
    QLineEdit* edTransLocation;
    QLineEdit* lucProvider;
    QLineEdit* edAmount;
    QRadioButton* rbStandard;
    QRadioButton* rbRemainder;
    QLabel* lblChart;

    void btnCreateClick();

private:
    Session& m_session;
    StatementCreateForm m_form;
    std::optional<StatementCreation::Request> m_request;
};

// A creation run as Statement Management or another window starts it: the dialog, then the run
// with its progress window ("&Abort"). Answers the run's result (see StatementCreation::Outcome),
// 0 when the dialog was cancelled or the right is missing.
std::int64_t runStatementCreation(Session& session, QWidget* parent, const QString& chart = {}, bool showMessages = true);

// A creation run started from a window: `work` runs under the "Create Statements" progress window
// (with "&Abort") and the wait cursor.
void withCreationProgress(QWidget* parent, const std::function<void(BatchProgress&)>& work);
