/*
 * Formats numbers for display and reads typed ones, using the locale's decimal mark and never a
 * grouping mark. Formatting prints fixed decimals, trims trailing zeros down to a minimum and
 * drops the sign from a zero result. Parsing rebuilds the text as a sign plus ASCII digits and
 * '.', then converts that with the C locale.
 */
#include "platform/foundation/LocalNumbers.h"

#include <algorithm>
#include <cmath>

namespace pf {

namespace {

bool isSign(QChar c, const QLocale& locale)
{
    // Besides the locale's own signs, ASCII signs and U+2212 are taken. The locale's signs are
    // compared as one-character strings.
    return c == u'-' || c == u'+' || c == u'\u2212' || QString(c) == locale.negativeSign()
           || QString(c) == locale.positiveSign();
}

bool isMinus(QChar c, const QLocale& locale)
{
    return c == u'-' || c == u'\u2212' || QString(c) == locale.negativeSign();
}

// Sign, digits and mark read off text; false at the first character that has no place in a number.
struct Reading {
    bool negative = false;
    QString digits; // ASCII digits with '.' for the mark
    bool complete = false;
};

bool read(QStringView text, const QLocale& locale, Reading& out)
{
    const QString mark = locale.decimalPoint();
    QStringView rest = text.trimmed();
    if (!rest.isEmpty() && isSign(rest.front(), locale)) {
        out.negative = isMinus(rest.front(), locale);
        rest = rest.sliced(1);
    }
    bool seenMark = false;
    bool seenDigit = false;
    for (qsizetype i = 0; i < rest.size(); ++i) {
        const QChar c = rest.at(i);
        if (c.isDigit()) {
            // Any Unicode decimal digit counts and is mapped to its ASCII form. For example,
            // "−1,5" in a comma locale reads as negative with digits "1.5".
            out.digits += QChar(u'0' + c.digitValue());
            seenDigit = true;
        } else if (!seenMark && rest.sliced(i).startsWith(mark)) {
            out.digits += u'.';
            seenMark = true;
            // The mark may be longer than one character, so the loop skips the rest of it.
            i += mark.size() - 1;
        } else {
            return false;
        }
    }
    // Text that is only a sign or only the mark, such as "-" or ",", is read but not complete.
    out.complete = seenDigit;
    return true;
}

} // namespace

QString localNumberString(double value, int decimals, int minimumDecimals, const QLocale& locale)
{
    if (!std::isfinite(value))
        return {};
    QLocale plain = locale;
    plain.setNumberOptions(plain.numberOptions() | QLocale::OmitGroupSeparator);
    QString text = plain.toString(value, 'f', std::max(0, decimals));
    const QString mark = plain.decimalPoint();
    if (const qsizetype at = text.indexOf(mark); at >= 0) {
        // For "2.500" with minimumDecimals 1: at=1, keep=3, and the result is "2.5". For "2.000"
        // with 0, end reaches the mark, so the result is "2".
        const qsizetype keep = at + mark.size() + std::clamp(minimumDecimals, 0, decimals);
        qsizetype end = text.size();
        const QString zero = plain.zeroDigit();
        while (end > keep && text.sliced(end - 1, 1) == zero)
            --end;
        if (end == at + mark.size())
            end = at;
        text.truncate(end);
    }
    // No "-0": a value that rounds to zero shows as zero.
    bool allZero = true;
    for (const QChar c : text)
        if (c.isDigit() && c.digitValue() != 0)
            allZero = false;
    // For example, -0.004 with two decimals gives "-0.00", which is trimmed to "-0" and then to
    // "0".
    if (allZero && !text.isEmpty() && isMinus(text.front(), plain))
        text.remove(0, 1);
    return text;
}

QString localDecimalMark(const QLocale& locale)
{
    return locale.decimalPoint();
}

std::optional<double> localNumberFromString(QStringView text, const QLocale& locale)
{
    Reading reading;
    if (!read(text, locale, reading) || !reading.complete)
        return std::nullopt;
    bool ok = false;
    // The C locale reads '.' whatever the user's locale.
    const double magnitude = QLocale::c().toDouble(reading.digits, &ok);
    if (!ok || !std::isfinite(magnitude))
        return std::nullopt;
    return reading.negative ? -magnitude : magnitude;
}

} // namespace pf
