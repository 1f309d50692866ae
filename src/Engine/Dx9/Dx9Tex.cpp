// Direct3D textures of the core's texture ids: format probing, creation and filling, the
// placeholder, stage binding, the least-recently-used list, updates, mip skipping, trimming to
// the video-memory budget and re-creation around resets.
#include "Engine/Dx9/Dx9Int.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"
#include "Engine/Gr/GrId.h"
#include "Engine/Image/ImgFmt.h"

#include <d3d9.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

namespace IDx9Tex {

using namespace IDx9;

// Keeps a DxTexture record per core id in device->textures, made on first use: Ensure looks the id
// up and falls back to Dx9TexCreate, which asks the core for size and format, makes the Direct3D
// object and fills it. The first touch in a frame adds a texture's bytes to frameTextureBytes and
// moves it to the tail of textureList; Dx9TexEndFrame gives that sum to the budget step, then
// clears it. Dx9TexProbeFormats must fill the format masks before textures are created. Around a
// reset, Dx9TexReleaseAll runs before Dx9TexRecreateAll, which recognises lost textures by their
// null interface.
constexpr uint32_t ARRAY_STEP = 64;
constexpr uint32_t PLACEHOLDER_SIZE = 4;
constexpr uint32_t MAX_TRIMS_PER_FRAME = 4;
constexpr uint32_t RESTORE_AFTER_FRAMES = 600;
// In bytes, so 1 MiB. Restoring stops this far below the budget, so that a restored level does not
// push the next frame straight back into trimming.
constexpr uint32_t RESTORE_MARGIN = 1u << 20;

struct FormatEntry {
    D3DFORMAT d3d;  // D3DFMT_UNKNOWN when none
    bool alpha;
};

// Indexed by the core's format number, which is also the bit number in textureFormats and
// targetFormats. Two core formats may share one Direct3D format, as the last two entries do with
// DXT5.
const FormatEntry FORMATS[IMG_FORMAT_COUNT] = {
    {D3DFMT_A8R8G8B8, true},  {D3DFMT_X8R8G8B8, false}, {D3DFMT_A4R4G4B4, true}, {D3DFMT_A1R5G5B5, true},
    {D3DFMT_R8G8B8, false},   {D3DFMT_R5G6B5, false},   {D3DFMT_X1R5G5B5, false}, {D3DFMT_R32F, false},
    {D3DFMT_A8L8, true},      {D3DFMT_A4L4, true},      {D3DFMT_UNKNOWN, false},  {D3DFMT_L8, false},
    {D3DFMT_A8, true},        {D3DFMT_UNKNOWN, false},  {D3DFMT_V8U8, false},     {D3DFMT_DXT1, true},
    {D3DFMT_DXT2, true},      {D3DFMT_DXT3, true},      {D3DFMT_DXT4, true},      {D3DFMT_DXT5, true},
    {D3DFMT_UNKNOWN, true},   {D3DFMT_DXT5, false},     {D3DFMT_DXT5, false},
};

// Out-of-range numbers map to D3DFMT_UNKNOWN, so IMG_FORMAT_COUNT can serve as the "no format"
// value throughout.
D3DFORMAT ToD3d(uint32_t format) {
    return format < IMG_FORMAT_COUNT ? FORMATS[format].d3d : D3DFMT_UNKNOWN;
}

bool IsSixteenBit(uint32_t d3dFormat) {
    // The range test relies on R5G6B5, X1R5G5B5, A1R5G5B5 and A4R4G4B4 having consecutive values,
    // 23 to 26; X4R4G4B4 lies apart at 30.
    return (d3dFormat >= D3DFMT_R5G6B5 && d3dFormat <= D3DFMT_A4R4G4B4) || d3dFormat == D3DFMT_X4R4G4B4;
}

uint32_t D3dBitsPerPixel(uint32_t format) {
    switch (format) {
    case D3DFMT_R8G8B8:
        return 24;
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
    case D3DFMT_G16R16:
    case D3DFMT_V16U16:
        return 32;
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
    case D3DFMT_A4R4G4B4:
    case D3DFMT_A8R3G3B2:
    case D3DFMT_X4R4G4B4:
    case D3DFMT_A8P8:
    case D3DFMT_V8U8:
        return 16;
    case D3DFMT_R3G3B2:
    case D3DFMT_A8:
    case D3DFMT_DXT2:
    case D3DFMT_DXT3:
    case D3DFMT_DXT4:
    case D3DFMT_DXT5:
        return 8;
    // Compressed formats count as an average per texel: a 4x4 DXT1 block takes 8 bytes, hence 4
    // bits, and the DXT2 to DXT5 blocks take 16 bytes, hence 8.
    case D3DFMT_DXT1:
        return 4;
    default:
        return 0;
    }
}

bool IsRenderTarget(const DxTexture * texture) {
    return texture->flags & DX_TEX_RENDER_TARGET;
}

// SetLOD has an effect on managed textures alone, so pool 1 is required. The size test also keeps
// the 4x4 placeholder out.
bool Trimmable(const DxTexture * texture) {
    return texture->pool == 1 && texture->texture && !(texture->flags & DX_TEX_NO_TRIM) &&
           (texture->width > 4 || texture->height > 4);
}

uint32_t SkipFor(const DxTexture * texture, uint32_t skip) {
    // A flagged texture skips one level fewer: a skip of 2 becomes 1. The test for zero keeps the
    // unsigned value from wrapping.
    return (texture->flags & DX_TEX_SKIP_LESS) && skip ? skip - 1 : skip;
}

void ReleaseInterface(IDirect3DBaseTexture9 *& texture) {
    if (texture)
        texture->Release();
    texture = nullptr;
}

// Returns a reference into the vector, valid until the vector next grows.
DxTexture *& Slot(DxDevice * device, uint32_t id) {
    if (device->textures.size() <= id) {
        // Rounds up to a whole step that includes the id: id 70 gives (70 / 64 + 1) * 64 = 128
        // entries.
        const size_t grown = (size_t(id) / ARRAY_STEP + 1) * ARRAY_STEP;
        device->textures.resize(grown, nullptr);
    }
    return device->textures[id];
}

// Lookup that neither creates a texture nor grows the table; an id past the end gives null, the
// same as an empty slot.
DxTexture * Find(const DxDevice * device, uint32_t id) {
    return id < device->textures.size() ? device->textures[id] : nullptr;
}

// The first touch in a frame counts the texture's bytes and moves it to the list's tail.
void Touch(DxDevice * device, DxTexture * texture, const float * distance) {
    if (texture->touchedFrame != device->frameCounter) {
        texture->touchedFrame = texture->lastFrame = device->frameCounter;
        device->frameTextureBytes += texture->size;
        // The stored iterator is erased first, so a texture has at most one entry in the list and
        // the head stays the least recently used.
        if (texture->listed)
            device->textureList.erase(texture->link);
        texture->link = device->textureList.insert(device->textureList.end(), texture);
        texture->listed = true;
        if (distance)
            texture->distance = *distance;
    } else if (distance) {
        // Later touches in the same frame keep the nearest distance, so a texture used both near
        // and far is ranked for trimming by its near use.
        texture->distance = std::min(texture->distance, *distance);
    }
}

bool CreatePlaceholder(DxDevice * device, DxTexture * texture) {
    // Dropping the render-target flag makes later code treat the record as the plain managed
    // texture it now is. Size, level count and format are overwritten too, so they describe the
    // 4x4 object and not what the core asked for.
    texture->flags &= ~DX_TEX_RENDER_TARGET;
    texture->pool = 1;
    texture->kind = 0;
    texture->width = texture->height = PLACEHOLDER_SIZE;
    texture->levels = 1;
    texture->format = IMG_ARGB_4444;
    IDirect3DTexture9 * created = nullptr;
    if (FAILED(device->device->CreateTexture(PLACEHOLDER_SIZE, PLACEHOLDER_SIZE, 1, 0, D3DFMT_A4R4G4B4, D3DPOOL_MANAGED,
                                             &created, nullptr)))
        return false;
    texture->texture = created;
    return true;
}

// Candidates of the core in order; IMG_FORMAT_COUNT when none fits.
uint32_t ChooseFormat(DxDevice * device, DxTexture * texture) {
    const DdiCallbacks * core = device->callbacks;
    // The loop ends when a candidate fits or the core returns 0, so the core has to run out of
    // candidates at some point.
    for (uint32_t attempt = 0;; ++attempt) {
        uint32_t format = IMG_FORMAT_COUNT, bits = 0;
        if (!core->textureGetFormat(texture->id, attempt, &format, &bits))
            return IMG_FORMAT_COUNT;
        // Must come before the shifts below, which need a format number under 32.
        if (format >= IMG_FORMAT_COUNT)
            continue;
        if (format == IMG_DXT1 && (texture->flags & DX_TEX_AVOID_DXT1) &&
            (device->adapter.compat & DX_COMPAT_AVOID_DXT1))
            continue;
        if (IsRenderTarget(texture)) {
            // On such adapters a 16-bit target is accepted only if the desktop itself is 16-bit.
            if ((device->adapter.compat & DX_COMPAT_RT_NO_16BIT) && IsSixteenBit(ToD3d(format)) &&
                !IsSixteenBit(device->desktop.format))
                continue;
            if (device->targetFormats & (1u << format))
                return format;
        } else if (device->textureFormats & (1u << format)) {
            return format;
        }
    }
}

// Needs a texture that can be locked, which is why Dx9TexCreate calls it for pool 1 and not for
// render targets. The core writes straight into the locked memory, using the pitch Direct3D
// reports for each level.
void Fill(DxDevice * device, DxTexture * texture) {
    const DdiCallbacks * core = device->callbacks;
    const uint32_t faces = texture->kind == 2 ? 6 : 1;
    for (uint32_t face = 0; face < faces; ++face) {
        for (uint32_t level = 0; level < texture->levels; ++level) {
            D3DLOCKED_RECT locked{};
            if (texture->kind == 2) {
                auto * cube = static_cast<IDirect3DCubeTexture9 *>(texture->texture);
                DX9_CHECK(cube->LockRect(D3DCUBEMAP_FACES(face), level, &locked, nullptr, 0));
                core->textureCubeBlt(texture->id, face, locked.pBits, texture->format, uint32_t(locked.Pitch), level);
                DX9_CHECK(cube->UnlockRect(D3DCUBEMAP_FACES(face), level));
            } else {
                auto * plain = static_cast<IDirect3DTexture9 *>(texture->texture);
                DX9_CHECK(plain->LockRect(level, &locked, nullptr, 0));
                core->textureBltAll(texture->id, locked.pBits, texture->format, uint32_t(locked.Pitch), level);
                DX9_CHECK(plain->UnlockRect(level));
            }
        }
    }
    // Comes after the loops because they still ask the core for this texture's pixels.
    if (texture->flags & DX_TEX_UNLOAD)
        core->textureUnload(texture->id);
}

void Unlist(DxDevice * device, DxTexture * texture) {
    if (texture->listed)
        device->textureList.erase(texture->link);
    texture->listed = false;
}

void Destroy(DxDevice * device, DxTexture * texture) {
    // trimmedCount counts textures whose lod lies above mipSkip, so a trimmed one leaves the count
    // with its record. The test for zero prevents wrapping.
    if (texture->lod > device->mipSkip && device->trimmedCount)
        --device->trimmedCount;
    // The list entry has to go before the record is deleted, since the list holds bare pointers.
    // Callers walking textureList must therefore walk a copy.
    Unlist(device, texture);
    ReleaseInterface(texture->texture);
    ReleaseInterface(texture->staging);
    // Clears the slot only if it still points to this record, so another texture under the same id
    // is left alone.
    if (texture->id < device->textures.size() && device->textures[texture->id] == texture)
        device->textures[texture->id] = nullptr;
    delete texture;
}

DxTexture * Ensure(DxDevice * device, uint32_t id) {
    DxTexture * found = Find(device, id);
    if (found)
        return found;
    auto * texture = new DxTexture{};
    // Dx9TexCreate stores the pointer in the device's table and list, so the device owns the
    // record from here on and Destroy deletes it.
    Dx9TexCreate(texture, device, id);
    return texture;
}

// Raises (or lowers) the first mip level in use; true when it changed.
bool SetLod(DxDevice * device, DxTexture * texture, uint32_t lod) {
    if (!Trimmable(texture))
        return false;
    // Clamps to the smallest level. With a clamped value equal to the current one the function
    // reports no change, and the caller counts no trim.
    lod = std::min(lod, texture->levels ? texture->levels - 1 : 0);
    if (lod == texture->lod)
        return false;
    static_cast<IDirect3DBaseTexture9 *>(texture->texture)->SetLOD(lod);
    // Only crossing mipSkip alters the count: with mipSkip 1, going from lod 1 to 2 adds one, and
    // from 2 to 3 adds nothing.
    const bool wasTrimmed = texture->lod > device->mipSkip;
    const bool isTrimmed = lod > device->mipSkip;
    if (isTrimmed && !wasTrimmed)
        ++device->trimmedCount;
    else if (!isTrimmed && wasTrimmed && device->trimmedCount)
        --device->trimmedCount;
    texture->lod = lod;
    // Refreshed at once because the budget step reads the size before and after this call to work
    // out the saving.
    texture->size = Dx9TexSizeAt(texture, lod);
    return true;
}

// A lockable system-memory copy of a render target's level 0.
DdiResult LockableCopy(DxDevice * device, DxTexture * texture, IDirect3DSurface9 * level0, IDirect3DSurface9 ** out) {
    // GetRenderTargetData needs a system-memory destination of the same size and format. The
    // texture made here is kept on the record, so later reads do not allocate again.
    if (!texture->staging) {
        IDirect3DTexture9 * staging = nullptr;
        if (FAILED(device->device->CreateTexture(texture->width, texture->height, 1, 0, ToD3d(texture->format),
                                                 D3DPOOL_SYSTEMMEM, &staging, nullptr)))
            return DDI_NO_MEMORY;
        texture->staging = staging;
    }
    IDirect3DSurface9 * copy = nullptr;
    DX9_CHECK(static_cast<IDirect3DTexture9 *>(texture->staging)->GetSurfaceLevel(0, &copy));
    const HRESULT result = device->device->GetRenderTargetData(level0, copy);
    if (FAILED(result)) {
        copy->Release();
        // A driver internal error asks for a device reset, while a lost device is merely reported.
        // On each failure path the copy is released and *out is left unset.
        if (result == D3DERR_DRIVERINTERNALERROR) {
            device->resetRequested = 1;
            return DDI_RESET;
        }
        return result == D3DERR_DEVICELOST ? DDI_LOST : DDI_FAILED;
    }
    *out = copy;
    return DDI_OK;
}

} // namespace IDx9Tex

