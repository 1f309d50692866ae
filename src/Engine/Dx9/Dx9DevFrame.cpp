// The small commands that shape a frame: clear, clip planes, fog, viewport, render targets,
// copying the back buffer into a texture and reading it back into memory.
#include "Engine/Dx9/Dx9Hud.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"
#include "Engine/Image/ImgFmt.h"

#include <d3d9.h>

#include <algorithm>
#include <cmath>

namespace IDx9Frame {

using namespace IDx9;

// The cast checks nothing. It relies on the caller having matched the record's type first, as the
// switch in Dx9DevFrameCommand does.
template <class Record>
const Record * As(const DdiCommand * command) {
    return reinterpret_cast<const Record *>(command);
}

// Takes the pointer by reference and nulls it, so a second call does nothing and code that tests
// the pointer, such as CacheSurfaces, fetches or creates the surface again.
void ReleaseSurface(IDirect3DSurface9 *& surface) {
    if (surface)
        surface->Release();
    surface = nullptr;
}

// The back-buffer and depth surfaces stay cached until the next present.
void CacheSurfaces(DxDevice * device) {
    // GetBackBuffer and GetDepthStencilSurface each add a reference that the device record then
    // owns. Direct3D refuses a Reset while such references are held, which is why
    // Dx9DevReleaseSurfaces drops them before each attempt.
    if (!device->backBuffer)
        DX9_CHECK(device->device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &device->backBuffer));
    if (!device->depthSurface)
        DX9_CHECK(device->device->GetDepthStencilSurface(&device->depthSurface));
}

// Bits 1, 2 and 4 of the command's flags ask for colour, depth and stencil. Depth is cleared to
// 1.0, the far end, and stencil to 0.
DdiResult Clear(DxDevice * device, const DdiCmdClear * command) {
    if (!device)
        return DDI_NO_DEVICE;
    // Opening the scene is also what brings a lost device back, through Dx9DevApplyChanges, so a
    // clear at the start of a frame can run a whole reset.
    const DdiResult scene = Dx9DevBeginScene(device);
    if (scene != DDI_OK)
        return scene;
    DWORD flags = 0;
    // With DX_COMPAT_CLEAR_TARGET the colour is cleared on the back buffer even when the command
    // asks for depth alone. Texture targets are left out, since their contents may still be
    // wanted.
    if ((command->flags & 1) ||
        (device->renderTarget == DX_NO_ID && (device->adapter.compat & DX_COMPAT_CLEAR_TARGET)))
        flags |= D3DCLEAR_TARGET;
    if (command->flags & 2) {
        ASSERTMSG(!device->targetNoDepth, "Depth cleared on a target without depth");
        flags |= D3DCLEAR_ZBUFFER;
    }
    // A stencil request is dropped quietly when the device fell back to a D16 depth buffer,
    // because Direct3D fails a stencil clear on a format without stencil bits.
    if ((command->flags & 4) && device->stencil) {
        ASSERTMSG(!device->targetNoDepth, "Stencil cleared on a target without depth");
        flags |= D3DCLEAR_STENCIL;
    }
    DX9_CHECK(device->device->Clear(0, nullptr, flags, command->argb, 1.0f, 0));
    return DDI_OK;
}

// The planes follow the record directly, four floats each, so the second one starts at float 4.
// They are stored even while the device is lost, and Dx9DevApplyChanges can send them later. A
// count of 0 empties the list, and applying it then disables clipping.
DdiResult SetClipPlanes(DxDevice * device, const DdiCmdSetClipPlanes * command) {
    if (!device)
        return DDI_NO_DEVICE;
    const auto * planes = reinterpret_cast<const float *>(command + 1);
    device->clipPlanes.resize(command->count);
    for (uint32_t i = 0; i < command->count; ++i)
        std::copy(planes + 4 * i, planes + 4 * i + 4, device->clipPlanes[i].begin());
    if (command->applyNow && !device->lost)
        return Dx9DevApplyClipPlanes(device, nullptr);
    return DDI_OK;
}

