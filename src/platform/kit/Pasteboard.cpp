/*
 * Maps the program's pasteboard types to MIME formats and carries content between
 * PasteboardContent and the system clipboard. A writer declares its types and fills them with
 * bytes, lazy providers, property lists, a colour or file paths. makeMimeData then builds a
 * PromisingMimeData whose providers run only when a format is first read. Pasteboard::write puts
 * that object on the clipboard and starts decoding each property-list type on worker threads,
 * keying the results to that very object. Reads through the general pasteboard use those results
 * while the clipboard still holds the object, and otherwise decode the bytes themselves. Readers
 * also accept several picture, colour and file-list encodings, and check shape records.
 */
#include "platform/kit/Pasteboard.h"

#include "platform/foundation/PropertyList.h"
#include "platform/graphics/PdfPicture.h"

#include <QClipboard>
#include <QColor>
#include <QFileInfo>
#include <QGuiApplication>
#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QMimeData>
#include <QPointer>
#include <QUrl>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <future>
#include <system_error>

namespace pf {

namespace {

// A type with no standard MIME mapping is written as this prefix plus its name, and read back by
// stripping the prefix; for example, "foo" becomes "application/x-foo".
const QString recordPrefix = QStringLiteral("application/x-");
const QString pngMime = QStringLiteral("image/png");
const QString tiffMime = QStringLiteral("image/tiff");
const QString colorMime = QStringLiteral("application/x-color"); // the desktop's colour drag type
// Qt's colour keeps 16 bits a channel; this one carries our colour string exactly beside it.
const QString exactColorMime = QStringLiteral("application/x-quorvel-color");
const QString uriListMime = QStringLiteral("text/uri-list");
const QString jpegMime = QStringLiteral("image/jpeg");
const QString bmpMime = QStringLiteral("image/bmp");
const QString gifMime = QStringLiteral("image/gif");
const QString webpMime = QStringLiteral("image/webp");
// GNOME's file managers put this beside the URI list; some programs offer it alone.
const QString copiedFilesMime = QStringLiteral("x-special/gnome-copied-files");

// Mime data whose promised formats are made when first read. Each is listed, in its place, from the start
// (an empty placeholder), so readers see every type the writer declared.
class PromisingMimeData : public QMimeData {
public:
    // This is shared with the content's kept_, so keptByThisProgram can recover it for as long as
    // the clipboard holds this object.
    std::shared_ptr<const PasteboardKept> kept;

    void promise(const QString& mimeType, PasteboardContent::Promise promise)
    {
        // The empty placeholder is never handed out, because retrieveData checks promised_ before
        // falling back to QMimeData.
        setData(mimeType, QByteArray());
        promised_[mimeType] = std::move(promise);
    }

    // Asked again at each request of another program: a promise that can no longer be kept is withdrawn.
    QStringList formats() const override
    {
        QStringList all = QMimeData::formats();
        // A format that has already been made stays listed even if its availability check now
        // fails, since its bytes are held in made_.
        all.removeIf([this](const QString& format) {
            const auto promised = promised_.find(format);
            return promised != promised_.end() && !made_.contains(format) && !canKeep(promised->second);
        });
        return all;
    }

protected:
    QVariant retrieveData(const QString& mimeType, QMetaType type) const override
    {
        const auto promised = promised_.find(mimeType);
        if (promised == promised_.end())
            return QMimeData::retrieveData(mimeType, type);
        auto made = made_.find(mimeType);
        if (made == made_.end()) {
            // An unavailable promise that was never made yields an empty QVariant. Once made, the
            // bytes are cached in made_ (mutable because this method is const), so each provider
            // runs at most once per type.
            if (!canKeep(promised->second))
                return QVariant();
            made = made_.emplace(mimeType, promised->second.make()).first;
        }
        return made->second;
    }

private:
    // A promise with no availability check can always be kept.
    static bool canKeep(const PasteboardContent::Promise& promise) { return !promise.available || promise.available(); }

