/*
 * Turns the editor's shape record into a property list, and checks the property lists read from a
 * pasteboard before they are used: shape records, style records and library entries. Each reader
 * first requires a dictionary holding only finite numbers (isSoundDictionary), then checks the
 * keys it knows, refusing through refuse with a reason in errorOut. Keys it does not know pass
 * unchecked. readShapeRecord builds a ShapeRecord from the checked parts. The other two hand back
 * the list itself, and readShapeInfo leans on parseRectStrictly for its frame string.
 */
#include "platform/kit/PasteboardRecords.h"

#include <cmath>
#include <string>

namespace pf {

namespace {

// Sets the reason only when the caller gave a place for it, and yields an empty optional, so a
// reader can refuse and return in one statement.
std::nullopt_t refuse(QString* errorOut, const QString& why)
{
    if (errorOut)
        *errorOut = why;
    return std::nullopt;
}

// Numbers nested anywhere must be finite: the property-list reader drops non-finite reals, but a value
// built in memory may still carry one.
bool allNumbersFinite(const Value& v)
{
    // Only reals are tested; arrays and dictionaries are walked to any depth, so a non-finite real
    // nested in a shape's dictionary refuses the whole record.
    if (v.isReal())
        return std::isfinite(v.doubleValue());
    for (const Value& item : v.asArray())
        if (!allNumbersFinite(item))
            return false;
    for (const auto& [key, item] : v.asDictionary())
        if (!allNumbersFinite(item))
            return false;
    return true;
}

// The first checks of every record: a dictionary, with finite numbers only.
bool isSoundDictionary(const Value& plist, const QString& what, QString* errorOut)
{
    // Answers a bool rather than an optional: the callers return their own empty result. The
    // message names the kind of record, e.g. "the style record is not a dictionary".
    if (!plist.isDictionary()) {
        refuse(errorOut, QStringLiteral("the %1 is not a dictionary").arg(what));
        return false;
    }
    if (!allNumbersFinite(plist)) {
        refuse(errorOut, QStringLiteral("the %1 holds a number that is not finite").arg(what));
        return false;
    }
    return true;
}

bool isNonEmptyString(const Value& v)
{
    return v.isString() && !v.asString().isEmpty();
}

} // namespace

Value ShapeRecord::toPropertyList() const
{
    // The three lists are always written, even when empty; the pictures key and a picture's type
    // appear only when there is something to put under them.
    Value record = Value::dictionary();
    Value shapeList = Value::array();
    for (const Value& shape : shapes)
        shapeList.append(shape);
    Value peers = Value::array();
    for (const QString& id : peerIds)
        peers.append(id);
    Value connectionList = Value::array();
    for (const Value& connection : connections)
        connectionList.append(connection);
    record.set(QStringLiteral("shapes"), shapeList);
    record.set(QStringLiteral("peerIds"), peers);
    record.set(QStringLiteral("connections"), connectionList);
    if (!images.empty()) {
        Value pictures = Value::dictionary();
        for (const auto& [identifier, picture] : images) {
            Value entry = Value::dictionary();
            entry.set(QStringLiteral("data"), picture.data);
            if (!picture.type.isEmpty())
                entry.set(QStringLiteral("type"), picture.type);
            pictures.set(identifier, entry);
        }
        record.set(QStringLiteral("images"), pictures);
    }
    return record;
}

std::optional<ShapeRecord> readShapeRecord(const Value& plist, QString* errorOut)
{
    if (!isSoundDictionary(plist, QStringLiteral("shape record"), errorOut))
        return std::nullopt;
    // The list of shapes is the one required part; peer identifiers, connections and pictures may
    // be absent (null) but must have the right form when present.
    const Value& shapes = plist.objectForKey(u"shapes");
    if (!shapes.isArray())
        return refuse(errorOut, QStringLiteral("the shape record has no list of shapes"));
    ShapeRecord record;
    for (std::size_t i = 0; i < shapes.asArray().size(); ++i) {
        const Value& shape = shapes.at(i);
        // Every shape must be a dictionary with a non-empty class name, and any identifier must be
        // text; the message gives the shape's position, e.g. "shape 2".
        if (!shape.isDictionary() || !isNonEmptyString(shape.objectForKey(u"className")))
            return refuse(errorOut, QStringLiteral("shape %1 of the record is not a shape with a class name").arg(i));
        const Value& id = shape.objectForKey(u"identifier");
        if (!id.isNull() && !id.isString())
            return refuse(errorOut, QStringLiteral("shape %1 of the record has an identifier that is not text").arg(i));
        record.shapes.push_back(shape);
    }
    const Value& peers = plist.objectForKey(u"peerIds");
    if (!peers.isNull() && !peers.isArray())
        return refuse(errorOut, QStringLiteral("the shape record's peer identifiers are not a list"));
    for (const Value& peer : peers.asArray()) {
        if (!peer.isString())
            return refuse(errorOut, QStringLiteral("a peer identifier of the shape record is not text"));
        record.peerIds.append(peer.asString());
    }
    // Peer identifiers pair with shapes by position. A list of another length (three identifiers
    // for two shapes, say) is dropped whole rather than refused.
    if (std::size_t(record.peerIds.size()) != record.shapes.size())
        record.peerIds.clear();
    const Value& connections = plist.objectForKey(u"connections");
    if (!connections.isNull() && !connections.isArray())
        return refuse(errorOut, QStringLiteral("the shape record's connections are not a list"));
    for (std::size_t i = 0; i < connections.asArray().size(); ++i) {
        const Value& connection = connections.at(i);
        if (!connection.isDictionary())
            return refuse(errorOut, QStringLiteral("connection %1 of the record is not a dictionary").arg(i));
        // Both ends of a connection are optional, but each must be text when present.
        for (const char16_t* key : {u"shapeIdentifier", u"pointerIdentifier"}) {
            const Value& end = connection.objectForKey(key);
            if (!end.isNull() && !end.isString())
                return refuse(errorOut, QStringLiteral("connection %1 of the record names an end that is not text").arg(i));
        }
        record.connections.push_back(connection);
    }
    const Value& images = plist.objectForKey(u"images");
    if (!images.isNull() && !images.isDictionary())
        return refuse(errorOut, QStringLiteral("the shape record's pictures are not a dictionary"));
    for (const auto& [identifier, picture] : images.asDictionary()) {
        const Value& data = picture.objectForKey(u"data");
        const Value& type = picture.objectForKey(u"type");
        // A picture needs non-empty bytes; its type is optional text. The identifier in the
        // message is cut to 200 characters, so a huge key cannot swell the error.
        if (!picture.isDictionary() || !data.isData() || data.asData().isEmpty() || (!type.isNull() && !type.isString()))
            return refuse(errorOut, QStringLiteral("the shape record's picture \"%1\" is not picture bytes").arg(identifier.left(200)));
        record.images[identifier] = RecordPicture{data.asData(), type.asString()};
    }
    return record;
}

std::optional<Value> readStyleRecord(const Value& plist, QString* errorOut)
{
    if (!isSoundDictionary(plist, QStringLiteral("style record"), errorOut))
        return std::nullopt;
    // Font name and colour must be text when present, and the size must be a number above zero.
    // The list is handed back as given, unknown keys included.
    for (const char16_t* key : {u"textColor", u"textFontName"}) {
        const Value& v = plist.objectForKey(key);
        if (!v.isNull() && !v.isString())
            return refuse(errorOut, QStringLiteral("the style record's %1 is not text").arg(QString::fromUtf16(key)));
    }
    const Value& size = plist.objectForKey(u"textFontSize");
    if (!size.isNull() && (!size.isNumber() || !(size.doubleValue() > 0)))
        return refuse(errorOut, QStringLiteral("the style record's text size is not a positive number"));
    return plist;
}

std::optional<Value> readShapeInfo(const Value& plist, QString* errorOut)
{
    if (!isSoundDictionary(plist, QStringLiteral("library entry"), errorOut))
        return std::nullopt;
    // A library entry must name a class; a frame, when present, must be a string that
    // parseRectStrictly accepts.
    if (!isNonEmptyString(plist.objectForKey(u"className")))
        return refuse(errorOut, QStringLiteral("the library entry names no class"));
    const Value& frame = plist.objectForKey(u"frame");
    if (!frame.isNull() && (!frame.isString() || !parseRectStrictly(frame.asString())))
        return refuse(errorOut, QStringLiteral("the library entry's frame is not a rect"));
    return plist;
}

// Accepts exactly "{{x, y}, {w, h}}", with white space allowed around every token and at the end
// and nothing else after it. For example, "{{0, 10.5}, {-3, 4}}" gives Rect(0, 10.5, -3, 4).
std::optional<Rect> parseRectStrictly(const QString& text)
{
    // Read by hand: a paste reads a frame a shape, and a pattern match cost a tenth of building it.
    const QChar* at = text.constData();
    const QChar* const end = at + text.size();
    const auto skipSpace = [&] {
        while (at != end && at->isSpace())
            ++at;
    };
    const auto take = [&](char16_t c) {
        skipSpace();
        if (at == end || *at != c)
            return false;
        ++at;
        return true;
    };
    // Everything up to white space or punctuation must be one finite number.
    const auto number = [&](double& value) {
        skipSpace();
        std::string token;
        // A token runs to white space, a comma or a brace. Any character outside ASCII refuses the
        // rect at once rather than being passed to the number parser.
        for (; at != end && !at->isSpace() && *at != u',' && *at != u'{' && *at != u'}'; ++at) {
            if (at->unicode() > 0x7f)
                return false;
            token.push_back(char(at->unicode()));
        }
        const char* begin = token.data();
        const char* const stopAt = begin + token.size();
        // parseDouble takes no sign; a leading minus is ours to read.
        const bool negative = begin != stopAt && *begin == '-';
        const char* stop = nullptr;
        // The whole token must be consumed, so "12px" is refused, and the value must be finite.
        if (!detail::parseDouble(begin + (negative ? 1 : 0), stopAt, value, &stop) || stop != stopAt || !std::isfinite(value))
            return false;
        if (negative)
            value = -value;
        return true;
    };
    double v[4];
    // The chain stops at the first failed step, so v is only used when read is true.
    const bool read = take(u'{') && take(u'{') && number(v[0]) && take(u',') && number(v[1]) && take(u'}') &&
                      take(u',') && take(u'{') && number(v[2]) && take(u',') && number(v[3]) && take(u'}') &&
                      take(u'}');
    // Trailing white space is allowed; any other leftover character refuses the rect.
    skipSpace();
    if (!read || at != end)
        return std::nullopt;
    return Rect(v[0], v[1], v[2], v[3]);
}

} // namespace pf
