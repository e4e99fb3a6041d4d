/*
 * Strips only trailing spaces from each field, hashes their UTF-8 concatenation with MD5, and
 * keeps the first 20 of the 24 Base64 characters of the 16-byte digest.
 */
#include "Checksum.h"

#include <QCryptographicHash>

namespace {
QString rtrim(const QString& s)
{
    qsizetype n = s.size();
    while (n > 0 && s[n - 1] == u' ')
        --n;
    return s.left(n);
}
} // namespace

QString recordChecksum(const QString& chartNumber, const QString& lastName, const QString& messageId)
{
    const QByteArray text = (rtrim(chartNumber) + rtrim(lastName) + rtrim(messageId)).toUtf8();
    const QByteArray digest = QCryptographicHash::hash(text, QCryptographicHash::Md5);
    return QString::fromLatin1(digest.toBase64()).left(20);
}
