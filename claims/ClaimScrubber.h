#pragma once

#include "ClaimData.h"

#include <QDate>
#include <QString>
#include <optional>

// The checks a claim passes before it is printed or sent: what a carrier would reject it for. A
// claim that fails one is held back with the reason, in plain words, and left Ready To Send.
class ClaimScrubber
{
public:
    // `today`: dates of service after it are refused. `electronic`: the payer ID is needed only in
    // an electronic file (a paper form goes by the carrier's address).
    ClaimScrubber(QDate today, bool electronic) : m_today(today), m_electronic(electronic) {}

    // The first reason the claim would be rejected, or nullopt when it may go.
    std::optional<QString> check(const ClaimOut::Claim& claim) const;

    // A National Provider Identifier: ten digits whose last is the check digit of the other nine
    // (the card-number check computed over them with the 80840 prefix).
    static bool validNpi(const QString& npi);
    // A tax ID: nine digits (an EIN "12-3456789" or an SSN "123-45-6789").
    static bool validTaxId(const QString& id);

private:
    QDate m_today;
    bool m_electronic;
};
