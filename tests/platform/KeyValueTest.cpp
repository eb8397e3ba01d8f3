// Key-value coding through property tables, key paths, and observing with nested and dependent notices.
#include "platform/foundation/Object.h"
#include "WarningCapture.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <memory>

namespace {

using pf::ChangePhase;
using pf::Variant;

// A page-size-like record: a stored width, a unit, and widths derived from both.
class Sheet : public pf::Object {
public:
    double width() const { return width_; }
    // Equal values return early, so they raise no notice and are not counted. The notice lives
    // until the setter returns, so observers hear will before the store and did after it.
    void setWidth(double w)
    {
        if (w == width_)
            return;
        pf::ChangeNotice notice(*this, QStringLiteral("width"));
        width_ = w;
        // Counts stores that reached the setter, so the tests can tell a rejected setValueForKey
        // from one that went through.
        ++widthWrites;
    }
    unsigned unitType() const { return unitType_; }
    void setUnitType(unsigned t)
    {
        if (t == unitType_)
            return;
        pf::ChangeNotice notice(*this, QStringLiteral("unitType"));
        unitType_ = t;
    }
    // With unit type 1 the width is divided by 72: a width of 144 gives 2.
    double unitWidth() const { return unitType_ == 1 ? width_ / 72.0 : width_; }
    QString title() const { return title_; }
    void setTitle(const QString& t)
    {
        // No equality check here, so every call notifies, even with the same title.
        pf::ChangeNotice notice(*this, QStringLiteral("title"));
        title_ = t;
    }
    enum class Corner { TopLeft = 0, Middle = 4 };
    Corner anchor() const { return anchor_; }
    // Neither setter raises a notice; observers of these keys hear nothing from them.
    void setAnchor(Corner c) { anchor_ = c; }
    std::shared_ptr<Sheet> child() const { return child_; }
    void setChild(std::shared_ptr<Sheet> c) { child_ = std::move(c); }

    // A change of five keys at once, as a frame setter makes.
    void setEverything()
    {
        // Five keys in one notice with no state changed; only the order of notices is tested.
        pf::ChangeNotice notice(*this, {"a", "b", "c", "d", "e"});
    }

    static const pf::PropertyTable& properties()
    {
        // Built once, on the first call, with Object's table as parent so inherited keys resolve
        // through it.
        static const pf::PropertyTable table = [] {
            pf::PropertyTable t(&pf::Object::properties());
            t.add("width", &Sheet::width, &Sheet::setWidth);
            t.add("unitType", &Sheet::unitType, &Sheet::setUnitType);
            // Only a getter, which makes the key read-only; writes to it are logged and dropped
            // below.
            t.add("unitWidth", &Sheet::unitWidth);
            t.add("title", &Sheet::title, &Sheet::setTitle);
            t.add("child", &Sheet::child, &Sheet::setChild);
            t.add("anchor", &Sheet::anchor, &Sheet::setAnchor);
            t.addDependency("unitWidth", {"width", "unitType"});
            // unitHeight has no property of its own, yet observers of it are still told when
            // unitType changes.
            t.addDependency("unitHeight", {"unitType"});
            return t;
        }();
        return table;
    }
    // Lookups go through this virtual, so each subclass needs its own override returning its own
    // table, or it answers with its base's keys.
    const pf::PropertyTable& propertyTable() const override { return properties(); }

