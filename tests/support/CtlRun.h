#pragma once

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

// tollmarkctl run as a program by a test: its exit code and what it wrote. Its settings live in
// configDir, never in the user's own.
struct CtlRun {
    int exitCode = -1;
    QString out, err;
};

#ifdef TOLLMARKCTL_PATH
inline CtlRun runTollmarkctl(const QStringList& args, const QString& configDir)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), configDir);
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(TOLLMARKCTL_PATH), args);
    EXPECT_TRUE(p.waitForFinished(300000)) << args.join(u' ').toStdString();
    CtlRun r;
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}
#endif