DdiResult SetFog(DxDevice * device, const DdiCmdSetFog * command) {
    if (!device)
        return DDI_OK;
    // An end of 0, or one nearer than the start, means no fog. The colour and constants then keep
    // their old values, so readers have to test fogOn first.
    device->fogOn = command->end != 0 && command->end >= command->start;
    if (!device->fogOn)
        return DDI_OK;
    const uint32_t argb = command->argb;
    device->fogArgb = argb;
    device->fogColour[0] = float((argb >> 16) & 0xFF) / 255.0f;
    device->fogColour[1] = float((argb >> 8) & 0xFF) / 255.0f;
    device->fogColour[2] = float(argb & 0xFF) / 255.0f;
    device->fogColour[3] = 1.0f;
    // The constants let a linear factor be computed as [3] - distance * [2]. With start 100 and
    // end 500 the span is 400, so [2] is 0.0025 and [3] is 1.25, which gives 1 at distance 100 and
    // 0 at 500. Equal start and end pass the test above, so the zero span is caught here to avoid
    // a division by zero.
    const float span = command->end - command->start;
    device->fogConstants[0] = command->start;
    device->fogConstants[1] = command->end;
    device->fogConstants[2] = span != 0 ? 1.0f / span : 0.0f;
    device->fogConstants[3] = span != 0 ? command->end / span : 0.0f;
    return DDI_OK;
}

DdiResult SetFogRange(DxDevice * device, const DdiCmdSetFogRange * command) {
    if (!device || (device->adapter.compat & DX_COMPAT_NO_FOG_RANGE))
        return DDI_OK;
    // The comparison is strict, so the span below is above zero and needs no check of its own. For
    // 10 to 50 the span is 40, and the last three values become 0.0125, 0.025 and 1.25.
    device->fogRangeOn = command->nearDist < command->farDist;
    if (!device->fogRangeOn)
        return DDI_OK;
    const float span = command->farDist - command->nearDist;
    device->fogRange[0] = command->nearDist;
    device->fogRange[1] = 1.0f / (2.0f * span);
    device->fogRange[2] = 1.0f / span;
    device->fogRange[3] = command->farDist / span;
    return DDI_OK;
}

// The rectangle is kept as fractions of the target, and Dx9DevApplyViewport turns it into pixels.
// That way it survives a change of back-buffer size or a reset.
DdiResult SetViewport(DxDevice * device, const DdiCmdSetViewport * command) {
    // The core passes its rectangle through: the record's second float is the bottom edge.
    if (device) {
        device->viewport[0] = command->left;
        device->viewport[1] = command->top;
        device->viewport[2] = command->right;
        device->viewport[3] = command->bottom;
    }
    if (!command->applyNow)
        return DDI_OK;
    ASSERTMSG(device, "Viewport applied without a device");
    return device->lost ? DDI_OK : Dx9DevApplyViewport(device);
}

// The depth surface that goes with a target texture of this size; null for none.
DdiResult ChooseDepth(DxDevice * device, uint32_t width, uint32_t height, bool withDepth,
                      IDirect3DSurface9 ** chosen) {
    *chosen = nullptr;
    // Leaving the result null detaches depth from the target. DX_COMPAT_RT_ALWAYS_DEPTH attaches a
    // surface even when the command asked for none.
    if (!withDepth && !(device->adapter.compat & DX_COMPAT_RT_ALWAYS_DEPTH))
        return DDI_OK;
    // Direct3D needs a depth surface at least as large as the target and with the same
    // multisampling. The device's own one therefore serves only smaller or equal targets, and only
    // without anti-aliasing. The pointer handed out is borrowed: no reference is added for the
    // caller.
    if (width <= device->backBufferWidth && height <= device->backBufferHeight && !device->multiSampleType) {
        *chosen = device->depthSurface;
        return DDI_OK;
    }
    if (!device->extraDepth || width > device->extraDepthWidth || height > device->extraDepthHeight) {
        // The shared surface grows in each direction and does not shrink, so targets of different
        // shapes can take turns without making it again. If it is 1024x512 and a 512x2048 target
        // comes, the new one is 1024x2048.
        const uint32_t newWidth = std::max(width, device->extraDepth ? device->extraDepthWidth : 0u);
        const uint32_t newHeight = std::max(height, device->extraDepth ? device->extraDepthHeight : 0u);
        // The old surface goes first and managed resources are evicted, so that their video memory
        // is free for the larger one. The sizes are zeroed with it, so a failed creation leaves no
        // size without a surface.
        ReleaseSurface(device->extraDepth);
        device->extraDepthWidth = device->extraDepthHeight = 0;
        device->device->EvictManagedResources();
        const HRESULT result =
            device->device->CreateDepthStencilSurface(newWidth, newHeight, D3DFORMAT(device->depthFormat),
                                                      D3DMULTISAMPLE_NONE, 0, TRUE, &device->extraDepth, nullptr);
        if (result == D3DERR_OUTOFVIDEOMEMORY) {
            device->extraDepth = nullptr;
            return DDI_NO_MEMORY;
        }
        DX9_CHECK(result);
        device->extraDepthWidth = newWidth;
        device->extraDepthHeight = newHeight;
    }
    *chosen = device->extraDepth;
    return DDI_OK;
}

