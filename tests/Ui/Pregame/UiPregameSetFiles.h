// The generator's models and composite data in a test's archive: the nine scene models (unless
// left out), the composite bodies and pieces a character is built of and every skin beside them,
// in an interactive context.
#pragma once
#include "AgentView/AvTestSupport.h"
#include "AgentView/Composite/Cps.h"
#include "AgentView/Composite/CpsData.h"
#include "Client/Character/CharCli.h"
#include "Ui/Pregame/UiPregameScene.h"

#include <algorithm>
#include <iterator>

#include <filesystem>
#include <string>

class CUiPregameSetFiles {
public:
    // A character the generated composites build: race 0, sex 0, profession 1.
    static constexpr uint32_t CHARACTER_PROFESSION = 1;

    // Without the scene: every file but the scene models.
    explicit CUiPregameSetFiles(bool scene = true) {
        const std::string root = std::string("Z:") + OV_CONTENT_ROOT;
        for (const auto & entry : std::filesystem::directory_iterator(root + "/models")) {
            const std::string extension = entry.path().extension().string();
            const uint32_t id = uint32_t(std::stoul(entry.path().stem().string()));
            const bool sceneModel = std::find(std::begin(UI_PREGAME_MODEL_FILES), std::end(UI_PREGAME_MODEL_FILES),
                                              id) != std::end(UI_PREGAME_MODEL_FILES);
            if (extension == ".tga" || (extension == ".mdl" && (scene || !sceneModel)))
                Put(id, TestReadFile(entry.path()));
        }
        const std::string data = TestReadFile(root + "/composites/13290.bin");
        m_parsed = CpsDataParse(reinterpret_cast<const uint8_t *>(data.data()), data.size());
    }
    ~CUiPregameSetFiles() {
        CpsReleaseActivePlayer();
        CpsDataParse(nullptr, 0);
    }
    CUiPregameSetFiles(const CUiPregameSetFiles &) = delete;
    CUiPregameSetFiles & operator=(const CUiPregameSetFiles &) = delete;

    bool Parsed() const { return m_parsed; }
    // The character's appearance word with the body field given.
    static uint32_t CharacterWord(int32_t body = 0) {
        return CharCliAppearanceMakeField(3, CHARACTER_PROFESSION) | CharCliAppearanceMakeField(5, uint32_t(body));
    }

    // A file of the archive, written.
    static void Put(uint32_t id, const std::string & bytes) {
        uint32_t error = 0;
        HFile file = FileOpenStream(nullptr, id, 0, FILE_OPEN_WRITE, &error);
        ASSERT_NE(file, nullptr) << error;
        FileWrite(file, bytes.data(), uint32_t(bytes.size()));
        HandleClose(file);
    }

private:
    CAvTestContext  m_context;
    // Opens the archive and starts the test clock.
    CCatalogueModel m_archive{"stand_in_character"};
    bool            m_parsed = false;
};
