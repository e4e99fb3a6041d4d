#pragma once

#include <QString>
#include <functional>
#include <optional>

class Connection;

// Chart numbers for patients posted with a blank one, by either scheme of the practice:
//
// - name-based: the first 3 letters of the last name and 2 of the first name, padded with zeros to
//   8 ("SMIJO000"); when taken, the first 5 characters followed by 001 to 999, then the first 4
//   followed by 0000 to 9999. A name whose every number is taken gets none (nullopt) rather than
//   going round again.
// - numeric: one more than the highest all-digit chart number ("00000001" in a practice that has
//   none). When that number is taken after all (a short typed number such as "12" sorts among the
//   8-digit ones), or "99999999" itself is taken, the first free number above it, or from
//   "00000001", is used instead of a number that would fail as a duplicate.
//
// Both read only the chart numbers of the primary index, in key order from the first candidate,
// in pages that grow fourfold along a run of taken numbers: a free name costs one indexed read
// however large the practice, a name taken n times a few more.
class ChartNumberGenerator
{
public:
    explicit ChartNumberGenerator(Connection& connection);
    ~ChartNumberGenerator();
    ChartNumberGenerator(const ChartNumberGenerator&) = delete;
    ChartNumberGenerator& operator=(const ChartNumberGenerator&) = delete;

    // The first candidate of the name scheme: "Smith", "John" -> "SMIJO000"; "O'Neil", "Al" ->
    // "O0NAL000". Every character but A-Z and 0-9 becomes "0".
    static QString nameBase(const QString& lastName, const QString& firstName);

    std::optional<QString> nameBased(const QString& lastName, const QString& firstName);
    std::optional<QString> numeric();
    std::optional<QString> generate(bool numericScheme, const QString& lastName, const QString& firstName);

    // Whether a patient has this chart number (compared without regard to case).
    bool exists(const QString& chartNumber);

    // The highest candidate counter of the name scheme: 9000 is the base, 9001 to 9999 the 3-digit
    // suffixes, 10000 to 19999 the 4-digit ones; after that the suffixes would repeat.
    static constexpr int LastNameCounter = 19999;

private:
    // The expression the primary index orders by, so that key conditions are answered from it.
    QString keyExpression();
    // The first of candidate(from) .. candidate(to) that no patient has; the candidates must rise in
    // key order with their number.
    std::optional<QString> firstFree(const std::function<QString(int)>& candidate, int from, int to);

    Connection& m_c;
    QString m_key;
};
