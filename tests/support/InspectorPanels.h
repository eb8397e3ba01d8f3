// The inspector's controls as a user reaches them: the panel's row scrolled into view and opened.
#pragma once

#include "palettes/Facet.h"
#include "palettes/InspectorListItem.h"
#include "palettes/InspectorViewController.h"

#include <QWidget>

#include <functional>

// The control `find` gives of a panel, its row scrolled into view and opened as a user opens it; null
// when no panel on show has one. `settle` lets the window follow each step.
inline QWidget* shownInspectorControl(InspectorViewController& inspector, const std::function<QWidget*(Facet&)>& find,
                                      const std::function<void()>& settle)
{
    if (!inspector.facets())
        return nullptr;
    const auto& facets = *inspector.facets();
    for (std::size_t i = 0; i < facets.size(); ++i) {
        Facet& facet = *facets[i];
        if (facet.isContentViewLoaded() && !find(facet))
            continue;
        inspector.listView()->scrollRectToVisible(inspector.listView()->frameForItemAtIndex(i));
        settle();
        if (facet.isCollapsed())
            for (QVListItem* item : inspector.listView()->items())
                if (auto* row = dynamic_cast<InspectorListItem*>(item); row && row->facet() == &facet)
                    row->disclosureButton()->performClick();
        settle();
        inspector.listView()->scrollRectToVisible(inspector.listView()->frameForItemAtIndex(i));
        settle();
        if (QWidget* control = find(facet); control && control->isVisible())
            return control;
    }
    return nullptr;
}
