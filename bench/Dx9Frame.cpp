// A frame of 500 textured boxes lit by one directional light on the system's Direct3D 9 (needs a
// display): through the graphics core and the back end (models drawn by GrDeviceRenderModels,
// then presented) against a hand-written Direct3D 9 loop in the same process, on a device of its
// own: the same box vertices and indices in one static buffer pair, the same texture, depth test
// and texture x lit colour, one world transform and one indexed draw a box. Frames per second.
#include "BenchUtil.h"
#include "Dx9FrameScene.h"

#include <windows.h>
#include <d3d9.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

using namespace BenchDx9Frame;

// Each timed call draws this many frames back to back, and the same number goes to
// BenchCompareRate as the amount of work, so changing it here keeps the frames/s figure right.
constexpr uint32_t FRAMES = 20;  // per timing

// The hand-written loop: its own window and device, fixed-function lighting.
class CDirectFrame {
public:
    // Makes everything that stays the same from frame to frame, so that Frame only sets state and
    // draws. It stops at the first failure and returns false; whatever was made by then stays in
    // the members for the destructor to release.
    bool Create(const std::vector<Vertex> & vertices, const std::vector<uint16_t> & indices) {
        WNDCLASSW wc{};
        wc.lpfnWndProc = DefWindowProcW;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"BenchDirectFrame";
        RegisterClassW(&wc);
        m_window = CreateWindowW(wc.lpszClassName, L"Direct loop", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, int(WIDTH),
                                 int(HEIGHT), nullptr, nullptr, wc.hInstance, nullptr);
        m_d3d = Direct3DCreate9(D3D_SDK_VERSION);
        if (!m_window || !m_d3d)
            return false;
        D3DPRESENT_PARAMETERS params{};
        params.BackBufferWidth = WIDTH;
        params.BackBufferHeight = HEIGHT;
        params.BackBufferFormat = D3DFMT_X8R8G8B8;
        params.BackBufferCount = 1;
        params.SwapEffect = D3DSWAPEFFECT_DISCARD;
        params.hDeviceWindow = m_window;
        params.Windowed = TRUE;
        params.EnableAutoDepthStencil = TRUE;
        params.AutoDepthStencilFormat = D3DFMT_D24S8;
        // Present must not wait for the display's refresh, or the refresh rate would cap the
        // result. The core's device likewise has its vsync and frame limit options set to 0.
        params.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
        if (FAILED(m_d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, m_window,
                                       D3DCREATE_HARDWARE_VERTEXPROCESSING, &params, &m_device)))
            return false;
        // For the box from BuildBox this is 24 vertices of 32 bytes, 768 in all, and 36 indices of
        // 2 bytes, 72 in all.
        const UINT vertexBytes = UINT(vertices.size() * sizeof(Vertex));
        const UINT indexBytes = UINT(indices.size() * 2);
        void * bits = nullptr;
        // The || runs Lock only once the buffer exists. A lock of offset 0 and size 0 covers the
        // whole buffer.
        if (FAILED(m_device->CreateVertexBuffer(vertexBytes, D3DUSAGE_WRITEONLY, FVF, D3DPOOL_MANAGED, &m_vertices,
                                                nullptr)) ||
            FAILED(m_vertices->Lock(0, 0, &bits, 0)))
            return false;
        std::memcpy(bits, vertices.data(), vertexBytes);
        m_vertices->Unlock();
        if (FAILED(m_device->CreateIndexBuffer(indexBytes, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED,
                                               &m_indices, nullptr)) ||
            FAILED(m_indices->Lock(0, 0, &bits, 0)))
            return false;
        std::memcpy(bits, indices.data(), indexBytes);
        m_indices->Unlock();
        m_vertexCount = UINT(vertices.size());
        m_triangles = UINT(indices.size() / 3);
        D3DLOCKED_RECT locked{};
        if (FAILED(m_device->CreateTexture(TEXTURE_SIZE, TEXTURE_SIZE, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                                           &m_texture, nullptr)) ||
            FAILED(m_texture->LockRect(0, &locked, nullptr, 0)))
            return false;
        const std::vector<uint32_t> texels = Texels();
        // Copied row by row because the driver chooses Pitch, which may be larger than the 64 * 4
        // = 256 bytes of a row of texels.
        for (uint32_t y = 0; y < TEXTURE_SIZE; ++y)
            std::memcpy(static_cast<uint8_t *>(locked.pBits) + y * size_t(locked.Pitch), &texels[y * TEXTURE_SIZE],
                        TEXTURE_SIZE * 4);
        m_texture->UnlockRect(0);
        return true;
    }
    // Needs a successful Create, and a camera already on the core's transform stacks. All state is
    // set again on each call; inside the loop only the world matrix changes from box to box.
    void Frame() {
        m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, CLEAR, 1.0f, 0);
        m_device->BeginScene();
        D3DMATRIX identity{}, view{}, projection{};
        identity._11 = identity._22 = identity._33 = identity._44 = 1;
        // The camera as the core hands it to its back end.
        GrTransformToRowVector(GrTransformGetTop(GR_TRANSFORM_VIEW), &view._11);
        // Both matrices come from the stacks that SetCamera fills during CCoreFrame::Create, so
        // the two sides share one camera as long as the core is created first.
        GrTransformConvertProjection(GrTransformGetTop(GR_TRANSFORM_PROJECTION), &projection._11);
        m_device->SetTransform(D3DTS_VIEW, &view);
        m_device->SetTransform(D3DTS_PROJECTION, &projection);
        D3DLIGHT9 light{};
        // The direction is the way the light travels. Its z of 0.8 points away from the camera, so
        // the faces turned to the camera are lit at about 0.8. No ambient light is set, so faces
        // turned away from the light get none.
        light.Type = D3DLIGHT_DIRECTIONAL;
        light.Diffuse = {1, 1, 1, 1};
        light.Direction = {LIGHT_DIRECTION[0], LIGHT_DIRECTION[1], LIGHT_DIRECTION[2]};
        m_device->SetLight(0, &light);
        m_device->LightEnable(0, TRUE);
        m_device->SetRenderState(D3DRS_LIGHTING, TRUE);
        m_device->SetRenderState(D3DRS_ZENABLE, TRUE);
        m_device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
        m_device->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
        // Drops counter-clockwise triangles; BuildBox winds its faces clockwise seen from outside,
        // so the outer sides remain.
        m_device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
        D3DMATERIAL9 material{};
        material.Diffuse = {1, 1, 1, 1};
        m_device->SetMaterial(&material);
        m_device->SetTexture(0, m_texture);
        m_device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
        m_device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        m_device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
        m_device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
        m_device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
        m_device->SetFVF(FVF);
        m_device->SetStreamSource(0, m_vertices, 0, sizeof(Vertex));
        m_device->SetIndices(m_indices);
        for (uint32_t i = 0; i < BOXES; ++i) {
            float at[3];
            Place(i, at);
            D3DMATRIX world = identity;
            // Direct3D multiplies row vectors, so the translation sits in the fourth row. Box 0
            // goes to (-12, -9.5, 30) and box 499 to (12, 9.5, 30).
            world._41 = at[0], world._42 = at[1], world._43 = at[2];
            m_device->SetTransform(D3DTS_WORLD, &world);
            m_device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, m_vertexCount, 0, m_triangles);
        }
        m_device->EndScene();
        m_device->Present(nullptr, nullptr, nullptr, nullptr);
    }
    // Resources go before the device, the device before the Direct3D object, and the window last
    // because the device presents into it. The null checks cover a Create that stopped halfway.
    ~CDirectFrame() {
        for (IUnknown * object : std::initializer_list<IUnknown *>{m_texture, m_indices, m_vertices, m_device, m_d3d})
            if (object)
                object->Release();
        if (m_window)
            DestroyWindow(m_window);
    }

