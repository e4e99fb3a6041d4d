#pragma once

#include "PracticeOptions.h"
#include "Session.h"

#include <functional>
#include <optional>

// A session whose user, program date and permission answers are set from outside: the command-line
// tool's, and the tests'. Options are read from the practice on first use and after reloadOptions().
class FixedSession final : public Session
{
public:
    FixedSession(Connection& connection, MessageBoxes& boxes, const Clock& clock, Settings& settings)
        : m_connection(connection), m_boxes(boxes), m_clock(clock), m_settings(settings)
    {
    }

    Connection& connection() override { return m_connection; }
    MessageBoxes& boxes() override { return m_boxes; }
    const Clock& clock() const override { return m_clock; }
    Settings& settings() override { return m_settings; }

    QString userCode() const override { return m_user; }
    QDate programDate() const override;
    bool allowed(int item) override { return !m_permission || m_permission(item); }
    const PracticeOptions& options() override;
    void reloadOptions() override { m_options.reset(); }

    void setUserCode(const QString& user) { m_user = user; }
    // An empty date: the clock's today.
    void setProgramDate(const QDate& date) { m_programDate = date; }
    // Empty: everything allowed.
    void setPermissionCheck(std::function<bool(int item)> check) { m_permission = std::move(check); }
    // Options given instead of read (they stay until the next reloadOptions()).
    void setOptions(PracticeOptions options) { m_options = std::move(options); }

private:
    Connection& m_connection;
    MessageBoxes& m_boxes;
    const Clock& m_clock;
    Settings& m_settings;
    QString m_user;
    QDate m_programDate;
    std::function<bool(int)> m_permission;
    std::optional<PracticeOptions> m_options;
};
