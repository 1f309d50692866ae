// Text requests and captions decoded from an archive of the content generator's string files
// (languages 0 and 3): the cases and the archive come from tools/text_strings.py.
#include "FrMouseSupport.h"
#include "FrTestSupport.h"
#include "Engine/Frame/FrContent.h"
#include "Engine/Frame/FrMsg.h"
#include "Engine/Frame/FrRect.h"
#include "Const/Const.h"
#include "Support/TestCaseArchive.h"
#include "Support/TestCaseFile.h"
#include "Text/TextCache.h"
#include "Text/TextDecode.h"

#include <chrono>
#include <functional>
#include <map>
#include <set>
#include <thread>

namespace {

struct Changed {
    FrameId      frame;
    uint32_t     key;
    std::wstring text;
    bool operator==(const Changed &) const = default;
};

std::vector<Changed> g_changed;

void TextProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    if (msg->message == FR_MSG_TEXT_CHANGED)
        g_changed.push_back({msg->frame, uint32_t(data), reinterpret_cast<const wchar_t *>(result)});
}

struct Sample {
    std::vector<uint16_t> encoded;
    std::wstring          text;
};

// The suite's name is the one tools/text_strings.py runs. The framework runs in an application
// context, as in the program.
class TextStrings : public CFrameMouseTest {
protected:
    static void SetUpTestSuite() { s_archive = TestOpenCaseArchive("OV_TEXT_STRINGS", "strings.dat"); }
    static void TearDownTestSuite() {
        TestCloseCaseArchive(s_archive);
        s_archive = nullptr;
    }
    void SetUp() override {
        if (!s_archive)
            GTEST_SKIP() << "runs from tools/text_strings.py";
        CFrameMouseTest::SetUp();
        TextSetFileCallback([](uint32_t) {}, TEXT_STRINGS_PER_FILE);
        for (uint32_t language : {0u, 3u})
            TextSetLanguageFiles(language, CONST_LANGUAGE_FILES, ConstGetLanguageFiles(language));
        TextSetLanguage(0);
        g_changed.clear();
        // One sample of each string file that has a non-empty text.
        for (const TestCase & c : TestReadCases(TestCaseFilePath("OV_TEXT_STRINGS"), {"decode"})) {
            const uint32_t id = uint32_t(std::stoul(c[2]));
            if (c[5] != "-")
                m_texts[id][c[1]] = TestParseHexText(c[5]);
            if (c[1] != "0" || c[5] == "-" || m_files.count(id / TEXT_STRINGS_PER_FILE))
                continue;
            Sample sample;
            for (size_t at = 0; at < c[4].size(); at += 5)
                sample.encoded.push_back(uint16_t(std::stoul(c[4].substr(at, 4), nullptr, 16)));
            sample.encoded.push_back(0);
            sample.text = TestParseHexText(c[5]);
            m_files[id / TEXT_STRINGS_PER_FILE] = sample;
        }
        for (const auto & [file, sample] : m_files)
            m_samples.push_back(sample);
    }
    void TearDown() override {
        if (!s_archive)
            return;
        CFrameMouseTest::TearDown();
    }
    // The archive reads in the background: ticks poll until a message came or time ran out.
    static void Tick(size_t until, int rounds = 3000) {
        for (int i = 0; i < rounds && g_changed.size() < until; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            TextCacheTick(16);
        }
    }

    static HArchive                  s_archive;
    std::map<uint32_t, Sample>       m_files;
    std::vector<Sample>              m_samples;
    std::map<uint32_t, std::map<std::string, std::wstring>> m_texts;  // by id, then language
};

HArchive TextStrings::s_archive;

