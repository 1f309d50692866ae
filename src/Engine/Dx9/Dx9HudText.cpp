// The overlay's texts: lines drawn by GDI in white, kept as the alpha of a white texture.
#include "Engine/Dx9/Dx9Hud.h"

#include <d3d9.h>
#include <windows.h>

#include <cstring>

namespace IDx9HudText {

constexpr wchar_t FONT_NAME[] = L"Verdana";

// The smallest power of two that holds the lines: 10 lines need 160 rows and get 256.
uint32_t TextureHeight(uint32_t lines) {
    uint32_t height = 1;
    while (height < IDx9::DX_HUD_LINE_HEIGHT * lines)
        height <<= 1;
    return height;
}

// The lines as GDI draws them: one byte of coverage a pixel, 128 wide, top row first.
bool RenderLines(const std::vector<std::wstring> & lines, uint32_t height, std::vector<uint8_t> * coverage) {
    HDC dc = CreateCompatibleDC(nullptr);
    if (!dc)
        return false;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = LONG(IDx9::DX_HUD_TEXT_WIDTH);
    // A negative height makes the bitmap top-down, so row 0 of the memory is the top of the first
    // line.
    info.bmiHeader.biHeight = -LONG(height);
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void * bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    // A positive height asks for a cell of 16 pixels, ascent and descent included, so that each
    // line keeps to its own band.
    HFONT font = CreateFontW(int(IDx9::DX_HUD_LINE_HEIGHT), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                             OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, DEFAULT_PITCH, FONT_NAME);
    const bool ready = bitmap && bits && font;
    if (ready) {
        // The old objects are kept to go back in before the cleanup, as a bitmap or font must not
        // be deleted while selected into a device context.
        HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
        HGDIOBJ oldFont = SelectObject(dc, font);
        const size_t bytes = size_t(IDx9::DX_HUD_TEXT_WIDTH) * height * 4;
        GdiFlush();
        std::memset(bits, 0, bytes);
        SetTextColor(dc, RGB(255, 255, 255));
        // In the default opaque mode TextOutW would fill each text's background with white, which
        // would read as full coverage.
        SetBkMode(dc, TRANSPARENT);
        for (size_t i = 0; i < lines.size(); ++i)
            TextOutW(dc, 0, int(IDx9::DX_HUD_LINE_HEIGHT * i), lines[i].c_str(), int(lines[i].size()));
        // GDI may batch its calls; the flush makes sure the text is in the bitmap before its
        // memory is read.
        GdiFlush();
        coverage->resize(bytes / 4);
        const auto * pixels = static_cast<const uint8_t *>(bits);
        for (size_t p = 0; p < coverage->size(); ++p)
            (*coverage)[p] = pixels[4 * p + 2];  // red of blue, green, red, unused
        SelectObject(dc, oldFont);
        SelectObject(dc, oldBitmap);
    }
    if (font)
        DeleteObject(font);
    if (bitmap)
        DeleteObject(bitmap);
    DeleteDC(dc);
    return ready;
}

} // namespace IDx9HudText

IDx9::CDxHudText::~CDxHudText() {
    if (m_texture)
        m_texture->Release();
}

void IDx9::CDxHudText::Create(DxDevice * device, const std::vector<std::wstring> & lines) {
    using namespace IDx9HudText;
    const uint32_t height = TextureHeight(uint32_t(lines.size()));
    std::vector<uint8_t> coverage;
    if (!RenderLines(lines, height, &coverage))
        return;
    IDirect3DTexture9 * texture = nullptr;
    // Managed textures survive a device reset, so the texts need not be rendered again after one.
    if (FAILED(device->device->CreateTexture(DX_HUD_TEXT_WIDTH, height, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                                             &texture, nullptr)))
        return;
    D3DLOCKED_RECT locked{};
    if (FAILED(texture->LockRect(0, &locked, nullptr, 0))) {
        texture->Release();
        return;
    }
    // Rows are addressed through Pitch, which may exceed the 512 bytes of texels. Coverage 0x80
    // becomes 0x80FFFFFF: the colour is white throughout, so that the quad's vertex colour can
    // tint it.
    for (uint32_t row = 0; row < height; ++row) {
        auto * texels = reinterpret_cast<uint32_t *>(static_cast<uint8_t *>(locked.pBits) + size_t(row) * locked.Pitch);
        for (uint32_t column = 0; column < DX_HUD_TEXT_WIDTH; ++column)
            texels[column] = uint32_t(coverage[size_t(row) * DX_HUD_TEXT_WIDTH + column]) << 24 | 0xFFFFFF;
    }
    texture->UnlockRect(0);
    // Set only after the steps above succeeded, so Made() means a filled texture.
    m_texture = texture;
    m_height = height;
}

void IDx9::CDxHudText::AddQuad(uint32_t line, float x, float y, uint32_t colour) {
    if (!m_texture)
        return;
    // Half a pixel up and left puts texel centres on pixel centres.
    const float x0 = x - 0.5f, y0 = y - 0.5f;
    const float x1 = x0 + float(DX_HUD_TEXT_WIDTH), y1 = y0 + float(DX_HUD_LINE_HEIGHT);
    const float v0 = float(DX_HUD_LINE_HEIGHT * line) / float(m_height);
    const float v1 = float(DX_HUD_LINE_HEIGHT * (line + 1)) / float(m_height);
    const DxHudTextVertex topLeft{x0, y0, 0, 1, colour, 0, v0};
    const DxHudTextVertex topRight{x1, y0, 0, 1, colour, 1, v0};
    const DxHudTextVertex bottomLeft{x0, y1, 0, 1, colour, 0, v1};
    const DxHudTextVertex bottomRight{x1, y1, 0, 1, colour, 1, v1};
    // Clockwise on screen, so that the default culling keeps both triangles.
    for (const DxHudTextVertex & corner : {topLeft, topRight, bottomLeft, bottomLeft, topRight, bottomRight})
        m_quads.push_back(corner);
}

// Six vertices make two triangles a quad. Blending and a vertex format that matches
// DxHudTextVertex must already be set; this changes only the texture of stage 0 and clears it
// again afterwards.
void IDx9::CDxHudText::Draw(DxDevice * device) const {
    if (!m_texture || m_quads.empty())
        return;
    device->device->SetTexture(0, m_texture);
    device->device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, UINT(m_quads.size() / 3), m_quads.data(),
                                    sizeof(DxHudTextVertex));
    device->device->SetTexture(0, nullptr);
}
