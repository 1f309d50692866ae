// Image files: decoded by their content, encoded by the file name's extension.
#include "Base/rtl/File.h"
#include "Base/rtl/Str.h"
#include "Engine/Gr/GrImage.h"
#include "Engine/Gr/GrPerf.h"
#include "Engine/Image/ImgCalc.h"
#include "Engine/Image/ImgBmp.h"
#include "Engine/Image/ImgDds.h"
#include "Engine/Image/ImgJpeg.h"
#include "Engine/Image/ImgRaw.h"
#include "Engine/Image/ImgPal.h"
#include "Engine/Image/ImgPcx.h"
#include "Engine/Image/ImgPsd.h"
#include "Engine/Image/ImgQtex.h"
#include "Engine/Image/ImgTga.h"
#include "Os/OsPath.h"

namespace IGrImage {

// The header check fills format, size and levels, and GrImageDecode allocates the image from them
// before it hands the same values to the decoder.
struct Reader {
    ImgFileReadHeader header;
    ImgFileDecode     decode;
};

struct Writer {
    const wchar_t * extension;
    ImgFileWrite    write;
};

// The kind is dropped here, so the reader table does not tell a cube map from a plain texture.
// GrImageDecodeCube reads the header itself because it needs the kind.
bool DdsHeader(const uint8_t * data, size_t bytes, ImgFormat * format, ImgSize * size, uint32_t * levels) {
    ImgDdsKind kind;
    return ImgDdsReadHeader(data, bytes, format, size, levels, &kind);
}

bool QtexHeader(const uint8_t * data, size_t bytes, ImgFormat * format, ImgSize * size, uint32_t * levels) {
    return ImgQtexReadHeader(data, bytes, format, size, levels) != 0;
}

void QtexDecode(const uint8_t * data, size_t bytes, ImgFormat format, ImgSize size, uint32_t levels, ImgBuffer * image,
                uint32_t * palette) {
    ImgQtexDecode(data, bytes, format, size, levels, image, palette);
}

// The containers store no palette.
bool QtexWrite(const ImgBuffer * image, const uint32_t *, ImgFormat format, ImgSize size, uint32_t levels,
               ImgFileBytes * out) {
    return ImgQtexWrite(image, format, size, levels, out) != 0;
}

bool QttxWrite(const ImgBuffer * image, const uint32_t *, ImgFormat format, ImgSize size, uint32_t levels,
               ImgFileBytes * out) {
    return ImgQttxWrite(image, format, size, levels, out) != 0;
}

// In the order they are tried: the first header check that accepts wins.
const Reader READERS[] = {
    {QtexHeader, QtexDecode},         {DdsHeader, ImgDdsDecode},        {ImgBmpReadHeader, ImgBmpDecode},
    {ImgDcxReadHeader, ImgDcxDecode}, {ImgPcxReadHeader, ImgPcxDecode}, {ImgPsdReadHeader, ImgPsdDecode},
    {ImgTgaReadHeader, ImgTgaDecode},
};

// This list and READERS do not mirror each other: "jpg" and "raw" can be written but have no
// reader entry, and "rle" is a second writer of the BMP family. Extensions are stored in lower
// case without the dot, the form FindWriter compares against.
const Writer WRITERS[] = {
    {L"qtex", QtexWrite},   {L"qttx", QttxWrite},   {L"bmp", ImgBmpWrite}, {L"dcx", ImgDcxWrite},
    {L"dds", ImgDdsWrite},  {L"jpg", ImgJpegWrite}, {L"pcx", ImgPcxWrite}, {L"psd", ImgPsdWrite},
    {L"raw", ImgRawWrite},  {L"rle", ImgBmpWriteEx}, {L"tga", ImgTgaWrite},
};

constexpr uint32_t ENCODE_GROWTH = 65536;

// The outputs are handed to every check tried, so callers pass the fields of a local Found and
// publish them only once a reader is chosen.
const Reader * FindReader(const uint8_t * data, size_t bytes, ImgFormat * format, ImgSize * size, uint32_t * levels) {
    for (const Reader & reader : READERS)
        if (reader.header(data, bytes, format, size, levels))
            return &reader;
    return nullptr;
}

// The writer of the name's extension; the text after the last "." of the last component, or the
// whole name without one.
ImgFileWrite FindWriter(const wchar_t name[]) {
    // "shot.tga" yields ".tga" and then "tga". A bare "tga" has no extension, so the whole name is
    // compared and picks the same writer.
    const wchar_t * extension = PathFindExtension(name);
    if (!*extension)
        extension = name;
    if (*extension == L'.')
        ++extension;
    // The comparison ignores case, so "SHOT.TGA" finds the "tga" entry.
    for (const Writer & writer : WRITERS)
        if (!StrCmpIW(writer.extension, extension))
            return writer.write;
    return nullptr;
}

// What every decode tells besides the pixels.
struct Found {
    // These defaults are what a caller sees after a failure: IMG_FORMAT_COUNT, which stands for no
    // format, a size of 0 x 0 and 0 levels.
    ImgFormat format = IMG_FORMAT_COUNT;
    ImgSize   size = {0, 0};
    uint32_t  levels = 0;