    int widthWrites = 0;

private:
    double width_ = 0;
    unsigned unitType_ = 0;
    QString title_;
    std::shared_ptr<Sheet> child_;
    Corner anchor_ = Corner::TopLeft;
};

// Overrides one inherited key and adds a dependency of its own.
class TitledSheet : public Sheet {
public:
    static const pf::PropertyTable& properties()
    {
        static const pf::PropertyTable table = [] {
            pf::PropertyTable t(&Sheet::properties());
            // The subclass's title replaces the inherited one: it always reads "fixed" and has no
            // setter.
            t.add("title", pf::Property{[](const pf::Object&) { return Variant("fixed"); }, {}});
            // summary depends on unitWidth, which depends on width and unitType, so changes to
            // either reach it indirectly. It is not a property; find returns null for it.
            t.addDependency("summary", {"unitWidth"});
            return t;
        }();
        return table;
    }
    const pf::PropertyTable& propertyTable() const override { return properties(); }
};

// Records "will-key" and "did-key" in delivery order. The observer holds this, so each test
// declares its Log before the tokens, which then end first.
struct Log {
    QStringList entries;
    pf::KeyObserver observer()
    {
        return [this](pf::Object&, const QString& key, ChangePhase phase) {
            entries << (phase == ChangePhase::Will ? QStringLiteral("will-") : QStringLiteral("did-")) + key;
        };
    }
};

TEST(KeyValueObserving, NoticesOfSeveralKeysNestWillsInOrderDidsInReverse)
{
    Sheet sheet;
    Log log;
    std::vector<pf::ObservationToken> tokens;
    for (const char* key : {"a", "b", "c", "d", "e"})
        tokens.push_back(sheet.addObserver(key, log.observer()));

    sheet.setEverything();

    // All wills in the order given, then the dids in reverse, as notices nest.
    EXPECT_EQ(log.entries, QStringList({"will-a", "will-b", "will-c", "will-d", "will-e", "did-e", "did-d", "did-c",
                               "did-b", "did-a"}));
}

TEST(KeyValueObserving, DependentKeysAreNotifiedInsideTheirSourcesNotice)
{
    TitledSheet sheet;
    Log log;
    std::vector<pf::ObservationToken> tokens;
    for (const char* key : {"unitType", "unitWidth", "unitHeight", "summary", "width"})
        tokens.push_back(sheet.addObserver(key, log.observer()));

    // unitType brings in unitWidth and unitHeight from Sheet's table and summary through
    // unitWidth. Every will comes before any did.
    sheet.setUnitType(1);
    // Inherited dependencies, and the subclass's "summary" through "unitWidth" (indirect).
    EXPECT_EQ(log.entries, QStringList({"will-unitType", "will-unitWidth", "will-unitHeight", "will-summary",
                               "did-summary", "did-unitHeight", "did-unitWidth", "did-unitType"}));

    log.entries.clear();
    // width reaches unitWidth and summary but not unitHeight, which depends only on unitType.
    sheet.setWidth(144);
    EXPECT_EQ(log.entries,
        QStringList({"will-width", "will-unitWidth", "will-summary", "did-summary", "did-unitWidth", "did-width"}));
    // 144 / 72 = 2.0, equal to the integer 2 because numbers compare by value.
    EXPECT_EQ(sheet.valueForKey("unitWidth"), Variant(2));
}

// The affected keys are worked out once per class and key: asked again, and asked of the superclass after the
// subclass, each answers its own chain.
TEST(KeyValueObserving, EachClassNotifiesItsOwnDependentsEveryTime)
{
    TitledSheet titled;
    Sheet plain;
    Log titledLog, plainLog;
    std::vector<pf::ObservationToken> tokens;
    for (const char* key : {"unitType", "unitWidth", "summary"}) {
        tokens.push_back(titled.addObserver(key, titledLog.observer()));
        tokens.push_back(plain.addObserver(key, plainLog.observer()));
    }
    // Each value differs from the last, since an equal one would return early and notify nothing.
    // The plain Sheet must never hear summary, however the two classes' calls alternate.
    for (unsigned unit : {1u, 0u, 1u}) {
        titledLog.entries.clear();
        plainLog.entries.clear();
        titled.setUnitType(unit);
        plain.setUnitType(unit);
        EXPECT_EQ(titledLog.entries, QStringList({"will-unitType", "will-unitWidth", "will-summary", "did-summary",
                                         "did-unitWidth", "did-unitType"}));
        EXPECT_EQ(plainLog.entries,
            QStringList({"will-unitType", "will-unitWidth", "did-unitWidth", "did-unitType"}));
    }
}

TEST(KeyValueObserving, TokensEndObservationAlsoDuringANotice)
{
    auto sheet = std::make_shared<Sheet>();
    Log log;
    pf::ObservationToken second;
    // The first observer drops the second's token in the will phase, so the second never runs, not
    // even for did, and only "first" is heard, twice.
    pf::ObservationToken first = sheet->addObserver("width", [&](pf::Object&, const QString&, ChangePhase phase) {
        log.entries << QStringLiteral("first");
        if (phase == ChangePhase::Will)
            second.reset(); // removed before its turn in this very notice
    });
    second = sheet->addObserver("width", [&](pf::Object&, const QString&, ChangePhase) { log.entries << "second"; });

    sheet->setWidth(10);
    EXPECT_EQ(log.entries, QStringList({"first", "first"}));

    {
        // The token moved into this block ends the observation when the block closes, leaving
        // width unobserved.
        pf::ObservationToken moved = std::move(first);
    }
    log.entries.clear();
    sheet->setWidth(20);
    EXPECT_TRUE(log.entries.isEmpty());
    EXPECT_FALSE(sheet->isObserved());

    // A token that outlives its object ends nothing and does not crash.
    pf::ObservationToken late = sheet->addObserver("width", log.observer());
    // The object goes first, then the token is reset; that reset must touch nothing.
    sheet.reset();
    late.reset();
}

TEST(KeyValueObserving, CopiesStartUnobserved)
{
    Sheet sheet;
    Log log;
    pf::ObservationToken token = sheet.addObserver("width", log.observer());
    // A copy takes no observers: writing to it leaves the log empty.
    Sheet copy = sheet;
    copy.setWidth(5);
    EXPECT_TRUE(log.entries.isEmpty());
    EXPECT_FALSE(copy.isObserved());
}

TEST(KeyValueCoding, ReadsAndWritesGoThroughTheClassesAccessors)
{
    auto sheet = std::make_shared<TitledSheet>();
    Log log;
    pf::ObservationToken token = sheet->addObserver("width", log.observer());

    // The integer reaches the double setter through one call: one store, one pair of notices.
    sheet->setValueForKey(Variant(72), "width"); // an integer into a double setter
    EXPECT_EQ(sheet->width(), 72.0);
    EXPECT_EQ(sheet->widthWrites, 1);
    EXPECT_EQ(log.entries, QStringList({"will-width", "did-width"}));
    EXPECT_EQ(sheet->valueForKey("width"), Variant(72.0));
    EXPECT_EQ(sheet->valueForKey("title"), Variant("fixed")); // overridden by the subclass

    // 4 is Corner::Middle's value, and reading it back gives the integer again.
    sheet->setValueForKey(Variant(4), "anchor"); // enumerations travel as their integer value
    EXPECT_EQ(sheet->anchor(), Sheet::Corner::Middle);
    EXPECT_EQ(sheet->valueForKey("anchor"), Variant(4));

    auto child = std::make_shared<Sheet>();
    sheet->setValueForKey(Variant(child), "child");
    // The path is split at dots: child is read on the outer sheet, then title is written on that
    // child.
    sheet->setValueForKeyPath(Variant("Inner"), "child.title");
    EXPECT_EQ(child->title(), "Inner");
    EXPECT_EQ(sheet->valueForKeyPath("child.title"), Variant("Inner"));
    child->setWidth(1);
    // The outer sheet's child has no child of its own, so the read stops at a null.
    EXPECT_EQ(sheet->valueForKeyPath("child.child.width"), Variant()); // a null on the way ends the path
    sheet->setValueForKeyPath(Variant(3), "child.child.width");         // and writes nothing
}

// One key string asked of objects of several classes in turn, as a panel asks a mixed selection, and strings
// of the same characters made anew, or another key built in the same place: each class answers its own.
TEST(KeyValueCoding, AKeyAskedOfSeveralClassesInTurnFindsEachClasssOwn)
{
    TitledSheet titled;
    Sheet plain;
    plain.setTitle("Plain");
    const QString title = QStringLiteral("title");
    // Three rounds, so answers given after both classes have been asked must still match the
    // first.
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(titled.valueForKey(title), Variant("fixed"));
        EXPECT_EQ(plain.valueForKey(title), Variant("Plain"));
        QString built = QStringLiteral("tit");
        built += QStringLiteral("le");
        EXPECT_EQ(titled.valueForKey(built), Variant("fixed"));
        EXPECT_EQ(plain.valueForKey(built), Variant("Plain"));
        // The same string object is turned from "title" into "width", so the key is found by its
        // characters, not by where they are stored.
        built.replace(0, 5, QStringLiteral("width"));
        plain.setWidth(round);
        // In round 0 setWidth(0) returns early because the width is already 0, and the read is
        // still 0.0.
        EXPECT_EQ(plain.valueForKey(built), Variant(double(round)));
        EXPECT_EQ(titled.propertyTable().find(QStringLiteral("summary")), nullptr);
    }
}

