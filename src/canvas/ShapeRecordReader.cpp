#include "canvas/ShapeRecordReader.h"

#include "model/Composition.h"
#include "model/Connection.h"
#include "model/StickyDefaults.h"
#include "model/StoredNumbers.h"
#include "platform/foundation/Identifier.h"
#include "platform/foundation/ThreadDictionary.h"

#include <cmath>

namespace {

const QString imageIdentifierKey = QStringLiteral("imageIdentifier");

// A fresh identifier for the entry's, filed old -> fresh.
QString freshIdentifierFor(const pf::Value& entry, QHash<QString, QString>& fresh)
{
    const QString renewed = pf::newIdentifier();
    if (const QString& old = entry.stringForKey(u"identifier"); !old.isEmpty())
        fresh.insert(old, renewed);
    return renewed;
}

// Gives the entry, and every child of a group at any depth, a fresh identifier, filing old -> fresh. The
// children need theirs too: two pastes of one group would otherwise register the same identifiers twice.
// A picture stored under another name here is named by that one.
void renewIdentifiers(pf::Value& entry, QHash<QString, QString>& fresh, const QHash<QString, QString>& renamedImages)
{
    if (!entry.isDictionary())
        return;
    entry.set(QStringLiteral("identifier"), freshIdentifierFor(entry, fresh));
    if (const auto image = renamedImages.constFind(entry.stringForKey(imageIdentifierKey)); image != renamedImages.cend())
        entry.set(imageIdentifierKey, *image);
    if (!entry.objectForKey(u"children").isArray())
        return;
    pf::Value::Array children = entry.objectForKey(u"children").asArray();
    for (pf::Value& child : children)
        renewIdentifiers(child, fresh, renamedImages);
    entry.set(QStringLiteral("children"), pf::Value(std::move(children)));
}

void collectImageIdentifiers(const pf::Value& entry, QSet<QString>& found)
{
    if (const pf::Value& image = entry.objectForKey(imageIdentifierKey); image.isString())
        found.insert(image.asString());
    for (const pf::Value& child : entry.objectForKey(u"children").asArray())
        collectImageIdentifiers(child, found);
}

// Only shapes a document may hold come from a record: no page, selection object or rubber band.
bool isPastable(const Shape& shape)
{
    return !dynamic_cast<const Composition*>(&shape) && !shape.isManipulator() && !shape.isLasso();
}

// Within the place a user may type or script: a frame of 1e308 would make every later sum over it (a
// fitted page, a selection's frame) infinite. NaN and infinity fail the comparison too. A negative size
// is kept: a shape drawn up or left stores one.
bool isWithinDisplayLimit(const pf::Rect& f)
{
    const double limit = Shape::displayFrameLimit;
    for (const double v : {f.minX(), f.minY(), f.maxX(), f.maxY()})
        if (!(std::fabs(v) <= limit))
            return false;
    return true;
}

// The frames an entry and its nested children state, before a shape is built: the stored-geometry reader
// reads a NaN or an infinity as 0, which would make such a frame a small one. A frame given must be four
// finite numbers.
bool statesFramesWithinDisplayLimit(const pf::Value& entry)
{
    const pf::Value& frame = entry.objectForKey(u"frame");
    if (!frame.isNull()) {
        const std::optional<pf::Rect> stated = frame.isString() ? pf::parseRectStrictly(frame.asString()) : std::nullopt;
        if (!stated || !isWithinDisplayLimit(*stated))
            return false;
    }
    for (const pf::Value& child : entry.objectForKey(u"children").asArray())
        if (!statesFramesWithinDisplayLimit(child))
            return false;
    return true;
}

} // namespace

bool isWithinDisplayLimit(const Shape& shape)
{
    if (!isWithinDisplayLimit(shape.frame()))
        return false;
    if (const auto* parent = dynamic_cast<const Parent*>(&shape))
        for (const auto& child : parent->children())
            if (!isWithinDisplayLimit(*child))
                return false;
    return true;
}