    // Called twice by a successful decode, first with the defaults to clear the caller's outputs
    // and then with the result. Each output is optional.
    void Give(ImgFormat * outFormat, ImgSize * outSize, uint32_t * outLevels) const {
        if (outFormat)
            *outFormat = format;
        if (outSize)
            *outSize = size;
        if (outLevels)
            *outLevels = levels;
    }
};

// Replaces a "P 8" image by one of the target format.
void Depalettize(ImgBuffer ** image, const uint32_t * palette, ImgFormat target, ImgSize size, uint32_t levels) {
    // The new image has the same size and level count but no palette of its own, so the target
    // palette passed to the conversion is null.
    ImgBuffer * converted = ImgMemAlloc(target, size, levels, nullptr);
    uint32_t steps = 1;
    bool ok = ConvertChain(converted, nullptr, target, *image, palette, IMG_P_8, size, levels, 0, &steps);
    ASSERT(ok);
    if (steps == 2)
        GrPerfReportSlowBlit(__FILE__, __LINE__, "Depalettize()", target, IMG_P_8, 0);
    // The old image is freed only here because the conversion above reads its pixels. The caller's
    // pointer then names the new image, which it must free instead.
    ImgMemFree(*image);
    *image = converted;
}

} // namespace IGrImage

bool GrImageDecode(uint32_t bytes, const void * data, ImgBuffer ** image, uint32_t ** palette, ImgFormat * format,
                   ImgSize * size, uint32_t * levels) {
    // A palette can be asked for only together with the image whose pixels index it.
    ASSERT(!palette || image);
    if (image)
        *image = nullptr;
    if (palette)
        *palette = nullptr;
    IGrImage::Found found;
    // Clears format, size and levels before the first early return, so a failure never leaves old
    // values with the caller.
    found.Give(format, size, levels);
    if (!data || !bytes)
        return false;
    const auto * bytesIn = static_cast<const uint8_t *>(data);
    const IGrImage::Reader * reader = IGrImage::FindReader(bytesIn, bytes, &found.format, &found.size, &found.levels);
    if (!reader)
        return false;
    bool palettised = ImgFmtGetFlags(found.format) & IMG_FMT_PALETTE;
    // Pixels are decoded when the image is wanted, and also when only the format of a palettised
    // image is: that answer depends on whether the palette has alpha, which the header alone does
    // not tell. Other queries stop after the header.
    if (image || (format && palettised)) {
        uint32_t * colours = nullptr;
        ImgBuffer * decoded = ImgMemAlloc(found.format, found.size, found.levels, palettised ? &colours : nullptr);
        reader->decode(bytesIn, bytes, found.format, found.size, found.levels, decoded, colours);
        // The caller cannot interpret indices without the palette, so the reported format changes
        // to a direct colour one. The pixels are converted only when the caller takes the image; a
        // format query needs just the new value.
        if (palettised && !palette) {
            found.format = ImgPalHasAlpha(colours) ? IMG_ARGB_8888 : IMG_RGB_888;
            if (image)
                IGrImage::Depalettize(&decoded, colours, found.format, found.size, found.levels);
        }
        if (image) {
            *image = decoded;
            if (palette)
                *palette = colours;
        } else {
            // Decoded only to look at the palette, so it is dropped again.
            ImgMemFree(decoded);
        }
    }
    found.Give(format, size, levels);
    return true;
}

