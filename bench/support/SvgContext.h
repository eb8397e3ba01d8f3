// A graphics context that writes what is drawn as an SVG document: the peer's input in benchmarks that
// compare our drawing with an SVG renderer on the same page. Fills, strokes, gradients and glyphs (as
// their outlines) become paths in device space with the state's transform, clip, alpha and shadow;
// layers become groups. Pictures are left out: the benchmarks' pages hold none.
#pragma once

#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Gradient.h"

#include <QByteArray>
#include <QGlyphRun>
#include <QPainterPath>
#include <QRawFont>

#include <functional>
#include <map>
#include <tuple>
#include <vector>

namespace svgcontext {

class SvgContext final : public pf::GraphicsContext {
public:
    // A y-down context over a page of the given size in points (one SVG unit each).
    explicit SvgContext(pf::Size page)
        : pf::GraphicsContext(pf::AffineTransform::identity(), 1.0, false), bounds_(QPointF(), page.toQt())
    {
    }

    QRectF deviceBounds() const override { return bounds_; }

    // The whole document: its definitions (clips, gradients, shadows) first, then what was drawn.
    QByteArray document() const
    {
        QByteArray out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"";
        out += QByteArray::number(bounds_.width()) + "\" height=\"" + QByteArray::number(bounds_.height())
            + "\" viewBox=\"0 0 " + QByteArray::number(bounds_.width()) + ' ' + QByteArray::number(bounds_.height())
            + "\">\n<defs>\n" + defs_ + "</defs>\n" + body_;
        for (std::size_t i = 0; i < openLayers_.size(); ++i)
            out += "</g>\n";
        return out + "</svg>\n";
    }

protected:
    void paintFill(const pf::Path& path, pf::WindingRule rule) override
    {
        const QByteArray fillRule = rule == pf::WindingRule::EvenOdd ? " fill-rule=\"evenodd\"" : "";
        element(path.toQt(rule), [&](const pf::Color* tint) { return solidFill(tint ? *tint : gstate().fillColor) + fillRule; });
    }

    void paintStroke(const pf::Path& path, const pf::LineStyle& style) override
    {
        static const char* const caps[] = {"butt", "round", "square"};
        static const char* const joins[] = {"miter", "round", "bevel"};
        QByteArray line = " stroke-width=\"" + number(style.width) + "\" stroke-linecap=\"" + caps[int(style.cap)]
            + "\" stroke-linejoin=\"" + joins[int(style.join)] + "\" stroke-miterlimit=\"" + number(style.miterLimit) + '"';
        if (!style.dashPattern.empty()) {
            line += " stroke-dasharray=\"";
            for (double length : style.dashPattern)
                line += number(length) + ' ';
            line += "\" stroke-dashoffset=\"" + number(style.dashPhase) + '"';
        }
        element(path.toQt(), [&](const pf::Color* tint) {
            const pf::Color& c = tint ? *tint : gstate().strokeColor;
            return "fill=\"none\" stroke=\"" + colour(c) + "\" stroke-opacity=\"" + number(c.alpha) + '"' + line;
        });
    }

    void paintClear(const pf::Rect& r) override
    {
        QPainterPath area;
        area.addRect(r.toQt());
        element(area, [](const pf::Color*) { return QByteArray("fill=\"white\""); });
    }

    void paintGlyphs(const QGlyphRun& run, pf::Point origin) override
    {
        QPainterPath outlines;
        const QRawFont font = run.rawFont();
        const QList<quint32> glyphs = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        for (qsizetype i = 0; i < glyphs.size() && i < positions.size(); ++i)
            outlines.addPath(font.pathForGlyph(glyphs[i]).translated(positions[i] + origin.toQt()));
        element(outlines, [&](const pf::Color* tint) { return solidFill(tint ? *tint : gstate().fillColor); });
    }

