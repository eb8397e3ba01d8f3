// The class object of shapes: the catalogue of class-level operations that every kind overrides
// (library titles and icon, inspector facets, manipulator, sizes, highlight styles, text defaults) and
// the sticky defaults read and written under the kind's family and type names.
//
// A kind declares its class object type deriving from its parent kind's, overrides what its own catalogue
// says, and answers it from `staticClass()` / `classObject()`:
//
//     class RectangleClass : public ShapeClass {
//     public:
//         using ShapeClass::ShapeClass;
//         QString title() const override { return pf::localized("Rectangle (R)"); }
//     };
//     const RectangleClass& Rectangle::staticClass()
//     {
//         static const RectangleClass c(u"Rectangle"_qs, &Shape::staticClass(), &Shape::allocate<Rectangle>);
//         return c;
//     }
#pragma once

#include "platform/foundation/ClassRegistry.h"
#include "platform/foundation/Color.h"
#include "platform/foundation/Geometry.h"
#include "platform/foundation/Value.h"
#include "platform/graphics/Gradient.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Image.h"
#include "platform/text/TextAttributes.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <optional>
#include <unordered_map>
#include <vector>

class Shape;

class ShapeClass : public pf::ClassObject {
    struct StickyKeys;

public:
    // Makes an instance on which no initialiser has run (Shape::allocate<Kind>).
    using Allocator = std::shared_ptr<Shape> (*)();

    ShapeClass(QString name, const pf::ClassObject* superclass, Allocator allocator);

    // ---- instances ----
    // initWithFrame:.
    std::shared_ptr<Shape> newShape(const pf::Rect& frame) const;
    // init: the default size at the origin.
    std::shared_ptr<Shape> newShape() const;
    // An instance with no initialiser run (copies fill it in).
    std::shared_ptr<Shape> allocate() const { return allocator_(); }

    // ---- library and inspector catalogue ----
    // Library title, with the tool letter where the kind has one. Null for Shape.
    virtual QString title() const;
    // Default title of new shapes. Null for Shape.
    virtual QString shortTitle() const;
    virtual QString longDescription() const;
    // Words that do and do not find the kind in the library search.
    virtual QString extraSearchString() const;
    virtual QString negativeSearchString() const;
    virtual QString iconImageName() const;
    // A library icon drawn in code, for kinds without a named one.
    virtual pf::Image iconImage() const;
    // Inspector panels for the kind, in display order.
    virtual const QStringList& facetClassNames() const;
    // Class of the manipulator for one selected shape of the kind.
    virtual QString manipulatorClassName() const;
    // Tool tip shown while a selection of the kind is dragged; null for Shape.
    virtual QString toolTipClassName() const;
    // Interface file of the kind; null for Shape.
    virtual QString nibName() const;

    virtual pf::Size defaultSize() const;
    // Size of the shape made at the first click of a drag.
    virtual pf::Size provisionalSize() const;
    // defaultSize divided by the zoom scale, centred on the point, rounded to whole points.
    virtual pf::Rect defaultFrameForPointZoomScale(const pf::Point& point, double zoomScale) const;

    // The library entry: "className" and the non-null titles, description, icon and search strings.
    virtual pf::Value plist() const;
    // The dictionary with a "frame" of this kind's default size centred on rect when it has none.
    virtual pf::Value plistByEnsuringFrameToPlistInRect(const pf::Value& plist, const pf::Rect& rect) const;
    // The preview shape of the library list.
    virtual std::shared_ptr<Shape> libraryListItemShapeWithFrame(const pf::Rect& frame) const;
    virtual double libraryListItemShapeStrokeLineWidth() const;
    virtual pf::Color libraryListItemShapeStrokeColor() const;

    // Highlight strokes and handles.
    virtual double selectionStrokeLineWidth() const;
    virtual pf::Color selectionStrokeColor() const;
    virtual double snapStrokeLineWidth() const;
    virtual pf::Color snapStrokeColor() const;
    virtual pf::Color lockedSelectionStrokeColor() const;
    virtual pf::Gradient handleGradient() const;