// Binds a texture, or the back buffer for DX_NO_ID, together with a fitting depth surface. Unlike
// Clear, it does not try to bring a lost device back.
DdiResult SetRenderTarget(DxDevice * device, const DdiCmdSetRenderTarget * command) {
    ASSERTMSG(device, "Render target set without a device");
    if (!device)
        return DDI_NO_DEVICE;
    if (device->lost)
        return DDI_LOST;
    CacheSurfaces(device);
    device->renderTarget = command->textureId;
    if (command->textureId == DX_NO_ID) {
        device->targetNoDepth = 0;
        DX9_CHECK(device->device->SetRenderTarget(0, device->backBuffer));
        DX9_CHECK(device->device->SetDepthStencilSurface(device->depthSurface));
        // Direct3D sets the viewport to the whole surface whenever target 0 changes, so the stored
        // rectangle has to be applied after SetRenderTarget.
        Dx9DevApplyViewport(device);
        return DDI_OK;
    }
    uint32_t format = 0;
    DdiSize size{};
    IDirect3DSurface9 * surface = nullptr;
    const DdiResult got = Dx9TexGetSurface(device, command->textureId, false, true, &format, &size, &surface);
    if (got != DDI_OK || !surface)
        return got;
    // Follows the command and not the surface chosen: a compat flag may attach depth anyway, yet
    // Clear still asserts against depth clears on this target.
    device->targetNoDepth = command->withDepth == 0;
    IDirect3DSurface9 * depth = nullptr;
    const DdiResult result = ChooseDepth(device, size.width, size.height, command->withDepth != 0, &depth);
    const HRESULT set = device->device->SetRenderTarget(0, surface);
    // A driver failure here is not treated as fatal. The flag makes draw batches in an open scene
    // skip, and the next Dx9DevPresent clears it and posts a notice to the window.
    if (set == D3DERR_DRIVERINTERNALERROR) {
        surface->Release();
        device->resetRequested = 1;
        return DDI_RESET;
    }
    DX9_CHECK(set);
    DX9_CHECK(device->device->SetDepthStencilSurface(depth));
    // Dx9TexGetSurface handed over a reference, and the device holds its own once the target is
    // set. If no depth surface could be made, the target stays bound without one and the caller
    // gets DDI_NO_MEMORY.
    surface->Release();
    return result;
}

// Copies and reads take what the open scene drew.
DdiResult CloseSceneForRead(DxDevice * device) {
    if (!device)
        return DDI_NO_DEVICE;
    if (device->lost)
        return DDI_LOST;
    Dx9DevCloseScene(device);
    return DDI_OK;
}

// Copies without scaling. A texture whose size differs from the back buffer, or one that yields no
// surface, gives DDI_FAILED and is left untouched.
DdiResult CopyBackBuffer(DxDevice * device, const DdiCmdId * command) {
    if (const DdiResult ready = CloseSceneForRead(device); ready != DDI_OK)
        return ready;
    ASSERTMSG(device->renderTarget == DX_NO_ID, "Back buffer copied while a texture is the target");
    CacheSurfaces(device);
    uint32_t format = 0;
    DdiSize size{};
    IDirect3DSurface9 * surface = nullptr;
    Dx9TexGetSurface(device, command->id, false, false, &format, &size, &surface);
    if (!surface)
        return DDI_FAILED;
    DdiResult result = DDI_FAILED;
    if (size.width == device->backBufferWidth && size.height == device->backBufferHeight) {
        const HRESULT copied = device->device->StretchRect(device->backBuffer, nullptr, surface, nullptr, D3DTEXF_NONE);
        if (copied == D3DERR_DEVICELOST) {
            result = DDI_LOST;
        } else if (FAILED(copied)) {
            D3DSURFACE_DESC description{};
            surface->GetDesc(&description);
            LogPrintA(LOG_LEVEL_ERROR, "Failed to copy %u to %u.\n", unsigned(device->desktop.format),
                      unsigned(description.Format));
            DX9_CHECK(copied);
        } else {
            result = DDI_OK;
        }
    }
    surface->Release();
    return result;
}

