#pragma once

#include "CodeTables.h"

#include <QDialog>
#include <QHash>

class Connection;
class MessageBoxes;
class QLabel;
class QPushButton;
class QTabWidget;

// The edit window of one code: the table's columns as typed fields in titled boxes on tabs, as the
// table's layout places them. New and Edit save through the editor; View shows the record read-only.
class TformCode final : public QDialog
{
    Q_OBJECT
public:
    TformCode(CodeRecordEditor& editor, Connection& c, MessageBoxes& boxes, QWidget* parent = nullptr);

    // Hands every field to the editor and saves; a refusal is shown at its field. True when saved
    // (the window is then accepted).
    bool save();
    bool saveAsDefaults();

    // The editor widget of a column (QLineEdit, QCheckBox, QComboBox, QPlainTextEdit).
    QWidget* editorOf(const QString& field) const { return m_editors.value(field.toLower()); }
    QTabWidget* tabs() const { return m_tabs; }
    // Types text into a field's editor the way a user would (a check box takes "1" or "0").
    void setFieldText(const QString& field, const QString& text);
    QString fieldText(const QString& field) const;

private:
    QWidget* makeEditor(const CodeFieldLayout& f, QWidget* parent);
    void load();
    // Hands one field's editor text to the editor; the refusal message or empty.
    QString store(const CodeFieldLayout& f);
    void showAt(const QString& field, const QString& message);
    void updateLookupName(const CodeFieldLayout& f);

    CodeRecordEditor& m_editor;
    Connection& m_c;
    MessageBoxes& m_boxes;
    QTabWidget* m_tabs = nullptr;
    QHash<QString, QWidget*> m_editors;      // lower-case column -> editor
    QHash<QString, int> m_tabOf;             // lower-case column -> tab index
    QHash<QString, QLabel*> m_lookupNames;   // lower-case column -> name of the code typed
    QPushButton* m_save = nullptr;
};
