// Window handles, posted messages, windows of other programs and global hot keys on X11.
#include "platform/win/Windows.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QMetaObject>
#include <QWidget>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <optional>

// Xlib after Qt: its macros clash with Qt's names.
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <xcb/xcb.h>

#undef None
#undef Bool
#undef Status

namespace {

// Borrowed from the running Qt application: no function here closes the display or disconnects the
// connection, and nothing keeps the struct beyond a single call.
struct X11 {
    Display* display;
    xcb_connection_t* connection;
    xcb_window_t root;
};

std::optional<X11> CurrentX11() {
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (app == nullptr) return std::nullopt;
    auto* native = app->nativeInterface<QNativeInterface::QX11Application>();
    if (native == nullptr || native->connection() == nullptr) return std::nullopt;
    xcb_connection_t* c = native->connection();
    const xcb_setup_t* setup = xcb_get_setup(c);
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(setup);
    if (it.rem == 0) return std::nullopt;
    return X11{native->display(), c, it.data->root};
}

xcb_atom_t InternAtom(xcb_connection_t* c, const char* name) {
    const xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(c, cookie, nullptr), &std::free);
    return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

std::string TextProperty(xcb_connection_t* c, xcb_window_t w, xcb_atom_t property,
                         xcb_atom_t type) {
    const xcb_get_property_cookie_t cookie = xcb_get_property(c, 0, w, property, type, 0, 1024);
    std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
        xcb_get_property_reply(c, cookie, nullptr), &std::free);
    if (!reply || reply->format != 8) return {};
    const auto* data = static_cast<const char*>(xcb_get_property_value(reply.get()));
    return std::string(data, static_cast<std::size_t>(xcb_get_property_value_length(reply.get())));
}

std::vector<xcb_atom_t> AtomList(xcb_connection_t* c, xcb_window_t w, xcb_atom_t property) {
    const xcb_get_property_cookie_t cookie =
        xcb_get_property(c, 0, w, property, XCB_ATOM_ATOM, 0, 4096);
    std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
        xcb_get_property_reply(c, cookie, nullptr), &std::free);
    if (!reply || reply->format != 32) return {};
    const auto* data = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
    return std::vector<xcb_atom_t>(data, data + xcb_get_property_value_length(reply.get()) / 4);
}

std::string WindowTitle(xcb_connection_t* c, xcb_window_t w) {
    static const xcb_atom_t netWmName = InternAtom(c, "_NET_WM_NAME");
    static const xcb_atom_t utf8 = InternAtom(c, "UTF8_STRING");
    std::string title = TextProperty(c, w, netWmName, utf8);
    if (title.empty()) title = TextProperty(c, w, XCB_ATOM_WM_NAME, XCB_ATOM_ANY);
    return title;
}

bool Viewable(xcb_connection_t* c, xcb_window_t w) {
    std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> a(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr), &std::free);
    return a && a->map_state == XCB_MAP_STATE_VIEWABLE;
}

// Top-level windows lie directly under the root, or one or two levels down under a window
// manager's frames. Shown windows are found first; toolkits keep hidden helper windows that
// carry the program's name too.
xcb_window_t FindTitled(xcb_connection_t* c, xcb_window_t parent, const std::string& title,
                        int depth, bool shownOnly) {
    const xcb_query_tree_cookie_t cookie = xcb_query_tree(c, parent);
    std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)> tree(
        xcb_query_tree_reply(c, cookie, nullptr), &std::free);
    if (!tree) return XCB_WINDOW_NONE;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    const int count = xcb_query_tree_children_length(tree.get());
    for (int i = 0; i < count; ++i) {
        if (WindowTitle(c, children[i]) == title && (!shownOnly || Viewable(c, children[i]))) {
            return children[i];
        }
    }
    if (depth > 1) {
        for (int i = 0; i < count; ++i) {
            const xcb_window_t found = FindTitled(c, children[i], title, depth - 1, shownOnly);
            if (found != XCB_WINDOW_NONE) return found;
        }
    }
    return XCB_WINDOW_NONE;
}

