#include "StatementStatus.h"

namespace {
struct StatusText {
    StatementStatus status;
    char16_t code;
    const char* name;
};
constexpr StatusText statuses[] = {
    {StatementStatus::Hold, u'0', "Hold"},
    {StatementStatus::ReadyToSend, u'1', "Ready to send"},
    {StatementStatus::Sent, u'2', "Sent"},
    {StatementStatus::Failed, u'3', "Failed"},
    {StatementStatus::Done, u'4', "Done"},
    {StatementStatus::Challenge, u'5', "Challenge"},
};
} // namespace

namespace StatementStatuses {

QString code(StatementStatus status)
{
    for (const StatusText& s : statuses)
        if (s.status == status)
            return QString(QChar(s.code));
    return {};
}

std::optional<StatementStatus> fromCode(QStringView code)
{
    code = code.trimmed();
    if (code.size() == 1)
        for (const StatusText& s : statuses)
            if (s.code == code.front())
                return s.status;
    return std::nullopt;
}

QString name(StatementStatus status)
{
    for (const StatusText& s : statuses)
        if (s.status == status)
            return QString::fromLatin1(s.name);
    return {};
}

} // namespace StatementStatuses

namespace StatementTypes {

QString code(StatementType type)
{
    return type == StatementType::Remainder ? QStringLiteral("R") : QStringLiteral("S");
}

std::optional<StatementType> fromCode(QStringView code)
{
    code = code.trimmed();
    if (code == u"S")
        return StatementType::Standard;
    if (code == u"R")
        return StatementType::Remainder;
    return std::nullopt;
}

} // namespace StatementTypes
