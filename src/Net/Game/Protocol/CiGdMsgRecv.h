// The receive glue of the cinematic and gadget groups: each routine turns the decoded record
// into its client handler's arguments and keeps the connection.
#pragma once
#include <cstdint>

int CiMsgRecv256(const void * record, void * user);
int CiMsgRecv257(const void * record, void * user);
int CiMsgRecv258(const void * record, void * user);
int CiMsgRecv259(const void * record, void * user);
int CiMsgRecv260(const void * record, void * user);
int CiMsgRecv261(const void * record, void * user);
int CiMsgRecv262(const void * record, void * user);
int CiMsgRecv263(const void * record, void * user);

int GdMsgRecv266(const void * record, void * user);
int GdMsgRecv267(const void * record, void * user);
int GdMsgRecv268(const void * record, void * user);
int GdMsgRecv269(const void * record, void * user);
int GdMsgRecv270(const void * record, void * user);
int GdMsgRecv271(const void * record, void * user);
int GdMsgRecv272(const void * record, void * user);
int GdMsgRecv273(const void * record, void * user);
int GdMsgRecv274(const void * record, void * user);
int GdMsgRecv275(const void * record, void * user);
int GdMsgRecv276(const void * record, void * user);
int GdMsgRecv277(const void * record, void * user);
int GdMsgRecv278(const void * record, void * user);
int GdMsgRecv279(const void * record, void * user);
int GdMsgRecv280(const void * record, void * user);
// Drops a text whose last piece never came (logged), before a new game connection.
void GdMsgTextReset();

#ifdef OV_DEV
// Test seam: the units the gadget text buffer holds (0 when empty).
uint32_t GdMsgTestTextCount();
#endif
