/*
 * Formats Currency and double values as text by a picture string. Each value first becomes a
 * Decimal, a digit string with a point position, which roundTo rounds. The result is then either
 * printed plainly, for "%.Nf" or an empty picture, or rendered token by token from a parsed
 * picture. A picture can have positive, negative and zero sections, separated by semicolons
 * outside quotes, and the section is chosen after rounding by the first.
 */
#include "Formats.h"

#include <QList>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// A non-negative decimal: `digits` with the decimal point after the first `point` of them
// (point may lie before the first digit or beyond the last one).
struct Decimal
{
    // The sign is kept apart from the digits, so rounding works on the magnitude and a negative
    // value rounds just as its positive counterpart does.
    bool negative = false;
    std::string digits;
    int point = 0;
};

Decimal fromCurrency(Currency value)
{
    const std::int64_t raw = value.raw();
    // Negating in unsigned arithmetic gives the magnitude even for the most negative tick count,
    // which has no positive int64.
    const std::uint64_t magnitude = raw < 0 ? 0 - static_cast<std::uint64_t>(raw)
                                            : static_cast<std::uint64_t>(raw);
    Decimal d;
    d.negative = raw < 0;
    d.digits = std::to_string(magnitude);
    // Four decimals: 50 ticks gives digits "50" and point -2, which is 0.0050.
    d.point = int(d.digits.size()) - 4;
    return d;
}

Decimal fromDouble(double value)
{
    Decimal d;
    d.negative = std::signbit(value);
    // "d.dddddddddddddde+XX": fifteen significant digits and a decimal exponent.
    char buffer[64];
    // Fifteen significant digits: 1234.5 prints as "1.23450000000000e+03", giving digits
    // "123450000000000" and point 4, the exponent plus one.
    std::snprintf(buffer, sizeof buffer, "%.14e", std::fabs(value));
    const std::string text(buffer);
    const std::size_t e = text.find('e');
    // Drops the decimal point at index 1 of the mantissa, joining its first digit to the fourteen
    // after it.
    d.digits = text.substr(0, 1) + text.substr(2, e - 2);
    d.point = std::stoi(text.substr(e + 1)) + 1;
    return d;
}

// Rounds half away from zero to `decimals` places; returns the whole part without leading zeros
// and exactly `decimals` fraction digits.
void roundTo(const Decimal& d, int decimals, std::string& whole, std::string& fraction)
{
    std::string digits = d.digits;
    int point = d.point;
    const int keep = point + decimals;
    // When keep is below 0, the digits end before the kept place and the value rounds to zero; at
    // keep 0 the first digit alone still decides a round up to one unit of the last place.
    if (keep < 0) {
        digits.clear();
    } else if (keep < int(digits.size())) {
        // Only the first dropped digit decides: "12345" with point 2 and two decimals keeps
        // "1234", sees '5', and becomes 12.35.
        const bool up = digits[std::size_t(keep)] >= '5';
        digits.resize(std::size_t(keep));
        if (up) {
            // The carry runs left through nines: 9.99 to one decimal becomes "00", then a leading
            // 1 is inserted and the point moves right, giving 10.0.
            int i = keep - 1;
            for (; i >= 0 && digits[std::size_t(i)] == '9'; --i)
                digits[std::size_t(i)] = '0';
            if (i >= 0) {
                ++digits[std::size_t(i)];
            } else {
                digits.insert(digits.begin(), '1');
                ++point;
            }
        }
    }
    // Pad so that the point lies inside the digit string, then split.
    if (point < 0) {
        digits.insert(0, std::size_t(-point), '0');
        point = 0;
    }
    if (int(digits.size()) < point + decimals)
        digits.append(std::size_t(point + decimals) - digits.size(), '0');
    whole = digits.substr(0, std::size_t(point));
    fraction = digits.substr(std::size_t(point), std::size_t(decimals));
    const std::size_t firstSignificant = whole.find_first_not_of('0');
    // A whole part of zero ends up empty, which callers read as zero and fill in themselves.
    whole.erase(0, firstSignificant == std::string::npos ? whole.size() : firstSignificant);
}

struct Token
{
    enum Kind { Digit, Point, Literal } kind;
    QChar digit;     // '0' or '#'
    QString text;    // literal text
};

