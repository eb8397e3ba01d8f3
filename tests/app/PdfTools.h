// The poppler command-line tools, to read PDF files as other programs do: run one and answer its output.
#pragma once

#include <QColor>
#include <QImage>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <vector>

namespace pdftools {

inline bool available() { return !QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty() &&
                                 !QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty(); }

inline QString run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    EXPECT_TRUE(process.waitForFinished(60000)) << qPrintable(program);
    return QString::fromUtf8(process.readAll());
}

// The media box size of every page, in points.
inline std::vector<QSizeF> pageSizes(const QString& pdf)
{
    const QString info = run(QStringLiteral("pdfinfo"), {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                                         QStringLiteral("99"), pdf});
    std::vector<QSizeF> sizes;
    static const QRegularExpression line(QStringLiteral("Page\\s+\\d+ size:\\s+([0-9.]+) x ([0-9.]+) pts"));
    for (auto it = line.globalMatch(info); it.hasNext();) {
        const auto match = it.next();
        sizes.emplace_back(match.captured(1).toDouble(), match.captured(2).toDouble());
    }
    return sizes;
}

// One page drawn at 72 dpi (a pixel a point) or the resolution given, whole or only the part given (in
// the drawing's pixels); null when it cannot be.
inline QImage renderedPage(const QString& pdf, int page, const QString& prefix, int dpi = 72, const QRect& part = {})
{
    QStringList arguments{QStringLiteral("-png"), QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-f"),
                          QString::number(page), QStringLiteral("-l"), QString::number(page), QStringLiteral("-singlefile")};
    if (!part.isEmpty())
        arguments << QStringLiteral("-x") << QString::number(part.x()) << QStringLiteral("-y") << QString::number(part.y())
                  << QStringLiteral("-W") << QString::number(part.width()) << QStringLiteral("-H") << QString::number(part.height());
    run(QStringLiteral("pdftoppm"), arguments << pdf << prefix);
    return QImage(prefix + QStringLiteral(".png"));
}

// The pixels of a drawn page farther than tolerance from colour in a channel (alpha too): how many, and the
// first of them ("(x, y) #aarrggbb") for the failure to name.
struct OffPixels {
    int count = 0;
    QString first;
};
inline OffPixels pixelsOtherThan(const QImage& image, const QColor& colour, int tolerance)
{
    OffPixels off;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - colour.red()) <= tolerance && std::abs(c.green() - colour.green()) <= tolerance
                && std::abs(c.blue() - colour.blue()) <= tolerance && std::abs(c.alpha() - colour.alpha()) <= tolerance)
                continue;
            if (off.count++ == 0)
                off.first = QStringLiteral("(%1, %2) %3").arg(x).arg(y).arg(c.name(QColor::HexArgb));
        }
    return off;
}

} // namespace pdftools