using namespace IDx9;

uint32_t Dx9TexFormatBits(uint32_t d3dFormat) {
    return IDx9Tex::D3dBitsPerPixel(d3dFormat);
}

// Estimates the bytes in use from level lod down. A 256x256 DXT1 texture with mips at lod 1 gives
// 128 * 4 * 128 / 8 = 8192, then * 4 / 3 = 10922.
uint32_t Dx9TexSizeAt(const IDx9::DxTexture * texture, uint32_t lod) {
    const uint32_t shift = texture->levels > 1 ? lod : 0;
    const uint32_t bits = IDx9Tex::D3dBitsPerPixel(IDx9Tex::ToD3d(texture->format));
    // The 64-bit product avoids overflow before the division, and max keeps a side that shifts
    // down to 0 at one texel.
    uint64_t size = uint64_t(std::max(texture->height >> shift, 1u)) * bits * std::max(texture->width >> shift, 1u) / 8;
    // Each mip level holds a quarter of the texels of the one above, so the whole chain comes to
    // about 4/3 of its top level.
    if (texture->levels > 1)
        size = size * 4 / 3;
    return uint32_t(size);
}

void Dx9TexProbeFormats(IDx9::DxDevice * device) {
    using namespace IDx9Tex;
    IDirect3DSurface9 * depth = nullptr;
    D3DFORMAT depthFormat = D3DFORMAT(device->depthFormat);
    // Prefers the format of the depth surface really bound over the recorded one. The getter adds
    // a reference, hence the Release.
    if (SUCCEEDED(device->device->GetDepthStencilSurface(&depth)) && depth) {
        D3DSURFACE_DESC description{};
        depth->GetDesc(&description);
        depthFormat = description.Format;
        depth->Release();
    }
    const D3DFORMAT desktop = D3DFORMAT(device->desktop.format);
    // Masks and capability bits are rebuilt from nothing, so a repeat call after a reset leaves no
    // stale formats behind.
    device->textureFormats = device->targetFormats = 0;
    device->adapter.caps &= ~uint32_t(DX_CAP_RENDER_TARGETS | DX_CAP_ALPHA_RENDER_TARGETS);
    IDirect3D9 * d3d = Dx9BindGet();
    const D3DDEVTYPE type = D3DDEVTYPE(device->adapter.deviceType);
    for (uint32_t format = 0; format < IMG_FORMAT_COUNT; ++format) {
        const D3DFORMAT d3dFormat = ToD3d(format);
        if (d3dFormat == D3DFMT_UNKNOWN)
            continue;
        if ((device->adapter.compat & DX_COMPAT_NO_WIDE_FORMATS) &&
            (format == IMG_ARGB_8888 || format == IMG_XRGB_8888 || format == IMG_RGB_888))
            continue;
        HRESULT result = d3d->CheckDeviceFormat(device->adapter.ordinal, type, desktop, 0, D3DRTYPE_TEXTURE, d3dFormat);
        if (SUCCEEDED(result))
            device->textureFormats |= 1u << format;
        else
            ASSERTMSG(result == D3DERR_NOTAVAILABLE, "Texture format check failed");
        if (device->adapter.compat & DX_COMPAT_RT_NO_PROBE)
            continue;
        // A target format counts only if it can be rendered to and also works with the current
        // depth format; either check alone would admit targets unusable with that depth buffer.
        if (SUCCEEDED(d3d->CheckDeviceFormat(device->adapter.ordinal, type, desktop, D3DUSAGE_RENDERTARGET,
                                             D3DRTYPE_TEXTURE, d3dFormat)) &&
            SUCCEEDED(d3d->CheckDepthStencilMatch(device->adapter.ordinal, type, desktop, d3dFormat, depthFormat))) {
            device->targetFormats |= 1u << format;
            device->adapter.caps |= DX_CAP_RENDER_TARGETS;
            if (FORMATS[format].alpha)
                device->adapter.caps |= DX_CAP_ALPHA_RENDER_TARGETS;
        }
    }
}