void SendClientMessage(xcb_connection_t* c, xcb_window_t destination, xcb_window_t window,
                       xcb_atom_t type, std::uint32_t d0, std::uint32_t d1, std::uint32_t mask) {
    xcb_client_message_event_t e{};
    e.response_type = XCB_CLIENT_MESSAGE;
    e.format = 32;
    e.window = window;
    e.type = type;
    e.data.data32[0] = d0;
    e.data.data32[1] = d1;
    xcb_send_event(c, 0, destination, mask, reinterpret_cast<const char*>(&e));
}

// Asks the window manager to close the window; without one, asks the window itself.
void CloseForeignWindow(const X11& x, xcb_window_t w) {
    xcb_connection_t* c = x.connection;
    const xcb_atom_t netSupported = InternAtom(c, "_NET_SUPPORTED");
    const xcb_atom_t netClose = InternAtom(c, "_NET_CLOSE_WINDOW");
    bool wmCloses = false;
    for (xcb_atom_t a : AtomList(c, x.root, netSupported)) wmCloses = wmCloses || a == netClose;
    if (wmCloses) {
        SendClientMessage(
            c, x.root, w, netClose, XCB_CURRENT_TIME, 2,
            XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY);
    } else {
        const xcb_atom_t protocols = InternAtom(c, "WM_PROTOCOLS");
        const xcb_atom_t deleteWindow = InternAtom(c, "WM_DELETE_WINDOW");
        for (xcb_atom_t a : AtomList(c, w, protocols)) {
            if (a == deleteWindow) {
                SendClientMessage(c, w, w, protocols, deleteWindow, XCB_CURRENT_TIME,
                                  XCB_EVENT_MASK_NO_EVENT);
                break;
            }
        }
    }
    xcb_flush(c);
}

std::map<HWND, TMessageHandler>& Handlers() {
    static std::map<HWND, TMessageHandler> h;
    return h;
}

struct HotKey {
    HWND window;
    xcb_keycode_t keycode;
    std::uint16_t modifiers;
};
std::map<int, HotKey>& HotKeys() {
    static std::map<int, HotKey> keys;
    return keys;
}

// NumLock and CapsLock: a hot key works whatever their state.
constexpr std::uint16_t kLockMasks[] = {0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2,
                                        XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};
// Must hold every bit used in kLockMasks; otherwise a key grabbed with that lock on would arrive
// but match no entry.
constexpr std::uint16_t kIgnoredMasks = XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2;

class HotKeyFilter : public QAbstractNativeEventFilter {
  public:
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        if (eventType != "xcb_generic_event_t") return false;
        auto* event = static_cast<xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7F) != XCB_KEY_PRESS) return false;
        auto* press = reinterpret_cast<xcb_key_press_event_t*>(event);
        const std::uint16_t state = press->state & 0xFF & ~kIgnoredMasks;
        for (const auto& [id, key] : HotKeys()) {
            if (key.keycode == press->detail && key.modifiers == state) {
                PostMessageA(key.window, WM_HOTKEY, static_cast<WPARAM>(id), 0);
                return true;
            }
        }
        return false;
    }
};

void InstallFilter() {
    static std::unique_ptr<HotKeyFilter> filter;
    if (filter) return;
    filter = std::make_unique<HotKeyFilter>();
    QCoreApplication::instance()->installNativeEventFilter(filter.get());
}

unsigned long KeysymOf(UINT vk) {
    if (vk >= 0x70 && vk <= 0x87) return XK_F1 + (vk - 0x70);
    if (vk >= 'A' && vk <= 'Z') return XK_a + (vk - 'A');
    if (vk >= '0' && vk <= '9') return XK_0 + (vk - '0');
    return 0;
}

void Ungrab(const X11& x, const HotKey& key) {
    for (std::uint16_t lock : kLockMasks) {
        xcb_ungrab_key(x.connection, key.keycode, x.root, key.modifiers | lock);
    }
    xcb_flush(x.connection);
}

}  // namespace

