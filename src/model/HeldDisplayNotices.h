// Holds a page's display notices (what to draw again, and whether the palettes should look) while a
// command changes thousands of its shapes: they reach the page's delegate as one when the outermost hold
// on this thread ends. Each notice otherwise reached the window, the canvas and the palettes alone, twice a
// shape for a paste (its arrival and its halo).
#pragma once

#include "platform/foundation/Geometry.h"

class Composition;

class HeldDisplayNotices {
public:
    // A hold of another page's notices under way leaves this one without effect.
    explicit HeldDisplayNotices(Composition& page);
    ~HeldDisplayNotices();
    HeldDisplayNotices(const HeldDisplayNotices&) = delete;
    HeldDisplayNotices& operator=(const HeldDisplayNotices&) = delete;

    // Keeps the page's notice when its notices are held; false when the caller passes it on now.
    static bool hold(const Composition& page, const pf::Rect& rect, bool updatePalettes);

private:
    Composition* page_ = nullptr;
};