    std::map<QString, PasteboardContent::Promise> promised_;
    mutable std::map<QString, QByteArray> made_;
};

// One URL a line, CRLF or LF; lines starting with "#" are comments.
QList<QUrl> uriListUrls(const QByteArray& data)
{
    QList<QUrl> urls;
    // Splitting on LF and then trimming also strips a trailing CR, so CRLF and LF lists read the
    // same.
    for (const QByteArray& raw : data.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (!line.isEmpty() && !line.startsWith('#'))
            urls.append(QUrl::fromEncoded(line, QUrl::StrictMode));
    }
    return urls;
}

// "copy" or "cut", then one URL a line.
QList<QUrl> copiedFileUrls(const QByteArray& data)
{
    QList<QUrl> urls;
    const QList<QByteArray> lines = data.split('\n');
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        if (!line.isEmpty())
            urls.append(QUrl::fromEncoded(line, QUrl::StrictMode));
    }
    if (lines.isEmpty() || (lines[0].trimmed() != "copy" && lines[0].trimmed() != "cut"))
        urls.clear();
    return urls;
}

bool isUnitChannel(double v)
{
    // A NaN or infinite value fails isfinite, and a channel outside 0 to 1, such as 1.2, also
    // fails.
    return std::isfinite(v) && v >= 0 && v <= 1;
}

OptionalColor parseExactColor(const QByteArray& text)
{
    // There must be exactly four colon-separated fields, and each must parse to its very end. So
    // "0.5:0:1:1" gives Color(0.5, 0, 1, 1), while "0.5:0:1" and "0.5x:0:1:1" both give nothing.
    const QList<QByteArray> parts = text.split(':');
    if (parts.size() != 4)
        return std::nullopt;
    double v[4];
    for (int i = 0; i < 4; ++i) {
        const QByteArray part = parts[i].trimmed();
        const char* stop = nullptr;
        if (part.isEmpty() || !detail::parseDouble(part.constData(), part.constData() + part.size(), v[i], &stop)
            || stop != part.constData() + part.size() || !isUnitChannel(v[i]))
            return std::nullopt;
    }
    return Color(v[0], v[1], v[2], v[3]);
}

QByteArray exactColorText(const Color& c)
{
    // The text is red:green:blue:alpha, the layout parseExactColor reads.
    return QStringLiteral("%1:%2:%3:%4")
        .arg(detail::formatReal(c.red), detail::formatReal(c.green), detail::formatReal(c.blue),
             detail::formatReal(c.alpha))
        .toUtf8();
}

// The property lists of the content this program last put on the clipboard, each being read back from its
// bytes on another thread: the same result a read at paste time would give, ready by then. Kept while the
// clipboard holds that very content (the pointer clears when the clipboard lets go of it).
struct ListRead {
    // This holds the result of reading the bytes, whether it succeeded or failed;
    // propertyListForType reports its error text.
    PropertyListReadResult list;
    // A shape record's list checked (readShapeRecord), when it was read.
    std::optional<ShapeRecord> record;
    // This is filled by readShapeRecord only when record was attempted.
    QString recordError;
};

ListRead readList(const QString& type, const QByteArray& bytes)
{
    ListRead read{readPropertyList(bytes), std::nullopt, {}};
    if (type == PasteboardType::shape && read.list.ok())
        read.record = readShapeRecord(*read.list.value, &read.recordError);
    return read;
}

struct ListsReadAhead {
    // Because this is a QPointer, it reads null once the clipboard deletes the object, so
    // read-ahead results for replaced content never match.
    QPointer<const QMimeData> mime;
    std::map<QString, std::shared_future<ListRead>> reads;
};

ListsReadAhead& listsReadAhead()
{
    static ListsReadAhead lists;
    return lists;
}

// What was read ahead of the type, when the clipboard still holds the content this program wrote; else null.
const ListRead* readAheadOf(const QString& type, bool general, const QMimeData* current)
{
    const ListsReadAhead& ahead = listsReadAhead();
    // A read-ahead result counts only for the general pasteboard whose current data is the very
    // object written. get() blocks until the worker finishes, and the pointer stays valid until
    // the next write replaces the map.
    const auto found = general && ahead.mime && ahead.mime == current ? ahead.reads.find(type) : ahead.reads.end();
    return found != ahead.reads.end() ? &found->second.get() : nullptr;
}

} // namespace

