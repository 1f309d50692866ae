// Test helpers of the agent views: the interactive context and catalogue models.
#pragma once
#include "Base/rtl/File.h"
#include "Base/rtl/Prop.h"
#include "Base/rtl/Time.h"
#include "Engine/Agent/AgAgent.h"
#include "Engine/Model/Model.h"

#include "Support/TestFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

// Agents of a kind without records of their own.
inline void AvTestNoAgentEvent(const AgEvent *) {}

inline void AvTestNoRecordFactory(AgentId, uint32_t, uint32_t, AgKindEventFn * callback, void ** record) {
    *callback = AvTestNoAgentEvent;
    *record = nullptr;
}

// Models build their geometry, and the agent model keeps its tables, in an interactive context.
struct CAvTestContext {
    PropContext * previous = PropGetContext();
    PropContext * context = PropContextCreate(PROP_CONTEXT_INTERACTIVE);
    CAvTestContext() { PropSetContext(context); }
    ~CAvTestContext() {
        PropSetContext(previous);
        PropContextDestroy(context);
    }
    CAvTestContext(const CAvTestContext &) = delete;
    CAvTestContext & operator=(const CAvTestContext &) = delete;
};

// The bytes as file `id` of the default archive.
inline bool AvTestPutFile(uint32_t id, const std::string & bytes) {
    uint32_t error = 0;
    HFile file = FileOpenStream(nullptr, id, 0, FILE_OPEN_WRITE, &error);
    EXPECT_NE(file, nullptr) << error;
    if (!file)
        return false;
    FileWrite(file, bytes.data(), uint32_t(bytes.size()));
    HandleClose(file);
    return true;
}

// The bytes as file `id` of the default archive, and a model of that file (which may not load).
inline HModel AvTestCreateModel(uint32_t id, const std::string & bytes) {
    if (!AvTestPutFile(id, bytes))
        return nullptr;
    wchar_t text[FILE_NAME_CHARS];
    FileIdToName(id, text);
    return ModelCreateSimple(text, {});
}

// The generator's model files.
inline std::filesystem::path AvTestCatalogueFolder() {
    return std::string("Z:") + OV_CONTENT_ROOT + "/models";
}

// The file id of the generator's model of that name; 0 when it has none.
inline uint32_t AvTestCatalogueId(const std::string & name) {
    for (const auto & entry : std::filesystem::directory_iterator(AvTestCatalogueFolder())) {
        if (entry.path().extension() == ".json" &&
            TestReadFile(entry.path()).find("\"name\": \"" + name + "\"") != std::string::npos)
            return uint32_t(std::stoul(entry.path().stem().string()));
    }
    return 0;
}

// The generator's model written into the default archive at its id, which is returned.
inline uint32_t AvTestPutCatalogueFile(const std::string & name) {
    const uint32_t id = AvTestCatalogueId(name);
    EXPECT_NE(id, 0u) << name;
    AvTestPutFile(id, TestReadFile(AvTestCatalogueFolder() / (std::to_string(id) + ".mdl")));
    return id;
}

// An archive of the test's own as the default archive, for the object's life.
class CAvTestArchive {
public:
    explicit CAvTestArchive(const char * folder) : m_folder(folder) {
        uint32_t error = 0;
        m_archive = FileOpenArchive(m_folder.Path(L"test.dat").c_str(), FILE_OPEN_READ | FILE_OPEN_WRITE, &error,
                                    nullptr);
        EXPECT_NE(m_archive, nullptr) << error;
        SetDefault(m_archive);
    }
    ~CAvTestArchive() {
        SetDefault(nullptr);
        if (m_archive)
            HandleClose(m_archive);
    }
    CAvTestArchive(const CAvTestArchive &) = delete;
    CAvTestArchive & operator=(const CAvTestArchive &) = delete;

private:
    // The default archive changes only outside a property context.
    static void SetDefault(HArchive archive) {
        PropContext * context = PropGetContext();
        PropSetContext(nullptr);
        FileSetDefaultArchive(archive);
        PropSetContext(context);
    }

    CTestFolder m_folder;
    HArchive    m_archive = nullptr;
};

// A model of the content generator's catalogue, by its name, in an archive of the test's own.
class CCatalogueModel {
public:
    explicit CCatalogueModel(const std::string & name) : m_archive("AvAgentModel") {
        TimeSetThreadClock(5000, TIME_EPOCH_FILETIME);
        TimeUseThreadClocks();
        const std::filesystem::path models = AvTestCatalogueFolder();
        m_id = AvTestCatalogueId(name);
        EXPECT_NE(m_id, 0u) << name;
        model = AvTestCreateModel(m_id, TestReadFile(models / (std::to_string(m_id) + ".mdl")));
        EXPECT_TRUE(model && ModelIsLoaded(model));
    }
    ~CCatalogueModel() {
        if (model)
            HandleClose(model);
        ModelSetKeepCache(0);
        ModelFlushCaches();
        TimeUseRealClock();
    }

    HModel model = nullptr;

    uint32_t Id() const { return m_id; }

private:
    CAvTestArchive m_archive;
    uint32_t       m_id = 0;
};
