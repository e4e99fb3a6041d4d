#pragma once

#include <QList>
#include <cstdint>
#include <utility>

// The generator's source of chance: xoshiro256** seeded through splitmix64. Everything is integer
// arithmetic written out here (no standard distributions, whose results differ between libraries),
// so one seed gives the same practice on every machine and engine.
class SampleRandom
{
public:
    explicit SampleRandom(std::uint64_t seed)
    {
        for (auto& s : m_s)
            s = splitmix(seed);
    }
    // An independent stream for one part of the practice (a household, a code table), so that the
    // data of one part does not depend on how much chance the others used.
    static SampleRandom stream(std::uint64_t seed, std::uint64_t part)
    {
        std::uint64_t x = seed ^ (0x9E3779B97F4A7C15ull * (part + 1));
        return SampleRandom(splitmix(x));
    }

    std::uint64_t next()
    {
        const std::uint64_t result = rotl(m_s[1] * 5, 7) * 9;
        const std::uint64_t t = m_s[1] << 17;
        m_s[2] ^= m_s[0];
        m_s[3] ^= m_s[1];
        m_s[1] ^= m_s[2];
        m_s[0] ^= m_s[3];
        m_s[2] ^= t;
        m_s[3] = rotl(m_s[3], 45);
        return result;
    }

    // 0 .. n-1 (n > 0), without modulo bias worth speaking of for the small n used here.
    int below(int n) { return int((next() >> 11) % std::uint64_t(n)); }
    // lo .. hi inclusive.
    int between(int lo, int hi) { return lo + below(hi - lo + 1); }
    // True with the given chance in percent.
    bool percent(int chance) { return below(100) < chance; }
    // True with the given chance in tenths of a percent.
    bool permille(int chance) { return below(1000) < chance; }

    template <typename T>
    const T& pick(const QList<T>& list) { return list[below(int(list.size()))]; }
    template <typename T, std::size_t N>
    const T& pick(const T (&array)[N]) { return array[below(int(N))]; }

    // An index by weight: weights[i] / sum.
    int weighted(std::initializer_list<int> weights)
    {
        int total = 0;
        for (int w : weights)
            total += w;
        int r = below(total);
        int i = 0;
        for (int w : weights) {
            if (r < w)
                return i;
            r -= w;
            ++i;
        }
        return i - 1;
    }

private:
    static std::uint64_t rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
    static std::uint64_t splitmix(std::uint64_t& x)
    {
        std::uint64_t z = (x += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }

    std::uint64_t m_s[4];
};