void Dx9TexCreate(IDx9::DxTexture * texture, IDx9::DxDevice * device, uint32_t id) {
    using namespace IDx9Tex;
    // The reference is held until the record is complete, so device->textures must not be resized
    // in between.
    DxTexture *& slot = Slot(device, id);
    ASSERTMSG(!slot, "Texture created twice");
    const DdiCallbacks * core = device->callbacks;
    texture->device = device;
    texture->id = id;
    texture->pool = 1;
    texture->format = IMG_FORMAT_COUNT;
    texture->lastFrame = device->frameCounter;
    // An infinite distance ranks a texture as farthest, so one touched without a distance is
    // trimmed first among those of equal lod.
    texture->distance = std::numeric_limits<float>::infinity();
    texture->kind = core->textureGetKind(id);
    ASSERTMSG(texture->kind != 1, "Texture kind 1 is not supported");
    DdiSize size{};
    core->textureGetData(id, &size, &texture->levels, &texture->flags);
    texture->width = size.width;
    texture->height = size.height;
    // At least one level is guaranteed here, which lets later code compute levels - 1 without
    // wrapping.
    texture->levels = std::max(texture->levels, 1u);
    if (texture->kind == 2 && !(device->adapter.caps & DX_CAP_CUBE_MIP))
        texture->levels = 1;
    const bool target = IsRenderTarget(texture);
    const uint32_t format = ChooseFormat(device, texture);
    // An ordinary texture can fall back to the placeholder, but nothing can stand in for a missing
    // render target, so this is fatal.
    if (target && format == IMG_FORMAT_COUNT) {
        LogPrintA(LOG_LEVEL_ERROR, "Format %u, BB format %u, Tex formats 0x%x, Rt formats 0x%x, devCaps 0x%x", format,
                  device->desktop.format, device->textureFormats, device->targetFormats, device->adapter.caps);
        FATAL("No render-target format");
    }
    bool created = false;
    if (format != IMG_FORMAT_COUNT && ToD3d(format) != D3DFMT_UNKNOWN) {
        texture->format = format;
        const D3DFORMAT d3dFormat = ToD3d(format);
        const DWORD usage = target ? D3DUSAGE_RENDERTARGET : 0;
        // Direct3D 9 requires render targets in the default pool, whose contents are lost on a
        // reset; managed textures survive it. The record stores this as pool 0 or 1.
        const D3DPOOL pool = target ? D3DPOOL_DEFAULT : D3DPOOL_MANAGED;
        texture->pool = target ? 0 : 1;
        for (int attempt = 0; attempt < 2 && !created; ++attempt) {
            HRESULT result = E_FAIL;
            if (texture->kind == 2) {
                IDirect3DCubeTexture9 * cube = nullptr;
                result = device->device->CreateCubeTexture(texture->width, texture->levels, usage, d3dFormat, pool,
                                                           &cube, nullptr);
                texture->texture = cube;
            } else {
                IDirect3DTexture9 * plain = nullptr;
                result = device->device->CreateTexture(texture->width, texture->height, texture->levels, usage,
                                                       d3dFormat, pool, &plain, nullptr);
                texture->texture = plain;
            }
            created = SUCCEEDED(result) && texture->texture;
            // Only render targets get a second try, after managed resources are evicted to free
            // video memory. Buffers are released too, except inside a draw batch.
            if (created || !target)
                break;
            texture->texture = nullptr;
            device->device->EvictManagedResources();
            if (!device->inDrawBatch)
                Dx9BufReleaseAll(device);
        }
    }
    if (!created) {
        // A render target with a valid format that still failed keeps a null interface, so
        // Dx9TexRecreateAll will try it again after a reset.
        texture->texture = nullptr;
        // The texture without a usable format, or that could not be made, shows the placeholder.
        if (!target || format == IMG_FORMAT_COUNT)
            CreatePlaceholder(device, texture);
    }
    if (created) {
        if (texture->flags & DX_TEX_RESIDENT) {
            texture->texture->SetPriority(1);
            texture->texture->PreLoad();
        }
        if (texture->pool == 1 && !(texture->flags & DX_TEX_NO_TRIM) && (texture->width > 4 || texture->height > 4)) {
            // Set before the size is computed below, so that a new texture is accounted for at the
            // level it really starts with.
            texture->lod = std::min(SkipFor(texture, device->mipSkip), texture->levels - 1);
            if (texture->lod)
                texture->texture->SetLOD(texture->lod);
        }
        if (texture->pool == 1 && !target)
            Fill(device, texture);
    }
    texture->bitsPerPixel = D3dBitsPerPixel(ToD3d(texture->format));
    texture->size = Dx9TexSizeAt(texture, texture->lod);
    // Published only now, so Find does not return a half-built record.
    slot = texture;
    texture->link = device->textureList.insert(device->textureList.end(), texture);
    texture->listed = true;
    core->idSetResident(device->slot, GR_KIND_TEXTURE, id);
}