TEST(KeyValueCoding, UnknownKeysWrongKindsAndReadOnlyKeysAreLoggedAndIgnored)
{
    Sheet sheet;
    sheet.setWidth(10);
    // Collects the warnings logged from here on.
    WarningCapture warnings;

    EXPECT_EQ(sheet.valueForKey("noSuchKey"), Variant());
    sheet.setValueForKey(Variant(5), "noSuchKey");
    sheet.setValueForKey(Variant("wide"), "width");
    sheet.setValueForKey(Variant(), "width"); // nil for a number
    sheet.setValueForKey(Variant(3), "unitWidth");
    EXPECT_EQ(sheet.valueForKeyPath("width.value"), Variant()); // a number has no keys

    // Six warnings: the unknown key read and written, a string and a null into width, a write to
    // read-only unitWidth, and a path through a number. Width stays 10, and the count stays 1 from
    // the setter above.
    EXPECT_EQ(sheet.width(), 10.0);
    EXPECT_EQ(sheet.widthWrites, 1);
    EXPECT_EQ(warnings.messages().size(), 6);
    EXPECT_TRUE(warnings.contains("noSuchKey"));
    EXPECT_TRUE(warnings.contains("read-only"));
}

TEST(Variant, NumbersCompareByValueAcrossIntegerRealAndBool)
{
    struct Case {
        Variant a, b;
        bool equal;
    };
    const Case cases[] = {
        {Variant(1), Variant(1.0), true},
        {Variant(true), Variant(1), true},
        {Variant(false), Variant(0.0), true},
        {Variant(2), Variant(2.5), false},
        {Variant(0.1 + 0.2), Variant(0.3), false},
        {Variant(std::int64_t(9007199254740993)), Variant(9007199254740992.0), false}, // not rounded to fit
        {Variant(std::numeric_limits<std::int64_t>::max()), Variant(9223372036854775808.0), false},
        {Variant(std::nan("")), Variant(std::nan("")), false},
        {Variant(1), Variant("1"), false},
        {Variant(), Variant(), true},
        {Variant(), Variant(0), false},
        {Variant(pf::Point(1, 2)), Variant(pf::Point(1, 2)), true},
        {Variant(pf::OptionalColor()), Variant(), true},
        {Variant(pf::VariantArray{1, 2.0}), Variant(pf::VariantArray{1.0, 2}), true},
        {Variant(pf::VariantMap{{"k", 1}}), Variant(pf::VariantMap{{"k", true}}), true},
    };
    for (const Case& c : cases) {
        // Both orders are checked so the comparison must be symmetric.
        EXPECT_EQ(c.a == c.b, c.equal) << qPrintable(c.a.description()) << " vs " << qPrintable(c.b.description());
        EXPECT_EQ(c.b == c.a, c.equal) << qPrintable(c.b.description()) << " vs " << qPrintable(c.a.description());
    }

    auto object = std::make_shared<Sheet>();
    EXPECT_EQ(Variant(object), Variant(object));
    // Objects compare by identity: two fresh Sheets with equal contents differ.
    EXPECT_FALSE(Variant(object) == Variant(std::make_shared<Sheet>())); // identity, not contents
}

