// The editor's one object on a bus connection, "/com/thistlewick/Quorvel". Qt lets one object hold a
// path, and two parts of the editor answer there: the launch hand-over (LaunchHandOver.h) from the start
// of main, and scripting (ScriptingBridge.h) once it has started and until it stops. Each part is a
// virtual object answering its own interface (and declining the rest); the shared object offers each
// call to its parts in turn and describes them all. It is registered with its first part and unregistered
// with its last.
//
// Main thread only.
#pragma once

#include <QDBusConnection>

class QDBusVirtualObject;

namespace editorBusObject {

constexpr char ObjectPath[] = "/com/thistlewick/Quorvel";

// False when the path cannot be registered on the connection (no bus, or the path held by another
// object).
bool add(QDBusConnection bus, QDBusVirtualObject* part);
void remove(QDBusConnection bus, QDBusVirtualObject* part);

} // namespace editorBusObject