    void paintGradient(const pf::Gradient& g, const GradientPaint& geometry, const pf::Path& region) override
    {
        const QByteArray id = "g" + QByteArray::number(++lastId_);
        defs_ += geometry.radial
            ? "<radialGradient id=\"" + id + "\" gradientUnits=\"userSpaceOnUse\" fx=\"" + number(geometry.start.x)
                + "\" fy=\"" + number(geometry.start.y) + "\" fr=\"" + number(geometry.startRadius) + "\" cx=\""
                + number(geometry.end.x) + "\" cy=\"" + number(geometry.end.y) + "\" r=\"" + number(geometry.endRadius) + "\">"
            : "<linearGradient id=\"" + id + "\" gradientUnits=\"userSpaceOnUse\" x1=\"" + number(geometry.start.x)
                + "\" y1=\"" + number(geometry.start.y) + "\" x2=\"" + number(geometry.end.x) + "\" y2=\""
                + number(geometry.end.y) + "\">";
        for (const QGradientStop& stop : g.qtStops())
            defs_ += "<stop offset=\"" + number(stop.first) + "\" stop-color=\"" + colour(pf::Color::fromQt(stop.second))
                + "\" stop-opacity=\"" + number(stop.second.alphaF()) + "\"/>";
        defs_ += geometry.radial ? "</radialGradient>\n" : "</linearGradient>\n";
        element(region.toQt(), [&](const pf::Color* tint) { return tint ? solidFill(*tint) : "fill=\"url(#" + id + ")\""; });
    }

    void paintBitmap(const QImage&, const QRectF&, const pf::Rect&, bool, pf::BlendMode, double) override {}

    // A layer's alpha, clip and shadow are those of the state at its end: its group's attributes are
    // filled in then.
    void pushLayer() override
    {
        openLayers_.push_back(body_.size());
        body_ += "<g>\n";
    }

    void popLayer(const pf::GState& outer) override
    {
        if (openLayers_.empty())
            return;
        body_.insert(qsizetype(openLayers_.back() + 2), ' ' + attributes(outer));
        openLayers_.pop_back();
        body_ += "</g>\n";
    }

private:
    static QByteArray number(double v) { return QByteArray::number(v, 'g', 8); }

    static QByteArray colour(const pf::Color& c)
    {
        const QColor q = c.toQt();
        return "rgb(" + QByteArray::number(q.red()) + ',' + QByteArray::number(q.green()) + ','
            + QByteArray::number(q.blue()) + ')';
    }

    static QByteArray pathData(const QPainterPath& path)
    {
        QByteArray d;
        for (int i = 0; i < path.elementCount(); ++i) {
            const QPainterPath::Element e = path.elementAt(i);
            d += e.isMoveTo() ? 'M' : e.isLineTo() ? 'L' : e.isCurveTo() ? 'C' : ' ';
            d += number(e.x) + ',' + number(e.y) + ' ';
        }
        return d;
    }

    // The clip, alpha and shadow of a state, as attributes.
    QByteArray attributes(const pf::GState& s)
    {
        QByteArray a;
        if (s.alpha != 1)
            a += "opacity=\"" + number(s.alpha) + "\" ";
        if (!s.clip.unbounded)
            a += "clip-path=\"url(#" + clipId(s.clip) + ")\" ";
        if (s.shadow)
            a += "filter=\"url(#" + shadowId(*s.shadow) + ")\" ";
        return a;
    }

    // An element's paint attributes, in its own colours or (for its shadow) all in the tint.
    using Paint = std::function<QByteArray(const pf::Color* tint)>;

    static QByteArray solidFill(const pf::Color& c)
    {
        return "fill=\"" + colour(c) + "\" fill-opacity=\"" + number(c.alpha) + '"';
    }

    // A path in the current state. A sharp shadow is the path again beneath, in the shadow's colour and
    // moved by its offset (up for a positive height, as in Quartz): no filter needed.
    void element(const QPainterPath& path, const Paint& paint)
    {
        const pf::GState& s = gstate();
        const QByteArray d = pathData(path);
        pf::GState own = s;
        if (s.shadow && s.shadow->blur <= 0) {
            own.shadow.reset();
            pf::GState shadow = own;
            shadow.ctm = s.ctm.concat(pf::AffineTransform::translation(s.shadow->offset.width, -s.shadow->offset.height));
            write(shadow, paint(&s.shadow->color), d);
        }
        write(own, paint(nullptr), d);
    }