bool GrImageLoadFile(const wchar_t name[], ImgBuffer ** image, uint32_t ** palette, ImgFormat * format, ImgSize * size,
                     uint32_t * levels) {
    uint32_t error = 0;
    HFile file = FileOpen(name, FILE_OPEN_READ, &error);
    // An empty decode returns false and clears the outputs exactly as unreadable data would, so a
    // missing file needs no clearing code of its own.
    if (!file)
        return GrImageDecode(0, nullptr, image, palette, format, size, levels);
    uint32_t bytes = 0;
    const uint8_t * data = FileRead(file, &bytes);
    // A failed read passes 0 bytes and takes the same route as a file that did not open.
    bool ok = GrImageDecode(data ? bytes : 0, data, image, palette, format, size, levels);
    // The buffer is given back through the file it was read from, so this must come before the
    // handle is closed. The decoded image is separate memory and outlives both.
    if (data)
        FileFreeData(file, data);
    HandleClose(file);
    return ok;
}

bool GrImageEncode(TArray<uint8_t> * out, const wchar_t name[], const ImgBuffer * image, const uint32_t * palette,
                   ImgFormat format, ImgSize size, uint32_t maxLevels) {
    ASSERT(out);
    ImgBltCheckPalette(format, palette);
    uint32_t levels = ImgCalcMaxLevels(size);
    // A limit of 0 means the full chain, and a larger limit than the chain has no effect: with 9
    // levels available, 4 writes 4, while 0 or 12 writes 9.
    if (maxLevels && maxLevels < levels)
        levels = maxLevels;
    ImgFileWrite write = IGrImage::FindWriter(name);
    if (!write)
        return false;
    // Reached only once a writer is known, so an unsupported extension leaves the caller's array
    // as it was. From here on the old contents are gone, even if the writer fails.
    out->Truncate(0);
    out->SetGrowth(IGrImage::ENCODE_GROWTH);
    return write(image, palette, format, size, levels, out);
}

bool GrImageSaveFile(const wchar_t name[], const ImgBuffer * image, const uint32_t * palette, ImgFormat format,
                     ImgSize size, uint32_t maxLevels) {
    ImgBltCheckPalette(format, palette);
    TArray<uint8_t> bytes;
    // The whole file is encoded in memory before the target is opened, so an unknown extension or
    // a failing writer does not touch a file already on disk.
    if (!GrImageEncode(&bytes, name, image, palette, format, size, maxLevels))
        return false;
    uint32_t error = 0;
    HFile file = FileOpen(name, FILE_OPEN_WRITE, &error);
    if (!file)
        return false;
    bool written = FileWrite(file, bytes.Data(), uint32_t(bytes.Count()));
    HandleClose(file);
    return written;
}

bool GrImageDecodeCube(uint32_t bytes, const void * data, ImgBuffer *** faces, ImgFormat * format, ImgSize * size,
                       uint32_t * levels) {
    if (faces)
        *faces = nullptr;
    IGrImage::Found found;
    found.Give(format, size, levels);
    if (!data || !bytes)
        return false;
    const auto * bytesIn = static_cast<const uint8_t *>(data);
    ImgDdsKind kind;
    // A DDS file of another kind is refused here. The header check may have filled `found` by
    // then, but it has not been given out, so the caller still sees the cleared values.
    if (!ImgDdsReadHeader(bytesIn, bytes, &found.format, &found.size, &found.levels, &kind) || kind != IMG_DDS_CUBE)
        return false;
    // Without `faces` this is a header query that allocates nothing.
    if (faces) {
        *faces = ImgMemAllocLevelTable(found.format, found.size, found.levels);
        ImgDdsDecodeCube(bytesIn, bytes, found.format, found.size, found.levels, *faces);
    }
    found.Give(format, size, levels);
    return true;
}
