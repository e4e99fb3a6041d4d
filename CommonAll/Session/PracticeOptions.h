#pragma once

#include "Currency.h"
#include "Value.h"

#include <QHash>
#include <QString>

class Connection;

// The practice's one-row options table KVOPT as read at one moment. Readers ask by column name and
// get the type they need; a column the row does not have (an older practice, a practice without
// options) reads as null, so every reader keeps its own default for what is missing.
class PracticeOptions
{
public:
    PracticeOptions() = default;
    explicit PracticeOptions(QHash<QString, Value> values) : m_values(std::move(values)) {}

    // Reads the first KVOPT row; a practice without the table or the row gives empty options.
    static PracticeOptions read(Connection& connection);

    bool has(const QString& column) const { return m_values.contains(column); }
    Value value(const QString& column) const { return m_values.value(column); }
    // What the program does while the column is empty: the stored value, or for the few columns
    // whose empty value stands for a setting (the grid colours and their switch) that setting.
    Value inEffect(const QString& column) const { return inEffect(column, value(column)); }
    static Value inEffect(const QString& column, const Value& stored);

    bool flag(const QString& column, bool otherwise = false) const;
    int number(const QString& column, int otherwise = 0) const;
    // Trimmed text; `otherwise` when empty or missing.
    QString text(const QString& column, const QString& otherwise = {}) const;
    Currency money(const QString& column, Currency otherwise = {}) const;
    QDate date(const QString& column) const;

    // For tests and for the options window's saved row.
    void set(const QString& column, const Value& value) { m_values.insert(column, value); }

private:
    QHash<QString, Value> m_values;
};
