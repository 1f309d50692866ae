// Threads, events and waits of the operating system.
#pragma once
#include <cstdint>

// A kernel object handle (thread or event); null when absent.
using OsHandle = void *;

constexpr uint32_t OS_WAIT_INFINITE = 0xFFFFFFFF;
constexpr uint32_t OS_WAIT_TIMEOUT  = 0xFFFFFFFF;  // OsWaitAny: nothing was signalled

// Creates a suspended thread through the C run-time (so it may use the run-time freely).
// Returns null on failure; OsGetLastError tells why.
OsHandle OsThreadCreateSuspended(uint32_t (*proc)(void * param), void * param, uint32_t * id);
void     OsThreadResume(OsHandle thread);
void     OsThreadSetPriorityHighest(OsHandle thread);
void     OsThreadSetPriorityAboveNormal(OsHandle thread);
// The thread's priority as the system numbers it (0 normal, 1 above normal, 2 highest).
int32_t  OsThreadGetPriority(OsHandle thread);
// COM for the calling thread: true when it must be ended again by OsThreadComEnd.
bool     OsThreadComBegin();
void     OsThreadComEnd();
// True when the thread ended within the limit.
bool     OsThreadWait(OsHandle thread, uint32_t timeLimitMs);
void     OsHandleClose(OsHandle handle);
uint32_t OsThreadGetCurrentId();
// Processor time the calling thread has used so far (user and kernel), in milliseconds.
uint64_t OsThreadGetCpuMs();

OsHandle OsEventCreate(bool manualReset, bool initiallySet);
void     OsEventSet(OsHandle event);
void     OsEventReset(OsHandle event);
// True when the event was set within the limit.
bool     OsEventWait(OsHandle event, uint32_t timeLimitMs);
// Waits for any of the objects: the index of the first signalled one, or OS_WAIT_TIMEOUT.
uint32_t OsWaitAny(const OsHandle handles[], uint32_t count, uint32_t timeLimitMs);

void     OsSleep(uint32_t ms);
uint32_t OsGetLastError();
void     OsSetLastError(uint32_t code);

// True while D, L, Alt, Shift and Control are all held down.
bool     OsThreadDeadlockChordHeld();
