#pragma once

#include "ProgramOptions.h"

#include <QDialog>
#include <QList>

class MessageBoxes;
class QTableWidget;
class QTabWidget;
class Settings;

// The program options window: one page per group of options and the audit page, bound to the
// options logic. OK saves through the logic; a failed check brings its page to the front.
class TformOptions : public QDialog
{
    Q_OBJECT
public:
    TformOptions(ProgramOptions& logic, MessageBoxes& boxes, bool practiceHasUsers, Settings& settings,
                 QWidget* parent = nullptr);

    // The page shown now (tests and the failed-check case).
    ProgramOptions::Page currentPage() const;
    void showPage(ProgramOptions::Page page);
    // The widgets' values into the logic, then the logic's save. True when saved.
    bool save();

private:
    struct Binding {
        ProgramOptions::Control control;
        QWidget* widget;
    };
    QWidget* buildPage(ProgramOptions::Page page);
    QWidget* buildAuditPage();
    QWidget* makeControl(const ProgramOptions::Control& control, QWidget* parent);
    void collect();

    ProgramOptions& m_logic;
    MessageBoxes& m_boxes;
    bool m_hasUsers;
    Settings& m_settings;
    QTabWidget* m_tabs = nullptr;
    QTableWidget* m_audit = nullptr;
    QList<Binding> m_bindings;
};
