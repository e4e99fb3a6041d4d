#pragma once

#include "MessageBoxes.h"

#include <QString>
#include <QTextStream>

// The message boxes of the logic that tollmarkctl runs: every text goes to stderr after the
// command's own prefix ("tollmarkctl claims: "), and every question takes its default answer,
// since nobody is there to answer it.
class ConsoleBoxes final : public MessageBoxes
{
public:
    // prefix: what comes before each text; empty for none.
    ConsoleBoxes(QTextStream& err, QString prefix) : MessageBoxes(QString()), m_err(err), m_prefix(std::move(prefix)) {}

    void inform(const QString& text, const QString&) override { show(text); }
    void warning(const QString& text, const QString&) override { show(text); }
    void error(const QString& text, const QString&) override { show(text); }
    Button ask(const QString& text, const QString&, Buttons, Button defaultButton) override
    {
        show(text);
        return defaultButton;
    }
    int choose(const QString& text, const QString&, const QStringList&, int defaultIndex) override
    {
        show(text);
        return defaultIndex;
    }

protected:
    Button askSilenceable(int, const QString& text, const QString&, Buttons, Button defaultButton, bool&) override
    {
        show(text);
        return defaultButton;
    }

private:
    void show(QString text)
    {
        // The program's texts break lines the old way ("\r"); a console wants "\n".
        text.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(u'\r', u'\n');
        if (!m_prefix.isEmpty())
            m_err << m_prefix << ": ";
        m_err << text << '\n' << Qt::flush;
    }

    QTextStream& m_err;
    QString m_prefix;
};
