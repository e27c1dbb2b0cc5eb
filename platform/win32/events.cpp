// The window's messages, turned into what the game reads: keys by position, the left button, the
// pointer in picture pixels, the foreground coming and going, and the end of the session. The
// keys that switch the window's mode switch it on the way; requests to close are ignored.
#include "platform/backend.h"
#include "platform/software/letterbox.h"
#include "platform/software/window_mode.h"
#include "platform/win32/face.h"
#include "platform/win32/scan_codes.h"

#include <windowsx.h>

#include <cstdint>
#include <string_view>
#include <utility>

namespace kelmo {

namespace win32_face {

namespace {

constexpr wchar_t class_name[] = L"DerKelmo";

// Input that comes while no pump runs (a message box's own loop dispatches our window's queued
// messages too) is kept, and handed over at the start of the next pump as if it came then.
bool kept_for_next_pump(UINT message, WPARAM w, LPARAM l) {
    face_state& face = the_face();
    if (face.sink != nullptr) {
        return false;
    }
    face.early_input.push_back({message, w, l});
    return true;
}

// A window pixel in picture pixels, by the letterbox the picture is shown in. Points on the
// black bars come out beyond the picture's edges, as they are.
point window_to_picture(LPARAM at) {
    RECT inside{};
    GetClientRect(the_face().window, &inside);
    return picture_point(fit_picture(inside.right, inside.bottom), GET_X_LPARAM(at),
                         GET_Y_LPARAM(at));
}

void foreground_changed(bool now) {
    face_state& face = the_face();
    face.in_foreground = now;
    if (face.sink != nullptr) {
        face.sink->switch_foreground(now);
    } else {
        face.foreground_pending = now;
    }
    if (now) {
        face.present_whole = true;
    } else if (GetCapture() == face.window) {
        ReleaseCapture();
    }
}

void key_message(WPARAM virtual_key, LPARAM flags, bool down) {
    const bool repeated = (flags & (LPARAM{1} << 30)) != 0;
    const auto bits = static_cast<std::uint32_t>(flags);
    const bool made_up = ((bits >> 16) & 0xFF) == 0;
    const UINT made =
        made_up ? MapVirtualKeyW(static_cast<UINT>(virtual_key), MAPVK_VK_TO_VSC_EX) : 0;
    const int key = game_key_code(static_cast<unsigned>(virtual_key), bits, made);
    input_events& events = *the_face().sink;
    // A repeat whose press we never saw: the key went down while another program was in front.
    if (down && repeated && key > 0 && key < 256 &&
        !events.keys_held.test(static_cast<std::size_t>(key))) {
        events.keys_held_over.set(static_cast<std::size_t>(key));
    }
    events.key(key, down);
    const bool alt = (flags & (LPARAM{1} << 29)) != 0;
    if (down && switches_window_mode(key, alt, repeated)) {
        toggle_window_mode();
    }
}

// A message box of ours that is up when the session ends closes as if its OK were pressed.
BOOL CALLBACK close_message_box(HWND window, LPARAM) {
    wchar_t name[16] = L"";
    if (GetClassNameW(window, name, 16) > 0 && std::wstring_view(name) == L"#32770") {
        // Ended at once, not asked to close: the box's loop must not be the one to take the
        // session's last message (below).
        EndDialog(window, IDOK);
    }
    return TRUE;
}

LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM w, LPARAM l) {
    face_state& face = the_face();
    switch (message) {
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
        if (kept_for_next_pump(message, w, l)) {
            return 0;
        }
        // Not passed on: Alt alone would open the window menu's modal loop and stop the frames,
        // and Alt+F4 would ask to close.
        key_message(w, l, message == WM_KEYDOWN || message == WM_SYSKEYDOWN);
        return 0;
    case WM_SYSCHAR:
    case WM_CHAR:
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP: {
        if (kept_for_next_pump(message, w, l)) {
            return 0;
        }
        const bool down = message == WM_LBUTTONDOWN;
        input_events& events = *face.sink;
        events.pointer = window_to_picture(l);
        events.button(down);
        // The release is ours even when it happens outside the window.
        if (down) {
            SetCapture(window);
        } else {
            ReleaseCapture();
        }
        return 0;
    }
    case WM_MOUSEMOVE:
        if (!kept_for_next_pump(message, w, l)) {
            face.sink->pointer = window_to_picture(l);
        }
        return 0;
    case WM_SETCURSOR:
        if (LOWORD(l) == HTCLIENT) {
            // The game draws its own pointer.
            SetCursor(nullptr);
            return TRUE;
        }
        break;
    case WM_ACTIVATEAPP:
        foreground_changed(w != FALSE);
        return 0;
    case WM_SIZE:
        if (w != SIZE_MINIMIZED) {
            window_resized();
        }
        return 0;
    case WM_WINDOWPOSCHANGED: {
        const auto* now = reinterpret_cast<const WINDOWPOS*>(l);
        // Restored from maximised or moved by the user while full-screen: then it is a window.
        if (!face.changing_mode && !face.windowed && face.window_shown &&
            (now->flags & SWP_NOSIZE) == 0 && IsIconic(window) == 0) {
            MONITORINFO info{};
            info.cbSize = sizeof info;
            GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &info);
            const RECT& m = info.rcMonitor;
            if (now->x > m.left || now->y > m.top || now->x + now->cx < m.right ||
                now->y + now->cy < m.bottom) {
                face.windowed = true;
                face.changing_mode = true;
                SetWindowLongPtrW(window, GWL_STYLE,
                                  static_cast<LONG_PTR>(WS_OVERLAPPEDWINDOW | WS_VISIBLE));
                SetWindowPos(window, nullptr, 0, 0, 0, 0,
                             SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER);
                face.changing_mode = false;
            }
        }
        break;
    }
    case WM_DISPLAYCHANGE:
        // The monitor took another size: full-screen covers it again.
        if (face.window_shown && !face.windowed) {
            cover_monitor();
        }
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT paint{};
        BeginPaint(window, &paint);
        put_picture(paint.rcPaint);
        EndPaint(window, &paint);
        return 0;
    }
    case WM_ERASEBKGND:
        return TRUE;
    case WM_CLOSE:
        // Requests to close are ignored: the game ends by its own test.
        return 0;
    case WM_QUERYENDSESSION:
        // The session ends: the game ends through its normal shutdown after this frame. From
        // here on no message is taken any more, so WM_ENDSESSION stays unanswered until the
        // process has ended: Windows (and Wine) terminate a program as soon as it answers that,
        // which would cut the shutdown and a recording's last lines.
        face.end_requested = true;
        close_message_boxes();
        return TRUE;
    case WM_ENDSESSION:
        if (w != FALSE) {
            face.end_requested = true;
        }
        return 0;
    default:
        break;
    }
    return DefWindowProcW(window, message, w, l);
}