// Formats with unused X bits share the layout of their alpha counterparts, so the converter
// receives those bits in the place of alpha.
ImgFormat ReadBackFormat(uint32_t desktop) {
    switch (desktop) {
    case D3DFMT_R8G8B8:
        return IMG_RGB_888;
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
        return IMG_ARGB_8888;
    case D3DFMT_R5G6B5:
        return IMG_RGB_565;
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
        return IMG_ARGB_1555;
    case D3DFMT_A4R4G4B4:
    case D3DFMT_X4R4G4B4:
        return IMG_ARGB_4444;
    default:
        FATAL("Back buffer of an unsupported format read back");
    }
}

// The back buffer (resolved when multisampled) copied into the system-memory surface; the
// surface comes back referenced, or null with the result.
DdiResult ResolveBackBuffer(DxDevice * device, uint32_t width, uint32_t height, IDirect3DSurface9 ** out) {
    *out = nullptr;
    const uint32_t format = device->desktop.format;
    // The system-memory surface is kept between reads and made again when the size or format
    // differs. GetRenderTargetData needs a destination that matches its source in both.
    if (!device->resolve || device->resolveWidth != width || device->resolveHeight != height ||
        device->resolveFormat != format) {
        ReleaseSurface(device->resolve);
        const HRESULT created = device->device->CreateOffscreenPlainSurface(width, height, D3DFORMAT(format),
                                                                            D3DPOOL_SYSTEMMEM, &device->resolve, nullptr);
        if (created == D3DERR_INVALIDCALL)
            LogPrintA(LOG_LEVEL_ERROR, "(%u, %u, %u)\n", width, height, format);
        DX9_CHECK(created);
        device->resolveWidth = width;
        device->resolveHeight = height;
        device->resolveFormat = format;
    }
    CacheSurfaces(device);
    IDirect3DSurface9 * source = device->backBuffer;
    IDirect3DSurface9 * temporary = nullptr;
    // GetRenderTargetData refuses a multisampled source, so the samples are first resolved into a
    // plain render target of the same size. One retry follows after evicting managed resources. If
    // that fails too, the source stays the back buffer and the copy's own result is what the
    // caller sees.
    if (device->multiSampleType) {
        HRESULT result = device->device->CreateRenderTarget(width, height, D3DFORMAT(format), D3DMULTISAMPLE_NONE, 0,
                                                            FALSE, &temporary, nullptr);
        if (FAILED(result)) {
            device->device->EvictManagedResources();
            result = device->device->CreateRenderTarget(width, height, D3DFORMAT(format), D3DMULTISAMPLE_NONE, 0,
                                                        FALSE, &temporary, nullptr);
        }
        if (FAILED(result)) {
            temporary = nullptr;
            LogPrintA(LOG_LEVEL_ERROR,
                      "Unable to create temp resolving surface for anti-aliased back buffer. (%u, %u) %u 0x%08x",
                      width, height, format, unsigned(result));
        } else {
            result = device->device->StretchRect(source, nullptr, temporary, nullptr, D3DTEXF_POINT);
            if (FAILED(result)) {
                LogPrintA(LOG_LEVEL_ERROR, "StretchRect to resolve surface failed. (%u, %u) %u 0x%08x", width, height,
                          format, unsigned(result));
                ReleaseSurface(temporary);
            } else {
                source = temporary;
            }
        }
    }
    const HRESULT copied = device->device->GetRenderTargetData(source, device->resolve);
    ReleaseSurface(temporary);
    if (copied == D3DERR_DEVICELOST)
        return DDI_LOST;
    if (copied == D3DERR_NOTAVAILABLE)
        return DDI_FAILED;
    if (FAILED(copied))
        return DDI_UNKNOWN;
    // The caller gets a reference of its own to release, while the device record keeps the surface
    // for the next read.
    device->resolve->AddRef();
    *out = device->resolve;
    return DDI_OK;
}

