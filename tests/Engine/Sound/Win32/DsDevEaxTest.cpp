// Reverb on the DirectSound device: the level from the property sets a driver supports, and the
// listener and per-voice records written at levels 2 and 3, compared with the packings that
// tools/dsound_check.py makes from the records' field lists.
#include "DsDevFixture.h"
#include "Engine/Sound/SndEnvProps.h"
#include "Engine/Sound/Win32/DsDevEax.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

namespace {

std::vector<GUID> SetsOf(uint32_t level) {
    size_t count = 0;
    const DsEaxLevel * levels = DsEaxLevels(&count);
    for (size_t i = 0; i < count; ++i)
        if (levels[i].level == level)
            return {*levels[i].listener, *levels[i].buffer};
    return {};
}

std::vector<GUID> Join(std::vector<GUID> a, const std::vector<GUID> & b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

} // namespace

TEST_F(DsDevTest, EaxLevelFromTheSupportedSetsAndTheMaximum) {
    const std::vector<GUID> two = SetsOf(2), three = SetsOf(3);
    ASSERT_EQ(two.size(), 2u);
    ASSERT_EQ(three.size(), 2u);
    const struct {
        std::vector<GUID> sets;
        uint32_t maximum;
        uint32_t level;
        const char * text;
    } cases[] = {
        {Join(two, three), 5, 3, "EAX 3"},
        {Join(two, three), 3, 3, "EAX 3"},
        {Join(two, three), 2, 2, "EAX 2"},
        {Join(two, three), 1, 0, "None"},
        {two, 5, 2, "EAX 2"},
        {three, 5, 3, "EAX 3"},
        {{two[0], three[1]}, 5, 0, "None"},  // a listener set without its buffer set counts for nothing
        {{}, 5, 0, "None"},
    };
    int row = 0;
    for (const auto & c : cases) {
        SCOPED_TRACE(row++);
        m_fake.script = {};
        m_fake.script.hardware3d = 8;
        m_fake.script.propertySets = c.sets;
        SndDsDevice()->SetMaxEaxLevel(c.maximum);
        DsDevResetInfo();
        ASSERT_TRUE(Start());
        EXPECT_EQ(Device()->GetEaxLevel(), c.level);
        EXPECT_EQ(SndHasEax(), c.level != 0);
        EXPECT_NE(std::string(DsDevGetInfoText()).find(std::string("EAX support  = ") + c.text + "\r\n"),
                  std::string::npos);
        // The probe is kept only while a level is in use.
        EXPECT_EQ(m_fake.live3d, c.level ? 1u : 0u);
        SndShutdown();
    }
    m_fake.script = {};
    m_fake.script.hardware3d = 8;
    m_fake.script.propertySets = Join(two, three);
    m_fake.script.noPropertySet = true;
    ASSERT_TRUE(Start());
    EXPECT_EQ(Device()->GetEaxLevel(), 0u);
}

// The records' inputs and expected bytes come from tools/dsound_check.py (OV_DSDEV_RECORDS):
// the 92-byte environment, the 48-byte send, then the level-2 listener (56) and buffer (52)
// records and the level-3 listener (112) and buffer (72) records.
TEST_F(DsDevTest, ReverbRecordsMatchTheIndependentPackings) {
    const char * path = std::getenv("OV_DSDEV_RECORDS");
    if (!path)
        GTEST_SKIP() << "OV_DSDEV_RECORDS names the file tools/dsound_check.py writes";
    std::ifstream file(path, std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(file), {}};
    ASSERT_EQ(bytes.size(), 92u + 48 + 56 + 52 + 112 + 72);
    SndReverbProps env;
    SndVoiceEnvProps send;
    std::memcpy(&env, bytes.data(), 92);
    std::memcpy(&send, bytes.data() + 92, 48);
    const uint8_t * expected = bytes.data() + 140;
    for (uint32_t level : {2u, 3u}) {
        SCOPED_TRACE(level);
        const size_t listenerBytes = level == 2 ? 56 : 112, bufferBytes = level == 2 ? 52 : 72;
        m_fake.script = {};
        m_fake.script.hardware2d = 40;
        m_fake.script.hardware3d = 40;
        m_fake.script.propertySets = SetsOf(level);
        m_fake.properties.clear();
        ASSERT_TRUE(Start(true));
        ASSERT_EQ(Device()->GetEaxLevel(), level);
        Device()->SetReverb(&env);
        SndSound * sound = MakeSound(SND_FLAG_3D);
        SndVoice * voice = Device()->CreateVoice(sound);
        ASSERT_TRUE(m_fake.Last()->hardware);
        Device()->SetVoiceReverb(voice, &send);
        ASSERT_EQ(m_fake.properties.size(), 2u);
        const FakeDsProperty & listener = m_fake.properties[0];
        const FakeDsProperty & buffer = m_fake.properties[1];
        EXPECT_TRUE(IsEqualGUID(listener.set, SetsOf(level)[0]));
        EXPECT_TRUE(IsEqualGUID(buffer.set, SetsOf(level)[1]));
        EXPECT_EQ(listener.id, 1u);
        EXPECT_EQ(buffer.id, 1u);
        EXPECT_EQ(listener.data, std::vector<uint8_t>(expected, expected + listenerBytes));
        expected += listenerBytes;
        EXPECT_EQ(buffer.data, std::vector<uint8_t>(expected, expected + bufferBytes));
        expected += bufferBytes;
        Device()->Release(voice);
        Device()->Release(sound);
        SndShutdown();
    }
}

// Per-voice sends go to hardware 3-D voices only; a refused listener write ends reverb.
TEST_F(DsDevTest, ReverbOnlyWithLevelListenerAndHardware3dVoices) {
    SndReverbProps env{};
    SndVoiceEnvProps send{};
    m_fake.script.hardware2d = 40;
    m_fake.script.hardware3d = 40;
    m_fake.script.propertySets = SetsOf(2);
    ASSERT_TRUE(Start());  // software voice mode: sounds are duplicated
    SndSound * sound = MakeSound(SND_FLAG_3D);
    SndVoice * voice = Device()->CreateVoice(sound);
    Device()->SetVoiceReverb(voice, &send);
    EXPECT_TRUE(m_fake.properties.empty());
    m_fake.script.propertySetResult = E_FAIL;
    Device()->SetReverb(&env);
    EXPECT_EQ(m_fake.properties.size(), 1u);
    Device()->SetReverb(&env);
    EXPECT_EQ(m_fake.properties.size(), 1u);  // the level in use became 0
    EXPECT_EQ(m_fake.live3d, 0u);             // and the probe buffer went
    Device()->Release(voice);
    Device()->Release(sound);
}
