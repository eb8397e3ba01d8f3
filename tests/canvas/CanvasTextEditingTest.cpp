// In-place text editing on the canvas: opening and closing an edit, what typing writes to the shape and to
// undo, the key commands, the editor's scale and placement against the shape's own text, input methods,
// the font and colour panels, and the whole gesture with synthesized mouse and key events.
#include "canvas/support/CanvasFixture.h"

#include "canvas/CanvasFieldEditorTextView.h"
#include "manipulators/Manipulator.h"
#include "model/Group.h"
#include "model/UserDefaults.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/kit/Panels.h"

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>

#include <cmath>

namespace {

// Installed as the shared font panel in SetUp; orderFront only counts its calls in shown.
class RecordingFontPanel : public pf::FontPanel {
public:
    void orderFront() override { ++shown; }
    int shown = 0;
};

// Installed as the shared colour panel in SetUp; orderFront only counts its calls in shown.
class RecordingColorPanel : public pf::ColorPanel {
public:
    void orderFront() override { ++shown; }
    int shown = 0;
};

// Builds the attributes every test string is made from: only a font by name and size and a
// foreground colour (black unless given), with every other attribute left at its default.
pf::TextAttributes attributes(const char* font, double size, pf::Color color = pf::Color::black())
{
    pf::TextAttributes a;
    a.font = pf::Font(QString::fromLatin1(font), size);
    a.foregroundColor = color;
    return a;
}

// Dark pixels' bounding box in a region of an image (the ink of text drawn black on white).
QRect inkBox(const QImage& image, const QRect& region)
{
    // The box starts empty (right at -1), so if no pixel is darker than gray 110 the function
    // returns a null QRect. Anti-aliased edge pixels count only when they are that dark. For
    // example, a lone dark pixel at (3, 4) gives a 1×1 box at (3, 4).
    int left = INT_MAX, top = INT_MAX, right = -1, bottom = -1;
    for (int y = region.top(); y <= region.bottom(); ++y)
        for (int x = region.left(); x <= region.right(); ++x)
            if (qGray(image.pixel(x, y)) < 110) {
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

} // namespace

// Each test runs on the fixture's canvas, page and undo manager, with the recording panels
// standing in as the shared font and colour panels.
class CanvasTextEditingTest : public CanvasFixture {
protected:
    // The panels are installed after the base set-up, so anything the tests call that reaches for
    // the shared panel finds these recording ones.
    void SetUp() override
    {
        CanvasFixture::SetUp();
        pf::FontPanel::setShared(&fontPanel);
        pf::ColorPanel::setShared(&colorPanel);
    }
    void TearDown() override
    {
        // The shared pointers are cleared before the members they point to are destroyed with the
        // fixture, so no later test sees a dangling panel.
        pf::FontPanel::setShared(nullptr);
        pf::ColorPanel::setShared(nullptr);
        CanvasFixture::TearDown();
    }

    // A rectangle holding the text, selected.
    std::shared_ptr<Shape> shapeWithText(const pf::AttributedString& text, const pf::Rect& frame = {100, 100, 240, 80})
    {
        // With empty text the shape gets no attributed text at all, so shapeText reports an empty
        // string and attributedText() stays null until something is typed.
        auto shape = addShape("Rectangle", frame);
        if (!text.isEmpty()) {
            shape->setAttributedText(text);
            shape->clearTextAttributes(); // the shape's paragraph style and shadow, as stored texts carry them
        }
        // The shape is left as the only selection, and the turn is ended so the set-up has settled
        // before the test acts.
        canvas->replaceSelectionWithShape(shape);
        endTurn();
        return shape;
    }
    CanvasFieldEditorTextView& editor() { return canvas->fieldEditor(); }
    // Sends one key press, with no release, straight to the field editor and handles it before
    // returning. The text argument is what gets inserted for ordinary keys.
    void key(int k, Qt::KeyboardModifiers modifiers = {}, const QString& text = {})
    {
        QKeyEvent e(QEvent::KeyPress, k, modifiers, text);
        QCoreApplication::sendEvent(&editor(), &e);
    }
    // Each character is its own key press and its own turn of the event loop, as typing is.
    void type(const QString& text)
    {
        // A newline is sent as Return, which the editor may treat as a command rather than a
        // character. Any other character goes as an unknown key carrying only its text.
        for (QChar c : text) {
            key(c == u'\n' ? Qt::Key_Return : Qt::Key_unknown, {}, QString(c));
            endTurn();
        }
    }
    // Collapses "no attributed text" and "empty text" into the same empty string.
    QString shapeText(const Shape& shape) const { return shape.attributedText() ? shape.attributedText()->string() : QString(); }

    RecordingFontPanel fontPanel;
    RecordingColorPanel colorPanel;
};

TEST_F(CanvasTextEditingTest, OpeningAndClosingWithoutTypingChangesNothingAndLeavesNoUndoStep)
{
    pf::MutableAttributedString text(QStringLiteral("Plain "), attributes("Helvetica", 12));
    text.append(pf::AttributedString(QStringLiteral("bold red"), attributes("Helvetica-Bold", 18, pf::Color(1, 0, 0, 1))));
    auto shape = shapeWithText(text);
    // Clears the steps left by the set-up, so canUndo below can only be true if the edit itself
    // left a step.
    undo.removeAllActions();
    const pf::AttributedString before = *shape->attributedText();

    canvas->beginEditingTextIn(*shape);
    EXPECT_TRUE(canvas->isEditingText());
    EXPECT_TRUE(shape->isEditingText());
    EXPECT_TRUE(editor().isVisible());
    // The edit opens with the whole text selected, from 0 to its length.
    EXPECT_EQ(editor().selectedRange(), (pf::TextRange{0, before.length()}));
    canvas->stopEditingText();
    endTurn();

    EXPECT_FALSE(canvas->isEditingText());
    EXPECT_FALSE(shape->isEditingText());
    EXPECT_FALSE(editor().isVisible());
    EXPECT_EQ(*shape->attributedText(), before);
    // Opening and closing without typing must leave no undo step and no explicit group left open.
    EXPECT_FALSE(undo.canUndo());
    EXPECT_FALSE(undo.hasExplicitGroup());
}

// On a full page an edit draws the shape again, whose text the editor then shows, not every shape in view;
// what shows is what a whole repaint shows, during the edit and after it.
TEST_F(CanvasTextEditingTest, AnEditDrawsItsShapeAgainNotThePage)
{
    // Fills the page with 400 small shapes in a grid of 20 columns and 20 rows, 40 apart across
    // and 30 apart down. The last one, i = 399, sits at (780, 590).
    for (int i = 0; i < 400; ++i)
        addShape(i % 2 ? "Ellipse" : "Rectangle", pf::Rect(20 + (i % 20) * 40, 20 + (i / 20) * 30, 24, 18));
    auto shape = shapeWithText(pf::AttributedString(QStringLiteral("Edited in place"), attributes("Helvetica", 14)),
                               {300, 300, 160, 60});
    // The first call draws the whole page before the counters are reset, so the counts below cover
    // only what the edit draws.
    const auto shown = [&] { return shownCanvas(); };
    shown();
    canvas->resetDrawingStats();
    canvas->beginEditingTextIn(*shape);
    const QImage editing = shown();
    // 40 is far below the 401 shapes on the page, so a drawing of the whole page would fail here.
    EXPECT_LT(canvas->drawingStats().shapesDrawn, 40u);
    // The edited view must match, pixel for pixel, what a repaint of the whole view shows.
    EXPECT_EQ(pixelsUnlikeAWholeRepaint(editing), 0);

    canvas->resetDrawingStats();
    canvas->stopEditingText();
    const QImage after = shown();
    EXPECT_LT(canvas->drawingStats().shapesDrawn, 40u);
    EXPECT_EQ(pixelsUnlikeAWholeRepaint(after), 0);
}

TEST_F(CanvasTextEditingTest, EmptyTextTypesInTheShapesAttributesAndAlignment)
{
    auto shape = shapeWithText({});
    shape->setTextAlign(2);
    endTurn();
    // Taken after the alignment change has settled, so these are the attributes an empty shape
    // offers for new text.
    const pf::TextAttributes expected = shape->textAttributes();

    canvas->beginEditingTextIn(*shape);
    // An empty shape opens with an empty editor that already carries the shape's alignment.
    EXPECT_EQ(editor().string(), QString());
    EXPECT_EQ(editor().alignment(), pf::TextAlignment::Center);
    type(QStringLiteral("Hi"));

    ASSERT_TRUE(shape->attributedText());
    // Index 1 is the second character typed. Its key arrives after the first key has already been
    // written back to the shape, so it must still get the shape's attributes.
    const pf::TextAttributes typed = shape->attributedText()->attributesAtIndex(1);
    EXPECT_EQ(typed.font, expected.font);
    EXPECT_EQ(typed.foregroundColor, expected.foregroundColor);
    EXPECT_EQ(typed.paragraphStyleOrDefault().alignment, pf::TextAlignment::Center);
}

TEST_F(CanvasTextEditingTest, TheEditorDrawsAtThePagesZoomAcrossEdits)
{
    auto shape = shapeWithText(pf::AttributedString(QStringLiteral("zoom"), attributes("Helvetica", 12)));
    page->setZoomScaleIndex(2); // 2
    endTurn();
    canvas->beginEditingTextIn(*shape);
    EXPECT_DOUBLE_EQ(editor().scale(), 2.0);
    // The editor and the canvas's remembered scale must agree once the edit opens.
    EXPECT_DOUBLE_EQ(canvas->lastFieldEditorScale(), 2.0);

    page->setZoomScaleIndex(-2); // 0.5: the zoom change ends the edit
    endTurn();
    EXPECT_FALSE(canvas->isEditingText());
    // The new edit must take its scale from the current zoom, not from the 2.0 the canvas
    // remembered from the last edit.
    canvas->beginEditingTextIn(*shape);
    EXPECT_DOUBLE_EQ(editor().scale(), 0.5); // scaled by 0.25 against the last state
    // The editor covers the text's band at that zoom.
    const pf::Rect band = canvas->convertRectFromComposition(shape->fieldEditorRectForText(*shape->attributedText()));
    // The band comes in the shape's composition coordinates and is converted to the canvas's
    // coordinates. The editor's frame must equal it exactly.
    EXPECT_EQ(editor().textFrame(), band);
}

TEST_F(CanvasTextEditingTest, EditorTextStandsWithinADevicePixelOfTheShapesOwn)
{
    // The cases cover letters with a cap height, an x-height and a descender in a sans-serif and a
    // serif font, plus CJK glyphs, whose ink stands differently in the line.
    struct Case {
        const char* font;
        QString text;
    };
    const Case cases[] = {
        {"Helvetica", QStringLiteral("Hxg quick")},
        {"Times-Roman", QStringLiteral("Hxg quick")},
        {"Helvetica", QStringLiteral("漢字")},
    };
    for (const int zoomIndex : {0, 2}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(QStringLiteral("%1 %2 zoom %3").arg(QString::fromLatin1(c.font), c.text).arg(zoomIndex).toStdString());
            // Clears any selection left from the previous case before the zoom changes.
            canvas->selectNone();
            page->setZoomScaleIndex(zoomIndex);
            endTurn();
            auto shape = shapeWithText(pf::AttributedString(c.text, attributes(c.font, 24)), {520, 420, 200, 80});
            shape->setStrokeType(3);
            shape->setFillType(5);
            // Nothing is selected when the shape's own drawing is grabbed, so the first image
            // shows only the shape as it is normally drawn.
            canvas->selectNone();
            endTurn();
            // The band is converted to canvas coordinates, widened outward to whole pixels and
            // grown by 6 on each side. For example, a band spanning 10.5 to 60.2 becomes 10 to 61
            // and then 4 to 67.
            const QRect region = canvas->convertRectFromComposition(shape->fieldEditorRectForText(*shape->attributedText()))
                                     .toQt()
                                     .toAlignedRect()
                                     .adjusted(-6, -6, 6, 6); // glyphs standing out of their lines too
            const QImage own = canvas->grab(region).toImage();
            // As the edit starts: all the text selected (a light highlight, no caret).
            canvas->beginEditingTextIn(*shape);
            const QImage edited = canvas->grab(region).toImage();
            canvas->stopEditingText();
            // Only when the variable names a directory: the own and edited images are saved side
            // by side, with an 8-pixel gray gap, named by case index and zoom index. The
            // assertions below do not depend on this.
            if (qEnvironmentVariableIsSet("QUORVEL_TEXT_EDITING_PNG")) {
                QImage pair(own.width() * 2 + 8, own.height(), QImage::Format_RGB32);
                pair.fill(Qt::gray);
                QPainter painter(&pair);
                painter.drawImage(0, 0, own);
                painter.drawImage(own.width() + 8, 0, edited);
                painter.end();
                pair.save(qEnvironmentVariable("QUORVEL_TEXT_EDITING_PNG") + QStringLiteral("/%1-%2.png").arg(&c - cases).arg(zoomIndex));
            }
            // The selection highlight is light enough to stay above the gray 110 threshold, so
            // both boxes measure glyph ink only.
            const QRect a = inkBox(own, own.rect()), b = inkBox(edited, edited.rect());
            // Without ink in the shape's own drawing the edge comparisons below would prove
            // nothing.
            ASSERT_FALSE(a.isNull());
            EXPECT_LE(std::abs(a.top() - b.top()), 1);
            EXPECT_LE(std::abs(a.bottom() - b.bottom()), 1);
            EXPECT_LE(std::abs(a.left() - b.left()), 1);
            EXPECT_LE(std::abs(a.right() - b.right()), 1);
            // The shape is removed so that the next case's shape, at the same frame, is drawn
            // alone.
            page->removeShape(shape);
            endTurn();
        }
    }
}

TEST_F(CanvasTextEditingTest, ReturnAndTabFollowThePreference)
{
    // Return ends the edit unless the preference makes it insert a newline, and Alt inverts
    // whichever it does. Tab inserts a tab and Alt+Tab ends the edit. The text grows only in the
    // cases where editing goes on.
    struct Case {
        bool returnInsertsNewline;
        int key;
        Qt::KeyboardModifiers modifiers;
        bool stillEditing;
        QString text;
    };
    const Case cases[] = {
        {false, Qt::Key_Return, {}, false, QStringLiteral("ab")},
        {false, Qt::Key_Return, Qt::AltModifier, true, QStringLiteral("ab\n")},
        {true, Qt::Key_Return, {}, true, QStringLiteral("ab\n")},
        {true, Qt::Key_Return, Qt::AltModifier, false, QStringLiteral("ab")},
        {false, Qt::Key_Tab, {}, true, QStringLiteral("ab\t")},
        {false, Qt::Key_Tab, Qt::AltModifier, false, QStringLiteral("ab")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "key " << c.key << " alt " << bool(c.modifiers) << " pref " << c.returnInsertsNewline);
        // The preference is set before each edit opens and has to be honoured when the key
        // arrives.
        UserDefaults::instance().setReturnInsertsNewline(c.returnInsertsNewline);
        auto shape = shapeWithText(pf::AttributedString(QStringLiteral("ab"), attributes("Helvetica", 12)));
        canvas->beginEditingTextIn(*shape);
        // The edit opens with everything selected. End moves the caret after "ab", so an inserted
        // character is appended instead of replacing the text.
        key(Qt::Key_End);
        key(c.key, c.modifiers);
        EXPECT_EQ(canvas->isEditingText(), c.stillEditing);
        // In the cases where the key already ended the edit, stopping again must leave the text as
        // it is.
        canvas->stopEditingText();
        EXPECT_EQ(shapeText(*shape), c.text);
        page->removeShape(shape);
        endTurn();
    }
}

TEST_F(CanvasTextEditingTest, EscapeKeepsTheTextAndOneUndoTakesTheWholeEditBack)
{
    auto shape = shapeWithText(pf::AttributedString(QStringLiteral("ab"), attributes("Helvetica", 12)));
    // With the set-up's steps gone, the single undo below has to take back all three keys, and
    // canUndo then shows that nothing else was recorded.
    undo.removeAllActions();
    canvas->beginEditingTextIn(*shape);
    key(Qt::Key_End);
    type(QStringLiteral("cd"));
    // Typing "cd" then Backspace leaves "abc".
    key(Qt::Key_Backspace);
    endTurn();
    key(Qt::Key_Escape);
    EXPECT_FALSE(canvas->isEditingText());
    endTurn();
    EXPECT_EQ(shapeText(*shape), QStringLiteral("abc"));

    // Three keys, each in its own turn, still undo and redo as one step.
    ASSERT_TRUE(undo.undo());
    EXPECT_EQ(shapeText(*shape), QStringLiteral("ab"));
    EXPECT_FALSE(undo.canUndo());
    ASSERT_TRUE(undo.redo());
    EXPECT_EQ(shapeText(*shape), QStringLiteral("abc"));
}

TEST_F(CanvasTextEditingTest, AGroupOpenedBeforeTheEditStaysOpenAfterIt)
{
    // Someone else's group (a tool's, a script's) around the edit: the edit closes only its own.
    auto shape = shapeWithText(pf::AttributedString(QStringLiteral("ab"), attributes("Helvetica", 12)));
    // Opened before the edit begins, so the edit's own grouping nests inside it.
    const pf::UndoGroupToken outer = undo.beginUndoGrouping();
    canvas->beginEditingTextIn(*shape);
    type(QStringLiteral("x"));
    canvas->stopEditingText();
    // After the edit, the outer group is still open, and its token still closes it.
    EXPECT_TRUE(undo.hasExplicitGroup());
    EXPECT_TRUE(undo.endUndoGrouping(outer));
    EXPECT_FALSE(undo.hasExplicitGroup());
}

TEST_F(CanvasTextEditingTest, AnEditWhoseShapeLeavesThePageEndsAndItsGroupClosesAfterTheStepThatRemovedIt)
{
    // A script's step, opened during the edit, takes the shape being typed into off the page, or the group
    // holding it.
    const auto child = std::dynamic_pointer_cast<Group>(group)->children().front();
    for (const auto& [edited, removed] : {std::pair{rectangle, rectangle}, std::pair{child, group}}) {
        SCOPED_TRACE(removed == group ? "its group" : "the shape");
        undo.removeAllActions();
        canvas->beginEditingTextIn(*edited);
        type(QStringLiteral("x"));
        // The step is opened during the edit, after typing, and the removal happens inside it.
        const pf::UndoGroupToken step = undo.beginUndoGrouping();
        page->removeShape(removed);
        // The edit ends at once on removal, while the script's step is still open.
        EXPECT_FALSE(canvas->isEditingText());
        EXPECT_FALSE(edited->isEditingText());
        EXPECT_FALSE(editor().isVisible());
        // The step's token still closes its own group even though the edit ended inside it.
        EXPECT_TRUE(undo.endUndoGrouping(step));
        endTurn();
        // Once the turn ends, the edit's own group is closed as well, after the step.
        EXPECT_FALSE(undo.hasExplicitGroup());
        // The edit opened with all text selected, so the typed "x" replaced whatever the shape
        // held.
        EXPECT_EQ(shapeText(*edited), QStringLiteral("x"));

        // Later changes are steps of their own again.
        ASSERT_TRUE(undo.undo());
        // One undo puts the removed shape back on the page.
        EXPECT_EQ(removed->composition(), page.get());
        const pf::Rect at = ellipse->frame();
        // A later change to another shape must be recorded as a step of its own. Undoing it
        // restores the ellipse's frame without taking the removed shape off the page again.
        ellipse->setFrame(at.offsetBy(5, 0));
        endTurn();
        ASSERT_TRUE(undo.undo());
        EXPECT_EQ(ellipse->frame(), at);
        EXPECT_EQ(removed->composition(), page.get());
    }
}

TEST_F(CanvasTextEditingTest, TheTextShadowCoversTheWholeTextAfterTheEdit)
{
    auto shape = shapeWithText(pf::AttributedString(QStringLiteral("ab"), attributes("Helvetica", 12)));
    shape->setTextShadowHidden(false);
    shape->setTextShadowBlur(3);
    endTurn();
    // Read after the blur is set and the turn has settled; this is the shadow every run is
    // expected to end up with.
    const std::optional<pf::Shadow> shadow = shape->textAttributes().shadow;
    ASSERT_TRUE(shadow);
    canvas->beginEditingTextIn(*shape);
    // Text that comes without the shadow (typed in other attributes, pasted).
    editor().setTypingAttributes(attributes("Helvetica", 12));
    // The typed text is inserted with attributes that carry no shadow.
    type(QStringLiteral("new"));
    canvas->stopEditingText();
    // After the edit, every run, both the old text and the new, carries the shape's shadow.
    for (const pf::AttributeRun& run : shape->attributedText()->runs())
        EXPECT_EQ(run.attributes.shadow, shadow);
}

TEST_F(CanvasTextEditingTest, EachKeyWritesBackAndRefitsTheEditor)
{
    auto shape = shapeWithText(pf::AttributedString(QStringLiteral("one"), attributes("Helvetica", 12)));
    canvas->beginEditingTextIn(*shape);
    key(Qt::Key_End);
    // Measured with one line of text, after End moves the caret.
    const double oneLine = editor().textFrame().height();
    // Alt+Return inserts a line break under the preference value in effect, so the text becomes
    // two lines.
    key(Qt::Key_Return, Qt::AltModifier);
    type(QStringLiteral("two"));
    EXPECT_EQ(shapeText(*shape), QStringLiteral("one\ntwo"));
    // More than 1.5 lines' height shows that the editor grew by about a line with each key, and
    // the canvas's remembered rect follows it.
    EXPECT_GT(editor().textFrame().height(), oneLine * 1.5);
    EXPECT_EQ(canvas->lastFieldEditorRect(), editor().textFrame());
    // Four Backspaces remove "two" and the line break, so the frame must shrink back to exactly
    // the one-line height.
    for (int i = 0; i < 4; ++i)
        key(Qt::Key_Backspace);
    EXPECT_EQ(shapeText(*shape), QStringLiteral("one"));
    EXPECT_DOUBLE_EQ(editor().textFrame().height(), oneLine);
}

TEST_F(CanvasTextEditingTest, ASelectionChangedFromOutsideLeavesOtherShapesUntouched)
{
    auto edited = shapeWithText(pf::AttributedString(QStringLiteral("mine"), attributes("Helvetica", 12)));
    // The other shape gets text but is not selected, so before the change of selection only the
    // edited shape is selected.
    auto other = addShape("Rectangle", {400, 300, 100, 60});
    other->setAttributedText(pf::AttributedString(QStringLiteral("other"), attributes("Helvetica", 12)));
    canvas->beginEditingTextIn(*edited);
    // A script selects another shape while the edit goes on.
    canvas->removeManipulator();
    canvas->addShapesToSelection({other});
    key(Qt::Key_End);
    type(QStringLiteral("!"));
    // Typing still goes only to the shape the edit opened on.
    EXPECT_EQ(shapeText(*edited), QStringLiteral("mine!"));
    EXPECT_EQ(shapeText(*other), QStringLiteral("other"));
}

TEST_F(CanvasTextEditingTest, InputMethodsComposeAndOnlyCommittedTextReachesTheShape)
{
    auto shape = shapeWithText({});
    // Zoom index 2 (a scale of 2, as an earlier test shows) makes the IME rectangle's scaling
    // visible in the checks below.
    page->setZoomScaleIndex(2);
    endTurn();
    undo.removeAllActions();
    canvas->beginEditingTextIn(*shape);

    // A pre-edit with its cursor attribute at position 2, after both characters.
    QInputMethodEvent preedit(QStringLiteral("にほ"), {{QInputMethodEvent::Cursor, 2, 1, {}}});
    QCoreApplication::sendEvent(&editor(), &preedit);
    EXPECT_EQ(editor().preeditString(), QStringLiteral("にほ"));
    // Pre-edit text lives only in the editor; the shape gets no text until a commit.
    EXPECT_FALSE(shape->attributedText());
    // The candidate window goes to the caret, after the pre-edit, at the page's zoom.
    const QRectF cursor = static_cast<QWidget&>(editor()).inputMethodQuery(Qt::ImCursorRectangle).toRectF();
    // The caret's position is in layout units. The rectangle reported to the input method must be
    // that position times the zoom of 2, plus the editor's margin. For example, a caret at x 20 is
    // reported at 40 plus the margin.
    const auto caret = editor().layout().caretForCharacterIndex(2);
    ASSERT_TRUE(caret);
    EXPECT_NEAR(cursor.x(), caret->x * 2 + CanvasFieldEditorTextView::margin, 0.5);
    EXPECT_NEAR(cursor.height(), caret->line.height() * 2, 0.5);

    // An event carrying only a commit string writes the text to the shape and clears the pre-edit.
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("日本"));
    QCoreApplication::sendEvent(&editor(), &commit);
    EXPECT_EQ(shapeText(*shape), QStringLiteral("日本"));
    EXPECT_TRUE(editor().preeditString().isEmpty());

