/*
 * Reads and writes a backup's manifest as a JSON object, and checks the data file it names. read()
 * accepts either the manifest or its data file. It rejects anything that is not a well-formed
 * manifest of a supported version, and it fills every field plus manifestPath. write() stores the
 * same fields through QSaveFile. verifyData() and sha256Of() compare the data file beside the
 * manifest with the recorded size and digest, and every failure is raised as a BackupError
 * carrying the user's message.
 */
#include "BackupManifest.h"

#include "FileDigest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace {

// The "format" value every manifest must carry; read() rejects a file with any other value.
const QString FormatName = QStringLiteral("Tollmark practice backup");

QString notABackup(const QString& path)
{
    return QStringLiteral("%1 is not a backup of a practice.").arg(QDir::toNativeSeparators(path));
}

} // namespace

QString BackupManifest::dataPath() const
{
    // dataFile holds a bare name, so the data file is resolved in the manifest's own folder.
    return QFileInfo(manifestPath).dir().filePath(dataFile);
}

std::int64_t BackupManifest::rowCount(const QString& table) const
{
    // A linear search: for a duplicated name the first entry wins, and -1 means the table was not
    // recorded, which no real count can be.
    for (const auto& [name, rows] : rowCounts)
        if (name == table)
            return rows;
    return -1;
}

BackupManifest BackupManifest::read(const QString& given)
{
    QString path = given;
    // A data file names its manifest: the same name less ".db" or ".sql".
    if (!path.endsWith(suffix())) {
        const QFileInfo info(path);
        const QString base = info.completeBaseName();
        if (base.endsWith(suffix()))
            path = info.dir().filePath(base);
    }
    QFile f(path);
    // A file over 16 MiB is refused before it is read whole into memory.
    if (!QFileInfo(path).isFile() || QFileInfo(path).size() > 16 * 1024 * 1024 || !f.open(QIODevice::ReadOnly))
        throw BackupError(notABackup(given));
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &error);
    const QJsonObject o = doc.object();
    // A parse failure yields an empty object, so the format test alone would reject it; both are
    // checked so either cause gives the same message.
    if (error.error != QJsonParseError::NoError || o.value(u"format").toString() != FormatName)
        throw BackupError(notABackup(given));
    // A missing formatVersion reads as 0 and passes; only a newer version is refused, with its own
    // message.
    if (o.value(u"formatVersion").toInt() > FormatVersion)
        throw BackupError(QStringLiteral("%1 was made by a newer version of the program and cannot be read here.")
                              .arg(QDir::toNativeSeparators(given)));

    BackupManifest m;
    m.practiceName = o.value(u"practiceName").toString();
    m.practiceId = o.value(u"practiceId").toString();
    m.engine = o.value(u"engine").toString();
    m.schema = o.value(u"schema").toString();
    m.dataVersion = o.value(u"dataVersion").toInt();
    m.created = QDateTime::fromString(o.value(u"created").toString(), Qt::ISODate);
    m.dataFile = o.value(u"dataFile").toString();
    // A missing dataSize defaults to -1, so the validation below rejects it.
    m.dataSize = o.value(u"dataSize").toInteger(-1);
    m.sha256 = o.value(u"sha256").toString();
    // Each entry is a [name, count] pair; a short or malformed entry reads as an empty name and 0
    // rather than failing.
    for (const QJsonValue v : o.value(u"rowCounts").toArray()) {
        const QJsonArray pair = v.toArray();
        m.rowCounts << qMakePair(pair.at(0).toString(), pair.at(1).toInteger());
    }
    // Stored absolute, so that callers comparing paths, such as retention, match however the path
    // was given.
    m.manifestPath = QFileInfo(path).absoluteFilePath();
    // The data file lies beside the manifest: a name with a folder in it is not ours.
    if ((m.engine != u"sqlite" && m.engine != u"postgresql") || m.dataFile.isEmpty() || m.dataFile.contains(u'/')
        || m.dataFile.contains(u'\\') || m.dataFile.startsWith(u'.') || m.sha256.size() != 64 || m.dataSize < 0)
        throw BackupError(notABackup(given));
    return m;
}

void BackupManifest::write(const QString& path) const
{
    QJsonObject o;
    o.insert(u"format", FormatName);
    o.insert(u"formatVersion", FormatVersion);
    o.insert(u"practiceName", practiceName);
    o.insert(u"practiceId", practiceId);
    o.insert(u"engine", engine);
    // An empty schema is left out, and read() turns the missing key back into an empty text, so
    // the field round-trips.
    if (!schema.isEmpty())
        o.insert(u"schema", schema);
    o.insert(u"dataVersion", dataVersion);
    o.insert(u"created", created.toString(Qt::ISODate));
    o.insert(u"dataFile", dataFile);
    o.insert(u"dataSize", qint64(dataSize));
    o.insert(u"sha256", sha256);
    QJsonArray counts;
    for (const auto& [table, rows] : rowCounts)
        counts.append(QJsonArray{table, qint64(rows)});
    o.insert(u"rowCounts", counts);

    QSaveFile f(path);
    // QSaveFile writes to a temporary file, and only commit() replaces `path`, so a failure leaves
    // any earlier manifest untouched.
    if (!f.open(QIODevice::WriteOnly) || f.write(QJsonDocument(o).toJson()) < 0 || !f.commit())
        throw BackupError(QStringLiteral("The backup could not be written to %1: %2")
                              .arg(QDir::toNativeSeparators(QFileInfo(path).absolutePath()), f.errorString()));
}

void BackupManifest::verifyData() const
{
    const QString path = dataPath();
    const QFileInfo info(path);
    if (!info.isFile())
        throw BackupError(QStringLiteral("The data file of the backup is missing: %1").arg(QDir::toNativeSeparators(path)));
    // The size is compared first, so a truncated file fails without the whole file being hashed.
    if (info.size() != dataSize || sha256Of(path) != sha256)
        throw BackupError(QStringLiteral("The backup %1 is damaged: its data file is not the one that was backed up "
                                         "(it is truncated or was changed).")
                              .arg(QDir::toNativeSeparators(manifestPath)));
}

QString BackupManifest::sha256Of(const QString& file)
{
    QString error;
    const QString digest = Sha256::ofFile(file, &error);
    // ofFile() answers an empty text only on failure, because a real digest is always 64 hex
    // characters.
    if (digest.isEmpty())
        throw BackupError(QStringLiteral("%1 cannot be read: %2").arg(QDir::toNativeSeparators(file), error));
    return digest;
}