TEST(Variant, TypedReadsConvertNumbersAndRefuseOtherKinds)
{
    // Reals go to integers by truncation toward zero: 2.9 is 2, -2.9 is -2. Out of range, 1e300
    // gives the int64 maximum, and any non-zero number reads as true.
    EXPECT_EQ(Variant(2.9).get<int>(), 2);
    EXPECT_EQ(Variant(-2.9).get<int>(), -2);
    EXPECT_EQ(Variant(1e300).get<std::int64_t>(), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(Variant(0.5).get<bool>(), true);
    // A string or a rect asked for a number or a point reads as nullopt.
    EXPECT_EQ(Variant("x").get<double>(), std::nullopt);
    EXPECT_EQ(Variant(pf::Rect(0, 0, 1, 1)).get<pf::Point>(), std::nullopt);
    // A null reads as an empty string rather than as a failed read.
    EXPECT_EQ(Variant().get<QString>(), QString());
    using ColorRead = std::optional<pf::OptionalColor>; // read, and the colour read (nil is a valid colour)
    // A null is a valid colour, the empty one; the integer 1 is no colour, so that read fails.
    EXPECT_EQ(Variant().get<pf::OptionalColor>(), ColorRead(pf::OptionalColor()));
    EXPECT_EQ(Variant(pf::Color::white()).get<pf::OptionalColor>(), ColorRead(pf::Color::white()));
    EXPECT_EQ(Variant(1).get<pf::OptionalColor>(), ColorRead());
    // A number does not turn into text.
    EXPECT_EQ(Variant(3).toString(), QString());

    auto titled = std::make_shared<TitledSheet>();
    // A shared pointer reads as its base class, but a plain Sheet does not read as a TitledSheet.
    EXPECT_EQ(Variant(titled).get<std::shared_ptr<Sheet>>(), std::shared_ptr<Sheet>(titled));
    EXPECT_EQ(Variant(std::make_shared<Sheet>()).get<std::shared_ptr<TitledSheet>>(), std::nullopt);
}

} // namespace