    // Compose sequences and Hangul arrive as commits too.
    for (const QString& typed : {QStringLiteral("é"), QStringLiteral("한")}) {
        // Each commit is appended at the caret after the earlier ones.
        QInputMethodEvent e;
        e.setCommitString(typed);
        QCoreApplication::sendEvent(&editor(), &e);
    }
    canvas->stopEditingText();
    endTurn();
    EXPECT_EQ(shapeText(*shape), QStringLiteral("日本é한"));
    // One undo takes every commit back, down to no text at all, so the whole session was one step.
    ASSERT_TRUE(undo.undo());
    EXPECT_FALSE(shape->attributedText());
    EXPECT_FALSE(undo.canUndo());
}

TEST_F(CanvasTextEditingTest, FontPanelAppliesTheRememberedFontToEverySelectedShape)
{
    // The remembered font matches what the panel is set to show below, so the choice of 30 differs
    // only in size.
    UserDefaults::instance().setSelectedFontName(QStringLiteral("Times-Roman"));
    UserDefaults::instance().setSelectedFontSize(12);
    auto first = shapeWithText(pf::AttributedString(QStringLiteral("first"), attributes("Helvetica", 10)));
    // The group's children get their own text, so applying the font to the selected group must
    // reach into each child.
    const auto children = std::dynamic_pointer_cast<Group>(group)->children();
    for (const auto& child : children)
        child->setAttributedText(pf::AttributedString(QStringLiteral("child"), attributes("Courier", 9)));
    canvas->replaceSelectionWithShapes({first, group});
    endTurn();

    fontPanel.setPanelFont(pf::Font(QStringLiteral("Times-Roman"), 12));
    fontPanel.userChoseFont(pf::Font(QStringLiteral("Times-Roman"), 30));
    EXPECT_EQ(fontPanel.lastChange(), pf::FontPanel::Change::Size);
    // Applies the panel's change to every selected shape: here the size only, keeping Times-Roman.
    canvas->changeFont(fontPanel);

    const pf::Font expected(QStringLiteral("Times-Roman"), 30);
    EXPECT_EQ(first->attributedText()->attributesAtIndex(0).font, expected);
    for (const auto& child : children)
        EXPECT_EQ(child->attributedText()->attributesAtIndex(0).font, expected);
    // The remembered size follows the applied change.
    EXPECT_EQ(UserDefaults::instance().selectedFontSize(), 30);
}

