// Duplicate of a whole page of every kind from the program's keys, and its undo and redo from the keys:
// each step gives back exactly the page and the picture of it that the one before it left.
#include "app/DocumentFixture.h"
#include "canvas/support/VariedPage.h"
#include "model/Composition.h"
#include "model/Group.h"

#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <set>

namespace {

class DuplicateKeysTest : public ProgramWindowFixture {
protected:
    void key(Qt::Key k, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::keyClick(canvas, k, modifiers);
        settle();
    }
    std::set<std::shared_ptr<Shape>> selection() const
    {
        const auto selected = canvas->selectedShapes();
        return {selected.begin(), selected.end()};
    }
    QImage shown() const { return canvas->grab().toImage(); }

    // The sample's empty picture frame asks for a picture when it joins the page: none is chosen.
    pf::ScopedOpenPanelSink noPicture{[](const QStringList&) { return QStringList(); }};
};

TEST_F(DuplicateKeysTest, UndoAndRedoFromTheKeysGiveBackWhatDuplicateMade)
{
    addVariedShapes(*page, *document, QStringLiteral(QUORVEL_TEST_DATA "/../../resources/samples/Sample.quorveldoc"));
    settle();
    undo->removeAllActions();
    key(Qt::Key_A, Qt::ControlModifier);
    const auto sources = selection();
    ASSERT_GT(sources.size(), 60u);
    const pf::Value before = page->asPlist();
    const QImage shownBefore = shown();

    key(Qt::Key_D, Qt::ControlModifier);
    const pf::Value duplicated = page->asPlist();
    const auto copies = selection();
    const QImage shownDuplicated = shown();
    ASSERT_EQ(copies.size(), sources.size());
    for (const auto& copy : copies)
        EXPECT_FALSE(sources.count(copy));
    ASSERT_NE(duplicated, before);

    key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(page->asPlist(), before);
    for (const auto& copy : copies)
        EXPECT_FALSE(copy->composition());
    key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(page->asPlist(), duplicated);
    // Shown as duplicate showed it, with the copies selected as it left them.
    canvas->replaceSelectionWithShapes({copies.begin(), copies.end()});
    settle();
    EXPECT_TRUE(shown() == shownDuplicated);
    // Every copy and member at any depth is on the page under its own identifier again.
    std::function<void(const Shape&)> registered = [&](const Shape& shape) {
        EXPECT_EQ(page->shapeForIdentifier(shape.identifier()).get(), &shape);
        if (const auto* group = dynamic_cast<const Group*>(&shape))
            for (const auto& child : group->children())
                registered(*child);
    };
    for (const auto& copy : copies)
        registered(*copy);

    key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(page->asPlist(), before);
    canvas->replaceSelectionWithShapes({sources.begin(), sources.end()});
    settle();
    EXPECT_TRUE(shown() == shownBefore);
}

} // namespace
