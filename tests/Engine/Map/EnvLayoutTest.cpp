// The generated map's Environment section read by the client against the generator's own reading
// of the same body (tools/content/environment.py, struct alone): every group of the base and of
// every region, floats within 1e-6, names by their place in the dependency list.
#include "Engine/Map/Env.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cwchar>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Binary mode keeps the bytes as stored, with no newline translation to shift the body's fields. A
// missing file gives an empty string, which the test's first assertion turns into a failure.
std::string ReadFile(const std::string & name) {
    std::ifstream in(std::string(OV_CONTENT_ROOT) + "/terrain/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

using Field = std::function<double(const EnvSettings &)>;

// Built once, on the first call, and returned by reference, so that find() on one call can be
// compared with end() on another. Its size enters the expected count: a field added here needs a
// value for the base and for each region in the expectation file.
const std::map<std::string, Field> & Fields() {
    static const std::map<std::string, Field> fields = [] {
        std::map<std::string, Field> f;
        f["sunElevation"] = [](const EnvSettings & s) { return s.sunElevation; };
        f["cloud.opacity"] = [](const EnvSettings & s) { return s.cloud.opacity; };
        f["cloud.fadeFraction"] = [](const EnvSettings & s) { return s.cloud.fadeFraction; };
        f["cloud.altitude"] = [](const EnvSettings & s) { return s.cloud.altitude; };
        f["cloud.tiling"] = [](const EnvSettings & s) { return s.cloud.tiling; };
        f["cloud.scrollSpeed"] = [](const EnvSettings & s) { return s.cloud.scrollSpeed; };
        f["postProc.scalar"] = [](const EnvSettings & s) { return s.postProc.scalar; };
        f["postProc.passValue1"] = [](const EnvSettings & s) { return s.postProc.passValue1; };
        f["postProc.passValue2"] = [](const EnvSettings & s) { return s.postProc.passValue2; };
        f["fog.start"] = [](const EnvSettings & s) { return s.fog.start; };
        f["fog.end"] = [](const EnvSettings & s) { return s.fog.end; };
        f["fog.rangeStart"] = [](const EnvSettings & s) { return s.fog.rangeStart; };
        f["fog.rangeEnd"] = [](const EnvSettings & s) { return s.fog.rangeEnd; };
        f["lighting.secondIntensity"] = [](const EnvSettings & s) { return s.lighting.secondIntensity; };
        f["lighting.sunIntensity"] = [](const EnvSettings & s) { return s.lighting.sunIntensity; };
        f["sky.cloudScale"] = [](const EnvSettings & s) { return s.sky.cloudScale; };
        f["sky.hazeOffset"] = [](const EnvSettings & s) { return s.sky.hazeOffset; };
        f["sky.hazeDensity"] = [](const EnvSettings & s) { return s.sky.hazeDensity; };
        f["sky.cloudScroll1"] = [](const EnvSettings & s) { return s.sky.cloudScroll1; };
        f["sky.cloudScroll2"] = [](const EnvSettings & s) { return s.sky.cloudScroll2; };
        f["sky.sunSize"] = [](const EnvSettings & s) { return s.sky.sunSize; };
        f["water.mode"] = [](const EnvSettings & s) { return s.water.mode; };
        f["water.reflectFlags"] = [](const EnvSettings & s) { return s.water.reflectFlags; };
        f["water.level"] = [](const EnvSettings & s) { return s.water.level; };
        f["water.waveHeight"] = [](const EnvSettings & s) { return s.water.waveHeight; };
        f["water.bumpScale"] = [](const EnvSettings & s) { return s.water.bumpScale; };
        f["water.bumpScale2"] = [](const EnvSettings & s) { return s.water.bumpScale2; };
        f["water.bumpScroll"] = [](const EnvSettings & s) { return s.water.bumpScroll; };
        f["water.baseScale"] = [](const EnvSettings & s) { return s.water.baseScale; };
        f["water.baseScroll"] = [](const EnvSettings & s) { return s.water.baseScroll; };
        f["water.fresnel"] = [](const EnvSettings & s) { return s.water.fresnel; };
        f["water.specular"] = [](const EnvSettings & s) { return s.water.specular; };
        f["water.projectionSize"] = [](const EnvSettings & s) { return s.water.projectionSize; };
        f["wind.azimuth"] = [](const EnvSettings & s) { return s.wind.azimuth; };
        f["wind.elevation"] = [](const EnvSettings & s) { return s.wind.elevation; };
        f["wind.turbulence"] = [](const EnvSettings & s) { return s.wind.turbulence; };
        f["wind.speed"] = [](const EnvSettings & s) { return s.wind.speed; };
        // The lambdas take i by value, since they run after the loop has ended. The component is
        // the key's last character: fog.color2 is s.fog.color[2].
        for (int i = 0; i < 3; ++i) {
            const std::string n = std::to_string(i);
            f["postProc.color" + n] = [i](const EnvSettings & s) { return s.postProc.color[i]; };
            f["fog.color" + n] = [i](const EnvSettings & s) { return s.fog.color[i]; };
            f["lighting.secondColor" + n] = [i](const EnvSettings & s) { return s.lighting.secondColor[i]; };
            f["lighting.sunColor" + n] = [i](const EnvSettings & s) { return s.lighting.sunColor[i]; };
        }
        // Here the component follows a name that already ends in a digit: water.color13 is
        // s.water.color1[3].
        for (int i = 0; i < 4; ++i) {
            const std::string n = std::to_string(i);
            f["water.color1" + n] = [i](const EnvSettings & s) { return s.water.color1[i]; };
            f["water.color2" + n] = [i](const EnvSettings & s) { return s.water.color2[i]; };
        }
        return f;
    }();
    return fields;
}

// A held name as its place in the list, -1 for none.
double NameIndex(const wchar_t * name, const std::vector<std::wstring> & names) {
    // Names are compared by text, not by pointer, and the first match wins if the list repeats
    // one. A null name skips the loop.
    for (size_t i = 0; name && i < names.size(); ++i)
        if (names[i] == name)
            return double(i);
    // -2 marks a name that is held but not in the list, so that it can't pass for an empty slot.
    return name ? -2 : -1;
}

// Counterpart of Fields() for the slots that hold text. The table is rebuilt on each call because
// its pointers belong to the settings passed in.
double Name(const EnvSettings & s, const std::string & key, const std::vector<std::wstring> & names) {
    const std::map<std::string, const wchar_t *> slots = {
        {"cloud.texture", s.cloud.texture},         {"extraName", s.extraName},
        {"sky.layer0", s.sky.layers[0]},            {"sky.layer1", s.sky.layers[1]},
        {"sky.layer2", s.sky.layers[2]},            {"sky.sunTexture", s.sky.sunTexture},
        {"water.baseTexture", s.water.baseTexture}, {"water.bumpTexture", s.water.bumpTexture},
    };
    const auto slot = slots.find(key);
    // A key that neither table knows fails here and is printed; the -3 below then keeps the end
    // iterator from being read.
    EXPECT_NE(slot, slots.end()) << key;
    return slot == slots.end() ? -3 : NameIndex(slot->second, names);
}

TEST(EnvLayout, TheClientReadsEveryGroupAsTheGeneratorsReaderDoes) {
    const std::string body = ReadFile("environment.env"), list = ReadFile("environment.names");
    const std::string expect = ReadFile("environment.expect");
    ASSERT_FALSE(body.empty() || list.empty() || expect.empty()) << "run the content generator";
    // The list's 16-bit units are copied straight into wchar_t, so this needs a two-byte wchar_t,
    // as on Windows. The halving drops an odd last byte.
    std::wstring units(list.size() / 2, L'\0');
    std::memcpy(units.data(), list.data(), units.size() * 2);
    std::vector<std::wstring> names;
    // Steps from name to name until an empty one. For the names ab and c the starts are 0 and 3,
    // and 5 is the string's own terminator. The last name needs its zero in the file too, or the
    // step would go past the end.
    for (const wchar_t * n = units.c_str(); *n; n += std::wcslen(n) + 1)
        names.emplace_back(n);

    EnvObject * env = EnvImport(body.size(), reinterpret_cast<const uint8_t *>(body.data()), units.c_str());
    ASSERT_TRUE(env);
    std::istringstream lines(expect);
    int32_t region;
    std::string key;
    double value;
    // The loop below stops without an error at a line it can't parse, and this count reveals the
    // loss: 57 numeric keys and 8 names make 65 values, 325 over the five sets.
    size_t checked = 0;
    while (lines >> region >> key >> value) {
        // The cast keeps the comparison signed, so a negative region number passes; compared as
        // unsigned, -1 would become 4294967295 and fail.
        ASSERT_LT(region, int32_t(EnvDevRegionCount(env)));
        const EnvSettings & s = EnvDevRegion(env, region);
        const auto field = Fields().find(key);
        const double got = field != Fields().end() ? field->second(s) : Name(s, key, names);
        // The tolerance is relative above 1 and absolute below it: 0.002 for a value of 2000, 1e-6
        // for 0.25.
        EXPECT_NEAR(got, value, 1e-6 * std::max(1.0, std::abs(value))) << region << " " << key;
        ++checked;
    }
    // Eight groups of the base and four regions.
    EXPECT_EQ(checked, 5u * (Fields().size() + 8));
    // The loop compares settings only, so a region's preset mark and its polygon are checked here
    // by hand. Regions count from 0.
    EXPECT_TRUE(EnvDevIsPreset(env, 3));
    EXPECT_EQ(EnvDevPolygonPoints(env, 2), 4u);
    EnvDestroy(env);
}

} // namespace