// On DDI_OK the caller receives a reference and must release it; on failure *surface stays null.
// Format and size are filled in even when the call then fails.
DdiResult Dx9TexGetSurface(IDx9::DxDevice * device, uint32_t id, bool lockable, bool renderTarget, uint32_t * format,
                           DdiSize * size, IDirect3DSurface9 ** surface) {
    using namespace IDx9Tex;
    *surface = nullptr;
    DxTexture * texture = Ensure(device, id);
    *format = texture->format;
    *size = {texture->width, texture->height};
    if (renderTarget && !IsRenderTarget(texture))
        return DDI_FAILED;
    ASSERTMSG(texture->kind != 2, "Surface of a cube texture asked for");
    if (!texture->texture)
        return DDI_NO_MEMORY;
    IDirect3DSurface9 * level0 = nullptr;
    DX9_CHECK(static_cast<IDirect3DTexture9 *>(texture->texture)->GetSurfaceLevel(0, &level0));
    // A managed texture's surface can be locked directly. A render target's cannot, so a lockable
    // request for one goes through a system-memory copy.
    if (!lockable || !IsRenderTarget(texture)) {
        *surface = level0;
        return DDI_OK;
    }
    const DdiResult result = LockableCopy(device, texture, level0, surface);
    // The copy has its own reference, so level 0 is let go whether or not the copy succeeded.
    level0->Release();
    return result;
}