QString mimeTypeForPasteboardType(const QString& type)
{
    if (type == PasteboardType::png)
        return pngMime;
    if (type == PasteboardType::tiff)
        return tiffMime;
    if (type == PasteboardType::color)
        return colorMime;
    if (type == PasteboardType::fileNames)
        return uriListMime;
    if (type == PasteboardType::jpeg)
        return jpegMime;
    if (type == PasteboardType::bmp)
        return bmpMime;
    if (type == PasteboardType::gif)
        return gifMime;
    if (type == PasteboardType::webp)
        return webpMime;
    return recordPrefix + type;
}

QString pasteboardTypeForMimeType(const QString& mime)
{
    if (mime == pngMime)
        return PasteboardType::png;
    if (mime == tiffMime)
        return PasteboardType::tiff;
    // Both the desktop colour format and the exact string map to the colour type, and both
    // file-list formats map to fileNames.
    if (mime == colorMime || mime == exactColorMime)
        return PasteboardType::color;
    if (mime == uriListMime || mime == copiedFilesMime)
        return PasteboardType::fileNames;
    if (mime == jpegMime)
        return PasteboardType::jpeg;
    if (mime == bmpMime)
        return PasteboardType::bmp;
    if (mime == gifMime)
        return PasteboardType::gif;
    if (mime == webpMime)
        return PasteboardType::webp;
    // colorMime and exactColorMime also start with the prefix, but they are matched above, so they
    // never become raw types. A bare "application/x-" gives an empty type.
    if (mime.startsWith(recordPrefix) && mime.size() > recordPrefix.size())
        return mime.mid(recordPrefix.size());
    return {};
}

const QStringList& pictureTypes()
{
    // This order is the order of preference that firstDecodablePicture follows.
    static const QStringList types = {PasteboardType::png, PasteboardType::tiff, PasteboardType::jpeg,
                                      PasteboardType::gif,  PasteboardType::bmp,  PasteboardType::webp};
    return types;
}

QString pictureTypeForData(const QByteArray& bytes)
{
    // PDF is recognised by isPdfData before Qt's image readers see the bytes. Any format name
    // outside the table below gives an empty type.
    if (isPdfData(bytes))
        return PasteboardType::pdf;
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    const QByteArray format = QImageReader::imageFormat(&buffer);
    static const std::pair<const char*, const QString*> types[] = {
        {"png", &PasteboardType::png}, {"tiff", &PasteboardType::tiff}, {"jpeg", &PasteboardType::jpeg},
        {"gif", &PasteboardType::gif}, {"bmp", &PasteboardType::bmp},   {"webp", &PasteboardType::webp}};
    for (const auto& [name, type] : types)
        if (format == name)
            return *type;
    return {};
}

QString lowercasedPathExtension(const QString& path)
{
    return QFileInfo(path).suffix().toLower();
}

PasteboardContent::PasteboardContent(QStringList declaredTypes) : declared_(std::move(declaredTypes))
{
    // Removing duplicates means makeMimeData writes each declared type only once.
    declared_.removeDuplicates();
}

bool PasteboardContent::takesBytes(const QString& type) const
{
    // Colour and file names have their own setters and encodings, so the byte setters refuse them
    // even when they are declared.
    return declared_.contains(type) && type != PasteboardType::color && type != PasteboardType::fileNames;
}

bool PasteboardContent::setData(const QString& type, const QByteArray& data)
{
    if (!takesBytes(type))
        return false;
    // A type holds either bytes or a provider; setting one drops the other, and plain bytes also
    // lose the property-list mark.
    data_[type] = data;
    providers_.erase(type);
    propertyLists_.erase(type);
    return true;
}

bool PasteboardContent::setDataProvider(const QString& type, DataProvider provider, std::function<bool()> available)
{
    if (!provider || !takesBytes(type))
        return false;
    providers_[type] = Promise{std::move(provider), std::move(available)};
    data_.erase(type);
    propertyLists_.erase(type);
    return true;
}

bool PasteboardContent::setPropertyList(const QString& type, const Value& plist, QString* errorOut)
{
    if (!declared_.contains(type))
        return false;
    const PropertyListWriteResult written = writePropertyList(plist);
    if (!written.ok()) {
        if (errorOut)
            *errorOut = written.error;
        return false;
    }
    // The mark is added only after setData has succeeded, because setData clears it.
    if (!setData(type, *written.data))
        return false;
    propertyLists_.insert(type);
    return true;
}

