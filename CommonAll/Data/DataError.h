#pragma once

#include <QString>
#include <stdexcept>

// Every failure of the data layer: the engine's or the layer's own code and text. The text names
// what was wrong (table, column, value) so it can be shown to the user as it stands.
class DataError : public std::runtime_error
{
public:
    enum Code {
        EngineError = 1000,      // the engine's own failure; its text follows
        UnknownTable = 7041,
        UnknownField = 5054,
        ValueTooWide = 5095,
        BadFilter = 2115,
        BadIndex = 5081,
        RecordLocked = 5035,
        ConnectionLost = 6420,
        NotPositioned = 5026,
        BadState = 5120,
        UnknownProcedure = 7200,
        BadArguments = 7201,
        NoDictionary = 5033,
        ConstraintViolation = 7057,
        // Why a database cannot be used at all, each with the engine's text.
        NotADatabase = 1010,     // the file is not a database of the engine
        DamagedDatabase = 1011,  // the engine reports the database as damaged
        NoPermission = 1012,     // the operating system or the server refuses access
    };

    DataError(int code, const QString& text)
        : std::runtime_error(text.toStdString()), m_code(code), m_text(text) {}

    int code() const { return m_code; }
    const QString& text() const { return m_text; }

private:
    int m_code;
    QString m_text;
};
