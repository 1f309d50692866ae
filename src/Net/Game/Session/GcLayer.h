// Start and stop of the connection layer.
#pragma once
#include <cstdint>

struct GcPortalOptions;
// The login portal's options for GcInit (the start-up takes them from the command line).
void GcSetPortalOptions(const GcPortalOptions & options);

// On the application thread: loads the login portal (false when writing its library needs
// rights the process lacks); registers the auth and base-game groups and the connection
// events, and starts connecting to the authentication server.
bool GcInit(uint16_t port);
// Drops every request, closes every connection and waits until none is left; after a start
// that did not bring the layer up, it only unloads the portal.
void GcShutdown();
struct MsgFlushList;
// The connections with output waiting for the per-frame flush.
MsgFlushList * GcGetFlushList();
// The per-frame flush, at most every interval ms.
void GcFlushOutput(uint32_t intervalMs);

#ifdef OV_DEV
// Test seam: GcInit without the event handler and the first connect, for tests that run
// the posted messages themselves.
void GcTestStart(uint16_t port);
// A trace line of the program's clock and whether output waits for the flush.
void GcTraceOutput(const char * where);
#endif
