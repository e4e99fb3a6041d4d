#pragma once

#include "ShellUi.h"
#include "TformLogin.h"
#include "TformSplashCommon.h"

#include <QPointer>
#include <memory>

class MessageBoxes;
class QWidget;
class Settings;

// The shell's windows on the screen: each request of start-up and the practice commands shows its
// window, bound to the logic handed over.
class QtShellUi final : public ShellUi
{
public:
    QtShellUi(Settings& settings, MessageBoxes& boxes);
    ~QtShellUi() override;

    // Windows open over this one (the main window, once it is there).
    void setParentWindow(QWidget* parent);
    // Start-up's status text goes to the splash window while it is up.
    void setSplash(TformSplashCommon* splash) { m_splash = splash; }

    void status(const QString& text) override;
    DataNotFoundPrompt::Outcome dataNotFound(DataNotFoundPrompt& prompt) override;
    std::optional<QString> chooseRootFolder(const QString& current) override;
    std::optional<QString> askRootDataPath(const QString& suggestion) override;
    bool f7Held() override;
    bool runOpenPractice(OpenPractice& dialog) override;
    bool runNewPractice(NewPractice& dialog) override;
    CreateDataAnswer askCreateData() override;
    bool runConversion(DataConversion& conversion) override;
    UpgradeWarning::Choice askUpgrade() override;
    BackupReminder::Choice askBackupReminder() override;
    void practiceOpened(const QString& dataSetName) override { m_login.setPracticeName(dataSetName); }
    LoginPrompt& loginPrompt() override { return m_login; }
    bool loginChoseChangePractice() override { return m_login.changePracticeChosen(); }

private:
    // Dialogs come to the front over the splash window.
    void beforeDialog();

    Settings& m_settings;
    MessageBoxes& m_boxes;
    QPointer<QWidget> m_parent;
    QPointer<TformSplashCommon> m_splash;
    QtLoginPrompt m_login;
    class F7Watcher;
    std::unique_ptr<F7Watcher> m_f7;
    bool m_convertWindows = false;
};
