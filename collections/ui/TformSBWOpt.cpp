/*
 * Asks which charges of a guarantor the small-balance write-off takes, and remembers the answers
 * per user. The constructor loads the saved choices from Settings. OK checks the ChargeOptions and
 * saves them only when the check passes, and ask runs the dialog modally and returns the options
 * or nothing. The cutoff date given at construction fills the end date whenever Use Cutoff is on.
 */
#include "TformSBWOpt.h"

#include "Dates.h"
#include "MessageBoxes.h"
#include "Session.h"
#include "Settings.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace SmallBalanceWriteOff;

namespace {
// These are the value names under the dialog's key. The check boxes are stored as "1" or "0", and
// the dates as MM/DD/YYYY text.
const QString Applied = QStringLiteral("Charges with Applied Payments");
const QString UseCutoff = QStringLiteral("Use Cutoff Date");
const QString StartDate = QStringLiteral("Charge Start Date");
const QString EndDate = QStringLiteral("Charge End Date");
} // namespace

// Appends a backslash and the user's code to the dialog key, so each user keeps separate choices;
// an empty user gives the plain key.
QString TformSBWOpt::settingsKey(const QString& user)
{
    const QString key = Settings::dialogKey(QStringLiteral("Small Balance Writeoff"));
    return user.isEmpty() ? key : key + QStringLiteral("\\") + user;
}

TformSBWOpt::TformSBWOpt(Session& session, const QDate& cutoff, QWidget* parent)
    : QDialog(parent), m_session(session), m_cutoff(cutoff)
{
    setObjectName(QStringLiteral("TformSBWOpt"));
    setWindowTitle(QStringLiteral("Charge Write-off Options"));
    auto* outer = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    edFrom = new QLineEdit(this);
    edFrom->setObjectName(QStringLiteral("edFrom"));
    edTo = new QLineEdit(this);
    edTo->setObjectName(QStringLiteral("edTo"));
    for (QLineEdit* e : {edFrom, edTo}) {
        e->setMaxLength(10);
        e->setPlaceholderText(QStringLiteral("MM/DD/YYYY"));
    }
    row->addWidget(new QLabel(QStringLiteral("Entry Date Range: "), this));
    row->addWidget(edFrom);
    row->addWidget(new QLabel(QStringLiteral("to"), this));
    row->addWidget(edTo);
    outer->addLayout(row);
    ckApplied = new QCheckBox(QStringLiteral("Only charges with applied payments"), this);
    ckApplied->setObjectName(QStringLiteral("ckApplied"));
    ckUseCutoff = new QCheckBox(QStringLiteral("Use Cutoff Date as ending date range"), this);
    ckUseCutoff->setObjectName(QStringLiteral("ckUseCutoff"));
    outer->addWidget(ckApplied);
    outer->addWidget(ckUseCutoff);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("btnOk"));
    outer->addWidget(buttons);
    connect(buttons->button(QDialogButtonBox::Ok), &QPushButton::clicked, this, &TformSBWOpt::btnOkClick);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(ckUseCutoff, &QCheckBox::toggled, this, &TformSBWOpt::useCutoffChanged);

    const Settings& s = session.settings();
    const QString key = settingsKey(session.userCode());
    // Only a stored "1" checks a box; any other text leaves it unchecked.
    ckApplied->setChecked(s.readString(key, Applied) == QLatin1String("1"));
    edFrom->setText(s.readString(key, StartDate));
    edTo->setText(s.readString(key, EndDate));
    ckUseCutoff->setChecked(s.readString(key, UseCutoff) == QLatin1String("1"));
    // Applies the loaded Use Cutoff state to the date fields directly, because setChecked emits
    // toggled only when the state changes.
    useCutoffChanged();
}

// When Use Cutoff is on, From is cleared, To takes the cutoff, and both fields are locked. Turning
// it off unlocks them but leaves the cutoff in To.
void TformSBWOpt::useCutoffChanged()
{
    const bool on = ckUseCutoff->isChecked();
    if (on) {
        edFrom->clear();
        edTo->setText(formatMmDdYyyy(m_cutoff));
    }
    edFrom->setEnabled(!on);
    edTo->setEnabled(!on);
}

// Date text that cannot be read becomes an invalid QDate, the same as a blank field.
ChargeOptions TformSBWOpt::options() const
{
    ChargeOptions o;
    o.from = parseMdy(edFrom->text()).value_or(QDate());
    o.to = parseMdy(edTo->text()).value_or(QDate());
    o.onlyApplied = ckApplied->isChecked();
    o.useCutoff = ckUseCutoff->isChecked();
    return o;
}

void TformSBWOpt::btnOkClick()
{
    const ChargeOptions o = options();
    // A failed check leaves the dialog open with nothing saved. A missing end date sends the focus
    // to To; any other message sends it to From.
    if (const QString bad = o.check(); !bad.isEmpty()) {
        m_session.boxes().error(bad);
        (bad == MissingEndDate ? edTo : edFrom)->setFocus();
        return;
    }
    Settings& s = m_session.settings();
    const QString key = settingsKey(m_session.userCode());
    s.writeString(key, Applied, o.onlyApplied ? QStringLiteral("1") : QStringLiteral("0"));
    s.writeString(key, UseCutoff, o.useCutoff ? QStringLiteral("1") : QStringLiteral("0"));
    s.writeString(key, StartDate, formatMmDdYyyy(o.from));
    s.writeString(key, EndDate, formatMmDdYyyy(o.to));
    accept();
}

// Returns the options read after OK closed the dialog, which are the ones just saved.
std::optional<ChargeOptions> TformSBWOpt::ask()
{
    if (exec() != QDialog::Accepted)
        return std::nullopt;
    return options();
}
