#include "geometry/QVColor.h"

#include "platform/foundation/Value.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cmath>
#include <string>

namespace {

bool isFinite(const pf::Color& c)
{
    return std::isfinite(c.red) && std::isfinite(c.green) && std::isfinite(c.blue) && std::isfinite(c.alpha);
}

// C's "%lf" without the process locale (the application sets it from the environment, which may use a
// decimal comma): exact decimal expansion rounded to six places.
void appendFixed6(std::string& out, double v)
{
    char buffer[400]; // a finite double needs at most 309 integral digits
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed, 6);
    out.append(buffer, result.ptr);
}

// The number at the start of text, read the way a string's double value is: leading white space
// skipped, then the longest decimal prefix; no number reads 0. Read in place: a page's shapes read
// dozens of colours each, and a copy of every part cost more than the reading.
double leadingDouble(QStringView text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && text[i].isSpace())
        ++i;
    bool negative = false;
    if (i < n && (text[i] == u'+' || text[i] == u'-'))
        negative = text[i++] == u'-';
    // The colours the program writes ("%lf": a digit or two, a point, six more) skip the general parser:
    // up to 15 digits make a whole number a double holds exactly, and its quotient by an exact power of
    // ten is the correctly rounded value, the one the parser gives.
    {
        static constexpr double powersOfTen[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7,
                                                 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
        std::uint64_t whole = 0;
        int digits = 0;
        int decimals = 0;
        bool point = false;
        qsizetype k = i;
        for (; k < n && digits <= 15; ++k) {
            const char16_t c = text[k].unicode();
            if (c >= u'0' && c <= u'9') {
                whole = whole * 10 + (c - u'0');
                ++digits;
                decimals += point ? 1 : 0;
            } else if (c == u'.' && !point) {
                point = true;
            } else {
                break;
            }
        }
        if (digits == 0)
            return 0;
        const bool exponent = k < n && (text[k] == u'e' || text[k] == u'E');
        if (digits <= 15 && !exponent) {
            const double value = static_cast<double>(whole) / powersOfTen[decimals];
            return negative ? -value : value;
        }
    }
    // Only ASCII characters can belong to the number; they are narrowed up to the first other one, and
    // the parser takes the longest number there (a second sign or a bare "." is none).
    const auto numberChar = [](QChar c) {
        return (c >= u'0' && c <= u'9') || c == u'.' || c == u'e' || c == u'E' || c == u'+' || c == u'-';
    };
    qsizetype stop = i;
    while (stop < n && numberChar(text[stop]))
        ++stop;
    char small[64];
    std::string large;
    char* narrow = small;
    if (stop - i > qsizetype(sizeof small)) {
        large.resize(static_cast<std::size_t>(stop - i));
        narrow = large.data();
    }
    for (qsizetype k = i; k < stop; ++k)
        narrow[k - i] = static_cast<char>(text[k].unicode());
    double value = 0;
    if (!pf::detail::parseDouble(narrow, narrow + (stop - i), value))
        return 0;
    // Stored colours come from untrusted documents: an overflowing component reads as 0, so no infinity
    // reaches drawing or the next save.
    return std::isfinite(value) ? (negative ? -value : value) : 0;
}

std::optional<QString> hexString(const pf::OptionalColor& color, bool withAlpha)
{
    if (!color || !isFinite(*color))
        return std::nullopt;
    auto byte = [](double component) { return unsigned(std::clamp(component, 0.0, 1.0) * 255); };
    static constexpr char digits[] = "0123456789ABCDEF";
    QString out;
    const double components[4] = {color->red, color->green, color->blue, color->alpha};
    for (int k = 0; k < (withAlpha ? 4 : 3); ++k) {
        const unsigned b = byte(components[k]);
        out += QLatin1Char(digits[b >> 4]);
        out += QLatin1Char(digits[b & 0xF]);
    }
    return out;
}

double channel(std::uint32_t value, int shift) { return double((value >> shift) & 0xFF) / 255.0; }

} // namespace

QString QVStringFromColor(const pf::OptionalColor& color)
{
    if (!color)
        return QString(QLatin1String(""));
    const pf::Color c = isFinite(*color) ? *color : pf::Color(0, 0, 0, 0);
    std::string out;
    for (double v : {c.red, c.green, c.blue, c.alpha}) {
        if (!out.empty())
            out.push_back(':');
        appendFixed6(out, v);
    }
    return QString::fromLatin1(out.data(), qsizetype(out.size()));
}

pf::OptionalColor QVColorFromString(const QString& string)
{
    // Exactly four parts between the colons (as a split would give them), each read where it lies.
    QStringView parts[4];
    qsizetype start = 0;
    int count = 0;
    for (qsizetype i = 0; i <= string.size(); ++i) {
        if (i < string.size() && string.at(i) != u':')
            continue;
        if (count == 4)
            return std::nullopt;
        parts[count++] = QStringView(string).sliced(start, i - start);
        start = i + 1;
    }
    if (count != 4)
        return std::nullopt;
    return pf::Color(leadingDouble(parts[0]), leadingDouble(parts[1]), leadingDouble(parts[2]),
                     leadingDouble(parts[3]));
}

pf::Color QVHexColor(std::uint32_t rgb) { return {channel(rgb, 16), channel(rgb, 8), channel(rgb, 0), 1}; }

pf::Color QVHexaColor(std::uint32_t rgba)
{
    return {channel(rgba, 24), channel(rgba, 16), channel(rgba, 8), channel(rgba, 0)};
}

std::optional<QString> QVHexStringFromColor(const pf::OptionalColor& color) { return hexString(color, false); }

std::optional<QString> QVHexaStringFromColor(const pf::OptionalColor& color) { return hexString(color, true); }

pf::Color QVOppositeColor(const pf::Color& color)
{
    return {1 - color.red, 1 - color.green, 1 - color.blue, 1};
}

QVGradientStops QVVertGradient(std::uint32_t top, std::uint32_t bottom)
{
    return {{{QVHexColor(top), 0}, {QVHexColor(bottom), 1}}};
}
