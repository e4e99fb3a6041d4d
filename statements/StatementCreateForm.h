#pragma once

#include "StatementCreation.h"

#include <optional>

class Session;

// What the "Create Statements" dialog does around the run: the statement type and minimum amount
// remembered per user under "Defaults\Statement Create", the question asked while the practice has
// no statement yet, and the checks of "&Create". The window binds its controls to a Request.
class StatementCreateForm
{
public:
    inline static const QString ZeroQuestion =
        QStringLiteral("Do you only want to create statements that have a statement total greater than zero?");
    inline static const QString TypeText = QStringLiteral(
        "Please select the Statement Type that you wish to print.  Entries will be assigned a statement number based on the "
        "Statement type selected; Standard or Remainder. ");
    inline static const QString PaperOnlyText = QStringLiteral(
        "Only paper statements are printed through this option.  Electronic statements should be printed through Statement "
        "Management.");

    // Full criteria (from Statement Management) when `chart` is empty, else the per-chart form.
    StatementCreateForm(Session& session, const QString& chart = {}, bool showMessages = true);

    bool useCriteria() const { return m_request.useCriteria; }
    // "This will add a Statement entry for <chart>."
    QString chartText() const;

    // The remembered values, for the controls.
    StatementType type() const { return m_request.type; }
    QString amountText() const { return m_request.amountText; }
    // A click on the type: remembered at once.
    void setType(StatementType type);

    // "&Create": the question, the remembered amount and the checks. nullopt keeps the dialog open
    // (after the refusal, whose text `refusal` gets; `focusTo` says which control: "date"/"chart").
    std::optional<StatementCreation::Request> accept(const QString& amountText, const StatementCreation::Criteria& criteria,
                                                     QString* focusTo = nullptr);

private:
    Session& m_session;
    StatementCreation::Request m_request;
};
