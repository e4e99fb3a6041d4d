#pragma once

#include <QByteArray>
#include <QCryptographicHash>
#include <QString>
#include <cstddef>
#include <cstdint>

// SHA-256, as a backup checksums its data file. A backup of a large practice hashes a gigabyte
// or more: on processors with the SHA instructions they do it, ten times faster than Qt's portable
// code, which the others use. Both give the same digest.
class Sha256
{
public:
    // The instruction path: use only when accelerated().
    Sha256();
    void add(const char* data, std::size_t size);
    void add(const QByteArray& data) { add(data.constData(), std::size_t(data.size())); }
    // The 32-byte digest; the object is spent afterwards.
    QByteArray result();

    // Whether this processor has the instructions (the fast path is taken).
    static bool accelerated();
    // The digest of a whole file, in hex; an empty text when the file cannot be read.
    static QString ofFile(const QString& path, QString* error = nullptr);

private:
    void blocks(const unsigned char* data, std::size_t count);

    std::uint32_t m_state[8];
    unsigned char m_buffer[64];
    std::size_t m_buffered = 0;
    std::uint64_t m_length = 0;
};

// A SHA-256 fed piece by piece, on the instruction path where the processor has it; the digest in
// hex as backups record it.
class Sha256Digest
{
public:
    void add(const char* data, std::size_t size);
    QString hex();

private:
    bool m_fast = Sha256::accelerated();
    Sha256 m_ours;
    QCryptographicHash m_qt{QCryptographicHash::Sha256};
};
