#include "ChartNumberGenerator.h"

#include "Connection.h"
#include "RowQueries.h"

#include <algorithm>

namespace {

const QString Patients = QStringLiteral("KVPAT");
const QString HighestNumber = QStringLiteral("99999999");
const QString FirstNumber = QStringLiteral("00000001");

// The first page of a walk is small (a free name finds at most a few neighbours); each further page
// is four times larger.
constexpr int FirstPage = 16;
constexpr int LargestPage = 4096;

bool allDigits(const QString& s)
{
    if (s.isEmpty())
        return false;
    for (QChar ch : s)
        if (ch < u'0' || ch > u'9')
            return false;
    return true;
}

QString eightDigits(qint64 n) { return QStringLiteral("%1").arg(n, 8, 10, QLatin1Char('0')); }

int nextPage(int page) { return std::min(page * 4, LargestPage); }

// Runs a prepared key query and hands each chart number (upper case) to `row` until it answers
// false; answers the number of rows read and the last key read.
struct PageRead {
    int rows = 0;
    QString lastKey;
    bool stopped = false;
};
PageRead readPage(Statement& st, const QList<Value>& params, const std::function<bool(const QString&)>& row)
{
    PageRead r;
    st.reset();
    for (int i = 0; i < params.size(); ++i)
        st.bind(i, params[i], true);
    while (st.next()) {
        ++r.rows;
        r.lastKey = st.value(0, FieldType::Char).toString().trimmed().toUpper();
        if (!row(r.lastKey)) {
            r.stopped = true;
            break;
        }
    }
    st.reset();
    return r;
}

} // namespace

ChartNumberGenerator::ChartNumberGenerator(Connection& connection) : m_c(connection) {}

ChartNumberGenerator::~ChartNumberGenerator() = default;

QString ChartNumberGenerator::keyExpression()
{
    if (m_key.isEmpty())
        m_key = RowQueries::keyColumn(m_c, Patients, QStringLiteral("Chart Number"), true);
    return m_key;
}

QString ChartNumberGenerator::nameBase(const QString& lastName, const QString& firstName)
{
    QString base = (lastName.trimmed().left(3) + firstName.trimmed().left(2) + QStringLiteral("00000000"))
                       .toUpper()
                       .left(8);
    for (QChar& ch : base)
        if (!((ch >= u'A' && ch <= u'Z') || (ch >= u'0' && ch <= u'9')))
            ch = u'0';
    return base;
}

bool ChartNumberGenerator::exists(const QString& chartNumber)
{
    const QString key = chartNumber.trimmed().toUpper();
    if (key.isEmpty())
        return false;
    return !RowQueries::cachedScalar(
                m_c, QStringLiteral("SELECT 1 FROM KVPAT WHERE %1 = ?").arg(keyExpression()), {key})
                .isEmpty();
}

std::optional<QString> ChartNumberGenerator::firstFree(const std::function<QString(int)>& candidate, int from, int to)
{
    // The candidates' own stretch of the primary index, read in key order, the chart number only.
    // The page size is part of the statement so that the engine plans for the rows it returns.
    const QString key = keyExpression();
    const auto pageQuery = [&](const char* from, int limit) {
        return m_c.shared(QStringLiteral("SELECT [Chart Number] FROM KVPAT WHERE %1 %2 ? AND %1 <= ? ORDER BY %1 LIMIT %3")
                              .arg(key, QLatin1String(from))
                              .arg(limit));
    };
    const QString high = candidate(to);
    int n = from;
    QString want = candidate(n);
    bool exhausted = false;
    const auto row = [&](const QString& taken) {
        const int cmp = taken.compare(want);
        if (cmp > 0)
            return false;   // a gap: `want` is free
        if (cmp == 0) {
            if (++n > to) {
                exhausted = true;
                return false;
            }
            want = candidate(n);
        }
        // A smaller key lies between two candidates ("SMIJO00A"): step over it.
        return true;
    };
    int page = FirstPage;
    PageRead r = readPage(*pageQuery(">=", page), {want, high}, row);
    while (!r.stopped && r.rows == page) {
        page = nextPage(page);
        r = readPage(*pageQuery(">", page), {r.lastKey, high}, row);
    }
    if (exhausted)
        return std::nullopt;
    return want;
}

std::optional<QString> ChartNumberGenerator::nameBased(const QString& lastName, const QString& firstName)
{
    const QString base = nameBase(lastName, firstName);
    // The base always ends in "000", so it is the first candidate of the 3-digit run.
    const QString five = base.left(5), four = base.left(4);
    if (auto found = firstFree([&](int n) { return five + QStringLiteral("%1").arg(n, 3, 10, QLatin1Char('0')); }, 0, 999))
        return found;
    return firstFree([&](int n) { return four + QStringLiteral("%1").arg(n, 4, 10, QLatin1Char('0')); }, 0, 9999);
}

std::optional<QString> ChartNumberGenerator::numeric()
{
    const auto number = [](int n) { return eightDigits(n); };
    // From the top number down to the highest key made of digits only. Name-based numbers start
    // with a letter and sort above every such key, so the walk passes only the rare typed numbers
    // that mix digits and other characters.
    const QString key = keyExpression();
    const auto pageQuery = [&](const char* from, int limit) {
        return m_c.shared(QStringLiteral("SELECT [Chart Number] FROM KVPAT WHERE %1 %2 ? ORDER BY %1 DESC LIMIT %3")
                              .arg(key, QLatin1String(from))
                              .arg(limit));
    };
    QString found;
    bool topTaken = false;
    const auto row = [&](const QString& taken) {
        if (taken == HighestNumber) {   // only ever the first row
            topTaken = true;
            return false;
        }
        if (allDigits(taken)) {
            found = taken;
            return false;
        }
        return true;
    };
    int page = FirstPage;
    PageRead r = readPage(*pageQuery("<=", page), {HighestNumber}, row);
    while (!r.stopped && r.rows == page) {
        page = nextPage(page);
        r = readPage(*pageQuery("<", page), {r.lastKey}, row);
    }
    // The top number is taken: start again from the bottom, at the first number that is free.
    if (topTaken)
        return firstFree(number, 1, 99999999);
    if (found.isEmpty())
        return FirstNumber;
    // A short typed number ("12") sorts among the 8-digit ones, so the next number may be taken;
    // then the first free one above it.
    return firstFree(number, int(found.toLongLong() + 1), 99999999);
}

std::optional<QString> ChartNumberGenerator::generate(bool numericScheme, const QString& lastName,
                                                      const QString& firstName)
{
    return numericScheme ? numeric() : nameBased(lastName, firstName);
}
