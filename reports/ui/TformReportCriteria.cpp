#include "TformReportCriteria.h"

#include "MessageBoxes.h"
#include "Session.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QVBoxLayout>

namespace {

QDateEdit* dateEdit(const QDate& date, const QString& name, QWidget* parent)
{
    auto* edit = new QDateEdit(date, parent);
    edit->setObjectName(name);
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
        form->addRow(QStringLiteral("Dates of service &from:"), m_from);
        form->addRow(QStringLiteral("&to:"), m_to);
        if (entry.currentUserOption) {
            m_currentUser = new QCheckBox(QStringLiteral("Only the lines I &entered"), this);
            m_currentUser->setObjectName(QStringLiteral("ckCurrentUser"));
            m_currentUser->setChecked(last.currentUserOnly);
            m_currentUser->setEnabled(!session.userCode().isEmpty());
            form->addRow(QString(), m_currentUser);
        }
    } else if (entry.criteria == ReportCatalog::Criteria::AsOf) {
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
    if (m_to)
        r.to = m_to->date();
    if (m_from)
        r.from = m_from->date();
    r.currentUserOnly = m_currentUser && m_currentUser->isEnabled() && m_currentUser->isChecked();
    return r;
}

void TformReportCriteria::done(int result)
{
    if (result == QDialog::Accepted) {
        const ReportCatalog::Request r = request();
        if (const QString problem = ReportCatalog::check(m_entry, r); !problem.isEmpty()) {
            m_session.boxes().error(problem);
            return;
        }
        ReportCatalog::remember(m_session.settings(), m_entry, m_session.userCode(), r);
    }
    QDialog::done(result);
}
