/*
 * Loads and saves the "Create Statements" dialog's type and minimum amount through per-user
 * settings, and turns a click on Create into a StatementCreation::Request. The constructor fills
 * m_request from the saved values. setType saves the type at once. accept saves the amount, may
 * ask ZeroQuestion, validates the criteria in criteria mode, and returns either the request or
 * nullopt to keep the dialog open.
 */
#include "StatementCreateForm.h"

#include "MessageBoxes.h"
#include "Session.h"
#include "Settings.h"
#include "TcpQuery.h"

namespace {

const QString CreateKey = QStringLiteral("Statement Create");
const QString TypeValue = QStringLiteral("Statement Type");
const QString AmountValue = QStringLiteral("Statement Total Amount");

} // namespace

StatementCreateForm::StatementCreateForm(Session& session, const QString& chart, bool showMessages) : m_session(session)
{
    m_request.useCriteria = chart.isEmpty();
    m_request.chart = chart;
    m_request.showMessages = showMessages;
    const Settings& s = session.settings();
    // Only a stored "1" gives Remainder; any other text, including a missing value, gives
    // Standard.
    m_request.type = s.readString(Settings::dialogKey(CreateKey), TypeValue) == QLatin1String("1") ? StatementType::Remainder
                                                                                                   : StatementType::Standard;
    m_request.amountText = s.readString(Settings::dialogKey(CreateKey), AmountValue);
}

QString StatementCreateForm::chartText() const
{
    return QStringLiteral("This will add a Statement entry for ") + m_request.chart + QStringLiteral(".");
}

void StatementCreateForm::setType(StatementType type)
{
    m_request.type = type;
    m_session.settings().writeString(Settings::dialogKey(CreateKey), TypeValue,
                                     type == StatementType::Remainder ? QStringLiteral("1") : QStringLiteral("0"));
}

std::optional<StatementCreation::Request> StatementCreateForm::accept(const QString& amountText,
                                                                      const StatementCreation::Criteria& criteria,
                                                                      QString* focusTo)
{
    QString amount = amountText;
    // The question is asked only when the box is empty and KVSTA has no row yet. The LIMIT 1
    // subquery checks for existence without counting the table. A Yes turns the amount into
    // "0.00", and the run treats any non-empty amount as a minimum to test.
    if (amount.isEmpty()
        && TcpQuery::scalar(m_session.connection(), QStringLiteral("SELECT COUNT(*) FROM (SELECT 1 FROM KVSTA LIMIT 1) x")).toInt() == 0
        && m_session.boxes().askYesNo(ZeroQuestion) == MessageBoxes::Yes)
        amount = QStringLiteral("0.00");
    m_request.amountText = amount;
    // The amount is saved before validation, so it is remembered even when the criteria are
    // refused.
    m_session.settings().writeString(Settings::dialogKey(CreateKey), AmountValue, amount);
    // The per-chart form carries no criteria, so nothing is validated and the request keeps its
    // default criteria.
    if (m_request.useCriteria) {
        const QString refusal = StatementCreation::validate(criteria);
        if (!refusal.isEmpty()) {
            m_session.boxes().error(refusal);
            if (focusTo)
                *focusTo = refusal == StatementCreation::DateRangeError ? QStringLiteral("date") : QStringLiteral("chart");
            return std::nullopt;
        }
        m_request.criteria = criteria;
    }
    return m_request;
}
