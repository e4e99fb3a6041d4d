#pragma once

#include <QString>

// Checksum of an unprocessed interface charge: MD5 of chart number + last name + message id
// (trailing blanks removed, no separators), standard Base64 with padding, first 20 characters.
QString recordChecksum(const QString& chartNumber, const QString& lastName, const QString& messageId);