bool PasteboardContent::setColor(const Color& color)
{
    if (!declared_.contains(PasteboardType::color) || !isUnitChannel(color.red) || !isUnitChannel(color.green)
        || !isUnitChannel(color.blue) || !isUnitChannel(color.alpha))
        return false;
    color_ = color;
    return true;
}

bool PasteboardContent::setFileNames(const QStringList& paths)
{
    if (!declared_.contains(PasteboardType::fileNames))
        return false;
    files_ = paths;
    return true;
}

std::unique_ptr<QMimeData> PasteboardContent::makeMimeData() const
{
    auto mime = std::make_unique<PromisingMimeData>();
    mime->kept = kept_;
    // Types are written in declared order. Declared types that were never filled are left out, and
    // a colour is written both as Qt colour data and as the exact string.
    for (const QString& type : declared_) {
        if (type == PasteboardType::color) {
            if (color_) {
                mime->setColorData(color_->toQt());
                mime->setData(exactColorMime, exactColorText(*color_));
            }
        } else if (type == PasteboardType::fileNames) {
            if (files_) {
                QList<QUrl> urls;
                for (const QString& path : *files_)
                    urls.append(QUrl::fromLocalFile(path));
                mime->setUrls(urls);
            }
        } else if (auto it = data_.find(type); it != data_.end()) {
            mime->setData(mimeTypeForPasteboardType(type), it->second);
        } else if (auto promised = providers_.find(type); promised != providers_.end()) {
            mime->promise(mimeTypeForPasteboardType(type), promised->second);
        }
    }
    return mime;
}

Pasteboard Pasteboard::general()
{
    Pasteboard board;
    board.general_ = true;
    return board;
}

const QMimeData* Pasteboard::mimeData() const
{
    return general_ ? QGuiApplication::clipboard()->mimeData() : data_;
}

void Pasteboard::write(const PasteboardContent& content) const
{
    // Writing to any pasteboard other than the general one does nothing.
    if (!general_)
        return;
    std::unique_ptr<QMimeData> mime = content.makeMimeData();
    // The pointer is taken before release so that it can key the read-ahead to the object the
    // clipboard is about to own.
    ListsReadAhead lists{mime.get(), {}};
    // Content with something kept is read here through that: its lists are not read back.
    const std::set<QString> none;
    for (const QString& type : content.kept() ? none : content.propertyListTypes()) {
        try {
            // The bytes are copied out on this thread, so the worker never touches the QMimeData.
            lists.reads.emplace(type, std::async(std::launch::async, [type, bytes = mime->data(mimeTypeForPasteboardType(type))] {
                                          return readList(type, bytes);
                                      }).share());
        } catch (const std::system_error&) {
            // No thread to be had: a paste reads the bytes itself.
        }
    }
    QGuiApplication::clipboard()->setMimeData(mime.release());
    // Replacing the map destroys the previous futures. For std::async results, destroying the last
    // one waits for its unfinished read.
    listsReadAhead() = std::move(lists);
}

std::shared_ptr<const PasteboardKept> Pasteboard::keptByThisProgram() const
{
    // Only mime data this process built is a PromisingMimeData; data from other programs yields
    // null.
    const auto* own = dynamic_cast<const PromisingMimeData*>(mimeData());
    return own ? own->kept : nullptr;
}

QStringList Pasteboard::types() const
{
    QStringList types;
    const QMimeData* mime = mimeData();
    if (!mime)
        return types;
    // Several formats can map to one type; for example, a URI list and a GNOME copied-files list
    // together give a single fileNames entry. Unmapped formats are skipped.
    for (const QString& format : mime->formats()) {
        const QString type = pasteboardTypeForMimeType(format);
        if (!type.isEmpty() && !types.contains(type))
            types.append(type);
    }
    return types;
}

bool Pasteboard::hasType(const QString& type) const
{
    return types().contains(type);
}

QString Pasteboard::availableType(const QStringList& preferred) const
{
    const QStringList present = types();
    for (const QString& type : preferred)
        if (present.contains(type))
            return type;
    return {};
}

