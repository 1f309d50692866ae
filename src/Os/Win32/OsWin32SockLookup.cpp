/*
 * Looks up host names asynchronously, with replies arriving as messages to a message-only window.
 * The thread that creates the window must also run OsLookupWaitMessage, since a window's messages
 * go to its creator's queue. The request handle from OsLookupStart comes back as the key of the
 * reply, and OsLookupReadReply then takes the IPv4 addresses out of the reply buffer. That buffer
 * must stay valid until the reply arrives or the request is cancelled.
 */
#include "Os/OsSockLookup.h"

#include <winsock.h>
#include <windows.h>

#include <cstring>

namespace IOsLookup {
constexpr UINT REPLY_MESSAGE = 0x8001;
constexpr UINT STOP_MESSAGE = WM_APP;
constexpr wchar_t CLASS_NAME[] = L"IoLookupWnd";

// True when [at, at + bytes) lies inside the reply.
bool Inside(const void * reply, size_t replyBytes, const void * at, size_t bytes) {
    auto begin = reinterpret_cast<uintptr_t>(reply);
    auto p = reinterpret_cast<uintptr_t>(at);
    // Testing bytes against replyBytes first keeps the subtraction from wrapping. In a reply of
    // 100 bytes, a 4-byte item may start at offset 96 at the latest.
    return p >= begin && bytes <= replyBytes && p - begin <= replyBytes - bytes;
}
} // namespace IOsLookup

OsWindow OsLookupCreateWindow() {
    HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = IOsLookup::CLASS_NAME;
    RegisterClassW(&windowClass);  // fails harmlessly when a former thread registered it
    // A message-only window: it needs no display.
    return CreateWindowW(IOsLookup::CLASS_NAME, IOsLookup::CLASS_NAME, 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                         instance, nullptr);
}

void OsLookupDestroyWindow(OsWindow window) {
    DestroyWindow(window);
}

bool OsLookupWaitMessage(OsLookupMessage * message) {
    MSG msg;
    // WM_QUIT (0) and an error (-1) end the wait just as the stop message does.
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (msg.message == IOsLookup::STOP_MESSAGE)
            return false;
        if (msg.message == IOsLookup::REPLY_MESSAGE) {
            message->key = msg.wParam;
            // A notice shares the reply message and is told apart by an lparam of -1. Its error is
            // fixed at 0xFFFF, while a real reply carries its error in the high word.
            message->notice = msg.lParam == LPARAM(-1);
            message->error = message->notice ? 0xFFFF : WSAGETASYNCERROR(msg.lParam);
            return true;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return false;
}

uintptr_t OsLookupStart(OsWindow window, const char host[], void * reply, size_t replyBytes) {
    return reinterpret_cast<uintptr_t>(
        WSAAsyncGetHostByName(window, IOsLookup::REPLY_MESSAGE, host, static_cast<char *>(reply), int(replyBytes)));
}

void OsLookupCancel(uintptr_t request) {
    WSACancelAsyncRequest(reinterpret_cast<HANDLE>(request));
}

void OsLookupPostNotice(OsWindow window, uintptr_t key) {
    PostMessageW(window, IOsLookup::REPLY_MESSAGE, key, LPARAM(-1));
}

void OsLookupPostStop(OsWindow window) {
    PostMessageW(window, IOsLookup::STOP_MESSAGE, 0, 0);
}

bool OsLookupWindowExists(OsWindow window) {
    return window && IsWindow(window);
}

unsigned OsLookupReadReply(const void * reply, size_t replyBytes, uint32_t addresses[], unsigned maxAddresses) {
    using IOsLookup::Inside;
    const auto * host = static_cast<const hostent *>(reply);
    // The hostent lies at the start of the buffer and its pointers lead into the same buffer, so
    // each one is checked before it is followed.
    if (!Inside(reply, replyBytes, host, sizeof(*host)) || host->h_addrtype != AF_INET || host->h_length != 4)
        return 0;
    char ** list = host->h_addr_list;
    unsigned count = 0;
    for (; count < maxAddresses; ++count, ++list) {
        if (!Inside(reply, replyBytes, list, sizeof(*list)) || !*list)
            break;
        if (!Inside(reply, replyBytes, *list, 4))
            break;
        // The address keeps its network byte order.
        std::memcpy(&addresses[count], *list, 4);
    }
    return count;
}
