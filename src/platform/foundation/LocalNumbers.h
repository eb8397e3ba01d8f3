// Numbers as a person reads and types them: the decimal mark of the user's locale and never a grouping
// mark, alike in the inspector's fields, the page-size sheet and the window's status line. Stored data
// never goes through here (it keeps its own locale-free form).
#pragma once

#include <QLocale>
#include <QString>
#include <QStringView>

#include <optional>

namespace pf {

// The value with `decimals` digits after the locale's decimal mark; trailing zeros are dropped down to
// `minimumDecimals` (the mark goes with the last of them). No grouping mark, and no "-0".
QString localNumberString(double value, int decimals, int minimumDecimals, const QLocale& locale = QLocale());

// The decimal mark numbers show with (a comma in much of Europe); for numbers already written with a
// point by a fixed format.
QString localDecimalMark(const QLocale& locale = QLocale());

// The number in text a person typed: spaces around it, an optional sign, digits with at most one decimal
// mark, the locale's. A grouping mark, a second mark, an exponent or anything else reads as nothing: the
// text is refused, never guessed at ("1.234" is no number where the mark is a comma).
std::optional<double> localNumberFromString(QStringView text, const QLocale& locale = QLocale());

} // namespace pf
