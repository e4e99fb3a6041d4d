#pragma once

#include "DataConnector.h"

#include <QString>

// The workstation file "LastCon.cfg": the server type chosen last (section "Connection", key
// "Type") and, for the remote server, the connection to its PostgreSQL database ("Conninfo").
class LastConnection
{
public:
    explicit LastConnection(const QString& folder);

    static QString fileName() { return QStringLiteral("LastCon.cfg"); }
    // The conninfo used when the file names none.
    static QString defaultConninfo() { return QStringLiteral("dbname=tollmark"); }

    QString type() const;
    void setType(ServerType type);
    QString conninfo() const;

private:
    QString m_path;
};