    // The page keeps shapes of the kind in its identifier registry.
    virtual bool wantsRegistration() const;
    // Consulted by the shape tool at its first click.
    virtual bool allowsShapeMode() const;

    // ---- text defaults ----
    virtual pf::LineBreakMode defaultLineBreakMode() const;
    // The per-class and built-in "textFontName", "textFontSize" and "textColor" (never the user's).
    QString defaultTextFontName() const;
    double defaultTextFontSize() const;
    pf::OptionalColor defaultTextColor() const;
    // The default name and size; the system font at its size when the name is empty.
    pf::Font defaultFont() const;
    // The same from the user's last choice (sticky getting on).
    pf::Font currentFont() const;
    pf::OptionalColor currentTextColor() const;
    // Made once (by makeDefaultTextAttributes) until clearDefaultTextAttributes; a copy, as previews ask
    // from several threads and a clear may come between.
    pf::TextAttributes defaultTextAttributes() const;
    // defaultTextAttributes with the current font and colour.
    pf::TextAttributes currentTextAttributes() const;
    void clearDefaultTextAttributes() const;

    // hook: the default font, centred, with the light text shadow; kinds with a text style of their own
    // start from it.
    virtual pf::TextAttributes makeDefaultTextAttributes() const;

    // ---- images ----
    virtual pf::InterpolationQuality drawImageHints() const;
    virtual pf::InterpolationQuality exportImageHints() const;
    // Null for missing, empty or undecodable data.
    static pf::Image imageFromData(const QByteArray& data);

    // ---- sticky defaults ----
    // The family whose last edited style new shapes of the kind take ("Shape").
    virtual QString stickyPhylumName() const;
    // Whether a remembered style with neither fill nor stroke is passed over for a new shape (the kind's own
    // style serves): for kinds that show nothing else, never for pictures or text, which show without either.
    virtual bool passesOverAnInvisibleStyle() const { return false; }
    // The class's name.
    virtual QString stickyTypeName() const;
    // Keys never read from the family's level: "adjustmentRatioX", "adjustmentRatioY".
    virtual const QSet<QString>& keysExcludedFromStickyPhylum() const;
    // Whether sticky setters write; kinds that keep no sticky style (the page, the selection) answer no.
    virtual bool isStickySettingEnabled() const;
    // Whether shapes of the kind may be stored, so that stored data may name it (not the selection objects).
    virtual bool isSavableKind() const { return true; }

    QString userPhylumKeyForKey(const QString& key) const; // "User-%@-%@"
    QString typeKeyForKey(const QString& key) const;       // "%@-%@"
    QString defaultKeyForKey(const QString& key) const;    // "Default-%@"

    // The user level (when the user's setting is on, getting is enabled and key is not excluded), else
    // the class level, else the built-in level; null when none has the key.
    pf::Value stickyObjectForKey(const QString& key) const;
    // Written at the user level while sticky setting is enabled; otherwise nothing.
    void setStickyObjectForKey(const pf::Value& value, const QString& key) const;
    // The same for a key named by a string literal (the setters'), found by the literal's address.
    void setStickyObjectForLiteralKey(const pf::Value& value, const char* key) const;
    // setStickyColorForKey for a literal key.
    void setStickyColorForLiteralKey(const pf::OptionalColor& color, const char* key) const;

    // Typed reads (absent or unreadable: no colour, 0, NO; numbers that are not finite read 0) and writes.
    pf::OptionalColor stickyColorForKey(const QString& key) const;
    double stickyDoubleForKey(const QString& key) const;
    std::int64_t stickyIntegerForKey(const QString& key) const;
    bool stickyBoolForKey(const QString& key) const;
    void setStickyColorForKey(const pf::OptionalColor& color, const QString& key) const;
    void setStickyDoubleForKey(double value, const QString& key) const;
    void setStickyIntegerForKey(std::int64_t value, const QString& key) const;
    void setStickyBoolForKey(bool value, const QString& key) const;

