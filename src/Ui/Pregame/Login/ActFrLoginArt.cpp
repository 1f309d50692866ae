// What the login frame draws around its panels: the backdrop band, the logo of the player's
// languages and the rating notice of one region.
#include "Ui/Pregame/Login/ActFrLoginParts.h"

#include "Engine/Controls/CtlImage.h"
#include "Engine/Controls/Text/CtlText.h"
#include "Os/OsLocale.h"
#include "Text/TextDecode.h"
#include "Ui/Controls/UiArt.h"
#include "Ui/Controls/Dialogs/UiCtlDlg.h"
#include "Ui/Pregame/Account/ActCreate.h"

#include <iterator>

namespace IActFrLogin {
namespace {

constexpr uint32_t LAYER = 0;
constexpr uint32_t BLEND = 7, FLAGS = 0, LIST_FLAGS = 18;
constexpr int32_t  RATED_REGION = 1;
constexpr uint32_t RATING_ENTRY = 2;
// Three images of 85 side by side take 255 of the texture's 256 units of width.
constexpr UiArtList RATING_LIST{ImgFormat(0), BLEND, LIST_FLAGS, {85, 128}, {256, 128}, ACT_FR_LOGIN_ART_RATING, 3};
constexpr float     REASON_TEXTURE[2] = {256, 128}, REASON_EXTENT[2] = {167, 128}, REASON_ORIGIN[2] = {0, 0};
constexpr float     BORDER_TEXTURE[2] = {32, 32};
// The border around the reason image: left, below, right, above.
constexpr FrMargins REASON_BORDER{3, 12, 3, 5}, REASON_MARGINS{9, 10, 9, 3};
constexpr TextId    TEXT_RATING = 73187;
constexpr uint32_t  RATING_TEXT_STYLE = 0x4000, RATING_TEXT_FONT = 7;

struct Logo {
    uint32_t file;
    // The offset moves the logo up when positive and down when negative; DrawLogo adds it to the
    // lower edge.
    float    width, height, offset;
};
// LogoRow returns an index into this table, so the rows and the two constants below must change
// together.
constexpr Logo LOGOS[] = {{ACT_FR_LOGIN_ART_LOGOS[0], 512, 128, -18.0f},
                          {ACT_FR_LOGIN_ART_LOGOS[1], 512, 256, 0.0f},
                          {ACT_FR_LOGIN_ART_LOGOS[2], 512, 256, 26.0f}};
constexpr uint32_t LOGO_TRADITIONAL = 1, LOGO_SIMPLIFIED = 2;

// Shared by all login frames and filled only between OpenArt and CloseArt; ShowRating must run
// within that span.
HFrameImageList s_rating;

// Either the text language or the user's language is enough to choose a row. Traditional is tested
// first, so traditional in one and simplified in the other gives row 1.
uint32_t LogoRow() {
    const uint32_t text = TextGetLanguage(), user = OsGetUserLanguage();
    if (text == OS_LANGUAGE_CHINESE_TRADITIONAL || user == OS_LANGUAGE_CHINESE_TRADITIONAL)
        return LOGO_TRADITIONAL;
    if (text == OS_LANGUAGE_CHINESE_SIMPLIFIED || user == OS_LANGUAGE_CHINESE_SIMPLIFIED)
        return LOGO_SIMPLIFIED;
    return 0;
}

void RatingReasonProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    switch (msg->message) {
    // Returns so that the default procedure does not handle the message after the answer has been
    // written.
    case FR_MSG_GET_MARGINS: *reinterpret_cast<FrMargins *>(result) = REASON_MARGINS; return;
    case FR_MSG_DRAW_CONTENT: {
        const auto & record = *reinterpret_cast<const FrContentRecord *>(data);
        if (!(record.layers & (1u << LAYER)))
            break;
        // The border first: the image covers its middle.
        const FrRect & c = record.client;
        // The y axis points up, so the lower margin is subtracted from y0. A client area of 0, 0
        // to 167, 128 gives a border from -3, -12 to 170, 133.
        const FrRect border{c.x0 - REASON_BORDER.left, c.y0 - REASON_BORDER.lower, c.x1 + REASON_BORDER.right,
                            c.y1 + REASON_BORDER.upper};
        UiArtDrawFrame(msg->frame, border, UI_ART_BORDER_PLAIN, BORDER_TEXTURE, BLEND, LAYER, nullptr);
        UiArtDrawTexturePart(msg->frame, c, ACT_FR_LOGIN_ART_RATING_REASON, REASON_TEXTURE, REASON_ORIGIN,
                             REASON_EXTENT, BLEND, FLAGS, LAYER, nullptr);
        break;
    }
    default: break;
    }
    FrDefaultProc(msg, data, result);
}

} // namespace

