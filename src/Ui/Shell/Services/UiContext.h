// The UI's record of the logged-in account's session, and the caches that live with it.
#pragma once
#include <cstdint>

constexpr uint32_t UI_ACCOUNT_KEY_WORDS = 4;

struct UiContext {
    uint32_t accountKey[UI_ACCOUNT_KEY_WORDS];  // all zero until an account logs in
    uint32_t sessionStartMinutes;               // calendar minutes
    uint32_t lastReminderMinutes;               // of the last play-time reminder
};

// First of the UI at start-up; one context at a time.
void        UiContextCreate();
// Last of the UI at shut-down; nothing happens without a context.
void        UiContextDestroy();
UiContext * UiContextGet();
// Another account than the stored one starts afresh: caches cleared, session clock reset.
void        UiContextSetAccount(const uint32_t key[UI_ACCOUNT_KEY_WORDS]);
