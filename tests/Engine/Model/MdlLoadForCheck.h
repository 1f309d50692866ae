// The generator's catalogue packed by a tool into OV_MODEL_DIR/models.dat (stream 0 only) as the
// default archive, with the file ids of OV_MODEL_DIR/load.txt, for the writer tests that the
// model tools run.
#pragma once
#include "Base/rtl/File.h"
#include "Base/rtl/Prop.h"
#include "Base/rtl/Time.h"
#include "Engine/Model/MdlInstance.h"
#include "Engine/Model/Model.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

class CMdlLoadForCheck : public ::testing::Test {
public:
    void SetUp() override {
        const char * folder = std::getenv("OV_MODEL_DIR");
        ASSERT_TRUE(folder);
        m_base = std::string(folder) + "\\";
        const std::wstring path(m_base.begin(), m_base.end());
        uint32_t error = 0;
        m_archive = FileOpenArchive((path + L"models.dat").c_str(), FILE_OPEN_READ | FILE_OPEN_WRITE, &error, nullptr);
        ASSERT_NE(m_archive, nullptr) << error;
        FileSetDefaultArchive(m_archive);
        m_previous = PropGetContext();
        m_context = PropContextCreate(PROP_CONTEXT_INTERACTIVE);
        PropSetContext(m_context);
        // The context's event state turns thread clocks on; this one is never ticked.
        TimeUseRealClock();
        std::ifstream list(m_base + "load.txt");
        for (uint32_t id = 0; list >> id;)
            m_ids.push_back(id);
    }
    void TearDown() override {
        ModelSetKeepCache(0);
        ModelFlushCaches();
        PropSetContext(m_previous);
        PropContextDestroy(m_context);
        FileSetDefaultArchive(nullptr);
        if (m_archive)
            HandleClose(m_archive);
    }
    static std::wstring Name(uint32_t id) {
        wchar_t name[FILE_NAME_CHARS];
        FileIdToName(id, name);
        return name;
    }

    // The file id written in OV_MODEL_DIR/`list` by the tool that runs the test; 0 without one.
    uint32_t ListedId(const char * list) const {
        std::ifstream in(m_base + list);
        uint32_t id = 0;
        return in >> id ? id : 0;
    }
    // An instance of that model, built.
    static ModelInstance * Built(HModel model) {
        ModelInstance * m = ModelFromHandle(model);
        EXPECT_TRUE(m->flags & MODEL_FLAG_BUILT);
        return m;
    }

    std::string           m_base;
    std::vector<uint32_t> m_ids;

private:
    HArchive      m_archive = nullptr;
    PropContext * m_context = nullptr;
    PropContext * m_previous = nullptr;
};
