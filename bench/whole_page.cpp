// Commands on a whole page of 10,000 or 20,000 shapes of varied sizes, in the program's own document window
// (menu, inspector, outline and the page's tab shown): every frame-based kind of the sample document, text
// shapes, title boxes, callouts and lines among them, 24-32 x 18-28 points in cells of 40, one in ten with a
// shadow, the page at 25 % so that all of it is in view. Shapes of one size would share what the canvas keeps
// per look and size; a real page does not.
//
// BM_WholePageCommand: one row a command (select all, deselect, the Right arrow, duplicate, delete, copy,
// paste, group, ungroup, lock, unlock, align left, a mouse drag of the selection, the inspector's X and line
// width fields), its undo and its redo where it has them, and a size; each iteration is the step and the
// paint and palette updates it leads to, the step taken back untimed in between.
// Goal: each holds the window at most 0.25 s at 10,000 shapes and 2.2 times that at 20,000.
#include "model/Metrics.h"
#include "platform/foundation/Identifier.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/ThreadDictionary.h"
#include "support/AppDocumentWindow.h"
#include "support/InspectorPanels.h"

#include <QDoubleSpinBox>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <iterator>
#include <memory>
#include <set>

namespace {

constexpr double cellSide = 40;

// The sample's frame-based shapes and its line, as stored.
pf::Value::Array sampleModels()
{
    QFile file(QStringLiteral(QUORVEL_SOURCE_DIR "/resources/samples/Sample.quorveldoc/composition_data.plist"));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("No sample document");
    const pf::PropertyListReadResult read = pf::readPropertyList(file.readAll());
    if (!read.ok())
        qFatal("The sample does not read");
    static const std::set<QString> kinds = {
        "Arrow", "Blob", "Box", "Bracket", "Callout", "Cloud", "Cylinder", "Diamond", "DoubleArrow", "Ellipse",
        "Folder", "Home", "Line", "Man", "Note", "Parallelogram", "PolygonShape", "Rectangle", "RightTriangle",
        "RoundRectangle", "Star", "Swoosh", "Text", "TitleBox", "Triangle"};
    pf::Value::Array models;
    const pf::Value& page = read.value->arrayForKey("compositions").front();
    for (const pf::Value& shape : page.arrayForKey("children"))
        if (kinds.count(shape.stringForKey(u"className")))
            models.push_back(shape);
    return models;
}

struct WholePageWindow : AppDocumentWindow {
    explicit WholePageWindow(int shapes)
    {
        QString error;
        controller.newDocument(&error);
        settle();
        attach(error, true);
        fill(shapes);
        canvas->selectNone();
        window->windowUndoManager()->removeAllActions();
        settle();
    }
    void fill(int shapes)
    {
        const pf::Value::Array models = sampleModels();
        const int across = int(std::ceil(std::sqrt(double(shapes))));
        auto metrics = std::make_shared<Metrics>();
        metrics->setWidth(across * cellSide);
        metrics->setHeight(across * cellSide);
        page->setMetrics(metrics);
        const pf::ThreadValueScope scope(QString::fromLatin1(pf::TlsCompositionKey), pf::Variant(page));
        std::vector<std::shared_ptr<Shape>> made;
        for (int n = 0; n < shapes; ++n) {
            pf::Value entry = models[std::size_t(n) % models.size()];
            const pf::Rect frame(n % across * cellSide + 5, n / across * cellSide + 5, 24 + (n * 7) % 9, 18 + (n * 5) % 11);
            // A callout's tail (its tip in page points) points just below its box, within its cell.
            if (entry.stringForKey(u"className") == u"Callout") {
                entry.set(QStringLiteral("adjustmentRatioX"), frame.x() + frame.width() * 0.6);
                entry.set(QStringLiteral("adjustmentRatioY"), frame.y() + frame.height() * 1.3);
            }
            entry.set(QStringLiteral("frame"), pf::toString(frame));
            entry.set(QStringLiteral("identifier"), pf::newIdentifier());
            entry.set(QStringLiteral("fillShadowHidden"), n % 10 != 0);
            if (auto shape = Shape::fromPlist(entry))
                made.push_back(std::move(shape));
        }
        std::vector<std::size_t> onTop(made.size());
        for (std::size_t i = 0; i < made.size(); ++i)
            onTop[i] = page->children().size() + i;
        page->insertShapesAtIndexes(made, onTop);
        page->setZoomScaleIndex(-3);
    }
    // The key pressed and let go on the widget (the canvas unless given), then a turn.
    void key(int k, QWidget* to = nullptr)
    {
        for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
            QKeyEvent event(type, k, Qt::NoModifier);
            QCoreApplication::sendEvent(to ? to : canvas, &event);
        }
        step();
    }
    // A press on the middle of the first rectangle, a drag by 40 points in four steps, and the release,
    // a turn after each, as a mouse gives them.
    void drag()
    {
        const auto& children = page->children();
        const auto rectangle = std::find_if(children.begin(), children.end(), [](const auto& shape) {
            return shape->classObject().className() == u"Rectangle";
        });
        if (rectangle == children.end())
            qFatal("No rectangle on the page");
        const pf::Point at = canvas->convertPointFromComposition((*rectangle)->center());
        const auto send = [&](QEvent::Type type, double points, Qt::MouseButton button) {
            const double dx = points * canvas->currentScale();
            sendMouse(*canvas, type, pf::Point(at.x + dx, at.y + dx / 2), button, milliseconds);
            step();
        };
        milliseconds += 1000; // a press of its own, not the last drag's double click
        send(QEvent::MouseButtonPress, 0, Qt::LeftButton);
        for (int n = 1; n <= 4; ++n)
            send(QEvent::MouseMove, 10.0 * n, Qt::NoButton);
        send(QEvent::MouseButtonRelease, 40, Qt::LeftButton);
    }
    unsigned long milliseconds = 0;
    // The inspector's number field of that name, as a user reaches it.
    QDoubleSpinBox* field(const QString& name)
    {
        auto* inspector = dynamic_cast<InspectorViewController*>(window->inspectorViewController());
        QWidget* control = inspector ? shownInspectorControl(*inspector, [&name](Facet& facet) { return facet.outlet(name); },
                                                             [this] { settle(); })
                                     : nullptr;
        auto* box = dynamic_cast<QDoubleSpinBox*>(control);
        if (!box)
            qFatal("No field %s", qPrintable(name));
        return box;
    }
    // The value typed into the field, untimed; Return (timed) enters it.
    void type(const QString& name, const QString& text)
    {
        typing = field(name)->findChild<QLineEdit*>();
        typing->setFocus(Qt::MouseFocusReason);
        typing->selectAll();
        typing->insert(text);
        settle();
    }
    void enter() { key(Qt::Key_Return, typing); }
    QLineEdit* typing = nullptr;
};