TEST_F(CanvasTextEditingTest, FontPanelReportsWhatTheUserChanged)
{
    const pf::Font base(QStringLiteral("Helvetica"), 12);
    struct Case {
        pf::Font chosen;
        pf::FontPanel::Change change;
        pf::Font converted; // of Times-Roman 20
    };
    // Each case changes one thing from Helvetica 12. convertFont applies only that change to
    // Times-Roman 20: a new size gives Times-Roman 16, a bold face gives bold Times-Roman 20, and
    // a new family gives Courier 20.
    const Case cases[] = {
        {pf::Font(QStringLiteral("Helvetica"), 16), pf::FontPanel::Change::Size, pf::Font(QStringLiteral("Times-Roman"), 16)},
        {base.withTrait(pf::FontTrait::Bold), pf::FontPanel::Change::Face,
         pf::Font(QStringLiteral("Times-Roman"), 20).withTrait(pf::FontTrait::Bold)},
        {pf::Font(QStringLiteral("Courier"), 12), pf::FontPanel::Change::Family, pf::Font(QStringLiteral("Courier"), 20)},
    };
    for (const Case& c : cases) {
        fontPanel.setPanelFont(base);
        fontPanel.userChoseFont(c.chosen);
        EXPECT_EQ(fontPanel.lastChange(), c.change);
        EXPECT_EQ(fontPanel.convertFont(pf::Font(QStringLiteral("Times-Roman"), 20)), c.converted);
    }
}