    // While one is open on a thread, the sticky writes of that thread are held in a small table in front
    // of the user defaults and made together (one change notice) when the outermost closes: reading a
    // document writes every shape's style in turn, most of it overwritten by the next shape. Reads see
    // exactly what they would with each write made at once, and anything else that reads or changes the
    // user's values has the held writes made first.
    class [[nodiscard]] HeldStickyWrites {
    public:
        HeldStickyWrites();
        ~HeldStickyWrites() noexcept(false);
        HeldStickyWrites(const HeldStickyWrites&) = delete;
        HeldStickyWrites& operator=(const HeldStickyWrites&) = delete;

    private:
        bool holds_;
        int exceptions_;
    };
    // Whether HeldStickyWrites holds anything (on unless switched off); tests compare both ways.
    static void setStickyWritesHeld(bool held);
    // Whether this thread holds its sticky writes now (inside a HeldStickyWrites that holds).
    static bool holdsStickyWrites();

    // One sticky value in each of the typed reads' forms.
    struct StickyReading {
        std::int64_t integer = 0;
        double number = 0;
        bool flag = false;
        pf::OptionalColor color;
    };
    // The sticky values of a fixed list of keys (the style every new shape takes), each as the typed
    // reads give it. Kept per thread for this kind and list; a value is read again only when its key may
    // have changed since, as stickyObjectForKey decides, so a page of new shapes costs one check a key.
    // The list must outlive the program (a static array).
    std::span<const StickyReading> stickyReadings(std::span<const char* const> keys) const;

    // The sticky values read and written on a thread that builds shapes ahead of their turn, while
    // another thread builds the shapes before them (a large page read on several threads). While a log
    // is open on a thread, its sticky reads see the values it wrote since, else those of the store as
    // standard() answers there, and its writes only go to the log. The thread that builds in turn then
    // checks each shape's part of the log when the shape's turn comes and makes its writes (replay):
    // the shape is taken only when everything it read is what it would have read in its turn.
    class StickyLog {
    public:
        StickyLog() = default;
        ~StickyLog();
        StickyLog(const StickyLog&) = delete;
        StickyLog& operator=(const StickyLog&) = delete;
        // Logging starts on this thread, which has no other log open, and stops (before the log goes to
        // the thread that replays it).
        void open();
        void close();

        // Events logged so far: the events of one shape are those between its start and end.
        std::size_t size() const { return size_; }
        // Whether each read of the events [from, to) reads the same now, on this thread, with the writes
        // among them made before it; when so, makes those writes. Nothing is written otherwise.
        bool replay(std::size_t from, std::size_t to);
        // A shape made in its turn on the replaying thread came since the last replay: the writes replayed
        // before it no longer tell what a read gives now.
        void distrust() { ++epoch_; }

    private:
        friend class ShapeClass;
        // A large page logs some fifty events a shape, all kept until the page is read: an event is kept
        // small. Its value is kept apart, once for a run of the same value of a key (shape after shape
        // reads the same defaults), as is the colour of a colour write (a few a shape).
        static constexpr std::uint32_t noColor = ~std::uint32_t{0};
        struct Event {
            const ShapeClass* kind = nullptr;
            const StickyKeys* keys = nullptr;
            // The value read or written: its place among values_.
            std::uint32_t value = 0;
            // A write of a colour (the value is its stored text): the colour's place among colours_.
            std::uint32_t color = noColor;
            bool write = false;
            // A read made with sticky getting on.
            bool getting = false;
        };
        // Kept in blocks well below the size the allocator maps on its own: freeing a mapped block would
        // have it keep much more freed memory from then on, in every thread's heap.
        static constexpr std::size_t eventsPerBlock = 1024;
        static constexpr std::size_t valuesPerBlock = 1024;
        static constexpr std::size_t colorsPerBlock = 1024;
        const Event& event(std::size_t i) const { return blocks_[i / eventsPerBlock][i % eventsPerBlock]; }
        const pf::Value& value(std::uint32_t i) const { return values_[i / valuesPerBlock][i % valuesPerBlock]; }
        const pf::OptionalColor& color(std::uint32_t i) const { return colors_[i / colorsPerBlock][i % colorsPerBlock]; }
        Event& add();
        std::uint32_t keep(const StickyKeys& keys, const pf::Value& value);
        const pf::Value* written(std::size_t userKey) const;
        void read(const ShapeClass& kind, const StickyKeys& keys, bool getting, const pf::Value& value);
        void write(const ShapeClass& kind, const StickyKeys& keys, const pf::Value& value, const pf::OptionalColor* color);

