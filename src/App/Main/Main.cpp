// Process entry of Ov.exe.
#include "App/Main.h"
#include "Os/OsLock.h"

int main() {
    COsProcessLock processLock;  // from start-up to exit
    return MainRun();
}
