// The shapes of a page's stored children, made on a few threads at once when the page is large, with
// exactly the result of making them one after another on the reading thread.
//
// Making a shape reads the sticky defaults that the shapes before it wrote, so the order matters. The
// reading thread makes the first part of the page itself while other threads make the later parts,
// each logging the sticky values its shapes read and wrote (ShapeClass::StickyLog). When a shape's turn
// comes, the reading thread checks that everything it read is what it would read now and then makes its
// writes; a shape that read anything else, and every kind that works with the page as it is made
// (groups), is made again in its turn. Any change of the settings other than those writes while the
// page is read takes none of the shapes made ahead.
// What making a shape ahead skipped (ReadLosses) is counted on the reading thread when the shape is taken.
#pragma once

#include "platform/foundation/Value.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class Shape;

class ShapesBuiltAhead {
public:
    // Starts the other threads when entries are many enough.
    explicit ShapesBuiltAhead(const pf::Value::Array& entries);
    // Waits for the other threads (shapes not taken are dropped).
    ~ShapesBuiltAhead();
    ShapesBuiltAhead(const ShapesBuiltAhead&) = delete;
    ShapesBuiltAhead& operator=(const ShapesBuiltAhead&) = delete;

    // Shape::fromPlist of entries[i], on this thread in its turn: asked for each i in order from 0.
    std::shared_ptr<Shape> take(std::size_t i);

    // Pages with fewer children are made on the reading thread alone (tests make small ones ahead).
    static void setMinimumCount(std::size_t count);
    static std::size_t currentMinimumCount();
    // Shapes of the last page read that were made ahead and taken (tests).
    static std::size_t takenOfLastPage();

private:
    struct Part;
    const pf::Value::Array& entries_;
    // Where the parts made ahead begin: the reading thread makes the shapes before it.
    std::size_t aheadFrom_;
    std::vector<std::unique_ptr<Part>> parts_;
    std::uint64_t generation_ = 0;
    std::size_t taken_ = 0;
};