LRESULT CALLBACK low_level_keyboard(int code, WPARAM w, LPARAM l) {
    if (code == HC_ACTION && the_face().in_foreground) {
        const auto* key = reinterpret_cast<const KBDLLHOOKSTRUCT*>(l);
        if (key->vkCode == VK_LWIN || key->vkCode == VK_RWIN) {
            return 1;
        }
    }
    return CallNextHookEx(nullptr, code, w, l);
}

// The system's pointer follows the one a pad's stick moves, so that the mouse goes on from there.
void follow_pointer(point at) {
    face_state& face = the_face();
    if (face.window == nullptr || !face.window_shown || !face.in_foreground) {
        return;
    }
    RECT inside{};
    GetClientRect(face.window, &inside);
    const point to = window_point(fit_picture(inside.right, inside.bottom), at);
    POINT on_screen{to.x, to.y};
    ClientToScreen(face.window, &on_screen);
    SetCursorPos(on_screen.x, on_screen.y);
}

} // namespace

void close_message_boxes() {
    EnumThreadWindows(GetCurrentThreadId(), close_message_box, 0);
}

bool register_window_class() {
    WNDCLASSEXW type{};
    type.cbSize = sizeof type;
    type.style = CS_OWNDC;
    type.lpfnWndProc = window_procedure;
    type.hInstance = GetModuleHandleW(nullptr);
    type.hIcon = LoadIconW(type.hInstance, MAKEINTRESOURCEW(1));
    type.hIconSm = type.hIcon;
    type.hCursor = nullptr;
    type.hbrBackground = nullptr;
    type.lpszClassName = class_name;
    return RegisterClassExW(&type) != 0;
}

void unregister_window_class() {
    UnregisterClassW(class_name, GetModuleHandleW(nullptr));
}

bool hook_logo_keys() {
    face_state& face = the_face();
    face.keyboard_hook =
        SetWindowsHookExW(WH_KEYBOARD_LL, low_level_keyboard, GetModuleHandleW(nullptr), 0);
    return face.keyboard_hook != nullptr;
}

void unhook_logo_keys() {
    face_state& face = the_face();
    if (face.keyboard_hook != nullptr) {
        UnhookWindowsHookEx(face.keyboard_hook);
        face.keyboard_hook = nullptr;
    }
}

} // namespace win32_face

namespace backend {

void pump_events(input_events& events) {
    win32_face::face_state& face = win32_face::the_face();
    face.sink = &events;
    if (face.foreground_pending) {
        events.switch_foreground(*face.foreground_pending);
        face.foreground_pending.reset();
    }
    for (const auto& early : std::exchange(face.early_input, {})) {
        win32_face::window_procedure(face.window, early.message, early.w, early.l);
    }
    MSG message{};
    while (!face.end_requested && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE) != 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    face.sink = nullptr;
    if (win32_face::read_pads(events)) {
        win32_face::follow_pointer(events.pointer);
    }
    if (face.end_requested) {
        events.end_requested = true;
    }
}

} // namespace backend

} // namespace kelmo