struct Command {
    const char* label;
    void (*run)(WholePageWindow&);
    // Untimed, after the whole page is selected and before the command.
    void (*prepare)(WholePageWindow&) = nullptr;
    bool undoable = true;
};

const Command commands[] = {
    {"select all", [](WholePageWindow& w) { w.menu("selectAll"); }, [](WholePageWindow& w) { w.menu("selectNone:"); },
     false},
    {"deselect", [](WholePageWindow& w) { w.menu("selectNone:"); }, nullptr, false},
    {"move", [](WholePageWindow& w) { w.key(Qt::Key_Right); }},
    {"duplicate", [](WholePageWindow& w) { w.menu("duplicate:"); }},
    {"delete", [](WholePageWindow& w) { w.menu("delete"); }},
    {"copy", [](WholePageWindow& w) { w.menu("copy"); }, nullptr, false},
    {"paste", [](WholePageWindow& w) { w.menu("paste"); }, [](WholePageWindow& w) { w.menu("copy"); }},
    {"group", [](WholePageWindow& w) { w.menu("group:"); }},
    {"ungroup", [](WholePageWindow& w) { w.menu("ungroup:"); }, [](WholePageWindow& w) { w.menu("group:"); }},
    {"lock", [](WholePageWindow& w) { w.menu("lock:"); }},
    {"unlock", [](WholePageWindow& w) { w.menu("unlock:"); }, [](WholePageWindow& w) { w.menu("lock:"); }},
    {"align left", [](WholePageWindow& w) { w.menu("alignShapesLeft:"); }},
    {"drag", [](WholePageWindow& w) { w.drag(); }},
    {"x field", [](WholePageWindow& w) { w.enter(); },
     [](WholePageWindow& w) { w.type(QStringLiteral("xField"), QStringLiteral("300")); }},
    {"line width field", [](WholePageWindow& w) { w.enter(); },
     [](WholePageWindow& w) { w.type(QStringLiteral("strokeLineWidthField"), QStringLiteral("3 pt")); }},
};
const char* const steps[] = {"", "undo ", "redo "};

void BM_WholePageCommand(benchmark::State& state)
{
    const Command& c = commands[state.range(0)];
    WholePageWindow w(int(state.range(2)));
    state.SetLabel(std::string(steps[state.range(1)]) + c.label);
    const auto whole = [&] {
        w.menu("selectAll");
        if (c.prepare)
            c.prepare(w);
        w.settle();
    };
    const auto undo = [&] { w.menu("undo"); };
    const auto redo = [&] { w.menu("redo"); };
    whole();
    switch (state.range(1)) {
    case 0:
        alternate(state, w, [&] { c.run(w); }, [&] {
            if (c.undoable)
                undo();
            whole();
        });
        break;
    case 1:
        c.run(w);
        w.settle();
        alternate(state, w, undo, redo);
        break;
    default:
        c.run(w);
        w.settle();
        undo();
        w.settle();
        alternate(state, w, redo, undo);
        break;
    }
}

void commandRows(benchmark::internal::Benchmark* b)
{
    for (int c = 0; c < int(std::size(commands)); ++c)
        for (int step = 0; step < (commands[c].undoable ? 3 : 1); ++step)
            for (int shapes : {10000, 20000})
                b->Args({c, step, shapes});
    b->ArgNames({"command", "step", "shapes"})->Unit(benchmark::kMillisecond)->Iterations(3);
}

} // namespace

BENCHMARK(BM_WholePageCommand)->Apply(commandRows);