HWND WindowHandle(QWidget* window) {
    if (window == nullptr) return nullptr;
    // winId() creates the native window if the widget has none yet. The X window id is carried in
    // the pointer's value; the handle must never be dereferenced.
    return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(window->winId()));
}

void SetMessageHandler(HWND window, TMessageHandler handler) {
    if (handler) {
        Handlers()[window] = std::move(handler);
    } else {
        Handlers().erase(window);
    }
}

BOOL PostMessageA(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (window == nullptr || QCoreApplication::instance() == nullptr) return FALSE;
    if (Handlers().count(window) != 0) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [window, msg, wParam, lParam] {
                const auto it = Handlers().find(window);
                if (it != Handlers().end()) {
                    const TMessageHandler handler = it->second;  // may unregister itself
                    handler(msg, wParam, lParam);
                }
            },
            Qt::QueuedConnection);
        return TRUE;
    }
    if (msg != WM_QUIT && msg != WM_CLOSE) return FALSE;
    const auto x = CurrentX11();
    if (!x) return FALSE;
    CloseForeignWindow(*x, static_cast<xcb_window_t>(reinterpret_cast<std::uintptr_t>(window)));
    return TRUE;
}

HWND FindWindowA(LPCSTR, LPCSTR windowName) {
    if (windowName == nullptr) return nullptr;
    const auto x = CurrentX11();
    if (!x) return nullptr;
    xcb_window_t w = FindTitled(x->connection, x->root, windowName, 3, true);
    if (w == XCB_WINDOW_NONE) w = FindTitled(x->connection, x->root, windowName, 3, false);
    return w == XCB_WINDOW_NONE ? nullptr : reinterpret_cast<HWND>(static_cast<std::uintptr_t>(w));
}

BOOL RegisterHotKey(HWND window, int id, UINT modifiers, UINT virtualKey) {
    if (HotKeys().count(id) != 0) return FALSE;
    const auto x = CurrentX11();
    if (!x || x->display == nullptr) return FALSE;
    const unsigned long keysym = KeysymOf(virtualKey);
    if (keysym == 0) return FALSE;
    const xcb_keycode_t keycode = static_cast<xcb_keycode_t>(XKeysymToKeycode(x->display, keysym));
    if (keycode == 0) return FALSE;
    std::uint16_t mods = 0;
    if (modifiers & MOD_ALT) mods |= XCB_MOD_MASK_1;
    if (modifiers & MOD_CONTROL) mods |= XCB_MOD_MASK_CONTROL;
    if (modifiers & MOD_SHIFT) mods |= XCB_MOD_MASK_SHIFT;
    const HotKey key{window, keycode, mods};

    bool refused = false;
    for (std::uint16_t lock : kLockMasks) {
        const xcb_void_cookie_t cookie =
            xcb_grab_key_checked(x->connection, 1, x->root, mods | lock, keycode,
                                 XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
        if (xcb_generic_error_t* error = xcb_request_check(x->connection, cookie)) {
            std::free(error);
            refused = true;
        }
    }
    if (refused) {
        // Another program holds the key (in some lock state): take none of it.
        Ungrab(*x, key);
        return FALSE;
    }
    InstallFilter();
    HotKeys()[id] = key;
    return TRUE;
}

BOOL UnregisterHotKey(HWND window, int id) {
    const auto it = HotKeys().find(id);
    if (it == HotKeys().end() || it->second.window != window) return FALSE;
    if (const auto x = CurrentX11()) Ungrab(*x, it->second);
    HotKeys().erase(it);
    return TRUE;
}

BOOL GetCursorPos(POINT* point) {
    if (point == nullptr) return FALSE;
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) {
        // The point is set even on this failure, so a caller that ignores the result reads 0, 0
        // and not leftover values.
        point->x = point->y = 0;
        return FALSE;
    }
    const QPoint p = QCursor::pos();
    point->x = p.x();
    point->y = p.y();
    return TRUE;
}
