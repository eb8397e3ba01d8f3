// Bindings: a control follows "first.rest" as its first object changes and as the value changes, shows
// transformed values, and writes edits back through the path. A set may defer the value's changes and
// apply them together.
#include "platform/foundation/Object.h"
#include "platform/kit/Binding.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// A model whose single integer property "count" is listed in a property table built on the base
// Object table, so a binding can find it by name.
class Model : public pf::Object {
public:
    std::int64_t count() const { return count_; }
    void setCount(std::int64_t count)
    {
        // The notice is made before count_ changes and lives until the function returns, so it
        // spans the assignment.
        pf::ChangeNotice notice(*this, QStringLiteral("count"));
        count_ = count;
    }
    static const pf::PropertyTable& properties()
    {
        // The table is built once, on the first call, as a function-local static.
        static const pf::PropertyTable table = [] {
            pf::PropertyTable t(&pf::Object::properties());
            t.add(QStringLiteral("count"), &Model::count, &Model::setCount);
            return t;
        }();
        return table;
    }
    // The virtual hook returns the static table, so a lookup through a base reference finds
    // "count".
    const pf::PropertyTable& propertyTable() const override { return properties(); }

private:
    std::int64_t count_ = 0;
};

// An owner whose "model" changes, as a panel's selection does.
class Owner : public pf::Object {
public:
    std::shared_ptr<Model> model;
    // The notice spans the swap of the model pointer, which is what lets a binding see that the
    // first key's object has changed.
    void setModel(std::shared_ptr<Model> m)
    {
        pf::ChangeNotice notice(*this, QStringLiteral("model"));
        model = std::move(m);
    }
    const pf::PropertyTable& propertyTable() const override
    {
        static const pf::PropertyTable table = [] {
            pf::PropertyTable t(&pf::Object::properties());
            t.add(QStringLiteral("model"),
                  pf::Property{[](const pf::Object& o) { return pf::Variant(static_cast<const Owner&>(o).model); }, {}});
            return t;
        }();
        return table;
    }
};

class Doubling : public pf::ValueTransformer {
public:
    explicit Doubling(bool reverse) : reverse_(reverse) {}
    // Forward doubles the value; reverse halves it with integer division, so 12 becomes 6.
    pf::Variant transformedValue(const pf::Variant& v) const override { return pf::Variant(v.toInt() * 2); }
    bool allowsReverseTransformation() const override { return reverse_; }
    pf::Variant reverseTransformedValue(const pf::Variant& v) const override { return pf::Variant(v.toInt() / 2); }

private:
    bool reverse_;
};

TEST(BindingTest, FollowsTheObjectAndTheValue)
{
    Owner owner;
    std::vector<pf::Variant> shown;
    // The callback runs once at construction with a null value, because no model is set yet.
    pf::Binding binding(owner, QStringLiteral("model.count"), [&](const pf::Variant& v) { shown.push_back(v); });
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(shown.back().isNull());

    auto first = std::make_shared<Model>();
    first->setCount(3);
    owner.setModel(first);
    EXPECT_EQ(shown.back(), pf::Variant(3));
    first->setCount(4);
    EXPECT_EQ(shown.back(), pf::Variant(4));

    auto second = std::make_shared<Model>();
    owner.setModel(second);
    // Moving to a new model shows that model's count, 0, at once.
    EXPECT_EQ(shown.back(), pf::Variant(0));
    const std::size_t seen = shown.size();
    // The old model's changes no longer reach the callback.
    first->setCount(9); // no longer bound
    EXPECT_EQ(shown.size(), seen);

    // The write goes through the path to the current model, and its new value comes back to the
    // callback.
    binding.write(pf::Variant(7));
    EXPECT_EQ(second->count(), 7);
    EXPECT_EQ(shown.back(), pf::Variant(7));
    owner.setModel(nullptr);
    binding.write(pf::Variant(8)); // no object on the way: nothing written
    EXPECT_EQ(second->count(), 7);
}