// Hands the pixels of the current target to the command's converter, which writes them in the
// caller's size and format. An empty target returns DDI_OK without calling the converter.
DdiResult ReadBackBuffer(DxDevice * device, const DdiCmdReadBackBuffer * command) {
    if (const DdiResult ready = CloseSceneForRead(device); ready != DDI_OK)
        return ready;
    IDirect3DSurface9 * surface = nullptr;
    ImgFormat format = IMG_FORMAT_COUNT;
    uint32_t width = 0, height = 0;
    DdiResult result = DDI_OK;
    if (device->renderTarget != DX_NO_ID) {
        DdiSize size{};
        result = Dx9TexGetSurface(device, device->renderTarget, true, true, &format, &size, &surface);
        if (result != DDI_OK)
            return result;
        if (!size.width || !size.height) {
            if (surface)
                surface->Release();
            return DDI_OK;
        }
        width = size.width;
        height = size.height;
    } else {
        width = device->backBufferWidth;
        height = device->backBufferHeight;
        if (!width || !height)
            return DDI_OK;
        // The image shows what a present would; a texture target never gets the overlay.
        Dx9HudDrawOver(device);
        format = ReadBackFormat(device->desktop.format);
        result = ResolveBackBuffer(device, width, height, &surface);
    }
    D3DLOCKED_RECT locked{};
    if (surface && SUCCEEDED(surface->LockRect(&locked, nullptr, D3DLOCK_READONLY))) {
        command->convert(command->pixels, command->format, command->width, command->height, locked.pBits, format,
                         width, height, uint32_t(locked.Pitch));
        DX9_CHECK(surface->UnlockRect());
    } else {
        // The converter also runs when there is nothing to read, with null pixels and a pitch of
        // 0, so it must accept both. The earlier result is still returned, so the caller can tell
        // this from a real image.
        command->convert(command->pixels, command->format, command->width, command->height, nullptr, format, width,
                         height, 0);
    }
    if (surface)
        surface->Release();
    return result;
}

} // namespace IDx9Frame

using namespace IDx9;

// The cases here have to match the group that Dx9DdiRunCommand forwards. A type added there alone
// ends in the FATAL below.
DdiResult Dx9DevFrameCommand(IDx9::DxDevice * device, const DdiCommand * command) {
    using namespace IDx9Frame;
    switch (command->type) {
    case DDI_CMD_CLEAR:
        return Clear(device, As<DdiCmdClear>(command));
    case DDI_CMD_SET_CLIP_PLANES:
        return SetClipPlanes(device, As<DdiCmdSetClipPlanes>(command));
    case DDI_CMD_COPY_BACK_BUFFER:
        return CopyBackBuffer(device, As<DdiCmdId>(command));
    case DDI_CMD_SET_FOG:
        return SetFog(device, As<DdiCmdSetFog>(command));
    case DDI_CMD_SET_FOG_RANGE:
        return SetFogRange(device, As<DdiCmdSetFogRange>(command));
    case DDI_CMD_READ_BACK_BUFFER:
        return ReadBackBuffer(device, As<DdiCmdReadBackBuffer>(command));
    case DDI_CMD_SET_RENDER_TARGET:
        return SetRenderTarget(device, As<DdiCmdSetRenderTarget>(command));
    case DDI_CMD_SET_VIEWPORT:
        return SetViewport(device, As<DdiCmdSetViewport>(command));
    default:
        FATAL("Not a frame command");
    }
}

