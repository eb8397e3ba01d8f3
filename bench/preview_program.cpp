// The preview program against an SVG renderer on the same page. A page of 1,000 or 10,000 of the sample
// document's own frame-based shapes (the sample's first page repeated in a square grid of 60-point cells) is
// written as our document package and, drawn by our shapes into a context that writes SVG, as an SVG file.
// Each row runs one program on its file as a separate process, as a file manager would, making the same kind
// of output: quorvel-preview writes a PDF, and so does its peer, `rsvg-convert -f pdf`. The argument "shadows"
// shows the fill shadow of one shape in ten (the SVG blurs them with a filter). The peer's row reports our
// fastest run over its own (x_preview, the goal is at most 1), the fastest as load only ever slows a run.
#include "controls/ControlKinds.h"
#include "model/Composition.h"
#include "model/CompositionHelper.h"
#include "model/StickyDefaults.h"
#include "model/UserDefaults.h"
#include "platform/foundation/ClassRegistry.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/UserDefaultsStore.h"
#include "shapes/Brush.h"
#include "support/SvgContext.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include <sys/resource.h>

#include <benchmark/benchmark.h>

namespace {

constexpr double cell = 60;

struct Files {
    QString package;
    QString svg;
};

void fail(const QString& why)
{
    qFatal("bench_preview_program: %s", qPrintable(why));
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        fail(QStringLiteral("cannot read %1").arg(path));
    return file.readAll();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        fail(QStringLiteral("cannot write %1").arg(path));
}

// The document's property list: the sample's first page holding count copies of its frame-based shapes.
QByteArray largeDocument(int count, bool shadows)
{
    static const std::set<QString> framed = {
        "Arrow", "Blob", "Box", "Bracket", "Cloud", "Cylinder", "Diamond", "DoubleArrow", "Ellipse", "Folder", "Home",
        "Man", "Note", "Parallelogram", "PolygonShape", "Rectangle", "RightTriangle", "RoundRectangle", "Star",
        "Swoosh", "Text", "TitleBox", "Triangle"};
    const pf::PropertyListReadResult read =
        pf::readPropertyList(readFile(QStringLiteral(QUORVEL_SOURCE_DIR
                                                     "/resources/samples/Sample.quorveldoc/composition_data.plist")));
    if (!read.ok())
        fail(read.error);
    pf::Value document = *read.value;
    pf::Value page = document.objectForKey("compositions").at(0);
    std::vector<pf::Value> models;
    for (const pf::Value& shape : page.objectForKey("children").asArray())
        if (framed.count(shape.objectForKey("className").asString()))
            models.push_back(shape);
    if (models.empty())
        fail(QStringLiteral("the sample's first page has no frame-based shapes"));
    const int across = int(std::ceil(std::sqrt(double(count))));
    pf::Value shapes = pf::Value::array();
    for (int n = 0; n < count; ++n) {
        pf::Value shape = models[std::size_t(n) % models.size()];
        const pf::Size size = pf::rectFromString(shape.objectForKey("frame").asString()).size;
        const pf::Rect frame((n % across) * cell + 5, (n / across) * cell + 5, std::min(size.width, cell - 10),
                             std::min(size.height, cell - 10));
        shape.set(QStringLiteral("frame"), pf::toString(frame));
        shape.set(QStringLiteral("identifier"),
                  QStringLiteral("5A3E0C2D-7B1F-4E8A-9C6D-%1").arg(900000 + n, 12, 10, QChar('0')));
        shape.set(QStringLiteral("fillShadowHidden"), !(shadows && n % 10 == 0));
        shapes.append(shape);
    }
    page.set(QStringLiteral("children"), shapes);
    pf::Value metrics = page.objectForKey("metrics");
    metrics.set(QStringLiteral("width"), across * cell);
    metrics.set(QStringLiteral("height"), across * cell);
    page.set(QStringLiteral("metrics"), metrics);
    document.set(QStringLiteral("compositions"), pf::Value(pf::Value::Array{page}));
    const pf::PropertyListWriteResult written = pf::writePropertyList(document);
    if (!written.ok())
        fail(written.error);
    return *written.data;
}

// The page of the document as our shapes draw it for a preview, written as SVG.
QByteArray svgOf(const QByteArray& document)
{
    static const bool registered = [] {
        auto store = std::make_unique<pf::UserDefaultsStore>();
        UserDefaults::registerDefaultValues(*store);
        pf::UserDefaultsStore::replaceStandard(std::move(store));
        registerControlKinds(pf::ClassRegistry::shared());
        // As the preview reads pages: what is stored, and no sticky style written.
        Brush::setLoadsSamplePath(false);
        StickyDefaults::switchOffStickySettingForProcess();
        return true;
    }();
    (void)registered;
    QString error;
    const std::optional<CompositionHelper::Pages> pages = CompositionHelper::compositionsFromData(document, &error);
    if (!pages || pages->empty())
        fail(error);
    Composition& page = *pages->front();
    const pf::Rect frame = page.frame();
    svgcontext::SvgContext svg(frame.size);
    // The preview's settings of a page: drawn whole, at full size, on white.
    page.setExporting(true);
    page.setOverrideZoomScale(1.0);
    page.setFillColor(pf::Color{1, 1, 1, 1});
    page.drawInContextDirtyRect(svg, frame);
    return svg.document();
}

// The package and the SVG of a page, written once for all rows.
const Files& files(int count, bool shadows)
{
    static QTemporaryDir dir;
    static std::map<std::pair<int, bool>, Files> made;
    const auto known = made.find({count, shadows});
    if (known != made.end())
        return known->second;
    const QString name = QStringLiteral("Page%1%2").arg(count).arg(shadows ? "Shadows" : "");
    Files written{dir.filePath(name + QStringLiteral(".quorveldoc")), dir.filePath(name + QStringLiteral(".svg"))};
    const QByteArray document = largeDocument(count, shadows);
    QDir().mkpath(written.package + QStringLiteral("/Resources"));
    writeFile(written.package + QStringLiteral("/composition_data.plist"), document);
    writeFile(written.svg, svgOf(document));
    return made.emplace(std::pair{count, shadows}, written).first->second;
}

// The peer may take more memory and time than the machine has on a large page with shadows (many
// gigabytes for 10,000 shapes): it is stopped past these, and its row reports why.
constexpr rlim_t peerMemory = rlim_t(4) << 30;
constexpr int peerMilliseconds = 120000;

// Runs the program to its end, the fastest run reported; false, with why, when a run fails.
bool timeRuns(benchmark::State& state, const QString& program, const QStringList& arguments, bool peer, double* fastest)
{
    *fastest = 0;
    for (auto _ : state) {
        QProcess process;
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        if (peer)
            process.setChildProcessModifier([] {
                const rlimit limit{peerMemory, peerMemory};
                setrlimit(RLIMIT_AS, &limit);
            });
        QElapsedTimer clock;
        clock.start();
        process.start(program, arguments);
        const bool finished = process.waitForFinished(peer ? peerMilliseconds : -1);
        const double seconds = double(clock.nsecsElapsed()) / 1e9;
        if (!finished || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
            process.kill();
            process.waitForFinished();
            QString why = QStringLiteral("%1 failed on %2 (%3)")
                              .arg(QFileInfo(program).fileName(), QFileInfo(arguments.last()).fileName(),
                                   !finished ? QStringLiteral("too slow")
                                   : process.exitStatus() == QProcess::NormalExit
                                       ? QStringLiteral("exit status %1").arg(process.exitCode())
                                       : QStringLiteral("it crashed"));
            if (peer)
                why += QStringLiteral(", with %1 GiB and %2 s allowed")
                           .arg(peerMemory >> 30)
                           .arg(peerMilliseconds / 1000);
            state.SkipWithError(why.toStdString().c_str());
            return false;
        }
        state.SetIterationTime(seconds);
        *fastest = *fastest == 0 ? seconds : std::min(*fastest, seconds);
    }
    state.counters["fastest_ms"] = *fastest * 1000;
    return true;
}

// Our fastest time of each page, for the peer's row that follows.
std::map<std::pair<int, bool>, double>& ourTimes()
{
    static std::map<std::pair<int, bool>, double> times;
    return times;
}

void BM_PreviewProgram(benchmark::State& state)
{
    const int count = int(state.range(0));
    const bool shadows = state.range(1) != 0;
    const Files& page = files(count, shadows);
    const QString output = page.package + QStringLiteral(".pdf");
    double fastest = 0;
    if (timeRuns(state, QStringLiteral(QUORVEL_PREVIEW_PROGRAM), {page.package, output}, false, &fastest))
        ourTimes()[{count, shadows}] = fastest;
}

void BM_RsvgConvert(benchmark::State& state)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("rsvg-convert"));
    if (program.isEmpty()) {
        state.SkipWithError("rsvg-convert is not installed (Debian's librsvg2-bin, in scripts/setup): "
                            "no peer to compare with");
        return;
    }
    const int count = int(state.range(0));
    const bool shadows = state.range(1) != 0;
    const Files& page = files(count, shadows);
    double peer = 0;
    const QStringList arguments = {QStringLiteral("-f"), QStringLiteral("pdf"), QStringLiteral("-o"),
                                   page.svg + QStringLiteral(".pdf"), page.svg};
    if (!timeRuns(state, program, arguments, true, &peer))
        return;
    const auto ours = ourTimes().find({count, shadows});
    if (ours != ourTimes().end() && peer > 0)
        state.counters["x_preview"] = ours->second / peer;
}

// Each page's rows: ours, then the peer's, which reports the ratio.
const bool registered = [] {
    for (const int count : {1000, 10000})
        for (const int shadows : {0, 1})
            for (const auto& [name, run] : {std::pair{"BM_PreviewProgram", &BM_PreviewProgram},
                                            std::pair{"BM_RsvgConvert", &BM_RsvgConvert}})
                benchmark::RegisterBenchmark(name, run)
                    ->Args({count, shadows})
                    ->ArgNames({"shapes", "shadows"})
                    ->UseManualTime()
                    ->Unit(benchmark::kMillisecond)
                    ->Iterations(5);
    return true;
}();

} // namespace
