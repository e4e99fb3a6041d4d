#pragma once

#include "ReportCatalog.h"

#include <QDialog>

class QCheckBox;
class QDateEdit;
class QLineEdit;
class Session;

// The criteria of a report of the Reports menu: the date an aging report ages to, or the dates of
// a day sheet and whether only the current user's lines count. Starts from what this user chose
// last time; OK checks the dates first and keeps the dialog open with the message when they are
// wrong.
class TformReportCriteria : public QDialog
{
    Q_OBJECT
public:
    TformReportCriteria(Session& session, const ReportCatalog::Entry& entry, QWidget* parent = nullptr);

    ReportCatalog::Request request() const;
    QDateEdit* fromEdit() const { return m_from; }
    QDateEdit* toEdit() const { return m_to; }
    QCheckBox* currentUserBox() const { return m_currentUser; }
    QLineEdit* userEdit() const { return m_user; }
    QLineEdit* tableEdit() const { return m_table; }

    void done(int result) override;

private:
    Session& m_session;
    ReportCatalog::Entry m_entry;
    QDateEdit* m_from = nullptr;
    QDateEdit* m_to = nullptr;
    QCheckBox* m_currentUser = nullptr;
    QLineEdit* m_user = nullptr;
    QLineEdit* m_table = nullptr;
};
