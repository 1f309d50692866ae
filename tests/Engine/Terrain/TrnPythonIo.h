// Files exchanged with the terrain scripts: their records in, results out, inputs at a guard page.
#pragma once
#include "Engine/Services/MsProgress.h"
#include "Engine/Terrain/Terrain.h"
#include "Engine/Terrain/TrnSection.h"
#include "Os/OsMemGuard.h"
#include "Support/TestFolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

// The script's records; a read past the end marks the input bad and reads nothing.
class CInput {
public:
    explicit CInput(std::string bytes) : m_bytes(std::move(bytes)) {}
    bool Good() const { return m_good; }
    uint32_t U32() {
        uint32_t v = 0;
        if (Take(4))
            std::memcpy(&v, m_bytes.data() + m_at - 4, 4);
        return v;
    }
    std::vector<uint8_t> Bytes(size_t n) {
        if (!Take(n))
            return {};
        return std::vector<uint8_t>(m_bytes.begin() + ptrdiff_t(m_at - n), m_bytes.begin() + ptrdiff_t(m_at));
    }

private:
    bool Take(size_t n) {
        m_good = m_good && n <= m_bytes.size() - m_at;
        if (m_good)
            m_at += n;
        return m_good;
    }
    std::string m_bytes;
    size_t m_at = 0;
    bool m_good = true;
};

inline float F32(CInput & in) {
    const uint32_t bits = in.U32();
    float v;
    std::memcpy(&v, &bits, 4);
    return v;
}

class COutput {
public:
    explicit COutput(const std::string & path) : m_file(path, std::ios::binary) {}
    void U8(uint8_t v) { m_file.put(char(v)); }
    void U32(uint32_t v) { m_file.write(reinterpret_cast<const char *>(&v), 4); }
    void Bytes(const void * data, size_t n) { m_file.write(static_cast<const char *>(data), std::streamsize(n)); }
    void Vec(const Vec3 & v) { Bytes(&v, sizeof(v)); }

private:
    std::ofstream m_file;
};

// A case of the script's rays.bin: kind 0 a ray (origin a, unit direction b, distance value),
// kind 1 a segment from a to b; the flags are the terrain's.
struct TrnPythonRay {
    uint32_t kind, flags;
    Vec3     a, b;
    float    value;
};

inline TrnPythonRay ReadRay(CInput & in) {
    TrnPythonRay ray;
    ray.kind = in.U32();
    ray.flags = in.U32();
    ray.a = {F32(in), F32(in), F32(in)};
    ray.b = {F32(in), F32(in), F32(in)};
    ray.value = F32(in);
    return ray;
}

inline std::string Folder() {
    const char * env = std::getenv("OV_TRN_DIR");
    return env ? env : "";
}

// A copy of the bytes whose end is a no-access page.
class CGuarded {
public:
    explicit CGuarded(const std::vector<uint8_t> & bytes) : m_block(static_cast<uint8_t *>(OsGuardedAlloc(bytes.size()))) {
        if (!bytes.empty())
            std::memcpy(m_block, bytes.data(), bytes.size());
    }
    ~CGuarded() { OsGuardedFree(m_block); }
    CGuarded(const CGuarded &) = delete;
    CGuarded & operator=(const CGuarded &) = delete;
    uint8_t * Data() const { return m_block; }

private:
    uint8_t * m_block;
};

// A stored section and its name list (UTF-16 bytes) bloated into *bloated and that body imported;
// null, with failed expectations, when either fails.
inline ITerrain::CTerrain * TrnImportStored(const std::string & stored, const std::string & namesFile,
                                            const RectF & mapRect, TArray<uint8_t> * bloated) {
    CGuarded input(std::vector<uint8_t>(stored.begin(), stored.end()));
    MsProgress progress;
    MsProgressInit(&progress, nullptr, nullptr);
    const bool bloatedOk = TrnBloatSection(mapRect, stored.size(), input.Data(), &progress, bloated);
    EXPECT_TRUE(bloatedOk);
    EXPECT_EQ(progress.ranges.Count(), 1u);
    if (!bloatedOk)
        return nullptr;
    std::vector<wchar_t> names(namesFile.size() / 2);
    for (size_t i = 0; i < names.size(); ++i)
        names[i] = wchar_t(uint8_t(namesFile[2 * i]) | uint8_t(namesFile[2 * i + 1]) << 8);
    CGuarded body(std::vector<uint8_t>(bloated->begin(), bloated->end()));
    ITerrain::CTerrain * t = TrnLoadSection(mapRect, 0, body.Data(), bloated->Count(), names.data(), &progress);
    EXPECT_TRUE(t);
    return t;
}

// The script's generated section (map.trn, map.names and the map rectangle in rect.bin) bloated
// into *bloated and that body imported; null, with failed expectations, when either fails.
inline ITerrain::CTerrain * TrnImportGenerated(const std::string & folder, TArray<uint8_t> * bloated) {
    CInput rect(TestReadFile(folder + "\\rect.bin"));
    float r[4];
    for (float & v : r) {
        uint32_t bits = rect.U32();
        std::memcpy(&v, &bits, 4);
    }
    EXPECT_TRUE(rect.Good());
    if (!rect.Good())
        return nullptr;
    return TrnImportStored(TestReadFile(folder + "\\map.trn"), TestReadFile(folder + "\\map.names"),
                           RectF{r[0], r[1], r[2], r[3]}, bloated);
}
