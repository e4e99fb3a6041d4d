/*
 * Collects a report's criteria. The constructor loads the request last remembered for the report
 * and user, and builds only the fields the catalog entry calls for: a date range with optional
 * own-lines, user and table filters, or a single as-of date. On OK, done() checks the request and
 * keeps the dialog open on a problem, then remembers it. request() reads back only the fields that
 * were built.
 */
#include "TformReportCriteria.h"

#include "MessageBoxes.h"
#include "Session.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

QDateEdit* dateEdit(const QDate& date, const QString& name, QWidget* parent)
{
    auto* edit = new QDateEdit(date, parent);
    edit->setObjectName(name);
    // Month and day show without leading zeros; the popup calendar also allows picking.
    edit->setDisplayFormat(QStringLiteral("M/d/yyyy"));
    edit->setCalendarPopup(true);
    return edit;
}

} // namespace

TformReportCriteria::TformReportCriteria(Session& session, const ReportCatalog::Entry& entry, QWidget* parent)
    : QDialog(parent), m_session(session), m_entry(entry)
{
    setObjectName(QStringLiteral("TformReportCriteria"));
    setWindowTitle(entry.name);
    const ReportCatalog::Request last =
        ReportCatalog::remembered(session.settings(), entry, session.userCode(), session.programDate());
    auto* form = new QFormLayout;
    if (entry.criteria == ReportCatalog::Criteria::DateRange) {
        m_from = dateEdit(last.from, QStringLiteral("edDateFrom"), this);
        m_to = dateEdit(last.to, QStringLiteral("edDateTo"), this);
        // The logs are dated by when things happened, not by dates of service.
        form->addRow(entry.userOption ? QStringLiteral("Dates &from:") : QStringLiteral("Dates of service &from:"), m_from);
        form->addRow(QStringLiteral("&to:"), m_to);
        if (entry.currentUserOption) {
            m_currentUser = new QCheckBox(QStringLiteral("Only the lines I &entered"), this);
            m_currentUser->setObjectName(QStringLiteral("ckCurrentUser"));
            m_currentUser->setChecked(last.currentUserOnly);
            // With no user code the box is disabled, and request() then gives false even when it
            // is checked.
            m_currentUser->setEnabled(!session.userCode().isEmpty());
            form->addRow(QString(), m_currentUser);
        }
        if (entry.userOption) {
            m_user = new QLineEdit(last.user, this);
            m_user->setObjectName(QStringLiteral("edUser"));
            m_user->setMaxLength(10);
            m_user->setPlaceholderText(QStringLiteral("every user"));
            form->addRow(QStringLiteral("&User:"), m_user);
        }
        if (entry.tableOption) {
            m_table = new QLineEdit(last.table, this);
            m_table->setObjectName(QStringLiteral("edTable"));
            m_table->setMaxLength(8);
            m_table->setPlaceholderText(QStringLiteral("every table"));
            form->addRow(QStringLiteral("T&able:"), m_table);
        }
    } else if (entry.criteria == ReportCatalog::Criteria::AsOf) {
        // An as-of report uses only m_to; m_from stays null and the request keeps its default
        // start.
        m_to = dateEdit(last.to, QStringLiteral("edAgeTo"), this);
        form->addRow(QStringLiteral("&Age as of:"), m_to);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

ReportCatalog::Request TformReportCriteria::request() const
{
    ReportCatalog::Request r;
    // Fields that were never built leave the Request's defaults in place.
    if (m_to)
        r.to = m_to->date();
    if (m_from)
        r.from = m_from->date();
    if (m_user)
        r.user = m_user->text().trimmed();
    if (m_table)
        r.table = m_table->text().trimmed();
    r.currentUserOnly = m_currentUser && m_currentUser->isEnabled() && m_currentUser->isChecked();
    return r;
}

void TformReportCriteria::done(int result)
{
    if (result == QDialog::Accepted) {
        const ReportCatalog::Request r = request();
        // On a problem the error shows and QDialog::done is skipped, so the dialog stays open for
        // a correction.
        if (const QString problem = ReportCatalog::check(m_entry, r); !problem.isEmpty()) {
            m_session.boxes().error(problem);
            return;
        }
        // Only a request that passes the check is remembered; Cancel remembers nothing.
        ReportCatalog::remember(m_session.settings(), m_entry, m_session.userCode(), r);
    }
    QDialog::done(result);
}
