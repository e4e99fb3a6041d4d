#include "PracticeTotals.h"

#include "Connection.h"
#include "Formats.h"
#include "RowQueries.h"

#include <limits>

QString PracticeTotals::text(Currency amount) const
{
    return skipped ? SkippedText : formatNumber(u"$###,###,##0.00", amount);
}

QString PracticeTotals::procedureChargesText() const
{
    return skipped ? SkippedText : QString::number(procedureCharges);
}

namespace {

constexpr int RowsPerStep = 500;
// SQLite hands rows over one at a time, so the pass simply reads every row in Entry Number order.
// PostgreSQL hands a statement's whole result over at once, and scans a table fastest in one
// (parallel) pass: there the server sums the table by type in one query. Only when some amount
// holds a fraction of a cent are the slices of Entry Numbers around such amounts read row by row.
constexpr std::int64_t SliceKeys = 100000;

enum class Kind { Other, Procedure, Charge, Payment, Adjustment };

// The pass's classes of a type letter: "A" to "H" charges (each "A" a procedure charge); "I" to "R"
// and the take-back "V" payments; "S", "T", "U", "W", "X" adjustments; anything else (comments,
// "Y", blank) counts only in the total.
Kind kindOf(QByteArrayView type)
{
    const char c = type.isEmpty() ? ' ' : type.front();
    if (c == 'A')
        return Kind::Procedure;
    if (c >= 'B' && c <= 'H')
        return Kind::Charge;
    if ((c >= 'I' && c <= 'R') || c == 'V')
        return Kind::Payment;
    if ((c >= 'S' && c <= 'U') || c == 'W' || c == 'X')
        return Kind::Adjustment;
    return Kind::Other;
}

struct Pass {
    PracticeTotals& t;
    BatchProgress* progress;
    std::int64_t rows = 0;
    std::int64_t position = 0;

    Currency* figure(Kind k)
    {
        switch (k) {
        case Kind::Procedure:
        case Kind::Charge: return &t.charges;
        case Kind::Payment: return &t.payments;
        case Kind::Adjustment: return &t.adjustments;
        case Kind::Other: break;
        }
        return nullptr;
    }

    // One row: its figure and the total, each rounded after the addition. The figures are whole
    // cents after every rounding, so a whole-cent amount (nearly every one) keeps them whole and
    // its rounding is skipped.
    void addRow(Kind k, Currency amount)
    {
        const bool wholeCents = amount.raw() % 100 == 0;
        if (Currency* f = figure(k))
            *f = wholeCents ? *f + amount : roundMoney(*f + amount);
        if (k == Kind::Procedure)
            ++t.procedureCharges;
        t.total = wholeCents ? t.total + amount : roundMoney(t.total + amount);
    }

    // Rows of whole cents, summed. The running figures are whole cents after every rounding, and a
    // whole-cent amount added to them stays whole, so rounding after each of these additions
    // changes nothing: the sum is what adding them one by one gives.
    void addRows(Kind k, std::int64_t count, Currency sum)
    {
        if (Currency* f = figure(k))
            *f += sum;
        if (k == Kind::Procedure)
            t.procedureCharges += count;
        t.total += sum;
    }