struct Picture
{
    std::vector<Token> tokens;
    bool thousands = false;
    int wholePlaces = 0;      // digit placeholders before the point
    int minWhole = 0;         // of them, from the first '0' on: digits always shown
    int fractionPlaces = 0;   // digit placeholders after the point
    int minFraction = 0;      // up to the last '0' after the point
};

// Example: "#,##0.0#" gives four whole and two fraction placeholders, minWhole 1, minFraction 1
// and thousands set; the comma leaves no token, wherever in the picture it stands.
Picture parsePicture(QStringView text)
{
    Picture p;
    bool afterPoint = false;
    bool seenWholeZero = false;
    // Adjacent literal characters merge into one token, so render appends them in one step.
    auto addLiteral = [&p](QString s) {
        if (!p.tokens.empty() && p.tokens.back().kind == Token::Literal)
            p.tokens.back().text += s;
        else
            p.tokens.push_back({Token::Literal, QChar(), std::move(s)});
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'0' || c == u'#') {
            p.tokens.push_back({Token::Digit, c, {}});
            if (afterPoint) {
                ++p.fractionPlaces;
                if (c == u'0')
                    p.minFraction = p.fractionPlaces;
            } else {
                ++p.wholePlaces;
                // From the first '0' onward every whole placeholder counts as forced, even a later
                // '#', so "0#" shows at least two digits.
                if (c == u'0')
                    seenWholeZero = true;
                if (seenWholeZero)
                    ++p.minWhole;
            }
        } else if (c == u'.' && !afterPoint) {
            afterPoint = true;
            p.tokens.push_back({Token::Point, QChar(), {}});
        } else if (c == u',') {
            p.thousands = true;
        } else if (c == u'\'' || c == u'"') {
            // Quoted text is copied as a literal up to the matching quote, or to the end of the
            // picture when the quote is never closed.
            const qsizetype end = text.indexOf(c, i + 1);
            const qsizetype stop = end < 0 ? text.size() : end;
            addLiteral(text.mid(i + 1, stop - i - 1).toString());
            i = stop;
        } else {
            addLiteral(QString(c));
        }
    }
    return p;
}

QString render(const Picture& p, const std::string& wholeDigits, const std::string& fraction)
{
    std::string whole = wholeDigits;
    if (int(whole.size()) < p.minWhole)
        whole.insert(0, std::size_t(p.minWhole - int(whole.size())), '0');
    std::string shownFraction = fraction;
    // Trailing fraction zeros are dropped down to the last forced place, so "50" under ".0#" shows
    // "5".
    while (int(shownFraction.size()) > p.minFraction && shownFraction.back() == '0')
        shownFraction.pop_back();

    QString out;
    const int wholeCount = int(whole.size());
    // Emits the whole-part digit that stands `position` places left of the point.
    auto emitWholeDigit = [&](int position) {
        if (position >= wholeCount)
            return;
        out += QChar::fromLatin1(whole[std::size_t(wholeCount - 1 - position)]);
        // A comma follows each digit whose place left of the point is a positive multiple of
        // three, so it lands between the thousands and hundreds digits.
        if (p.thousands && position > 0 && position % 3 == 0)
            out += u',';
    };
    auto emitWholeFrom = [&](int lowestPosition) {
        for (int pos = wholeCount - 1; pos >= lowestPosition; --pos)
            emitWholeDigit(pos);
    };

    int wholeSeen = 0;
    int fractionSeen = 0;
    bool pointSeen = false;
    for (const Token& t : p.tokens) {
        switch (t.kind) {
        case Token::Literal:
            out += t.text;
            break;
        case Token::Point:
            // A picture with no whole placeholders (".00") still shows the whole digits, written
            // just before the point.
            if (p.wholePlaces == 0)
                emitWholeFrom(0);
            pointSeen = true;
            // The point is left out when no fraction digit will be shown, so 5 under "#.##" gives
            // "5", and 0 gives empty text.
            if (!shownFraction.empty())
                out += u'.';
            break;
        case Token::Digit:
            if (pointSeen) {
                // Fraction placeholders beyond the digits to be shown write nothing.
                if (fractionSeen < int(shownFraction.size()))
                    out += QChar::fromLatin1(shownFraction[std::size_t(fractionSeen)]);
                ++fractionSeen;
            } else {
                const int position = p.wholePlaces - 1 - wholeSeen;
                // The leftmost placeholder also takes every digit the picture has no room for.
                if (wholeSeen == 0)
                    emitWholeFrom(position);
                else
                    emitWholeDigit(position);
                ++wholeSeen;
            }
            break;
        }
    }
    return out;
}

