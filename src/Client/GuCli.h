// The guild client's handlers of the game server's guild messages: each takes the decoded
// record and the parser's user value and returns non-zero to keep the connection.
#pragma once

// Declares the entry points through which decoded guild messages reach the guild client. They
// share one signature, with the record passed as an untyped const pointer, so a handler has to
// know the layout of its own message: the compiler can't catch a record handed to the wrong one.
// The return value is the handler's say over the connection. The same prototypes stand in
// Client/Guild/GuCli.h, so a signature must change in both places; a parameter changed in one
// alone would declare a separate overload instead of failing to compile at the declaration.
int GuCliOnAllianceGuildAdd(const void * record, void * user);
int GuCliOnAllianceGuildUpdate(const void * record, void * user);
int GuCliOnGuildSet(const void * record, void * user);
int GuCliOnGuildLeft(const void * record, void * user);
int GuCliOnGuildHallAdd(const void * record, void * user);
int GuCliOnGuildHallsUpdated(const void * record, void * user);
int GuCliOnMsg287(const void * record, void * user);
int GuCliOnMsg288(const void * record, void * user);
int GuCliOnMsg289(const void * record, void * user);
int GuCliOnEventAdd(const void * record, void * user);
int GuCliOnGuildInfo(const void * record, void * user);
int GuCliOnGuildInfoFull(const void * record, void * user);
int GuCliOnMsg293(const void * record, void * user);
int GuCliOnInvitationAdd(const void * record, void * user);
int GuCliOnInvitationRemove(const void * record, void * user);
int GuCliOnMsg296(const void * record, void * user);
int GuCliOnMsg297(const void * record, void * user);
int GuCliOnMemberAdd(const void * record, void * user);
int GuCliOnMemberRemove(const void * record, void * user);
int GuCliOnMsg300(const void * record, void * user);
int GuCliOnMemberUpdate(const void * record, void * user);
int GuCliOnMsg302(const void * record, void * user);
int GuCliOnMsg303(const void * record, void * user);
int GuCliOnMsg304(const void * record, void * user);
int GuCliOnMsg305(const void * record, void * user);
int GuCliOnGuildText(const void * record, void * user);
int GuCliOnMsg307(const void * record, void * user);
int GuCliOnGuildLeftB(const void * record, void * user);
int GuCliOnError(const void * record, void * user);
int GuCliOnMsg310(const void * record, void * user);
int GuCliOnMsg311(const void * record, void * user);
