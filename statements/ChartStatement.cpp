/*
 * Runs a Remainder statement creation for one chart, then picks what to print. create() builds the
 * request the per-chart dialog would, taking the minimum amount from a StatementCreateForm built
 * for the chart. toPrint() calls create(). When no statement was made, it asks whether to use the
 * chart's last statement, then looks up the print batch for the statement it settles on.
 */
#include "ChartStatement.h"

#include "Connection.h"
#include "MessageBoxes.h"
#include "Session.h"
#include "StatementCreateForm.h"
#include "StatementCreation.h"
#include "TcpQuery.h"

namespace ChartStatement {

std::int64_t create(Session& session, const QString& chartText, BatchProgress& progress)
{
    // The chart is trimmed and upper-cased; a blank chart returns 0 without a run.
    const QString chart = chartText.trimmed().toUpper();
    if (chart.isEmpty())
        return 0;
    // The run as the per-chart dialog starts it, with the user's remembered minimum.
    StatementCreation::Request request;
    request.type = StatementType::Remainder;
    request.amountText = StatementCreateForm(session, chart, false).amountText();
    request.useCriteria = false;
    request.chart = chart;
    request.showMessages = false;
    const StatementCreation::Outcome o = StatementCreation::run(session, request, progress);
    // The failure text is shown only when a batch number came back; otherwise the run's result is
    // returned without a message here.
    if (!o.failure.isEmpty() && o.batchNumber != 0) {
        session.boxes().error(o.failure);
        return 0;
    }
    return o.result;
}

ToPrint toPrint(Session& session, const QString& chartText, BatchProgress& progress)
{
    const QString chart = chartText.trimmed().toUpper();
    const std::int64_t made = create(session, chart, progress);
    // A result of 0 means the run was refused or failed, so there is nothing to print.
    if (made == 0)
        return {};
    Connection& c = session.connection();
    // made is either positive (a new statement) or negative (none created); only the negative case
    // asks about the last statement.
    std::int64_t statement = made > 0 ? made : 0;
    if (statement == 0) {
        if (session.boxes().askYesNo(NoNewStatementQuestion) != MessageBoxes::Yes)
            return {};
        // The last statement of the chart's guarantor(s), or one the chart's charges are on.
        statement = TcpQuery::scalar(c,
                                     QStringLiteral("SELECT MAX([Statement Number]) FROM KVSTA WHERE [Chart Number] = ? OR [Chart Number] IN "
                                                    "(SELECT [Guarantor] FROM KVCAS WHERE [Chart Number] = ?) OR [Statement Number] IN "
                                                    "(SELECT [Statement Number] FROM KVTRN WHERE [Chart Number] = ?)"),
                                     {chart, chart, chart})
                        .toInt();
        // MAX over no rows gives NULL, which toInt() turns into 0, so a chart with no statements
        // gets the "no statements" message.
        if (statement <= 0) {
            session.boxes().inform(NoStatementsText);
            return {};
        }
    }
    // An unbilled statement goes with the next print batch, as Statement Management prints it.
    std::int64_t batch =
        TcpQuery::scalar(c, QStringLiteral("SELECT [Batch Number] FROM KVSTA WHERE [Statement Number] = ?"), {statement}).toInt();
    // A statement without a batch (0 or NULL) goes into one past the highest batch in KVSTA: a
    // highest batch of 12 gives 13, and an empty table gives 1.
    if (batch <= 0)
        batch = TcpQuery::scalar(c, QStringLiteral("SELECT MAX([Batch Number]) FROM KVSTA")).toInt() + 1;
    return {statement, batch};
}

} // namespace ChartStatement
