// The account client's handlers of the game server's account messages: each takes the decoded
// record and the parser's user value and returns non-zero to keep the connection.
#pragma once

int AcctCliOnFeatureSet(const void * record, void * user);
int AcctCliOnFlag17Cleared(const void * record, void * user);
int AcctCliOnPvpUnlockRemoved(const void * record, void * user);
int AcctCliOnSkillUnlockRemoved(const void * record, void * user);
int AcctCliOnTimedEntryRemoved(const void * record, void * user);
int AcctCliOnTimedEntrySet(const void * record, void * user);
int AcctCliOnTimedEntryTime(const void * record, void * user);
int AcctCliOnMsg23(const void * record, void * user);
int AcctCliOnFlagSet(const void * record, void * user);
int AcctCliOnListSet(const void * record, void * user);
int AcctCliOnPvpUnlockAdded(const void * record, void * user);
int AcctCliOnUnlockPending(const void * record, void * user);
int AcctCliOnUnlockCommit(const void * record, void * user);
int AcctCliOnSkillUnlocked(const void * record, void * user);
int AcctCliOnSkillUnlocksSet(const void * record, void * user);