// A pure query: an unknown id returns 0 and leaves *size untouched instead of creating the
// texture.
uint32_t Dx9TexGetSize(IDx9::DxDevice * device, uint32_t id, DdiSize * size) {
    const DxTexture * texture = IDx9Tex::Find(device, id);
    if (!texture || !texture->texture)
        return 0;
    *size = {texture->width, texture->height};
    return 1;
}

void Dx9TexBindStages(IDx9::DxDevice * device, uint32_t count, const uint32_t ids[], float distance) {
    using namespace IDx9Tex;
    ASSERTMSG(count <= DX_MAX_STAGES, "Too many texture stages");
    // Clears stages that held a texture and now lie past count or get DX_NO_ID. Going from three
    // stages to one sets stages 1 and 2 to null.
    for (uint32_t stage = 0; stage < device->boundStages; ++stage) {
        if ((stage >= count || ids[stage] == DX_NO_ID) && device->boundTextures[stage] != DX_NO_ID) {
            DX9_CHECK(device->device->SetTexture(stage, nullptr));
            device->boundTextures[stage] = DX_NO_ID;
        }
    }
    // Entries past boundStages may be stale, since Dx9TexReleaseAll zeroes the count and not the
    // array. Without this, the comparison below could skip a needed SetTexture.
    for (uint32_t stage = device->boundStages; stage < count; ++stage)
        device->boundTextures[stage] = DX_NO_ID;
    // Counts down from count - 1 to 0, so when several stages change, stage 0 is touched last and
    // lands nearest the list's tail.
    for (uint32_t stage = count; stage-- > 0;) {
        if (ids[stage] == DX_NO_ID || ids[stage] == device->boundTextures[stage])
            continue;
        DxTexture * texture = Ensure(device, ids[stage]);
        Touch(device, texture, &distance);
        DX9_CHECK(device->device->SetTexture(stage, texture->texture));
        device->boundTextures[stage] = ids[stage];
    }
    device->boundStages = count;
}