TEST(BindingTest, ValuesPassThroughNamedTransformers)
{
    pf::setValueTransformer(std::make_shared<Doubling>(true), QStringLiteral("Doubling"));
    pf::setValueTransformer(std::make_shared<Doubling>(false), QStringLiteral("OneWayDoubling"));
    Owner owner;
    owner.setModel(std::make_shared<Model>());
    owner.model->setCount(5);
    pf::Variant shown;
    // The callback sees 5 doubled. A write of 12 is halved to 6 before it is stored.
    pf::Binding twoWay(owner, QStringLiteral("model.count"), [&](const pf::Variant& v) { shown = v; },
                       QStringLiteral("Doubling"));
    EXPECT_EQ(shown, pf::Variant(10));
    twoWay.write(pf::Variant(12));
    EXPECT_EQ(owner.model->count(), 6);

    pf::Binding oneWay(owner, QStringLiteral("model.count"), [](const pf::Variant&) {},
                       QStringLiteral("OneWayDoubling"));
    // This transformer does not allow the reverse, so the write stores nothing and the count stays
    // 6.
    oneWay.write(pf::Variant(40));
    EXPECT_EQ(owner.model->count(), 6);
    // Transformers are registered by name for the whole program; setting null removes them, so
    // later lookups by those names find nothing.
    pf::setValueTransformer(nullptr, QStringLiteral("Doubling"));
    pf::setValueTransformer(nullptr, QStringLiteral("OneWayDoubling"));
    EXPECT_FALSE(pf::valueTransformerForName(QStringLiteral("Doubling")));
}

// A panel's set applies its values' changes when its owner asks, once for any number of them; a new
// object at the path's first key, and a binding made or refreshed, show at once.
TEST(BindingTest, ADeferringSetAppliesTheChangedBindingsTogether)
{
    Owner owner;
    owner.setModel(std::make_shared<Model>());
    pf::BindingSet set;
    int scheduled = 0;
    // The function given here is called when a change arrives, and the set holds the change until
    // applyChanges runs.
    set.deferChanges([&] { ++scheduled; });
    std::vector<pf::Variant> counts;
    int models = 0;
    set.bind(owner, QStringLiteral("model.count"), [&](const pf::Variant& v) { counts.push_back(v); });
    // This binding's callback only counts how often it runs.
    set.bind(owner, QStringLiteral("model"), [&](const pf::Variant&) { ++models; });
    ASSERT_EQ(counts, std::vector{pf::Variant(0)});

    owner.model->setCount(1);
    owner.model->setCount(2);
    EXPECT_EQ(counts.size(), 1u) << "nothing shown before the owner applies";
    // At least one call is required; the number of scheduling calls is not fixed.
    EXPECT_GE(scheduled, 1);
    set.applyChanges();
    EXPECT_EQ(counts, (std::vector{pf::Variant(0), pf::Variant(2)})) << "the last value, once";
    // The model object itself did not change, so its binding is not applied again.
    EXPECT_EQ(models, 1) << "an unchanged binding is not applied again";
    set.applyChanges();
    EXPECT_EQ(counts.size(), 2u);

    owner.model->setCount(3);
    // After refreshAll, the next applyChanges shows the current count, 3.
    set.refreshAll();
    set.applyChanges();
    EXPECT_EQ(counts, (std::vector{pf::Variant(0), pf::Variant(2), pf::Variant(3)})) << "a refresh applied it";

    auto next = std::make_shared<Model>();
    next->setCount(8);
    // Replacing the object at the path's first key does not wait for applyChanges: the count
    // binding shows 8 and the model binding runs again.
    owner.setModel(next);
    EXPECT_EQ(counts.back(), pf::Variant(8)) << "a new object shows at once";
    EXPECT_EQ(models, 3) << "made, refreshed, moved";

    // Dropping the set with a change pending leaves nothing to apply.
    next->setCount(9);
    // clear drops the bindings together with their pending change, so the later applyChanges shows
    // nothing new.
    set.clear();
    set.applyChanges();
    EXPECT_EQ(counts.back(), pf::Variant(8));
}

} // namespace
