#include "App/Alert.h"
#include "App/AlertCtl.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/LogAlertAnswer.h"
#include "Base/rtl/Url.h"
#include "Const/Const.h"
#include "Engine/Gr/GrDevice.h"

#include <string>

namespace IAlert {

constexpr unsigned WIDTH = 600;
constexpr unsigned HEIGHT = 200;
constexpr size_t URL_CHARS = 256;
constexpr AlertColour BACKGROUND{216, 233, 236, 255};
constexpr AlertColour BLACK{0, 0, 0, 255};
constexpr AlertColour LINK{153, 51, 0, 255};
constexpr AlertColour LINK_HOVER{0, 51, 255, 255};

enum : uint32_t { ID_TEXT = 0, ID_LINK = 1, ID_FIRST = 2, ID_SECOND = 3 };

class CAlert : public CAlertDialog {
public:
    CAlert(uint32_t page, bool asks) : m_page(page), m_asks(asks) { UrlGet(page, sizeof(m_url), m_url); }

    void Command(uint32_t id) override {
        switch (id) {
        case ID_LINK:
            if (GrDeviceExists())
                OsWindowMinimize(GrDeviceGetWindow(nullptr));
            UrlOpenId(m_page);
            break;
        case ID_FIRST:
            Answer(1);
            break;
        case ID_SECOND:
            if (m_asks)
                Answer(0);
            break;
        }
    }

    int Run() {
        while (!Done() && OsWindowPump(true)) {
        }
        Destroy();
        return m_result;
    }

    const char * Url() const { return m_url; }

private:
    void Answer(int result) {
        m_result = result;
        OsWindowClose(this);
        SetDone();
    }

    uint32_t m_page;
    bool m_asks;
    int m_result = 0;
    char m_url[URL_CHARS] = {};
};

#ifdef OV_DEV
AlertTestAnswer s_testAnswer;
#endif

} // namespace IAlert

void AlertShow(const char text[], uint32_t page) {
    using namespace IAlert;
    LogAlert(text);
#ifdef OV_DEV
    if (s_testAnswer) {
        s_testAnswer(text, nullptr, page);
        return;
    }
#endif
    if (LogAlertAnswered())
        return;
    CAlert alert(page, false);
    if (!alert.Create(ConstGetEmbeddedText(CONST_TEXT_ALERT_TITLE), WIDTH, HEIGHT, false))
        return;
    alert.AddControls({
        new CAlertFill(ID_TEXT, {0, 0, 600, 200}, BACKGROUND),
        new CAlertText(ID_TEXT, {16, 16, 584, 128}, BLACK, ALERT_TEXT_WRAP, text),
        new CAlertButton(ID_FIRST, {262, 167, 338, 190}, BACKGROUND, BLACK, ALERT_CTL_DEFAULT,
                         ConstGetEmbeddedText(CONST_TEXT_ALERT_OK)),
        new CAlertLink(ID_LINK, {16, 128, 584, 144}, LINK, LINK_HOVER, 0, alert.Url()),
    });
    alert.Run();
}

int AlertAsk(const char firstLine[], const char secondLine[], uint32_t page) {
    using namespace IAlert;
    // Yes is the default answer.
    LogAlert((std::string(firstLine) + " " + secondLine).c_str());
#ifdef OV_DEV
    if (s_testAnswer)
        return s_testAnswer(firstLine, secondLine, page);
#endif
    if (LogAlertAnswered())
        return 1;
    CAlert alert(page, true);
    if (!alert.Create(ConstGetEmbeddedText(CONST_TEXT_ALERT_TITLE), WIDTH, HEIGHT, false))
        return 0;
    alert.AddControls({
        new CAlertFill(ID_TEXT, {0, 0, 600, 200}, BACKGROUND),
        new CAlertText(ID_TEXT, {16, 16, 584, 96}, BLACK, ALERT_TEXT_WRAP, firstLine),
        new CAlertText(ID_TEXT, {16, 128, 584, 144}, BLACK, ALERT_TEXT_WRAP, secondLine),
        new CAlertButton(ID_FIRST, {220, 167, 296, 190}, BACKGROUND, BLACK, ALERT_CTL_DEFAULT,
                         ConstGetEmbeddedText(CONST_TEXT_ALERT_YES)),
        new CAlertButton(ID_SECOND, {304, 167, 380, 190}, BACKGROUND, BLACK, ALERT_CTL_STYLE_2,
                         ConstGetEmbeddedText(CONST_TEXT_ALERT_NO)),
        new CAlertLink(ID_LINK, {16, 96, 584, 128}, LINK, LINK_HOVER, 0, alert.Url()),
    });
    return alert.Run();
}

#ifdef OV_DEV
void AlertTestSetAnswer(AlertTestAnswer answer) {
    IAlert::s_testAnswer = answer;
}
#endif