void OpenArt() {
    UiArtCreateList(&s_rating, RATING_LIST);
}

void CloseArt() {
    UiArtCloseList(&s_rating);
}

void CreateBottomBar(FrameId frame) {
    const FrameId bar = Make(frame, 0, ACT_FR_LOGIN_CHILD_BOTTOM_BAR, ActBottomBarProc, 0, L"BottomBar");
    FrSetMouseFlags(bar, 0, ~0u);
    FrSetOrderKey(bar, -1);
}

// Rebuilds the notice only when its value changes. The value it was built for is kept as user data
// on the rating frame, which is absent when no notice shows.
void ShowRating(State & s) {
    const int32_t value = s.region == -1 ? s.country : s.region;
    const FrameId shown = Child(s, ACT_FR_LOGIN_CHILD_RATING);
    if (shown && FrGetUserData(shown) == uintptr_t(value))
        return;
    // The three frames make up one notice and go together; those that do not exist are skipped.
    for (uint32_t id : {ACT_FR_LOGIN_CHILD_RATING, ACT_FR_LOGIN_CHILD_RATING_REASON, ACT_FR_LOGIN_CHILD_RATING_TEXT})
        DestroyChild(s, id);
    if (value == RATED_REGION) {
        const CtlImageListEntry entry{s_rating, RATING_ENTRY};
        const FrameId rating = Make(s.frame, 0, ACT_FR_LOGIN_CHILD_RATING, CtlImageListProc,
                                    reinterpret_cast<uintptr_t>(&entry), L"RatingKorea");
        // The mark that the early return above compares with; without it an unchanged region could
        // not be recognised.
        FrSetUserData(rating, uintptr_t(value));
        Make(s.frame, 0, ACT_FR_LOGIN_CHILD_RATING_REASON, RatingReasonProc, 0, L"RatingKoreaReason");
        const FrameId text = Make(s.frame, RATING_TEXT_STYLE, ACT_FR_LOGIN_CHILD_RATING_TEXT, CtlTextProc,
                                  reinterpret_cast<uintptr_t>(TextEncodeId(TEXT_RATING)), L"RatingKoreaTxt");
        FrSetTextStyle(text, RATING_TEXT_FONT);
    }
    // Applied outside the block, so the layout also follows when a notice was only removed.
    FrApplyForm(s.frame, FORM);
}

void DrawLogo(FrameId frame, const FrContentRecord & record) {
    if (!(record.layers & (1u << LAYER)))
        return;
    const Logo & logo = LOGOS[LogoRow()];
    // Centres the logo: in a frame 1024 wide, a logo of 512 starts at 256.
    const float left = record.width / 2 - logo.width / 2;
    // Measured from the top edge, as y points up. In a frame 768 high, row 0 spans 622 to 750,
    // ending 18 below the top; row 2 spans 538 to 794, so 26 of it lie above the top.
    const float lower = record.height - logo.height + logo.offset;
    // The texture size equals the drawn size, so the logo is not scaled.
    const float texture[2] = {logo.width, logo.height};
    UiArtDrawTexture(frame, {left, lower, left + logo.width, lower + logo.height}, logo.file, texture, BLEND, FLAGS,
                     LAYER, nullptr);
}

} // namespace IActFrLogin
