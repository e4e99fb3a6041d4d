/*
 * Checks the Sha256 class against Qt's SHA-256. The first test compares the instruction path with
 * Qt for short inputs and for a long input fed in uneven pieces, and skips on processors without
 * the instructions. The second test checks that ofFile returns a file's digest as lowercase hex,
 * and on a missing file returns an empty string and sets the error text.
 */
#include "FileDigest.h"

#include <QCryptographicHash>
#include <QTemporaryFile>
#include <gtest/gtest.h>
#include <random>

namespace {

// The reference digest that every Sha256 result is compared against.
QByteArray qtDigest(const QByteArray& data) { return QCryptographicHash::hash(data, QCryptographicHash::Sha256); }

// The instruction path against Qt's digest: every length around the block and padding edges, and
// long inputs handed over in uneven pieces.
TEST(Sha256, InstructionPathGivesQtsDigest)
{
    if (!Sha256::accelerated())
        GTEST_SKIP() << "this processor has no SHA instructions: files are hashed by Qt's code";
    // A seeded generator gives the same pseudo-random bytes on every run.
    std::mt19937 rng(7);
    QByteArray data(300000, Qt::Uninitialized);
    for (char& c : data)
        c = char(rng());
    // Lengths 0 to 200 cross several 64-byte blocks and the points where the length field no
    // longer fits in the final block.
    for (int length = 0; length <= 200; ++length) {
        Sha256 h;
        h.add(data.left(length));
        ASSERT_EQ(h.result().toHex(), qtDigest(data.left(length)).toHex()) << "length " << length;
    }
    Sha256 pieces;
    for (qsizetype at = 0; at < data.size();) {
        // Pieces of 0 to 8998 bytes, including empty ones. The min stops the last piece exactly at
        // the end of the data.
        const qsizetype n = std::min<qsizetype>(data.size() - at, qsizetype(rng() % 9000));
        pieces.add(data.constData() + at, std::size_t(n));
        at += n;
    }
    EXPECT_EQ(pieces.result().toHex(), qtDigest(data).toHex());
    EXPECT_EQ(Sha256().result().toHex(), QByteArray("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"));
}

TEST(Sha256, FileDigestIsTheFilesSha256)
{
    QTemporaryFile f;
    ASSERT_TRUE(f.open());
    // The length is not a multiple of the 64-byte block. A single changed byte makes a mistaken
    // digest unlikely to match by chance.
    QByteArray data(3 * 1024 * 1024 + 17, 'x');
    data[12345] = 'y';
    f.write(data);
    f.flush();
    EXPECT_EQ(Sha256::ofFile(f.fileName()), QString::fromLatin1(qtDigest(data).toHex()));
    QString error;
    // A missing file gives an empty digest and a non-empty error text.
    EXPECT_TRUE(Sha256::ofFile(f.fileName() + QStringLiteral(".missing"), &error).isEmpty());
    EXPECT_FALSE(error.isEmpty());
}

} // namespace