QString beyondDisplayLimit(std::size_t entry)
{
    return QStringLiteral("entry %1 has a frame that is not finite or lies beyond %2 points")
        .arg(entry)
        .arg(Shape::displayFrameLimit, 0, 'g', 3);
}

QSet<QString> imageIdentifiersInRecord(const pf::ShapeRecord& record)
{
    QSet<QString> found;
    for (const pf::Value& entry : record.shapes)
        collectImageIdentifiers(entry, found);
    return found;
}

PastedShapes buildShapesFromRecord(const pf::ShapeRecord& record, const std::shared_ptr<Composition>& page,
                                   const QHash<QString, QString>& renamedImages)
{
    PastedShapes pasted;
    if (!page)
        return pasted;
    const pf::ThreadValueScope scope(QString::fromLatin1(pf::TlsCompositionKey), pf::Variant(page));
    pasted.freshIdentifiers.reserve(qsizetype(record.shapes.size()));
    for (std::size_t i = 0; i < record.shapes.size(); ++i) {
        const pf::Value& stored = record.shapes[i];
        if (!statesFramesWithinDisplayLimit(stored)) {
            pasted.skipped << beyondDisplayLimit(i);
            continue;
        }
        // A shape with no children, whose picture keeps its name, is read from the record's own entry and
        // takes its fresh identifier once made: renaming a copy of the entry first was a tenth of a paste.
        // A group's children are registered as it is read, so a group is read from a renamed copy.
        const bool plain = !stored.objectForKey(u"children").isArray()
            && !renamedImages.contains(stored.stringForKey(imageIdentifierKey));
        pf::Value renamed;
        if (!plain) {
            renamed = stored;
            renewIdentifiers(renamed, pasted.freshIdentifiers, renamedImages);
        }
        const pf::Value& entry = plain ? stored : renamed;
        auto shape = StickyDefaults::doWithoutStickySettingOrGetting([&] { return Shape::fromPlist(entry); });
        if (plain && shape)
            shape->setIdentifier(freshIdentifierFor(stored, pasted.freshIdentifiers));
        if (const QString unusable = shape ? QString() : unusableStoredNumber(entry); !unusable.isEmpty()) {
            pasted.skipped << QStringLiteral("entry %1: %2").arg(i).arg(unusable);
            continue;
        }
        if (!shape || !isPastable(*shape)) {
            pasted.skipped << QStringLiteral("entry %1 (\"%2\") is not a shape a page can hold")
                                  .arg(i)
                                  .arg(entry.stringForKey(u"className").left(200));
            // A group's children registered while it was built.
            if (shape)
                page->deregisterShape(shape);
            continue;
        }
        if (!isWithinDisplayLimit(*shape)) {
            pasted.skipped << beyondDisplayLimit(i);
            page->deregisterShape(shape);
            continue;
        }
        pasted.shapes.push_back(std::move(shape));
        pasted.peers << (record.peerIds.isEmpty() ? QString() : record.peerIds[qsizetype(i)]);
    }
    return pasted;
}

QStringList addRecordConnections(const pf::ShapeRecord& record, const QHash<QString, QString>& freshIdentifiers,
                                 Composition& page)
{
    QStringList skipped;
    for (std::size_t i = 0; i < record.connections.size(); ++i) {
        pf::Value entry = record.connections[i];
        const QString shapeId = freshIdentifiers.value(entry.stringForKey(u"shapeIdentifier"));
        const QString pointerId = freshIdentifiers.value(entry.stringForKey(u"pointerIdentifier"));
        // Any other end would pin a connector to nothing.
        if (shapeId.isEmpty() || pointerId.isEmpty() || shapeId == pointerId) {
            skipped << QStringLiteral("connection %1 does not join two pasted shapes").arg(i);
            continue;
        }
        entry.set(QStringLiteral("shapeIdentifier"), shapeId);
        entry.set(QStringLiteral("pointerIdentifier"), pointerId);
        if (QString refusal; !Connection::fromPlist(entry, page, &refusal))
            skipped << QStringLiteral("connection %1 %2").arg(i).arg(refusal);
    }
    return skipped;
}
