// The chat module: what the chat input window remembers (whisper names, recent partners, sent
// lines, two name slots), the chat log of the last 512 lines with its dumps, and the whispers
// the authentication connection delivers.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The name list changed; the payload is its word array (const std::vector<uint16_t> *).
constexpr uint32_t UI_MSG_CHAT_INPUT_CHANGED = 0x1000007d;

constexpr uint32_t CT_RECENT_NAMES = 8;
constexpr uint32_t CT_RECENT_NAME_MATCH = 20;
constexpr uint32_t CT_HISTORY_LINES = 50;
constexpr uint32_t CT_LOG_LINES = 512;
constexpr uint32_t CT_CHANNELS = 15;
// At most this many whispers wait while delivery is off.
constexpr uint32_t CT_WHISPER_QUEUE = 512;

// Start and stop of the chat module (log and input) with the game UI.
void CtStartup();
void CtShutdown();

void CtChatEditEnable();
void CtChatEditDisable();
void CtChatEditRefreshA();
void CtChatEditRefreshB();
// The name list: encoded strings one after the other, each with its terminator.
void            CtChatEditGetNameList(std::vector<uint16_t> * words);
void            CtChatRememberRecentName(const wchar_t name[]);
const wchar_t * CtChatEditGetCurrent();

void            CtChatHistoryAdd(const wchar_t line[]);
const wchar_t * CtChatHistoryPrev();
const wchar_t * CtChatHistoryNext();
void            CtChatHistoryRewind();

void     CtChatRememberNameA(const wchar_t name[], uint32_t value);
void     CtChatRememberNameB(const wchar_t name[], uint32_t value);
uint32_t CtChatRecallNameA(std::wstring * name, uint32_t * value);
uint32_t CtChatRecallNameB(std::wstring * name, uint32_t * value);

// Copies the text's leading words up to one that begins with "(" or "["; answers the character
// that stopped it (0, "(" or "["), or 1 when the buffer filled first.
wchar_t CtApiExtractName(wchar_t out[], const wchar_t text[], uint32_t size);

// The chat log.
void            CtChatLogAdd(const uint16_t * text, uint32_t channel);
const uint16_t * CtChatLogNextEntry(uint32_t * cursor, uint32_t * channel, uint64_t * time);
bool            CtChatLogIsLogged(uint32_t channel);
uint32_t        CtChatLogChannelToPref(uint32_t channel);
uint32_t        CtChatLogChannelPref(uint32_t channel);
void            CtChatLogDump();
void            CtChatLogSetWhisperDelivery(uint32_t flag);
void            CtChatLogHoldWhispers();

// The module's own pieces, started and stopped by CtStartup and CtShutdown.
void CtChatEditStartup();
void CtChatEditShutdown();
void CtChatLogCreate();
void CtChatLogDestroy();
bool CtChatLogExists();
// The root's limit mode: 1 once the game reports its agents, 0 on leaving; every entry goes.
void CtChatLogSetLimit(uint32_t mode);
// Application messages of the authentication connection (event type 35).
struct EvtDispatch;
void CtOnServerEvent(const EvtDispatch * event, const void * data);
struct EvtAppMessage;
// Application messages 45-50.
void CtChatLogOnMessage(const EvtAppMessage * header);
