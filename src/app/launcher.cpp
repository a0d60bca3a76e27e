/*
 * Ties the program to the desktop outside its own windows: ending the program, leaving the
 * sign-off file for the launcher, raising another window by its title, opening web pages and
 * starting program files. Each of ending, activating, web opening and starting first checks a
 * replaceable function held in a function-local static and uses it when set, so tests can observe
 * the action instead of taking it. Without a replacement, activation goes to a search through X11,
 * loaded at run time, that reads every client window's title, lets chooseWindow pick one and asks
 * the window manager to activate it. The ending flag is set by endProgram and cleared only when a
 * hook is installed.
 */
#include "app/launcher.h"

#include "core/gbk.h"
#include "platform/program_dir.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFile>
#include <QGuiApplication>
#include <QLibrary>
#include <QProcess>
#include <QSaveFile>

namespace app {
namespace {

// Function-local statics are built on first use, whatever order other files' static initialisers
// run in; an empty function means the real action is taken.
std::function<void()>& endHook() {
    static std::function<void()> h;
    return h;
}
// Set by endProgram and cleared only by setEndProgramHook, so it stays true after a hooked end
// until a hook is installed again.
bool& ending() {
    static bool e = false;
    return e;
}
std::function<bool(const QString&)>& activator() {
    static std::function<bool(const QString&)> a;
    return a;
}
std::function<void(const QUrl&)>& webOpener() {
    static std::function<void(const QUrl&)> o;
    return o;
}
std::function<bool(const QString&)>& starter() {
    static std::function<bool(const QString&)> s;
    return s;
}

// --- X11, loaded at run time so that the program neither needs libX11 to build nor to start (it
// runs without a display in tests and on Wayland-only desktops). Only the few calls below are used;
// their declarations follow Xlib's, whose ABI has not changed in decades.
using Display = struct _XDisplay;
using Window = unsigned long;
using Atom = unsigned long;
using Bool = int;

// Mirrors Xlib's client message event field for field, because a pointer to it is handed to
// XSendEvent; moving or retyping a field would send a different event.
struct XClientMessageEvent {
    int type;
    unsigned long serial;
    Bool send_event;
    Display* display;
    Window window;
    Atom message_type;
    int format;
    union {
        char b[20];
        short s[10];
        long l[5];
    } data;
};
// Padded to 24 longs like Xlib's XEvent, so XSendEvent can read a full event's size from this
// object without running past it.
union XEvent {
    int type;
    XClientMessageEvent xclient;
    long pad[24];
};

constexpr int kClientMessage = 33;
constexpr long kSubstructureRedirectMask = 1L << 20;
constexpr long kSubstructureNotifyMask = 1L << 19;
constexpr Atom kAnyPropertyType = 0;

// Resolved from libX11 with major version 6; every pointer stays null until load succeeds, and
// activateOnX11 calls none of them when load returns false.
struct X11 {
    QLibrary lib{QStringLiteral("X11"), 6};
    Display* (*XOpenDisplay)(const char*) = nullptr;
    int (*XCloseDisplay)(Display*) = nullptr;
    Window (*XDefaultRootWindow)(Display*) = nullptr;
    Atom (*XInternAtom)(Display*, const char*, Bool) = nullptr;
    int (*XGetWindowProperty)(Display*, Window, Atom, long, long, Bool, Atom, Atom*, int*, unsigned long*,
                              unsigned long*, unsigned char**) = nullptr;
    int (*XFree)(void*) = nullptr;
    int (*XSendEvent)(Display*, Window, Bool, long, XEvent*) = nullptr;
    int (*XMapRaised)(Display*, Window) = nullptr;
    int (*XFlush)(Display*) = nullptr;
    int (*XQueryTree)(Display*, Window, Window*, Window*, Window**, unsigned int*) = nullptr;
    using ErrorHandler = int (*)(Display*, void*);
    ErrorHandler (*XSetErrorHandler)(ErrorHandler) = nullptr;
    int (*XSync)(Display*, Bool) = nullptr;