        std::vector<std::unique_ptr<Event[]>> blocks_;
        std::size_t size_ = 0;
        std::vector<std::unique_ptr<pf::Value[]>> values_;
        std::uint32_t valueCount_ = 0;
        // By sticky key: one past the place of the value last kept for it (0: none).
        std::vector<std::uint32_t> lastValue_;
        std::vector<std::unique_ptr<pf::OptionalColor[]>> colors_;
        std::uint32_t colorCount_ = 0;
        // The values this thread wrote, by user-level key (null: none written; a written null is kept as
        // a removal).
        std::vector<std::optional<pf::Value>> written_;
        // On the replaying thread, by user-level key: the epoch in which a replayed write of the log made
        // its value, so that a later read of the log reads what it reads there now.
        std::vector<std::uint64_t> trusted_;
        std::uint64_t epoch_ = 1;
        // On the replaying thread, by user-level key: the number of the shape being replayed when it wrote
        // the key.
        std::vector<std::uint64_t> writtenBy_;
        std::uint64_t shapes_ = 0;
    };

    // One user-level key, shared by every kind of the family.
    struct UserKey {
        QString name;
        // Its place in the tables kept per user-level key (dense, from 0).
        std::size_t index = 0;
        // Sticky writes of the key so far.
        std::atomic<std::uint64_t> writes{0};
    };

private:
    // The three keys of one sticky key, made once: each new shape looks up some thirty of them.
    struct StickyKeys {
        QString user;
        QString type;
        QString fallback;
        bool inPhylum = true;
        UserKey* userKey = nullptr;
        // Its place in the tables kept per sticky key of a kind (dense, from 0, across all kinds).
        std::size_t index = 0;
    };
    const StickyKeys& stickyKeys(const QString& key) const;
    const StickyKeys& stickyKeysForLiteral(const char* key) const;
    // stickyObjectForKey of the keys, read with sticky getting on or off.
    pf::Value stickyObject(const StickyKeys& keys, bool getting) const;
    // setStickyObjectForKey of the keys once sticky setting is known to be on; fromColor: the colour
    // whose stored text value is.
    void writeSticky(const StickyKeys& keys, const pf::Value& value, const pf::OptionalColor* fromColor) const;
    // The stored value of the keys, uncached: the user's, the kind's, then the built-in one.
    static pf::Value lookUpSticky(const StickyKeys& keys, bool getting);
    // writeSticky, or the write skipped for a colour the held value is the text of already.
    void writeStickyColor(const StickyKeys& keys, const pf::OptionalColor& color, const pf::Value* text) const;
    // UserDefaults::stickyPropertiesEnabled, read again only when the settings changed.
    static bool stickyPropertiesEnabled();

    Allocator allocator_;
    // Its place in the tables kept per kind (dense, from 0).
    const std::size_t index_;
    mutable std::mutex defaultTextAttributesMutex_;
    mutable std::shared_ptr<const pf::TextAttributes> defaultTextAttributes_;
    mutable std::uint64_t defaultTextAttributesClears_ = 0;
    mutable std::mutex stickyKeysMutex_;
    mutable std::unordered_map<QString, StickyKeys> stickyKeys_;
};

// Adds the shape classes of this area to the registry (the page and containers add theirs later).
void registerShapeClasses(pf::ClassRegistry& registry);
