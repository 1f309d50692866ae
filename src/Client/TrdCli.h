// The trade client's handlers of the game server's trade messages: each takes the decoded
// record and the parser's user value and returns non-zero to keep the connection.
#pragma once

int TrdCliOnAnswer2(const void * record, void * user);
int TrdCliOnSession(const void * record, void * user);
int TrdCliOnAnswer10(const void * record, void * user);
int TrdCliOnPartnerItem(const void * record, void * user);
int TrdCliOnPartnerItemCount(const void * record, void * user);
int TrdCliOnAnswer5(const void * record, void * user);
int TrdCliOnAnswer6(const void * record, void * user);
int TrdCliOnAnswer7(const void * record, void * user);
int TrdCliOnAnswer8(const void * record, void * user);
int TrdCliOnOfferChanged(const void * record, void * user);
