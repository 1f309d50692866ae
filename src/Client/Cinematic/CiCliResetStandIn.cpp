// Stands in for the cinematic client's session reset until that client is built: records the call.
#include "Client/Cinematic/CiCli.h"

#include "Client/CliRecord.h"

void CiCliReset() {
    CCliCall("CiCliReset");
}
