#pragma once

#include "Currency.h"
#include "RowData.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

class Session;

// The deposit entry window's logic: one KVDEP row, new or on file, its defaults, the pick-list
// restrictions of its codes, the checks of its save (each with the field that takes the focus) and
// the delete of a deposit.
//
// The unapplied amount is kept so that it always equals the payment amount less what payment
// application has drawn from the deposit (see DepositInvariants.cpp): a new deposit starts with
// all of its payment unapplied; changing the payment of a saved one moves the unapplied amount by
// the same difference; a Capitation deposit is never applied and its unapplied amount is left alone.
class DepositEntry
{
public:
    enum class Field {
        None,
        DepositDate,
        PayorType,
        PaymentMethod,
        PaymentAmount,
        ChartNumber,
        InsuranceCode,
        AttorneyCode,
        PaymentCode,
        AdjustmentCode,
        WithholdCode,
        DeductibleCode,
        TakeBackCode,
        CopaymentCode,
    };

    struct Refusal {
        QString message;
        Field field = Field::None;
    };

    // The stored texts of Payor Type and Payment Method.
    inline static const QString Patient = QStringLiteral("Patient");
    inline static const QString Insurance = QStringLiteral("Insurance");
    inline static const QString Capitation = QStringLiteral("Capitation");
    inline static const QString Attorney = QStringLiteral("Attorney");
    inline static const QString Check = QStringLiteral("Check");
    inline static const QString Cash = QStringLiteral("Cash");
    inline static const QString CreditCard = QStringLiteral("Credit Card");
    inline static const QString Electronic = QStringLiteral("Electronic");

    explicit DepositEntry(Session& session);

    // A new deposit with its defaults (Insurance, Check, code "A", the program date).
    void startNew();
    // A deposit on file; false when it is not.
    bool load(std::int64_t entryNumber);

    bool isNew() const { return m_entry == 0; }
    std::int64_t entryNumber() const { return m_entry; }
    const RowData& record() const { return m_rec; }
    // "Deposit: (new)" or "Deposit: " + the payor name.
    QString caption() const;

    // ---- what the user types; a refusal is shown at its field and changes nothing.
    std::optional<Refusal> setDepositDate(const QString& text);
    std::optional<Refusal> setPaymentAmount(const QString& text);
    void setDescription(const QString& text);
    void setCheckNumber(const QString& text);
    void setDepositCode(const QString& code);
    void setPayorType(const QString& type);
    void setPaymentMethod(const QString& method);
    std::optional<Refusal> setChart(const QString& chart);
    // An inactive carrier is refused; the carrier's default codes are filled in on a new deposit,
    // and on a deposit on file after the question when its default payment code differs.
    std::optional<Refusal> setCarrier(const QString& code);
    std::optional<Refusal> setAttorney(const QString& code);
    void setCode(Field field, const QString& code);

    // The transaction types the pick list of a code field offers for the current payor and method.
    QStringList codeTypes(Field field) const;
    static QStringList paymentCodeTypes(const QString& payorType, const QString& method);
    // Whether a payment code of this type may be saved with the method.
    static bool paymentTypeFits(const QString& method, const QString& type);

    // Checks in order, then writes the deposit (one unit) and copies its check number to the
    // transactions drawn from it. The refusal names the field to focus.
    std::optional<Refusal> save();

    // Asks, then deletes the deposit. The payments drawn from it stay; their Deposit ID is cleared
    // so that no transaction names a deposit that is gone.
    static bool remove(Session& session, std::int64_t entryNumber);

    static QString column(Field field);

    inline static const QString TypeMismatchText = QStringLiteral("The Payment code type does not match the Payment Method.");
    inline static const QString NeedPaymentCodeText = QStringLiteral("You have to select a Payment code before saving the deposit.");
    inline static const QString NeedChartText = QStringLiteral("You must fill in the payor chart number");
    inline static const QString NeedCarrierText = QStringLiteral("You must fill in the insurance code");
    inline static const QString NeedAttorneyText = QStringLiteral("You must fill in the attorney code");
    inline static const QString InactiveCarrierText = QStringLiteral("This insurance carrier is inactive.");
    inline static const QString DefaultCodesQuestion = QStringLiteral("Do you want the default codes to change to the new insurance?");
    inline static const QString DeleteQuestion = QStringLiteral(
        "Are you sure you want to delete this record?\n\nNote: Deleting this deposit item will not\nremove any related applied payments.");

private:
    void fillPatientDefaults();
    void fillCarrierDefaults(const RowData& carrier);
    QString payorName() const;
    std::optional<Refusal> checkCodesOnFile() const;

    Session& m_s;
    RowData m_rec;
    std::int64_t m_entry = 0;
    Currency m_storedPayment;   // the payment amount as on file when the deposit was loaded
};