void Dx9TexUnbindAll(IDx9::DxDevice * device) {
    for (uint32_t stage = 0; stage < device->boundStages; ++stage) {
        if (device->boundTextures[stage] != DX_NO_ID)
            DX9_CHECK(device->device->SetTexture(stage, nullptr));
        device->boundTextures[stage] = DX_NO_ID;
    }
    device->boundStages = 0;
}

void Dx9TexTouch(IDx9::DxDevice * device, const DdiCmdTouchTextures * command) {
    const uint32_t * words = command->Bits();
    for (uint32_t word = 0; word < command->words; ++word) {
        for (uint32_t bit = 32; bit-- > 0;) {
            // Bit b of word w stands for id 32 * w + b, so bit 3 of word 1 is id 35. A missing
            // texture is created, and a null distance leaves the stored one alone.
            if (words[word] & (1u << bit))
                IDx9Tex::Touch(device, IDx9Tex::Ensure(device, 32 * word + bit), nullptr);
        }
    }
}

void Dx9TexUpdate(IDx9::DxDevice * device, const DdiCmdUpdateTexture * command) {
    using namespace IDx9Tex;
    DxTexture * texture = Find(device, command->textureId);
    // A texture not yet made needs no update; its pixels are fetched from the core when it is
    // created.
    if (!texture || !texture->texture || texture->format == IMG_FORMAT_COUNT)
        return;
    ASSERTMSG(texture->kind != 2, "Cube texture updated");
    // Default-pool textures cannot be locked, so their pixels go through a system-memory texture
    // first.
    if (texture->pool == 0 && !texture->staging) {
        IDirect3DTexture9 * staging = nullptr;
        if (FAILED(device->device->CreateTexture(texture->width, texture->height, texture->levels, 0,
                                                 ToD3d(texture->format), D3DPOOL_SYSTEMMEM, &staging, nullptr)))
            return;
        texture->staging = staging;
    }
    // Clamping can empty the rectangle: on a texture 64 wide, left 80 and right 100 both become
    // 64, and the update is dropped.
    const DdiRect rect{std::min(command->left, texture->width), std::min(command->top, texture->height),
                       std::min(command->right, texture->width), std::min(command->bottom, texture->height)};
    if (rect.left >= rect.right || rect.top >= rect.bottom)
        return;
    auto * target = static_cast<IDirect3DTexture9 *>(texture->staging ? texture->staging : texture->texture);
    const uint32_t levels = std::min<uint32_t>(texture->levels, 16);
    uint8_t * bits[16] = {};
    uint32_t pitches[16] = {};
    for (uint32_t level = 0; level < levels; ++level) {
        D3DLOCKED_RECT locked{};
        // Without this flag each lock would mark the whole level dirty; AddDirtyRect below then
        // marks just the changed rectangle.
        DX9_CHECK(target->LockRect(level, &locked, nullptr, D3DLOCK_NO_DIRTY_UPDATE));
        bits[level] = static_cast<uint8_t *>(locked.pBits);
        pitches[level] = uint32_t(locked.Pitch);
    }
    // All levels are locked together because the core takes their pointers and pitches as arrays
    // in a single call.
    device->callbacks->textureBlt(texture->id, bits, texture->format, DdiPoint{rect.left, rect.top},
                                  DdiSize{texture->width, texture->height}, pitches, rect, levels);
    for (uint32_t level = 0; level < levels; ++level)
        DX9_CHECK(target->UnlockRect(level));
    const RECT dirty{LONG(rect.left), LONG(rect.top), LONG(rect.right), LONG(rect.bottom)};
    DX9_CHECK(target->AddDirtyRect(&dirty));
    // UpdateTexture copies the dirty region, so it has to follow both the unlocks and
    // AddDirtyRect.
    if (texture->staging)
        DX9_CHECK(device->device->UpdateTexture(texture->staging, texture->texture));
}