TEST_F(CanvasTextEditingTest, ColourPanelPostsTheNoticeAndColoursTheSelectedText)
{
    auto shape = shapeWithText(pf::AttributedString(QStringLiteral("red blue"), attributes("Helvetica", 12)));
    int notices = 0;
    // Counts each posting of the editor's colour notice, from any sender.
    const pf::NotificationToken token = pf::NotificationCenter::defaultCenter().addObserver(
        QString::fromLatin1(CanvasFieldEditorTextView::TextColorDidChangeNotification), nullptr,
        [&](const pf::Notification&) { ++notices; });
    canvas->beginEditingTextIn(*shape);
    // Selects "red", the first three characters.
    editor().setSelectedRange({0, 3});
    const pf::Color red(1, 0, 0, 1);
    colorPanel.setColor(red);
    editor().changeColor(red);
    canvas->stopEditingText();
    // One changeColor call posts exactly one notice. Only the selected range takes the colour, and
    // index 4, the "b" of "blue", stays black.
    EXPECT_EQ(notices, 1);
    EXPECT_EQ(shape->attributedText()->attributesAtIndex(0).foregroundColor, red);
    EXPECT_EQ(shape->attributedText()->attributesAtIndex(4).foregroundColor, pf::Color::black());
}

TEST_F(CanvasTextEditingTest, CopyAndPasteKeepWhatTheTextHolds)
{
    pf::MutableAttributedString text(QStringLiteral("plain "), attributes("Helvetica", 12));
    text.append(pf::AttributedString(QStringLiteral("bold"), attributes("Helvetica-Bold", 20, pf::Color(0, 0.5, 0, 1))));
    auto shape = shapeWithText(text);
    canvas->beginEditingTextIn(*shape);
    // Selects "bold", the four characters from index 6, and copies it with its attributes.
    editor().setSelectedRange({6, 4});
    editor().copy();
    // An empty selection at 0 makes the paste an insertion before "plain ".
    editor().setSelectedRange({0, 0});
    editor().paste();
    canvas->stopEditingText();
    const pf::TextAttributes pasted = shape->attributedText()->attributesAtIndex(0);
    // The result is "bold" followed by the original text. Index 0 carries the copied run's font
    // and colour, not the plain text's.
    EXPECT_EQ(shapeText(*shape), QStringLiteral("boldplain bold"));
    EXPECT_EQ(pasted.font, pf::Font(QStringLiteral("Helvetica-Bold"), 20));
    EXPECT_EQ(pasted.foregroundColor, pf::Color(0, 0.5, 0, 1));

    // Rich text from elsewhere: its text and styles, no pictures or tables.
    auto* data = new QMimeData;
    // The clipboard takes ownership of the mime data, as QClipboard::setMimeData does.
    data->setHtml(QStringLiteral("<p><b>Big</b><img src=\"x.png\"/> end</p><table><tr><td>cell</td></tr></table>"));
    QApplication::clipboard()->setMimeData(data);
    auto other = shapeWithText({}, {400, 300, 200, 80});
    canvas->beginEditingTextIn(*other);
    editor().paste();
    canvas->stopEditingText();
    // The bold text and the paragraph's text arrive, while the image and the whole table are
    // dropped.
    EXPECT_EQ(shapeText(*other), QStringLiteral("Big end"));
    EXPECT_TRUE(shapeText(*other).indexOf(QStringLiteral("cell")) < 0);
    EXPECT_TRUE(other->attributedText()->attributesAtIndex(0).font->isBold());
}