    void write(const pf::GState& s, const QByteArray& paint, const QByteArray& d)
    {
        const pf::AffineTransform& m = s.ctm;
        body_ += "<path " + attributes(s) + "transform=\"matrix(" + number(m.a) + ' ' + number(m.b) + ' ' + number(m.c)
            + ' ' + number(m.d) + ' ' + number(m.tx) + ' ' + number(m.ty) + ")\" " + paint + " d=\"" + d + "\"/>\n";
    }

    // One definition per clip: the device rect, then each path within the clip before it.
    QByteArray clipId(const pf::Clip& clip)
    {
        const void* key = clip.hasPaths() ? static_cast<const void*>(clip.cache.get()) : nullptr;
        const auto known = clips_.find({key, clip.rect.x(), clip.rect.y(), clip.rect.width(), clip.rect.height()});
        if (known != clips_.end())
            return known->second;
        QByteArray id = "c" + QByteArray::number(++lastId_);
        defs_ += "<clipPath id=\"" + id + "\"><rect x=\"" + number(clip.rect.x()) + "\" y=\"" + number(clip.rect.y())
            + "\" width=\"" + number(clip.rect.width()) + "\" height=\"" + number(clip.rect.height()) + "\"/></clipPath>\n";
        for (const QPainterPath& path : clip.paths) {
            const QByteArray within = id;
            id = "c" + QByteArray::number(++lastId_);
            defs_ += "<clipPath id=\"" + id + "\" clip-path=\"url(#" + within + ")\"><path clip-rule=\""
                + (path.fillRule() == Qt::OddEvenFill ? "evenodd" : "nonzero") + "\" d=\"" + pathData(path)
                + "\"/></clipPath>\n";
        }
        clips_.emplace(std::tuple{key, clip.rect.x(), clip.rect.y(), clip.rect.width(), clip.rect.height()}, id);
        return id;
    }

    // The shadow as its blurred, tinted, offset copy under the drawing. Quartz offsets point up, and its
    // blur is twice the Gaussian's deviation.
    QByteArray shadowId(const pf::Shadow& shadow)
    {
        const auto key = std::tuple{shadow.offset.width, shadow.offset.height, shadow.blur, shadow.color.red,
                                    shadow.color.green, shadow.color.blue, shadow.color.alpha};
        const auto known = shadows_.find(key);
        if (known != shadows_.end())
            return known->second;
        const QByteArray id = "s" + QByteArray::number(++lastId_);
        defs_ += "<filter id=\"" + id + "\" x=\"-50%\" y=\"-50%\" width=\"200%\" height=\"200%\"><feGaussianBlur "
            "in=\"SourceAlpha\" stdDeviation=\"" + number(shadow.blur / 2) + "\"/><feOffset dx=\""
            + number(shadow.offset.width) + "\" dy=\"" + number(-shadow.offset.height) + "\" result=\"b\"/><feFlood "
            "flood-color=\"" + colour(shadow.color) + "\" flood-opacity=\"" + number(shadow.color.alpha)
            + "\"/><feComposite in2=\"b\" operator=\"in\"/><feMerge><feMergeNode/><feMergeNode in=\"SourceGraphic\"/>"
              "</feMerge></filter>\n";
        shadows_.emplace(key, id);
        return id;
    }

    QRectF bounds_;
    QByteArray defs_;
    QByteArray body_;
    std::vector<std::size_t> openLayers_;  // where each open group's tag begins in body_
    std::map<std::tuple<const void*, double, double, double, double>, QByteArray> clips_;
    std::map<std::tuple<double, double, double, double, double, double, double>, QByteArray> shadows_;
    int lastId_ = 0;
};

} // namespace svgcontext
