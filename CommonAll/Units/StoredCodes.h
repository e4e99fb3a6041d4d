#pragma once

#include <QString>
#include <QStringView>
#include <cstddef>
#include <optional>

// An enumeration the tables store as a one-character code (a status, a type), with the name the
// program shows for it. Each enumeration keeps one table of these and reads it both ways.
template <typename E>
struct StoredCode {
    E value;
    char16_t code;
    const char* name;
};

namespace StoredCodes {

template <typename E, std::size_t N>
QString code(const StoredCode<E> (&table)[N], E value)
{
    for (const StoredCode<E>& c : table)
        if (c.value == value)
            return QString(QChar(c.code));
    return {};
}

// nullopt for anything that is not one of the codes (stored data may hold anything, blank included).
template <typename E, std::size_t N>
std::optional<E> fromCode(const StoredCode<E> (&table)[N], QStringView code)
{
    code = code.trimmed();
    if (code.size() == 1)
        for (const StoredCode<E>& c : table)
            if (c.code == code.front())
                return c.value;
    return std::nullopt;
}

template <typename E, std::size_t N>
QString name(const StoredCode<E> (&table)[N], E value)
{
    for (const StoredCode<E>& c : table)
        if (c.value == value)
            return QString::fromLatin1(c.name);
    return {};
}

} // namespace StoredCodes
