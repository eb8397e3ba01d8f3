// One editor for a session: a second launch (a file manager's double-click runs "quorvel FILE") hands its
// files to the editor already running and ends, so that each document has one process saving it; two
// would autosave the same package in place, the later save silently replacing the other's pages.
//
// - First thing in main, LaunchService claims the editor's name on the session bus (no queueing). The
//   process that gets it is the session's editor and serves org.freedesktop.Application on the editor's
//   object from then on: Open(as uris, a{sv}) opens the files or brings their windows to the front,
//   Activate(a{sv}) makes a new untitled document. Both answer at once and act on a later turn, failures
//   shown in one alert as a launch shows them. A relative file: URI is among those failures: it would
//   be read from the editor's folder, not the caller's. While the editor quits it declines, and the
//   caller runs on its own.
// - A process that finds the name taken calls the owner (handOverLaunch) with the file:// URIs of its
//   absolute paths, or Activate with none, waits a bounded time for the answer and ends with status 0.
//   Without a bus, or when the call fails or times out, it logs a line and runs on its own as before.
//
// Main thread only.
#pragma once

#include <QDBusConnection>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>

namespace pf {
class DocumentController;
}

class LaunchService {
public:
    static constexpr char InterfaceName[] = "org.freedesktop.Application";
    // How long a second launch waits for the owner's answer. The owner answers before it opens anything,
    // so only an editor that is stuck, or still starting, takes long.
    static constexpr std::chrono::milliseconds handOverTimeout{10000};

    // The files handed over as the caller named them (a relative one is the opener's to refuse); none for
    // Activate.
    using Opener = std::function<void(const QStringList& paths)>;

    explicit LaunchService(QDBusConnection bus);
    // Lets the name go (when held) and leaves the object.
    ~LaunchService();
    LaunchService(const LaunchService&) = delete;
    LaunchService& operator=(const LaunchService&) = delete;

    // Serves the interface and claims the name; true when this process is the session's editor. False
    // without a bus or with the name held by another process (the object is then left again).
    bool claim();
    bool isOwner() const { return owner_; }
    // Where the requests go. Requests are acted on from the event loop, so main sets it before the loop
    // turns; one that finds none set is dropped.
    void setOpener(Opener open);

private:
    class Object;
    QDBusConnection bus_;
    std::unique_ptr<Object> object_;
    bool registered_ = false;
    bool owner_ = false;
};

// The second launch's side: hands the paths (made absolute here) to the editor that owns the name on the
// bus, or asks it for a new document when there are none, and waits at most timeout for its answer. True
// when it took them; otherwise false with the reason in error.
bool handOverLaunch(QDBusConnection bus, const QStringList& paths, std::chrono::milliseconds timeout,
                    QString* error);

// What a launch opens: each file (a relative path refused), or its window brought to the front when it is
// open already. When none opened and no document is open (no draft came back), a new untitled document.
// Every failure is reported on standard error, and all of them in one alert naming the first few.
void openLaunchFiles(pf::DocumentController& documents, const QStringList& paths);
// What the running editor does with a hand-over: the files as a launch opens them, or a new untitled
// document when none are named.
void openHandedOverFiles(pf::DocumentController& documents, const QStringList& paths);
