#pragma once

#include "UserEditor.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QListWidget;
class SecuritySession;

// The user window: one user's login name, name, access level, expiry, groups, security question
// and the credentials of the outside services. Secret fields are write-only: for a saved user they
// start empty and say what they hold; only what is typed into them is saved.
class TformUser : public QDialog
{
    Q_OBJECT
public:
    // `code` empty: a new user.
    TformUser(SecuritySession& session, const QString& code, QWidget* parent = nullptr);

    // The code saved, once the window was accepted.
    const QString& savedCode() const { return m_entry.code; }
    void saveClicked();

    // The fields, for tests and screenshots.
    QLineEdit* field(const QString& objectName) const;
    QCheckBox* check(const QString& objectName) const;
    QComboBox* accessLevel() const { return m_level; }
    QListWidget* groups() const { return m_groups; }
    QDateEdit* expireDate() const { return m_expire; }

    static QString storedHint() { return QStringLiteral("(stored - type to replace)"); }

private:
    QLineEdit* secret(const QString& name, int maxLength, bool stored);
    void toEntry();

    SecuritySession& m_session;
    UserEditor m_editor;
    UserEntry m_entry;
    QComboBox* m_level = nullptr;
    QCheckBox* m_expires = nullptr;
    QDateEdit* m_expire = nullptr;
    QListWidget* m_groups = nullptr;
};
