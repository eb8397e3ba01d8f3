// A kind's keys as Shape answers them, but for each read of "opacity" counted: the probe of tests that
// check how often the selection reads its shapes.
#pragma once

#include "model/Shape.h"
#include "platform/foundation/KeyValue.h"

// Kind counts with countOpacityRead() const.
template <class Kind>
const pf::PropertyTable& opacityCountingTable()
{
    static const pf::PropertyTable table = [] {
        pf::PropertyTable t(&Shape::properties());
        t.add(QStringLiteral("opacity"),
              pf::Property{[](const pf::Object& o) {
                               const auto& shape = static_cast<const Kind&>(o);
                               shape.countOpacityRead();
                               return pf::Variant(shape.opacity());
                           },
                           [](pf::Object& o, const pf::Variant& v) { static_cast<Kind&>(o).setOpacity(v.toDouble()); }});
        return t;
    }();
    return table;
}
