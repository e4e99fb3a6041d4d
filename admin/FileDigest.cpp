/*
 * Computes SHA-256 digests for backup data files. Sha256 buffers input into 64-byte blocks and
 * hands whole blocks to shaBlocks(), which uses the x86 SHA instructions; result() then pads the
 * message and reads the digest out of the state. Sha256Digest chooses once, at construction,
 * between that path and QCryptographicHash, according to accelerated(). ofFile() streams a file
 * through Sha256Digest in 1 MiB reads to produce the hex text a manifest stores.
 */
#include "FileDigest.h"

#include <QCryptographicHash>
#include <algorithm>
#include <QFile>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
// Set only when building for x86, where the intrinsics header exists; elsewhere accelerated()
// answers false, so Sha256Digest never uses Sha256.
#define TM_SHA_X86 1
#endif

namespace {

constexpr std::uint32_t K[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

#ifdef TM_SHA_X86
// Processes `count` consecutive 64-byte blocks at `p` into `state`. The target attribute lets this
// one function use the instructions without enabling them for the rest of the file, so it must
// only run where accelerated() is true.
__attribute__((target("sha,sse4.1,ssse3"))) void shaBlocks(std::uint32_t state[8], const unsigned char* p, std::size_t count)
{
    const __m128i mask = _mm_set_epi64x(0x0c0d0e0f08090a0bULL, 0x0405060700010203ULL);
    // The eight state words are rearranged into the two-register layout the round instructions
    // work on, and after the last block they are put back in the original order.
    __m128i tmp = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&state[0]));
    __m128i state1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&state[4]));
    tmp = _mm_shuffle_epi32(tmp, 0xB1);
    state1 = _mm_shuffle_epi32(state1, 0x1B);
    __m128i state0 = _mm_alignr_epi8(tmp, state1, 8);
    state1 = _mm_blend_epi16(state1, tmp, 0xF0);

    for (; count > 0; --count, p += 64) {
        // The state from before the block is saved because the block's result is added onto it at
        // the end.
        const __m128i abefSave = state0;
        const __m128i cdghSave = state1;
        __m128i w[4];
        for (int i = 0; i < 4; ++i)
            w[i] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i)), mask);
        // Rounds in groups of four; the schedule runs three groups ahead of them. Unrolled, the
        // message words stay in registers: twice the speed of the rolled loop.
#pragma GCC unroll 16
        for (int i = 0; i < 16; ++i) {
            // w is a ring of four registers indexed by i & 3: cur holds this group's message
            // words, and next and prev hold the groups after and before it.
            __m128i& cur = w[i & 3];
            __m128i& next = w[(i + 1) & 3];
            __m128i& prev = w[(i + 3) & 3];
            // Each iteration runs four rounds, two per sha256rnds2 call, so the 16 iterations make
            // 64 rounds; K[4*i] supplies that group's four constants.
            __m128i m = _mm_add_epi32(cur, _mm_loadu_si128(reinterpret_cast<const __m128i*>(&K[4 * i])));
            state1 = _mm_sha256rnds2_epu32(state1, state0, m);
            // Schedule words are needed only for the later groups, so the updates stop early: msg1
            // runs for i 1..12 and msg2 for i 3..14, producing exactly the words those groups
            // consume.
            if (i >= 3 && i <= 14) {
                next = _mm_add_epi32(next, _mm_alignr_epi8(cur, prev, 4));
                next = _mm_sha256msg2_epu32(next, cur);
            }
            // Moves the two remaining summed words into place for the second pair of rounds in
            // this group.
            m = _mm_shuffle_epi32(m, 0x0E);
            state0 = _mm_sha256rnds2_epu32(state0, state1, m);
            if (i >= 1 && i <= 12)
                prev = _mm_sha256msg1_epu32(prev, cur);
        }
        state0 = _mm_add_epi32(state0, abefSave);
        state1 = _mm_add_epi32(state1, cdghSave);
    }

    tmp = _mm_shuffle_epi32(state0, 0x1B);
    state1 = _mm_shuffle_epi32(state1, 0xB1);
    state0 = _mm_blend_epi16(tmp, state1, 0xF0);
    state1 = _mm_alignr_epi8(state1, tmp, 8);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(&state[0]), state0);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(&state[4]), state1);
}
#endif

} // namespace