TEST_F(TextStrings, FramesReceiveTheirDecodedTextsOncePerKey) {
    ASSERT_GE(m_samples.size(), 4u);
    const FrameId frame = FrCreate(0, 0, 1, TextProc, 0, nullptr);
    const FrameId other = FrCreate(0, 0, 2, TextProc, 0, nullptr);

    FrSetText(frame, m_samples[0].encoded.data(), 7);
    Tick(1);
    EXPECT_EQ(g_changed, (std::vector<Changed>{{frame, 7, m_samples[0].text}}));

    // A text already cached arrives inside the call and leaves no request behind.
    g_changed.clear();
    FrSetText(frame, m_samples[0].encoded.data(), 11);
    EXPECT_EQ(g_changed, (std::vector<Changed>{{frame, 11, m_samples[0].text}}));
    EXPECT_EQ(FrTestPendingTexts(), 0u);

    // A second request for the key replaces the first: one message, the second text.
    g_changed.clear();
    FrSetText(frame, m_samples[1].encoded.data(), 9);
    if (FrTestPendingTexts() == 0)  // its string file came in early (a slow run): nothing left to replace
        g_changed.clear();
    FrSetText(frame, m_samples[2].encoded.data(), 9);
    Tick(2, 300);
    EXPECT_EQ(g_changed, (std::vector<Changed>{{frame, 9, m_samples[2].text}}));

    // A destroyed frame receives nothing: its string file held as still arriving, so the text
    // cannot come inside the call however fast the background read is.
    g_changed.clear();
    TextCacheSetCompleteCheck([](HFile) { return false; });
    FrSetText(other, m_samples[3].encoded.data(), 5);
    EXPECT_EQ(FrTestPendingTexts(), 1u);
    TextCacheSetCompleteCheck(nullptr);
    FrDestroy(other);
    EXPECT_EQ(FrTestPendingTexts(), 0u);
    Tick(1, 300);
    EXPECT_TRUE(g_changed.empty());
}

} // namespace

namespace {

// Captions wait for their string files like any text; the frame is redrawn when one arrives.
TEST_F(TextStrings, CaptionsFollowTheLanguageKeyCaptionsKeepTheirText) {
    // Samples of three string files whose texts differ between the languages.
    std::vector<std::pair<Sample, std::wstring>> samples;  // with the language-3 text
    std::set<uint32_t> files;
    for (const auto & [id, texts] : m_texts) {
        const auto zero = texts.find("0"), three = texts.find("3");
        if (zero == texts.end() || three == texts.end() || zero->second == three->second ||
            !files.insert(id / TEXT_STRINGS_PER_FILE).second)
            continue;
        for (const TestCase & c : TestReadCases(TestCaseFilePath("OV_TEXT_STRINGS"), {"decode"})) {
            if (c[1] != "0" || uint32_t(std::stoul(c[2])) != id)
                continue;
            Sample sample;
            for (size_t at = 0; at < c[4].size(); at += 5)
                sample.encoded.push_back(uint16_t(std::stoul(c[4].substr(at, 4), nullptr, 16)));
            sample.encoded.push_back(0);
            sample.text = zero->second;
            samples.emplace_back(sample, three->second);
        }
    }
    ASSERT_GE(samples.size(), 3u);
    const FrameId frame = FrCreate(0, 0, 1, TextProc, 0, nullptr);
    IFrame::CFrame * object = FrMsgGetFrame(frame);
    FrSetPosition(frame, {10, 10}, {100, 100});
    IFrame::LayoutPass();
    IFrame::ContentUpdate(0.01f);
    ASSERT_EQ(object->content.pending, 0u);
    const auto until = [](const std::function<bool()> & done, int rounds = 3000) {
        for (int i = 0; i < rounds && !done(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            TextCacheTick(16);
        }
    };

    // Set twice before the first arrives: the second text shows, and the frame is redrawn.
    EXPECT_STREQ(FrGetCaption(frame), L"");
    FrSetCaption(frame, samples[0].first.encoded.data());
    FrSetCaption(frame, samples[1].first.encoded.data());
    FrSetCaptionKey(frame, samples[2].first.encoded.data());
    until([&] { return *FrGetCaption(frame) && *FrGetCaptionKey(frame); });
    EXPECT_EQ(std::wstring(FrGetCaption(frame)), samples[1].first.text);
    EXPECT_EQ(std::wstring(FrGetCaptionKey(frame)), samples[2].first.text);
    EXPECT_EQ(object->content.pending, ~0u);
    until([] { return false; }, 150);
    EXPECT_EQ(std::wstring(FrGetCaption(frame)), samples[1].first.text);

    // A language change: the caption is decoded again, the key caption keeps its text.
    TextSetLanguage(3);
    FrSetDisplayMode(0, 1);
    until([&] { return *FrGetCaption(frame) != 0; });
    EXPECT_EQ(std::wstring(FrGetCaption(frame)), samples[1].second);
    EXPECT_EQ(std::wstring(FrGetCaptionKey(frame)), samples[2].first.text);

    // A frame destroyed before its caption arrives hears nothing of it.
    const FrameId other = FrCreate(0, 0, 2, TextProc, 0, nullptr);
    FrSetCaption(other, samples[0].first.encoded.data());
    FrDestroy(other);
    until([] { return false; }, 150);
    EXPECT_TRUE(g_changed.empty());
}

} // namespace