QList<QStringView> splitSections(QStringView picture)
{
    QList<QStringView> sections;
    qsizetype start = 0;
    QChar quote;
    for (qsizetype i = 0; i < picture.size(); ++i) {
        const QChar c = picture[i];
        // Inside quotes a semicolon is literal text and does not start a new section.
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'\'' || c == u'"') {
            quote = c;
        } else if (c == u';') {
            sections.append(picture.mid(start, i - start));
            start = i + 1;
        }
    }
    sections.append(picture.mid(start));
    return sections;
}

// "%.Nf" (or "%f", six decimals); -1 when the text is no such format.
int printfDecimals(QStringView picture)
{
    if (picture == u"%f")
        return 6;
    if (picture.size() < 4 || !picture.startsWith(u"%.") || !picture.endsWith(u'f'))
        return -1;
    bool ok = false;
    const int n = picture.mid(2, picture.size() - 3).toInt(&ok);
    // Accepts 0 to 18 decimals, so "%.2f" gives 2; any other text is treated as a picture.
    return ok && n >= 0 && n <= 18 ? n : -1;
}

bool isZero(const std::string& whole, const std::string& fraction)
{
    return whole.empty() && fraction.find_first_not_of('0') == std::string::npos;
}

// Plain fixed-point text: no grouping, at least one whole digit.
QString plain(const Decimal& value, int decimals, bool dropTrailingZeros)
{
    std::string whole;
    std::string fraction;
    roundTo(value, decimals, whole, fraction);
    const bool zero = isZero(whole, fraction);
    if (dropTrailingZeros) {
        while (!fraction.empty() && fraction.back() == '0')
            fraction.pop_back();
    }
    QString out = QString::fromLatin1(whole.empty() ? "0" : whole.c_str());
    if (!fraction.empty())
        out += u'.' + QString::fromLatin1(fraction.c_str());
    // Example: -0.001 under "%.2f" rounds to zero and prints "0.00" with no minus.
    return value.negative && !zero ? u'-' + out : out;
}

QString format(QStringView picture, const Decimal& value)
{
    if (const int decimals = printfDecimals(picture); decimals >= 0)
        return plain(value, decimals, false);
    if (picture.isEmpty())   // no picture at all: every significant digit
        return plain(value, std::max(0, int(value.digits.size()) - value.point), true);

    const QList<QStringView> sections = splitSections(picture);
    Picture p = parsePicture(sections[0]);
    std::string whole;
    std::string fraction;
    // Rounding by the first section decides which section applies, so a negative value that rounds
    // to zero there takes the zero section and no minus.
    roundTo(value, p.fractionPlaces, whole, fraction);

    bool addMinus = false;
    if (isZero(whole, fraction)) {
        // A value that shows as zero never carries a sign.
        if (sections.size() > 2 && !sections[2].isEmpty())
            p = parsePicture(sections[2]);
    } else if (value.negative) {
        if (sections.size() > 1 && !sections[1].isEmpty()) {
            // A negative section renders the magnitude with its own rounding and no added minus,
            // so the section writes any sign itself, such as parentheses.
            p = parsePicture(sections[1]);
            roundTo(value, p.fractionPlaces, whole, fraction);
        } else {
            addMinus = true;
        }
    }
    const QString out = render(p, whole, fraction);
    return addMinus ? u'-' + out : out;
}

} // namespace

QString formatNumber(QStringView picture, Currency value)
{
    // Currency takes its digits from the exact tick count, never through a double.
    return format(picture, fromCurrency(value));
}

QString formatNumber(QStringView picture, double value)
{
    // NaN and infinities are answered here and never reach the Decimal path, which needs a finite
    // mantissa and exponent.
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    return format(picture, fromDouble(value));
}
