// Children for tools/alert_screen_check.py: each shows an alert and prints its answer; the script
// reads the screen and types on the real keyboard.
#include "App/Alert.h"

#include <gtest/gtest.h>

#include <cstdio>

TEST(AlertChild, DISABLED_Ask) {
    int answer = AlertAsk("Do you want to continue with the test?", "The second line of the question.", 5);
    std::printf("AlertAsk=%d\n", answer);
    std::fflush(stdout);
}

TEST(AlertChild, DISABLED_Show) {
    AlertShow("Something happened that the test wants to tell you about.", 5);
    std::printf("AlertShow returned\n");
    std::fflush(stdout);
}