private:
    // Must match Vertex field for field: position 12 bytes, normal 12, one texture coordinate pair
    // 8, together the 32-byte stride given to SetStreamSource.
    static constexpr DWORD FVF = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;
    HWND m_window = nullptr;
    IDirect3D9 * m_d3d = nullptr;
    IDirect3DDevice9 * m_device = nullptr;
    IDirect3DVertexBuffer9 * m_vertices = nullptr;
    IDirect3DIndexBuffer9 * m_indices = nullptr;
    IDirect3DTexture9 * m_texture = nullptr;
    UINT m_vertexCount = 0, m_triangles = 0;
};

} // namespace

// Both sides get the same vertex and index vectors. A machine without a usable device prints a
// result line with dashes and still returns 0, so it does not count as a failed run.
int main() {
    std::vector<Vertex> vertices;
    std::vector<uint16_t> indices;
    BuildBox(&vertices, &indices);
    CCoreFrame core;
    CDirectFrame direct;
    // The order matters: core.Create sets the camera that direct.Frame reads, and the || skips the
    // direct side when the core's fails.
    if (!core.Create(vertices, indices) || !direct.Create(vertices, indices)) {
        std::printf("BENCH Dx9Frame500Boxes ours=- ref=- unit=- ratio=- (no Direct3D device: no display?)\n");
        return 0;
    }
    // Covered draws, reads back and presents one frame before the timing starts. A share near zero
    // would show that the core draws no boxes and that its rate means nothing.
    std::printf("Dx9Frame: the core's frame covers %.1f %% of the window\n", 100 * core.Covered());
    BenchCompareRate(
        "Dx9Frame500Boxes", FRAMES, "frames/s",
        [&] {
            for (uint32_t f = 0; f < FRAMES; ++f)
                core.Frame();
        },
        [&] {
            for (uint32_t f = 0; f < FRAMES; ++f)
                direct.Frame();
        });
    return 0;
}
