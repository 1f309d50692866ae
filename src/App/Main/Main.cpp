// Process entry of Ov.exe.
#include "App/Main.h"

int main() {
    return MainRun();
}
