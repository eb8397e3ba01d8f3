/*
 * Keeps a map from connection name to one shared virtual object, and adds parts to it or removes
 * them. add registers the shared object at ObjectPath when the first part arrives on a connection.
 * remove unregisters it and drops the map entry when the last part leaves.
 */
#include "app/EditorBusObject.h"

#include <QDBusMessage>
#include <QDBusVirtualObject>

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

namespace editorBusObject {

namespace {

class Shared : public QDBusVirtualObject {
public:
    QString introspect(const QString& path) const override
    {
        QString description;
        for (QDBusVirtualObject* part : parts)
            description += part->introspect(path);
        return description;
    }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        // Parts are tried in the order they were added, and any_of stops at the first one that
        // handles the message, so later parts never see it.
        return std::any_of(parts.begin(), parts.end(),
                           [&](QDBusVirtualObject* part) { return part->handleMessage(message, connection); });
    }

    std::vector<QDBusVirtualObject*> parts;
};

// By connection name: tests put the editor on connections of their own.
std::map<QString, std::unique_ptr<Shared>>& objects()
{
    static std::map<QString, std::unique_ptr<Shared>> byConnection;
    return byConnection;
}

} // namespace

bool add(QDBusConnection bus, QDBusVirtualObject* part)
{
    if (!bus.isConnected())
        return false;
    // operator[] inserts an empty entry. If registration then fails, that entry is erased so a
    // later add tries to register again.
    auto& shared = objects()[bus.name()];
    if (!shared) {
        auto made = std::make_unique<Shared>();
        if (!bus.registerVirtualObject(QLatin1String(ObjectPath), made.get())) {
            objects().erase(bus.name());
            return false;
        }
        shared = std::move(made);
    }
    // Adding the same part twice leaves a single entry, so one remove takes it out.
    if (std::find(shared->parts.begin(), shared->parts.end(), part) == shared->parts.end())
        shared->parts.push_back(part);
    return true;
}

void remove(QDBusConnection bus, QDBusVirtualObject* part)
{
    const auto found = objects().find(bus.name());
    if (found == objects().end())
        return;
    // Removing a part that was never added changes nothing, unless the list is already empty, in
    // which case the object is unregistered as well.
    std::erase(found->second->parts, part);
    if (found->second->parts.empty()) {
        bus.unregisterObject(QLatin1String(ObjectPath));
        objects().erase(found);
    }
}

} // namespace editorBusObject