    // Moves the meter past every 500 rows read; false when the user skipped.
    bool read(std::int64_t count)
    {
        rows += count;
        while (position < rows / RowsPerStep) {
            ++position;
            if (progress && !progress->advance(1))
                return false;
        }
        return true;
    }
};

// An amount as the program holds it: ten-thousandths, nearest (as Currency::fromDouble). A null
// amount adds nothing and has no fraction.
QString ticks(Connection& c) { return moneyTicksSql(c.kind(), QStringLiteral("[Amount]")); }

Currency amountOf(Statement& st, int column)
{
    return Currency::fromDouble(st.doubleView(column));
}

// false: skipped
bool readRows(Statement& st, Pass& pass)
{
    bool more = true;
    while (more && st.next()) {
        pass.addRow(kindOf(st.textView(0)), amountOf(st, 1));
        more = pass.read(1);
    }
    st.reset();
    return more;
}

bool readAll(Connection& c, Pass& pass)
{
    Statement& st = c.cached(QStringLiteral("SELECT [Transaction Type], [Amount] FROM KVTRN ORDER BY [Entry Number]"));
    st.reset();
    return readRows(st, pass);
}

struct Group {
    Kind kind;
    std::int64_t count;
    Currency sum;
};

// Sums by type of the rows the statement selects; `fractions` tells whether one of them has a
// fraction of a cent.
QList<Group> sumByType(Statement& st, std::int64_t& count, bool* fractions = nullptr)
{
    QList<Group> groups;
    count = 0;
    while (st.next()) {
        groups.append(Group{kindOf(st.textView(0)), st.value(1, FieldType::Integer).toInt(),
                            Currency::fromRaw(st.value(2, FieldType::Integer).toInt())});
        count += groups.back().count;
        if (fractions)
            *fractions |= st.value(3, FieldType::Integer).toInt() != 0;
    }
    st.reset();
    return groups;
}

// The meter's maximum is known once the server has counted the rows, so it starts here.
bool readByServerSums(Connection& c, Pass& pass)
{
    const QString key = RowQueries::keyColumn(c, QStringLiteral("KVTRN"), QStringLiteral("Entry Number"));
    Statement& all = c.cached(QStringLiteral("SELECT [Transaction Type], COUNT(*), SUM(%1), "
                                             "SUM(CASE WHEN %1 % 100 <> 0 THEN 1 ELSE 0 END) "
                                             "FROM KVTRN GROUP BY [Transaction Type]")
                                  .arg(ticks(c)));
    all.reset();
    std::int64_t total = 0;
    bool fractions = false;
    const QList<Group> groups = sumByType(all, total, &fractions);
    if (pass.progress)
        pass.progress->start(PracticeTotals::Text, total / RowsPerStep);
    if (!fractions) {
        for (const Group& g : groups)
            pass.addRows(g.kind, g.count, g.sum);
        return pass.read(total);
    }

    // Rows of whole cents add up in any order; around each slice holding a fraction the order
    // counts, so such a slice is read row by row, between sums of the whole-cent stretches.
    QList<std::int64_t> fractionSlices;
    Statement& where = c.cached(QStringLiteral("SELECT DISTINCT %2 / %3 FROM KVTRN WHERE %1 % 100 <> 0 ORDER BY 1")
                                    .arg(ticks(c), key)
                                    .arg(SliceKeys));
    where.reset();
    while (where.next())
        fractionSlices.append(where.value(0, FieldType::Integer).toInt());
    where.reset();

    Statement& stretch = c.cached(QStringLiteral("SELECT [Transaction Type], COUNT(*), SUM(%1) FROM KVTRN "
                                                 "WHERE %2 >= ? AND %2 <= ? GROUP BY [Transaction Type]")
                                      .arg(ticks(c), key));
    Statement& rows = c.cached(QStringLiteral("SELECT [Transaction Type], [Amount] FROM KVTRN "
                                              "WHERE %1 >= ? AND %1 < ? ORDER BY %1")
                                   .arg(key));
    auto addStretch = [&](std::int64_t from, std::int64_t last) {
        stretch.reset();
        stretch.bind(0, from);
        stretch.bind(1, last);
        std::int64_t count = 0;
        for (const Group& g : sumByType(stretch, count))
            pass.addRows(g.kind, g.count, g.sum);
        return pass.read(count);
    };
    // Entry Numbers are 32-bit.
    std::int64_t from = std::numeric_limits<std::int32_t>::min();
    for (std::int64_t slice : fractionSlices) {
        if (!addStretch(from, slice * SliceKeys - 1))
            return false;
        rows.reset();
        rows.bind(0, slice * SliceKeys);
        rows.bind(1, (slice + 1) * SliceKeys);
        if (!readRows(rows, pass))
            return false;
        from = (slice + 1) * SliceKeys;
    }
    return addStretch(from, std::numeric_limits<std::int32_t>::max());
}

} // namespace

PracticeTotals computePracticeTotals(Connection& c, BatchProgress* progress)
{
    PracticeTotals totals;
    if (progress && c.kind() == EngineKind::Sqlite) {
        const std::int64_t count = RowQueries::cachedScalar(c, QStringLiteral("SELECT COUNT(*) FROM KVTRN"), {}).toInt();
        progress->start(PracticeTotals::Text, count / RowsPerStep);
    }
    Pass pass{totals, progress};
    const bool done = c.kind() == EngineKind::Sqlite ? readAll(c, pass) : readByServerSums(c, pass);
    if (!done) {
        PracticeTotals skipped;
        skipped.skipped = true;
        return skipped;
    }
    return totals;
}
