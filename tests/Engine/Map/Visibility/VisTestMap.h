// A current map for the visibility tests, opened in an event context with a recording sound
// device as the program opens its maps: the default one, or the generator's map (its bloated
// form with the generator's path maps in place of the path build's) through MapOpen.
#pragma once
#include "Base/rtl/Prop.h"
#include "Engine/Events/Evt.h"
#include "Engine/Events/EvtTestSupport.h"
#include "Engine/Gr/GrTrans.h"
#include "Engine/Gr/GrView.h"
#include "Engine/Gr/Support/GrTexFixture.h"
#include "Engine/Map/Map.h"
#include "Engine/Map/MapData.h"
#include "Engine/Map/MapObject.h"
#include "Engine/Map/MapTestImages.h"
#include "Engine/Map/MapVisInt.h"
#include "Engine/Services/MsProgress.h"
#include "Engine/Sound/Snd.h"
#include "Engine/Sound/Support/SndRecDevice.h"
#include "Engine/Sound/Support/SndTestEntry.h"
#include "Support/TestFolder.h"
#include "Support/TestLog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

class CVisTestMap : public GrTextureFixture {
protected:
    explicit CVisTestMap(bool generated) {
        EvtTestSetManualScheduling(true);
        EvtTestResetQuit();
        m_context = EvtContextCreate(EVT_CTX_APPLICATION, nullptr, 0, 0, nullptr, 0, nullptr, nullptr, nullptr, nullptr);
        TestTick(m_context, m_context->lastTickMs + 1);
        PropSetContext(m_context->prop);
        SndDevSetKindDevice(SND_DEVICE_AUDIO_KIT, &m_sound);
        SndSetDeviceKind(SND_DEVICE_AUDIO_KIT);
        SndResetOptions();
        SndLoadCategories(L"");
        SndInitialize(1);
        MapVisReset();
        MsProgress progress;
        MsProgressInit(&progress, nullptr, nullptr);
        CTestLogLines log(true);
        if (!generated) {
            EXPECT_TRUE(MapOpenWithProgress(L"no such map", nullptr, nullptr));
            return;
        }
        const Bytes stored = Generated();
        TArray<uint8_t> bloated;
        EXPECT_TRUE(MapDataBloat(L"map.dat", stored.size(), stored.data(), MAP_KIND_CLIENT, MAP_VARIANT_BLOATED,
                                 &progress, &bloated));
        Chunks chunks = Read(Bytes(bloated.begin(), bloated.end()));
        const std::string path = TestReadFile(std::string("Z:") + OV_CONTENT_ROOT + "/terrain/map.path");
        chunks[MapChunkId(MAP_SECTION_PATH, MAP_VARIANT_BLOATED)] = Bytes(path.begin(), path.end());
        const Bytes image = Container(3, chunks);
        m_folder.Put(L"vis.map", std::string(image.begin(), image.end()));
        MsProgressInit(&progress, nullptr, nullptr);
        EXPECT_TRUE(MapOpen(m_folder.Path(L"vis.map").c_str(), MAP_KIND_CLIENT, false, &progress));
    }
    ~CVisTestMap() override {
        MapClose();
        MapVisReset();
        MapVisMarkAllVisible();
        SndShutdown();
        SndSetDeviceKind(SND_DEVICE_DEFAULT);
        SndResetOptions();
        SndDevSetKindDevice(SND_DEVICE_AUDIO_KIT, nullptr);
        EvtEndCurrentContext();
        PropSetContext(nullptr);
        TestTick(m_context, m_context->lastTickMs + 1);
        EvtTestResetQuit();
    }

    // The camera on the transform stacks, as the game view sets it, and the map's update for it.
    static void Update(const Vec3 & eye, const Vec3 & target) {
        const Vec3 up = {0.0f, 0.0f, -1.0f};
        GrTransformLoadIdentity(GR_TRANSFORM_PROJECTION);
        GrTransformPerspective(GR_TRANSFORM_PROJECTION, GR_FOV_VERTICAL, 1.0f, 20000.0f, 4.0f / 3.0f);
        GrTransformLoadIdentity(GR_TRANSFORM_VIEW);
        GrTransformLookAt(GR_TRANSFORM_VIEW, eye, target, up);
        Vec3 direction{};
        MapUpdate(eye, target, 0.0f, up, &direction);
    }
    // The main pass; without the environment's sky pass after it, the current view is the one
    // the pass bound its list to.
    static size_t MainPassPlanes() {
        MapObject * map = MapGetCurrent();
        EnvObject * environment = map->environment;
        map->environment = nullptr;
        std::vector<HandleRec *> list;
        MapDraw(&list, nullptr, {0.0f, nullptr, nullptr});
        map->environment = environment;
        return GrTransformGetView()->occluders.size();
    }

    CTestFolder   m_folder{"vismap"};
    EvtContext *  m_context = nullptr;
    CSndTestClock m_clock;
    CSndRecDevice m_sound;
};