QByteArray Pasteboard::dataForType(const QString& type) const
{
    const QMimeData* mime = mimeData();
    // Colour has no byte form here; it is read through color().
    if (!mime || type == PasteboardType::color)
        return {};
    return mime->data(mimeTypeForPasteboardType(type));
}

std::optional<Value> Pasteboard::propertyListForType(const QString& type, QString* errorOut) const
{
    if (!hasType(type)) {
        if (errorOut)
            *errorOut = QStringLiteral("the pasteboard holds no %1").arg(type);
        return std::nullopt;
    }
    const ListRead* ahead = readAheadOf(type, general_, mimeData());
    // The read-ahead result is copied, so the shared entry stays intact for later reads.
    PropertyListReadResult read = ahead ? ahead->list : readPropertyList(dataForType(type));
    if (!read.ok()) {
        if (errorOut)
            *errorOut = QStringLiteral("%1 on the pasteboard is not a property list: %2").arg(type, read.error);
        return std::nullopt;
    }
    return std::move(read.value);
}

Pasteboard::CheckedShapeRecord Pasteboard::shapeRecord() const
{
    CheckedShapeRecord checked;
    // When the read-ahead list failed, the fallback goes through propertyListForType, which takes
    // the same failed read and turns it into error text.
    const ListRead* ahead = hasType(PasteboardType::shape) ? readAheadOf(PasteboardType::shape, general_, mimeData()) : nullptr;
    if (ahead && ahead->list.ok()) {
        checked.listRead = true;
        checked.record = ahead->record;
        checked.error = ahead->recordError;
        return checked;
    }
    const std::optional<Value> list = propertyListForType(PasteboardType::shape, &checked.error);
    if (!list)
        return checked;
    checked.listRead = true;
    checked.record = readShapeRecord(*list, &checked.error);
    return checked;
}

std::optional<PictureData> Pasteboard::firstDecodablePicture() const
{
    for (const QString& type : pictureTypes()) {
        if (!hasType(type))
            continue;
        QByteArray bytes = dataForType(type);
        // Listed types whose bytes do not decode are skipped. For example, a corrupt PNG followed
        // by a good JPEG gives the JPEG.
        if (!bytes.isEmpty() && !QImage::fromData(bytes).isNull())
            return PictureData{type, std::move(bytes)};
    }
    return std::nullopt;
}

OptionalColor Pasteboard::color() const
{
    const QMimeData* mime = mimeData();
    if (!mime)
        return std::nullopt;
    // The exact string wins when present; if it is malformed, reading falls through to Qt's
    // colour.
    if (mime->hasFormat(exactColorMime))
        if (OptionalColor exact = parseExactColor(mime->data(exactColorMime)))
            return exact;
    if (!mime->hasColor())
        return std::nullopt;
    const QVariant value = mime->colorData();
    if (value.metaType().id() == QMetaType::QColor && value.value<QColor>().isValid())
        return Color::fromQt(value.value<QColor>());
    // The desktop's raw form, as GTK programs write it.
    const QByteArray raw = mime->data(colorMime);
    // The raw form is four 16-bit channels in native byte order. Each is divided by 65535, so
    // 65535 gives 1.0 and 0 gives 0.0.
    if (raw.size() != 8)
        return std::nullopt;
    std::uint16_t channel[4];
    std::memcpy(channel, raw.constData(), sizeof channel);
    return Color(channel[0] / 65535.0, channel[1] / 65535.0, channel[2] / 65535.0, channel[3] / 65535.0);
}

QStringList Pasteboard::fileNames() const
{
    QStringList paths;
    const QMimeData* mime = mimeData();
    if (!mime)
        return paths;
    // When both file-list formats are present, the URI list is used.
    const QList<QUrl> urls = mime->hasFormat(uriListMime)     ? uriListUrls(mime->data(uriListMime))
                             : mime->hasFormat(copiedFilesMime) ? copiedFileUrls(mime->data(copiedFilesMime))
                                                                : QList<QUrl>();
    for (const QUrl& url : urls)
        if (url.isLocalFile() && !url.toLocalFile().isEmpty())
            paths.append(url.toLocalFile());
    return paths;
}

} // namespace pf