    // Stops at the first symbol that cannot be resolved, leaving the later pointers null and
    // returning false.
    bool load() {
        if (!lib.load())
            return false;
        auto get = [this](auto& fn, const char* name) {
            fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(lib.resolve(name));
            return fn != nullptr;
        };
        return get(XOpenDisplay, "XOpenDisplay") && get(XCloseDisplay, "XCloseDisplay") &&
               get(XDefaultRootWindow, "XDefaultRootWindow") && get(XInternAtom, "XInternAtom") &&
               get(XGetWindowProperty, "XGetWindowProperty") && get(XFree, "XFree") &&
               get(XSendEvent, "XSendEvent") && get(XMapRaised, "XMapRaised") && get(XFlush, "XFlush") &&
               get(XQueryTree, "XQueryTree") && get(XSetErrorHandler, "XSetErrorHandler") && get(XSync, "XSync");
    }

    // A property as raw bytes (8-bit) or as a list of 32-bit items (stored as longs by Xlib).
    QByteArray property(Display* d, Window w, Atom prop, Atom type, int* format) {
        Atom actualType = 0;
        int actualFormat = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        QByteArray out;
        // Asks for up to 65536 units of 32 bits from offset 0 without deleting the property; a
        // failed call or one with no data leaves the result empty. For format 32, Xlib hands back
        // each item as a long, so 3 items on a 64-bit system make 24 bytes, not 12.
        if (XGetWindowProperty(d, w, prop, 0, 1 << 16, 0, type, &actualType, &actualFormat, &count, &after,
                               &data) == 0 &&
            data) {
            const qsizetype bytes = actualFormat == 32   ? qsizetype(count * sizeof(long))
                                    : actualFormat == 16 ? qsizetype(count * 2)
                                                         : qsizetype(count);
            out = QByteArray(reinterpret_cast<const char*>(data), bytes);
            XFree(data);
        }
        // The format is passed back whatever the outcome; activateOnX11 falls back to the window
        // tree whenever it is not 32.
        if (format)
            *format = actualFormat;
        return out;
    }
};

// Returns false without searching when DISPLAY is unset, libX11 cannot be loaded or the display
// cannot be opened. Otherwise it returns whether a window was chosen, without waiting to learn
// whether the window manager honoured the request.
bool activateOnX11(const QString& title) {
    // Only where a display exists: an X11 session, or XWayland under a Wayland desktop.
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        return false;
    X11 x;
    if (!x.load())
        return false;
    Display* d = x.XOpenDisplay(nullptr);
    if (!d)
        return false;
    // A window may close while we read its title; Xlib's default handler would end the program over
    // that BadWindow error. Errors of this short search are ignored instead.
    const X11::ErrorHandler previous = x.XSetErrorHandler([](Display*, void*) { return 0; });
    const Window root = x.XDefaultRootWindow(d);
    // Atoms are interned with only_if_exists off, so each one is created if it is missing rather
    // than coming back as None.
    const Atom clientList = x.XInternAtom(d, "_NET_CLIENT_LIST", 0);
    const Atom netName = x.XInternAtom(d, "_NET_WM_NAME", 0);
    const Atom utf8 = x.XInternAtom(d, "UTF8_STRING", 0);
    const Atom wmName = x.XInternAtom(d, "WM_NAME", 0);
    const Atom active = x.XInternAtom(d, "_NET_ACTIVE_WINDOW", 0);

    // The window manager's list of client windows; without a window manager, the root's children.
    std::vector<Window> ids;
    int format = 0;
    const QByteArray list = x.property(d, root, clientList, kAnyPropertyType, &format);
    // _NET_CLIENT_LIST holds 32-bit window ids; 24 bytes read on a 64-bit system give 24 / 8 = 3
    // ids.
    if (format == 32) {
        const auto* items = reinterpret_cast<const long*>(list.constData());
        for (qsizetype i = 0; i < list.size() / qsizetype(sizeof(long)); ++i)
            ids.push_back(Window(items[i]));
    } else {
        // Fallback when the client list is absent or not of format 32: the root's direct children.
        Window rootReturn = 0;
        Window parentReturn = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (x.XQueryTree(d, root, &rootReturn, &parentReturn, &children, &count) && children) {
            ids.assign(children, children + count);
            x.XFree(children);
        }
    }
    std::vector<WindowTitle> windows;
    for (const Window w : ids) {
        // The UTF-8 _NET_WM_NAME is preferred; a window without it falls back to WM_NAME, passed
        // through core::gbk::decode. A window with neither gets an empty title, which a non-empty
        // search title never matches.
        const QByteArray name = x.property(d, w, netName, utf8, nullptr);
        const QString text = name.isEmpty() ? core::gbk::decode(x.property(d, w, wmName, kAnyPropertyType, nullptr))
                                            : QString::fromUtf8(name);
        windows.push_back({w, text});
    }
    const int chosen = chooseWindow(windows, title);
    if (chosen >= 0) {
        const Window w = windows[size_t(chosen)].id;
        // Ask the window manager to activate it (source 2: a pager-like request, honoured by focus
        // stealing prevention); raise it as well for managers that ignore the request.
        XEvent e{};
        // Sent to the root with both substructure masks, as the EWMH standard asks of
        // _NET_ACTIVE_WINDOW requests; l[1] = 0 leaves the request's timestamp unset.
        e.xclient.type = kClientMessage;
        e.xclient.send_event = 1;
        e.xclient.display = d;
        e.xclient.window = w;
        e.xclient.message_type = active;
        e.xclient.format = 32;
        e.xclient.data.l[0] = 2;
        e.xclient.data.l[1] = 0;
        x.XSendEvent(d, root, 0, kSubstructureRedirectMask | kSubstructureNotifyMask, &e);
        x.XMapRaised(d, w);
        x.XFlush(d);
    }
    // XSync makes any error of the search arrive while the ignoring handler is still installed;
    // only then is the previous handler restored and the display closed.
    x.XSync(d, 0);
    x.XSetErrorHandler(previous);
    x.XCloseDisplay(d);
    return chosen >= 0;
}

} // namespace

// The flag is set before the hook runs, so the hook and anything it calls see programEnding()
// true. Without a hook, the application is told to exit with code 0, which takes effect once
// control returns to its event loop.
void endProgram() {
    ending() = true;
    if (endHook()) {
        endHook()();
        return;
    }
    QCoreApplication::exit(0);
}

// Installing a hook, or clearing it with an empty function, also resets the ending flag.
void setEndProgramHook(std::function<void()> hook) {
    endHook() = std::move(hook);
    ending() = false;
}

bool programEnding() { return ending(); }

QString launcherWindowTitle() { return QStringLiteral("Velmorin系统2011版"); }

// If encoding yields nothing or the file cannot be opened, false comes back and any existing
// Command.Dll is left as it was. QSaveFile writes to a temporary file that commit renames over the
// old one, so a reader sees either the old file or the whole new one.
bool writeSignOffFile() {
    const std::optional<QByteArray> line = core::gbk::encode(QStringLiteral("注销\r\n"));
    QSaveFile f(platform::programFile(QStringLiteral("Command.Dll")));
    if (!line || !f.open(QIODevice::WriteOnly))
        return false;
    f.write(*line);
    return f.commit();
}

// An exact match wins over a prefix match even when the prefix match comes first. For the titles
// "Sys 2011 - A" and "Sys 2011" and the search title "Sys 2011", index 1 is returned. Within each
// pass the first hit in list order wins, and the comparison is case-sensitive.
int chooseWindow(const std::vector<WindowTitle>& windows, const QString& title) {
    for (size_t i = 0; i < windows.size(); ++i)
        if (windows[i].title == title)
            return int(i);
    for (size_t i = 0; i < windows.size(); ++i)
        if (windows[i].title.startsWith(title))
            return int(i);
    return -1;
}

// When a replacement is set, it answers alone; the X11 search is not tried after it.
bool activateWindowByTitle(const QString& title) {
    if (activator())
        return activator()(title);
    return activateOnX11(title);
}

void setWindowActivator(std::function<bool(const QString&)> a) { activator() = std::move(a); }

void openWebPage(const QUrl& url) {
    if (webOpener()) {
        webOpener()(url);
        return;
    }
    QDesktopServices::openUrl(url);
}

void setWebPageOpener(std::function<void(const QUrl&)> opener) { webOpener() = std::move(opener); }

// With an empty argument list, startDetached runs the file itself rather than a shell command
// line, and the child outlives this program.
bool startProgramFile(const QString& path) {
    if (starter())
        return starter()(path);
    return QProcess::startDetached(path, {});
}

void setProgramStarter(std::function<bool(const QString&)> s) { starter() = std::move(s); }

} // namespace app