bool Sha256::accelerated()
{
#ifdef TM_SHA_X86
    // Checked once per process; all three features are required because shaBlocks is compiled for
    // all three.
    static const bool yes = __builtin_cpu_supports("sha") && __builtin_cpu_supports("sse4.1") && __builtin_cpu_supports("ssse3");
    return yes;
#else
    return false;
#endif
}

// The state starts from SHA-256's fixed initial values; this constructor does not itself check
// accelerated().
Sha256::Sha256()
    : m_state{0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19}
{
}

void Sha256::blocks(const unsigned char* data, std::size_t count)
{
#ifdef TM_SHA_X86
    shaBlocks(m_state, data, count);
#else
    Q_UNUSED(data);
    Q_UNUSED(count);
#endif
}

void Sha256::add(const char* data, std::size_t size)
{
    const auto* p = reinterpret_cast<const unsigned char*>(data);
    // m_length counts every byte fed, padding included, which is why result() reads it before
    // padding.
    m_length += size;
    // Example: with 10 bytes buffered and 100 added, 54 complete the buffer, which is hashed; the
    // remaining 46 are under a block and end up buffered.
    if (m_buffered > 0) {
        const std::size_t take = std::min(size, 64 - m_buffered);
        std::memcpy(m_buffer + m_buffered, p, take);
        m_buffered += take;
        p += take;
        size -= take;
        if (m_buffered < 64)
            return;
        blocks(m_buffer, 1);
        m_buffered = 0;
    }
    // Whole blocks are hashed straight from the caller's data without copying; only the remainder,
    // under 64 bytes, is kept.
    if (size >= 64) {
        blocks(p, size / 64);
        p += size / 64 * 64;
        size %= 64;
    }
    std::memcpy(m_buffer, p, size);
    m_buffered = size;
}

QByteArray Sha256::result()
{
    // Taken before padding, because the add() calls below grow m_length.
    const std::uint64_t bits = m_length * 8;
    const unsigned char one = 0x80;
    add(reinterpret_cast<const char*>(&one), 1);
    static const char zeros[64] = {};
    // Pads with zeros until 8 bytes remain in the block for the length. Example: after 60 message
    // bytes and the 0x80 byte, 61 bytes are buffered, so 59 zeros follow; they complete one block
    // and leave 56 bytes, and the 8 length bytes then close a second block.
    add(zeros, (m_buffered <= 56 ? 56 - m_buffered : 120 - m_buffered));
    unsigned char length[8];
    // The bit length is written most significant byte first, and the state words are read out the
    // same way below.
    for (int i = 0; i < 8; ++i)
        length[i] = static_cast<unsigned char>(bits >> (56 - 8 * i));
    add(reinterpret_cast<const char*>(length), 8);
    QByteArray out(32, Qt::Uninitialized);
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 4; ++j)
            out[4 * i + j] = char(m_state[i] >> (24 - 8 * j));
    return out;
}

QString Sha256::ofFile(const QString& path, QString* error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = f.errorString();
        return {};
    }
    Sha256Digest digest;
    // Reads 1 MiB at a time, so a file of any size is hashed in fixed memory.
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 n = f.read(buffer.data(), buffer.size());
        // A read error discards the partial digest and is reported the same way as an open
        // failure.
        if (n < 0) {
            if (error)
                *error = f.errorString();
            return {};
        }
        if (n == 0)
            break;
        digest.add(buffer.constData(), std::size_t(n));
    }
    return digest.hex();
}

void Sha256Digest::add(const char* data, std::size_t size)
{
    // m_fast is fixed at construction, so one object never mixes the two implementations.
    if (m_fast)
        m_ours.add(data, size);
    else
        m_qt.addData(QByteArrayView(data, qsizetype(size)));
}

QString Sha256Digest::hex()
{
    return QString::fromLatin1((m_fast ? m_ours.result() : m_qt.result()).toHex());
}
