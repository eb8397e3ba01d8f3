// quorvel-preview PACKAGE OUT.pdf: draws every page of a document package into a multi-page PDF through
// the preview plug-in that lies beside this program.
#include "quicklook/host/PreviewHost.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    // Drawing needs fonts, not a screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 3) {
        std::fprintf(stderr, "usage: quorvel-preview PACKAGE OUT.pdf\n");
        return 2;
    }
    // The preview is a PDF: a name that asks for another kind of file (out.png) would hold bytes that
    // are not what it says, so it is refused before anything is drawn or written.
    const QString output = arguments.at(2);
    if (QFileInfo(output).suffix().compare(QStringLiteral("pdf"), Qt::CaseInsensitive) != 0) {
        std::fprintf(stderr, "quorvel-preview: %s: the preview is written as PDF only; name the output file "
                             "with .pdf\n", qPrintable(output));
        return 2;
    }
    const QString plugIn = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("QuorvelQuickLook.so"));
    const PreviewOutcome outcome = renderPreview(plugIn, arguments.at(1), output);
    std::fprintf(outcome.ok ? stdout : stderr, "quorvel-preview: %s\n", qPrintable(outcome.message));
    return outcome.ok ? 0 : 1;
}