void Dx9TexRelease(IDx9::DxDevice * device, uint32_t id) {
    DxTexture * texture = IDx9Tex::Find(device, id);
    if (!texture)
        return;
    // The device must be switched to another target before this one is released. Unknown ids have
    // already returned quietly above.
    ASSERTMSG(!(IDx9Tex::IsRenderTarget(texture) && device->renderTarget == id),
              "The current render target released");
    IDx9Tex::Destroy(device, texture);
}

void Dx9TexSetMipSkip(IDx9::DxDevice * device, uint32_t level) {
    if (level == device->mipSkip)
        return;
    device->mipSkip = level;
    device->trimmedCount = 0;
    if (device->lost)
        return;
    for (DxTexture * texture : device->textureList) {
        const uint32_t lod = level ? IDx9Tex::SkipFor(texture, level) : 0;
        if (!IDx9Tex::Trimmable(texture))
            continue;
        // A texture with few levels stops at its last one: level 3 on a two-level texture gives
        // lod 1.
        const uint32_t clamped = std::min(lod, texture->levels - 1);
        if (clamped != texture->lod) {
            texture->texture->SetLOD(clamped);
            texture->lod = clamped;
            texture->size = Dx9TexSizeAt(texture, clamped);
        }
    }
}

void Dx9TexEnforceBudget(IDx9::DxDevice * device, uint32_t surfaceBytes) {
    using namespace IDx9Tex;
    const uint64_t budget = device->textureBudget;
    // A budget of 0 turns trimming off. It also stops once surfaces take seven eighths of the
    // budget, for example 56 of 64 MB, as textures then have too little left to share.
    if (!budget || uint64_t(surfaceBytes) * 8 >= budget * 7)
        return;
    int64_t used = int64_t(device->frameTextureBytes) + surfaceBytes;
    auto usable = [&](const DxTexture * texture) {
        // Only textures used this frame qualify, because the sum being reduced covers this frame's
        // textures and trimming an idle one would not lower it.
        return texture->lastFrame == device->frameCounter && texture->pool == 1 && texture->texture &&
               !(texture->flags & (DX_TEX_NO_TRIM | DX_TEX_NO_TRIM_2));
    };
    std::vector<DxTexture *> candidates;
    if (used > int64_t(budget)) {
        // Recorded for each frame over budget, even if nothing can be trimmed, so the restore
        // delay starts after the last such frame.
        device->lastTrimFrame = device->frameCounter;
        for (DxTexture * texture : device->textureList) {
            if (usable(texture) && texture->lod + 1 < texture->levels)
                candidates.push_back(texture);
        }
        // Least trimmed textures come first, then the farthest, which spreads the loss of detail
        // evenly. The stable sort leaves ties in least-recently-used order.
        std::stable_sort(candidates.begin(), candidates.end(), [](const DxTexture * a, const DxTexture * b) {
            return a->lod != b->lod ? a->lod < b->lod : a->distance > b->distance;
        });
        uint32_t changed = 0;
        for (DxTexture * texture : candidates) {
            if (used <= int64_t(budget) || changed == MAX_TRIMS_PER_FRAME)
                break;
            const uint32_t before = texture->size;
            if (SetLod(device, texture, texture->lod + 1)) {
                // Taking a 256x256 DXT1 texture with mips from lod 0 to 1 shrinks it from 43690 to
                // 10922 bytes, so used falls by 32768.
                used -= int64_t(before) - int64_t(texture->size);
                ++changed;
            }
        }
        return;
    }
    const int64_t ceiling = int64_t(budget) - RESTORE_MARGIN;
    // Restoring waits until more than 600 frames have passed since the last one over budget, so
    // detail does not flicker back and forth.
    if (!device->trimmedCount || device->frameCounter - device->lastTrimFrame <= RESTORE_AFTER_FRAMES ||
        used >= ceiling)
        return;
    for (DxTexture * texture : device->textureList) {
        if (usable(texture) && texture->lod > device->mipSkip)
            candidates.push_back(texture);
    }
    // The reverse of the trimming order: the most trimmed texture comes first, then the nearest.
    std::stable_sort(candidates.begin(), candidates.end(), [](const DxTexture * a, const DxTexture * b) {
        return a->lod != b->lod ? a->lod > b->lod : a->distance < b->distance;
    });
    for (DxTexture * texture : candidates) {
        // lod is above mipSkip here, so at least 1, and the subtraction cannot wrap.
        const uint32_t grown = Dx9TexSizeAt(texture, texture->lod - 1);
        // One level of one texture comes back per frame. A candidate that would not fit is passed
        // over for the next.
        if (used + int64_t(grown) - int64_t(texture->size) < ceiling) {
            SetLod(device, texture, texture->lod - 1);
            return;
        }
    }
}