// Sends the stored planes to the device, each multiplied as a row vector by the matrix, or
// unchanged when it is null. With an identity matrix whose [2][3] is 5, plane (0, 0, 1, -2)
// becomes (0, 0, 1, 3). When clipping is emulated only clipCount is updated and the device is left
// alone.
DdiResult Dx9DevApplyClipPlanes(IDx9::DxDevice * device, const float (*matrix)[4]) {
    device->clipCount = uint32_t(device->clipPlanes.size());
    if (device->adapter.compat & DX_COMPAT_CLIP_EMULATED)
        return DDI_OK;
    if (!matrix)
        device->clipTransform = DX_NO_ID;
    DdiResult result = DDI_OK;
    for (uint32_t i = 0; i < device->clipCount; ++i) {
        const std::array<float, 4> & plane = device->clipPlanes[i];
        float out[4];
        for (int column = 0; column < 4; ++column) {
            out[column] = matrix ? plane[0] * matrix[0][column] + plane[1] * matrix[1][column] +
                                       plane[2] * matrix[2][column] + plane[3] * matrix[3][column]
                                 : plane[column];
        }
        if (FAILED(device->device->SetClipPlane(i, out)))
            result = DDI_FAILED;
    }
    // One enable bit per plane: a count of 3 gives 7, which turns on planes 0 to 2 and turns off
    // the rest. An earlier failure does not stop this step, it only changes the result.
    if (FAILED(device->device->SetRenderState(D3DRS_CLIPPLANEENABLE, (1u << device->clipCount) - 1)))
        result = DDI_FAILED;
    return result;
}

// Records which transform the planes are about to be built with. A null matrix is allowed only
// together with DX_NO_ID, the value that stands for untransformed planes.
DdiResult Dx9DevSetClipTransform(IDx9::DxDevice * device, const float (*matrix)[4], uint32_t id) {
    ASSERT(matrix || id == DX_NO_ID);
    device->clipTransform = id;
    return Dx9DevApplyClipPlanes(device, matrix);
}

// The size comes from the target texture when it is known, otherwise from the back buffer, so this
// has to run after either has changed.
DdiResult Dx9DevApplyViewport(IDx9::DxDevice * device) {
    int64_t width = device->backBufferWidth;
    int64_t height = device->backBufferHeight;
    DdiSize size{};
    if (device->renderTarget != DX_NO_ID && Dx9TexGetSize(device, device->renderTarget, &size)) {
        width = size.width;
        height = size.height;
    }
    if (width < 0 || height < 0 || width > INT32_MAX || height > INT32_MAX) {
        LogPrintA(LOG_LEVEL_ERROR, "rt 0x%x, width %u, height %u, bb width %u, bb height %u", device->renderTarget,
                  unsigned(width), unsigned(height), device->backBufferWidth, device->backBufferHeight);
        FATAL("Negative viewport target size");
    }
    const float w = float(width), h = float(height);
    const float * v = device->viewport;
    // The stored rectangle counts upwards from the bottom and Direct3D counts down from the top,
    // hence 1 - v. On an 800x600 target, {0, 0.25, 1, 1} gives y 0 and bottom 450. Edges are
    // rounded rather than sizes, so two viewports that share a fraction also share the pixel edge,
    // with no gap or overlap.
    const long x = long(std::nearbyint(w * v[0]));
    const long right = long(std::nearbyint(w * v[2]));
    const long y = long(std::nearbyint(h * (1.0f - v[3])));
    const long bottom = long(std::nearbyint(h * (1.0f - v[1])));
    D3DVIEWPORT9 viewport{DWORD(x), DWORD(y), DWORD(right - x), DWORD(bottom - y), 0.0f, 1.0f};
    return FAILED(device->device->SetViewport(&viewport)) ? DDI_FAILED : DDI_OK;
}

// Has to happen before a Reset, which fails while a surface in video memory is alive. Zeroing the
// size makes ChooseDepth start afresh.
void Dx9DevReleaseExtraDepth(IDx9::DxDevice * device) {
    IDx9Frame::ReleaseSurface(device->extraDepth);
    device->extraDepthWidth = device->extraDepthHeight = 0;
}

// The recorded size and format may stay behind, since ResolveBackBuffer tests the pointer first.
void Dx9DevReleaseResolve(IDx9::DxDevice * device) {
    IDx9Frame::ReleaseSurface(device->resolve);
}

void Dx9DevReleaseCachedSurfaces(IDx9::DxDevice * device) {
    IDx9Frame::ReleaseSurface(device->backBuffer);
    IDx9Frame::ReleaseSurface(device->depthSurface);
}
