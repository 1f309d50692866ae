#include "App/Alert.h"
#include "App/AlertCtl.h"
#include "Base/rtl/LogAlertAnswer.h"
#include "Base/rtl/Url.h"
#include "Support/TestAssert.h"
#include "Support/TestLog.h"
#include "Support/TestText.h"

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr uint32_t WM_CLOSE_ = 0x10, WM_KEYDOWN_ = 0x100, WM_KEYUP_ = 0x101, WM_TIMER_ = 0x113,
                   WM_MOUSEMOVE_ = 0x200, WM_LBUTTONDOWN_ = 0x201, WM_LBUTTONUP_ = 0x202;
constexpr uint32_t PAGE = 5;

bool HaveDisplay() {
    return std::getenv("DISPLAY") != nullptr;
}

struct Post {
    uint32_t message;
    uintptr_t wparam;
    intptr_t lparam;
};

// A key press and release as the keyboard sends them (virtual key, scan code, extended flag).
void Key(std::vector<Post> & posts, uint32_t vk, uint32_t scan, bool extended = false) {
    intptr_t lparam = intptr_t(1 | scan << 16 | (extended ? 1u << 24 : 0));
    posts.push_back({WM_KEYDOWN_, vk, lparam});
    posts.push_back({WM_KEYUP_, vk, intptr_t(uintptr_t(lparam) | 0xC0000000u)});
}
void Enter(std::vector<Post> & posts) { Key(posts, 0x0D, 0x1C); }
void Tab(std::vector<Post> & posts) { Key(posts, 0x09, 0x0F); }
void Mouse(std::vector<Post> & posts, uint32_t message, int x, int y) {
    posts.push_back({message, message == WM_LBUTTONDOWN_ ? 1u : 0u, intptr_t(x | y << 16)});
}

// Addresses the alert's link would have opened in the browser.
std::vector<std::wstring> g_opened;
bool Open(const wchar_t url[]) {
    g_opened.push_back(url);
    return true;
}
size_t Opened() {
    size_t count = 0;
    char page[512];
    UrlGet(PAGE, sizeof(page), page);
    for (const std::wstring & url : g_opened)
        count += TestNarrow(url.c_str()) == page;
    return count;
}

// Runs an alert on this thread while another thread posts input to its window; a window that is
// still open once the input is used up is closed after a while, so a wrong answer cannot hang.
template <class Run>
auto Drive(const std::vector<Post> & posts, Run run) {
    g_opened.clear();
    UrlTestSetOpener(Open);
    std::thread driver([&] {
        using namespace std::chrono_literals;
        OsWindow window = nullptr;
        for (int i = 0; i < 10000 && !(window = OsWindowGetMainHandle()); ++i)
            std::this_thread::sleep_for(1ms);
        for (const Post & post : posts)
            OsWindowPostForTest(window, post.message, post.wparam, post.lparam);
        for (int i = 0; i < 500 && OsWindowGetMainHandle() == window; ++i)
            std::this_thread::sleep_for(10ms);
        OsWindowPostForTest(OsWindowGetMainHandle(), WM_CLOSE_, 0, 0);
    });
    auto result = run();
    driver.join();
    UrlTestSetOpener(nullptr);
    return result;
}

int Ask(const std::vector<Post> & posts) {
    return Drive(posts, [] { return AlertAsk("First line of the question", "Second line", PAGE); });
}

} // namespace

TEST(Alert, AskAnswersByKeyboard) {
    if (!HaveDisplay())
        GTEST_SKIP() << "needs a display";
    struct Case {
        const char * name;
        std::function<void(std::vector<Post> &)> keys;
        int result;
        size_t opened;
    };
    const Case cases[] = {
        // The first tab stop ("Yes") has the focus and is the default.
        {"Enter", [](auto & p) { Enter(p); }, 1, 0},
        {"Space", [](auto & p) { Key(p, 0x20, 0x39); }, 1, 0},
        {"Tab Enter", [](auto & p) { Tab(p), Enter(p); }, 0, 0},
        // Tab from "No" reaches the link (Enter opens its page, the alert stays); Tab from the
        // link wraps to "Yes".
        {"Tab Tab Enter Tab Enter", [](auto & p) { Tab(p), Tab(p), Enter(p), Tab(p), Enter(p); }, 1, 1},
        // Escape does nothing; Left steps backwards (from "Yes" round to the link, then "No").
        {"Esc Left Left Enter",
         [](auto & p) { Key(p, 0x1B, 0x01), Key(p, 0x25, 0x4B, true), Key(p, 0x25, 0x4B, true), Enter(p); }, 0, 0},
        {"Down Up Right Enter",
         [](auto & p) { Key(p, 0x28, 0x50, true), Key(p, 0x26, 0x48, true), Key(p, 0x27, 0x4D, true), Enter(p); },
         0, 0},
    };
    for (const Case & c : cases) {
        std::vector<Post> posts;
        c.keys(posts);
        EXPECT_EQ(Ask(posts), c.result) << c.name;
        EXPECT_EQ(Opened(), c.opened) << c.name;
    }
}

TEST(Alert, AskByMouseAndHover) {
    if (!HaveDisplay())
        GTEST_SKIP() << "needs a display";
    // Pressed on "Yes" and released over "No": no answer; then a click on "No".
    std::vector<Post> posts;
    Mouse(posts, WM_LBUTTONDOWN_, 250, 178);
    Mouse(posts, WM_LBUTTONUP_, 340, 178);
    Mouse(posts, WM_LBUTTONDOWN_, 340, 178);
    Mouse(posts, WM_LBUTTONUP_, 340, 178);
    EXPECT_EQ(Ask(posts), 0);

    // Hovering the link for the timer's period moves the focus to it: Enter opens its page.
    posts.clear();
    Mouse(posts, WM_MOUSEMOVE_, 100, 110);
    posts.push_back({WM_TIMER_, 1, 0});
    Enter(posts);
    Tab(posts);
    Enter(posts);
    EXPECT_EQ(Ask(posts), 1);
    EXPECT_EQ(Opened(), 1u);

    // A window closed by other means answers 0.
    EXPECT_EQ(Ask({{WM_CLOSE_, 0, 0}}), 0);
}

TEST(Alert, ShowEndsWithItsButton) {
    if (!HaveDisplay())
        GTEST_SKIP() << "needs a display";
    std::vector<Post> posts;
    Mouse(posts, WM_LBUTTONDOWN_, 100, 136);  // the link
    Mouse(posts, WM_LBUTTONUP_, 100, 136);
    Enter(posts);
    bool returned = Drive(posts, [] {
        AlertShow("A message\nover two lines", PAGE);
        return true;
    });
    EXPECT_TRUE(returned);
    EXPECT_EQ(Opened(), 1u);
}

// A run limited to a number of frames must end: its alerts take their default answer (OK, Yes)
// without a window, and say so.
TEST(Alert, AnsweredByDefaultInARunLimitedToFrames) {
    CTestLogLines log;
    LogAlertSetAnswered(true);
    AlertShow("Shown to nobody", PAGE);
    const int answer = AlertAsk("Go on?", "Really?", PAGE);
    LogAlertSetAnswered(false);
    EXPECT_EQ(answer, 1);
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{
                               "Alert: Shown to nobody",
                               "Alert answered by default: the run is limited to a number of frames",
                               "Alert: Go on? Really?",
                               "Alert answered by default: the run is limited to a number of frames"}));
    EXPECT_FALSE(LogAlertAnswered());
}
