#include "ClaimStatus.h"

namespace {
struct StatusText {
    ClaimStatus status;
    char16_t code;
    const char* name;
};
constexpr StatusText statuses[] = {
    {ClaimStatus::Hold, u'0', "Hold"},          {ClaimStatus::ReadyToSend, u'1', "Ready To Send"},
    {ClaimStatus::Sent, u'2', "Sent"},          {ClaimStatus::Rejected, u'3', "Rejected"},
    {ClaimStatus::Challenge, u'4', "Challenge"}, {ClaimStatus::Alert, u'5', "Alert"},
    {ClaimStatus::Done, u'6', "Done"},          {ClaimStatus::Pending, u'7', "Pending"},
};
} // namespace

namespace ClaimStatuses {

QString code(ClaimStatus status)
{
    for (const StatusText& s : statuses)
        if (s.status == status)
            return QString(QChar(s.code));
    return {};
}

std::optional<ClaimStatus> fromCode(QStringView code)
{
    code = code.trimmed();
    if (code.size() == 1)
        for (const StatusText& s : statuses)
            if (s.code == code.front())
                return s.status;
    return std::nullopt;
}

QString name(ClaimStatus status)
{
    for (const StatusText& s : statuses)
        if (s.status == status)
            return QString::fromLatin1(s.name);
    return {};
}

QString column(int position)
{
    return QStringLiteral("Claim Status %1").arg(position);
}

} // namespace ClaimStatuses
