// The generator's pre-game set in a test's archive: the stand-in character (a catalogue model),
// the nine scene models and every skin beside them, in an interactive context.
#pragma once
#include "AgentView/AvTestSupport.h"
#include "Ui/Pregame/UiPregameScene.h"

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <optional>
#include <string>

class CUiPregameSetFiles {
public:
    CUiPregameSetFiles() {
        const std::filesystem::path models = std::string("Z:") + OV_CONTENT_ROOT + "/models";
        for (const auto & entry : std::filesystem::directory_iterator(models)) {
            const uint32_t id = uint32_t(std::stoul(entry.path().stem().string()));
            const bool scene = std::find(std::begin(UI_PREGAME_MODEL_FILES), std::end(UI_PREGAME_MODEL_FILES), id) !=
                               std::end(UI_PREGAME_MODEL_FILES);
            if (entry.path().extension() == ".tga" || (scene && entry.path().extension() == ".mdl"))
                Put(id, TestReadFile(entry.path()));
        }
    }
    CUiPregameSetFiles(const CUiPregameSetFiles &) = delete;
    CUiPregameSetFiles & operator=(const CUiPregameSetFiles &) = delete;

    uint32_t CharacterId() const { return m_character.Id(); }

private:
    static void Put(uint32_t id, const std::string & bytes) {
        uint32_t error = 0;
        HFile file = FileOpenStream(nullptr, id, 0, FILE_OPEN_WRITE, &error);
        ASSERT_NE(file, nullptr) << error;
        FileWrite(file, bytes.data(), uint32_t(bytes.size()));
        HandleClose(file);
    }

    CAvTestContext  m_context;
    CCatalogueModel m_character{"stand_in_character"};
};