void Dx9TexEndFrame(IDx9::DxDevice * device, uint32_t surfaceBytes) {
    // Must run before the reset below, since it reads this frame's byte count.
    Dx9TexEnforceBudget(device, surfaceBytes);
    device->frameTextureBytes = 0;
}

void Dx9TexReleaseAll(IDx9::DxDevice * device, bool everything) {
    using namespace IDx9Tex;
    if (everything) {
        // Walks a copy because Destroy erases from textureList.
        for (DxTexture * texture : std::vector<DxTexture *>(device->textureList.begin(), device->textureList.end()))
            Destroy(device, texture);
        device->textures.clear();
        device->textures.shrink_to_fit();
        device->trimmedCount = 0;
        device->boundStages = 0;
        return;
    }
    // Before a reset the default-pool interfaces must be released, but the records stay listed
    // with a null pointer. Managed textures are kept, as Direct3D restores them itself.
    for (DxTexture * texture : device->textureList) {
        if (texture->pool == 0) {
            ReleaseInterface(texture->texture);
            ReleaseInterface(texture->staging);
        }
    }
    device->boundStages = 0;
}

void Dx9TexRecreateAll(IDx9::DxDevice * device) {
    using namespace IDx9Tex;
    // Probing comes first because ChooseFormat reads the masks, and the reset may have changed the
    // desktop or depth format.
    Dx9TexProbeFormats(device);
    std::vector<DxTexture *> lost;
    for (DxTexture * texture : device->textureList) {
        if (!texture->texture)
            lost.push_back(texture);
    }
    // Render targets go first because they need default-pool video memory, then resident textures,
    // then larger ones, so the hardest to place are made while most memory is free.
    std::stable_sort(lost.begin(), lost.end(), [](const DxTexture * a, const DxTexture * b) {
        if (IsRenderTarget(a) != IsRenderTarget(b))
            return IsRenderTarget(a);
        const bool residentA = a->flags & DX_TEX_RESIDENT, residentB = b->flags & DX_TEX_RESIDENT;
        if (residentA != residentB)
            return residentA;
        return a->size > b->size;
    });
    std::vector<uint32_t> ids;
    for (DxTexture * texture : lost) {
        // The id is saved before Destroy deletes the record. Emptying the slot also satisfies the
        // assertion in Dx9TexCreate against creating a texture twice.
        ids.push_back(texture->id);
        Destroy(device, texture);
    }
    for (uint32_t id : ids)
        Dx9TexCreate(new DxTexture{}, device, id);
}