TEST_F(CanvasTextEditingTest, DoubleClickTypeReturnAndTripleClickSelectsAWord)
{
    auto shape = shapeWithText(pf::AttributedString(QStringLiteral("alpha beta"), attributes("Helvetica", 18)));
    canvas->selectNone();
    endTurn();
    const pf::Rect band = shape->fieldEditorRectForText(*shape->attributedText());
    // The centre of the text's band, in the same coordinates the fixture's click takes.
    const pf::Point onText(band.x() + band.width() / 2, band.y() + band.height() / 2);

    click(onText);
    // The second click on the same point opens the edit on the shape under it.
    click(onText, {}, true);
    ASSERT_TRUE(canvas->isEditingText());
    EXPECT_EQ(canvas->textEditingShape(), shape.get());
    key(Qt::Key_End);
    type(QStringLiteral(" gamma"));
    // Return ends the edit here and keeps the typed text.
    key(Qt::Key_Return);
    EXPECT_FALSE(canvas->isEditingText());
    EXPECT_EQ(shapeText(*shape), QStringLiteral("alpha beta gamma"));
    endTurn();

    // Double and triple click on the first word.
    advance(2);
    const pf::Rect again = shape->fieldEditorRectForText(*shape->attributedText());
    // The caret position for index 2 lies inside "alpha"; offset from the band's left edge, it
    // gives a point on the first word.
    const auto first = editor().layout().caretForCharacterIndex(2);
    ASSERT_TRUE(first);
    const pf::Point onAlpha(again.x() + first->x, again.y() + again.height() / 2);
    click(onAlpha);
    click(onAlpha, {}, true);
    ASSERT_TRUE(canvas->isEditingText());
    click(onAlpha, {}, true);
    ASSERT_TRUE(canvas->isEditingText());
    // The third click leaves the edit open and selects the word "alpha", characters 0 to 5.
    EXPECT_EQ(editor().selectedRange(), (pf::TextRange{0, 5}));
}

TEST_F(CanvasTextEditingTest, TypingPastTheVisibleAreaScrollsTheCaretIntoView)
{
    // At this zoom, typed lines soon run past the bottom of the visible area.
    page->setZoomScaleIndex(4); // 4: the page is larger than the view
    endTurn();
    auto shape = shapeWithText(pf::AttributedString(QStringLiteral("top"), attributes("Helvetica", 12)), {20, 20, 200, 40});
    // Centres the view on the shape, so the caret starts in view and only the typing can move it
    // out.
    canvas->scrollPointToCenter(pf::Point(120, 40));
    endTurn();
    canvas->beginEditingTextIn(*shape);
    key(Qt::Key_End);
    // 30 line breaks push the caret far below where the view started.
    for (int line = 0; line < 30; ++line)
        key(Qt::Key_Return, Qt::AltModifier);
    endTurn();
    // The caret rect is relative to the editor's text frame; offsetting it by the frame's origin
    // puts it in the canvas coordinates that visibleRect uses.
    const pf::Rect caret = editor().caretRect().offsetBy(editor().textFrame().x(), editor().textFrame().y());
    EXPECT_TRUE(canvas->visibleRect().contains(caret)) << caret.toQt().y() << " " << canvas->visibleRect().toQt().y();
}
