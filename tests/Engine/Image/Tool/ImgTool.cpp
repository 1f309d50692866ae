// imgtool: the image file readers and writers from the command line, for checks against other
// programs' decoders and encoders.
//   imgtool decode FILE OUT.pam        readers in the program's order; level 0 as RGBA PAM;
//                                      prints "reader FORMAT WIDTHxHEIGHT levels N"
//   imgtool cube FILE OUT              a DDS cube map's faces as OUT-0.pam .. OUT-5.pam
//   imgtool encode IN.pam FORMAT OUT   converts to FORMAT ("RGB 888" or RGB_888) and writes by
//                                      OUT's extension (tga bmp rle pcx dcx psd dds raw jpg)
//   imgtool mutate SEED COUNT FILE...  every reader over truncations and COUNT mutations of each
//   imgtool batch FILE                 one command per line (tab-separated), each ending "= CODE"
#include "Engine/Image/ImgBlt.h"
#include "Engine/Image/ImgDxt.h"
#include "Engine/Image/ImgFileReaders.h"
#include "Engine/Image/ImgJpeg.h"
#include "Engine/Image/ImgRaw.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Runs image files through the engine's readers, block codec, converter and writers, with 32-bit
// ARGB words as the common form between them. main sends a batch file to Batch, which calls Run
// once per line, and any other command straight to Run. Decode and Cube go from file to image to
// ToArgb to SavePam; Encode takes the opposite way from LoadPam to a writer. Mutate only drives
// the readers and keeps no output. A command returns 0 on success, 1 when an image is refused or
// cannot be stored, and 2 for unusable arguments or input.
bool Load(const char path[], Bytes * bytes) {
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    bytes->assign(std::istreambuf_iterator<char>(file), {});
    return true;
}

// An existing file is replaced. The result is the stream's state after the write, so a path that
// could not be opened also gives false.
bool Save(const std::string & path, const uint8_t * data, size_t count) {
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char *>(data), std::streamsize(count));
    return bool(file);
}

// RGBA rows in PAM.
bool SavePam(const std::string & path, const uint32_t * argb, ImgSize size) {
    std::string header = "P7\nWIDTH " + std::to_string(size.width) + "\nHEIGHT " + std::to_string(size.height) +
                         "\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
    Bytes out(header.begin(), header.end());
    for (size_t i = 0; i < size_t(size.width) * size.height; ++i) {
        uint32_t c = argb[i];
        // PAM wants the bytes as red, green, blue, alpha, so the word 0x80112233 is written as 11
        // 22 33 80.
        out.insert(out.end(), {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c), uint8_t(c >> 24)});
    }
    return Save(path, out.data(), out.size());
}

// A PAM of depth 1 to 4 (grey, grey and alpha, RGB, RGBA) as "ARGB 8888" words.
bool LoadPam(const char path[], std::vector<uint32_t> * argb, ImgSize * size) {
    Bytes bytes;
    if (!Load(path, &bytes))
        return false;
    std::string text(bytes.begin(), bytes.end());
    size_t end = text.find("ENDHDR\n");
    // Both the magic at the very start and the end marker are required before the text between
    // them is taken apart.
    if (text.compare(0, 3, "P7\n") != 0 || end == std::string::npos)
        return false;
    std::istringstream header(text.substr(3, end - 3));
    std::map<std::string, std::string> fields;
    // Header lines are read as pairs of words, so their order does not matter, and a repeated key
    // keeps its last value.
    for (std::string key, value; header >> key >> value;)
        fields[key] = value;
    uint32_t depth = std::stoul(fields["DEPTH"]);
    *size = {uint32_t(std::stoul(fields["WIDTH"])), uint32_t(std::stoul(fields["HEIGHT"]))};
    if (fields["MAXVAL"] != "255" || depth < 1 || depth > 4)
        return false;
    size_t count = size_t(size->width) * size->height;
    // The pixels start right after the marker, whose seven characters include the newline.
    const uint8_t * p = bytes.data() + end + 7;
    // Too few pixel bytes are refused here, which keeps the loop below inside the buffer; extra
    // bytes at the end are ignored.
    if (bytes.size() - (end + 7) < count * depth)
        return false;
    argb->resize(count);
    for (size_t i = 0; i < count; ++i, p += depth) {
        // Grey is copied into all three colours, and alpha is 255 where the depth has none. The
        // two bytes 80 40 (hex) of a depth 2 file become 0x40808080.
        uint32_t r = p[0], g = depth >= 3 ? p[1] : p[0], b = depth >= 3 ? p[2] : p[0];
        uint32_t a = depth == 4 ? p[3] : depth == 2 ? p[1] : 255;
        (*argb)[i] = a << 24 | r << 16 | g << 8 | b;
    }
    return true;
}

// What the block codec must know about a format: how the block stores alpha, which also decides
// its size, and whether the colours are premultiplied by that alpha.
struct DxtLayout {
    ImgDxtBlockKind kind;
    ImgDxtAlphaMode mode;
};

// On false the layout is left unset, so callers must test the result before they use it.
bool DxtLayoutOf(ImgFormat format, DxtLayout * layout) {
    switch (format) {
    case IMG_DXT1: *layout = {IMG_DXT_ONE_BIT, IMG_DXT_STRAIGHT}; return true;
    case IMG_DXT2: *layout = {IMG_DXT_EXPLICIT, IMG_DXT_PREMULTIPLIED}; return true;
    case IMG_DXT3: *layout = {IMG_DXT_EXPLICIT, IMG_DXT_STRAIGHT}; return true;
    case IMG_DXT4: *layout = {IMG_DXT_INTERPOLATED, IMG_DXT_PREMULTIPLIED}; return true;
    case IMG_DXT5: *layout = {IMG_DXT_INTERPOLATED, IMG_DXT_STRAIGHT}; return true;
    }
    return false;
}

// Level 0 of any format as "ARGB 8888" words; the block formats through the block codec.
bool ToArgb(const uint8_t * level, const uint32_t * palette, ImgFormat format, ImgSize size,
            std::vector<uint32_t> * argb) {
    argb->assign(size_t(size.width) * size.height, 0);
    DxtLayout dxt;
    if (ImgFmtGetFlags(format) & IMG_FMT_COMPRESSED) {
        if (!DxtLayoutOf(format, &dxt))
            return false;
        // One-bit blocks hold only the 8 colour bytes; the other two kinds put 8 alpha bytes in
        // front of them.
        uint32_t blockBytes = dxt.kind == IMG_DXT_ONE_BIT ? 8 : 16;
        // Partial blocks count as whole ones: a width of 5 takes (5 + 3) / 4 = 2 blocks.
        uint32_t across = (size.width + 3) / 4;
        for (uint32_t by = 0; by < (size.height + 3) / 4; ++by) {
            for (uint32_t bx = 0; bx < across; ++bx) {
                uint32_t pixels[16];
                ImgDxtDecodeBlock(pixels, level + (size_t(by) * across + bx) * blockBytes, dxt.kind, dxt.mode);
                for (uint32_t i = 0; i < 16; ++i) {
                    uint32_t x = bx * 4 + i % 4, y = by * 4 + i / 4;
                    // A block at the right or bottom edge decodes to 16 pixels even where the
                    // image has fewer, so those outside are dropped. At width 5 the second block
                    // supplies only x = 4.
                    if (x < size.width && y < size.height)
                        (*argb)[size_t(y) * size.width + x] = pixels[i];
                }
            }
        }
        return true;
    }
    // The converter takes tables of level pointers; one entry is enough because only level 0 is
    // converted.
    uint8_t * dst[1] = {reinterpret_cast<uint8_t *>(argb->data())};
    const uint8_t * src[1] = {level};
    ImgBltConvert(dst, nullptr, IMG_ARGB_8888, nullptr, src, palette, format, nullptr, size, 1, 0, nullptr);
    return true;
}

int Decode(const char path[], const char out[]) {
    Bytes file;
    if (!Load(path, &file)) {
        std::printf("cannot read %s\n", path);
        return 2;
    }
    // The first reader whose check accepts the bytes decides the result, so the order of kReaders
    // matters for a file that more than one would accept.
    for (const ImgFileTest::Reader & reader : ImgFileTest::kReaders) {
        ImgFormat format;
        ImgSize size;
        uint32_t levels;
        if (!reader.check(file.data(), file.size(), &format, &size, &levels))
            continue;
        // The palette is asked for only when the format has one; otherwise it stays null and is
        // passed on as null.
        uint32_t * palette = nullptr;
        bool palettised = ImgFmtGetFlags(format) & IMG_FMT_PALETTE;
        ImgBuffer * image = ImgMemAlloc(format, size, levels, palettised ? &palette : nullptr);
        reader.decode(file.data(), file.size(), format, size, levels, image, palette);
        std::vector<uint32_t> argb;
        bool ok = ToArgb(image[0], palette, format, size, &argb) && SavePam(out, argb.data(), size);
        // The line is printed even if the conversion or the save failed; only the return code
        // tells the two apart.
        std::printf("%s %ls %ux%u levels %u\n", reader.name, ImgFmtGetName(format), size.width, size.height, levels);
        ImgMemFree(image);
        return ok ? 0 : 1;
    }
    std::printf("refused\n");
    return 1;
}

int Cube(const char path[], const std::string & out) {
    Bytes file;
    ImgFormat format;
    ImgSize size;
    uint32_t levels;
    ImgDdsKind kind;
    if (!Load(path, &file) || !ImgDdsReadHeader(file.data(), file.size(), &format, &size, &levels, &kind) ||
        kind != IMG_DDS_CUBE) {
        std::printf("refused\n");
        return 1;
    }
    // One table holds the levels of the six faces, indexed by face and then by level, and a single
    // ImgMemFree releases it.
    ImgBuffer ** faces = ImgMemAllocLevelTable(format, size, levels);
    ImgDdsDecodeCube(file.data(), file.size(), format, size, levels, faces);
    bool ok = true;
    for (int f = 0; f < 6; ++f) {
        std::vector<uint32_t> argb;
        // After a first failure the && skips the remaining faces, so no further files are written.
        ok = ok && ToArgb(faces[f][0], nullptr, format, size, &argb) &&
             SavePam(out + "-" + std::to_string(f) + ".pam", argb.data(), size);
    }
    std::printf("cube %ls %ux%u levels %u\n", ImgFmtGetName(format), size.width, size.height, levels);
    ImgMemFree(faces);
    return ok ? 0 : 1;
}

bool FormatByName(std::string name, ImgFormat * format) {
    // Underscores stand for spaces so that a name needs no quoting on the command line: RGB_888
    // finds "RGB 888".
    std::replace(name.begin(), name.end(), '_', ' ');
    for (ImgFormat f = 0; f < IMG_FORMAT_COUNT; ++f) {
        std::wstring wide = ImgFmtGetName(f);
        if (std::string(wide.begin(), wide.end()) == name) {
            *format = f;
            return true;
        }
    }
    return false;
}

// The lookup is case-sensitive and gives null for an unknown extension. For a path without a dot,
// rfind returns npos and adding 1 wraps to 0, so the whole path is taken as the extension.
ImgFileWrite WriterByExtension(const std::string & path) {
    static const std::map<std::string, ImgFileWrite> kWriters = {
        {"tga", ImgTgaWrite}, {"bmp", ImgBmpWrite}, {"rle", ImgBmpWriteEx}, {"pcx", ImgPcxWrite},
        {"dcx", ImgDcxWrite}, {"psd", ImgPsdWrite}, {"dds", ImgDdsWrite},   {"raw", ImgRawWrite},
        {"jpg", ImgJpegWrite},
    };
    std::string extension = path.substr(path.rfind('.') + 1);
    auto found = kWriters.find(extension);
    return found == kWriters.end() ? nullptr : found->second;
}

// "ARGB 8888" into a block format through the block codec.
void EncodeBlocks(const std::vector<uint32_t> & argb, ImgSize size, DxtLayout dxt, uint8_t * out) {
    uint32_t across = (size.width + 3) / 4;
    for (uint32_t by = 0; by < (size.height + 3) / 4; ++by) {
        for (uint32_t bx = 0; bx < across; ++bx) {
            uint32_t pixels[16], words[4], count;
            for (uint32_t i = 0; i < 16; ++i) {
                // Blocks that reach past the image repeat its last column and row instead of
                // reading outside it. At width 5, x = 7 of the second block is clamped to 4.
                uint32_t x = std::min(bx * 4 + i % 4, size.width - 1), y = std::min(by * 4 + i / 4, size.height - 1);
                pixels[i] = argb[size_t(y) * size.width + x];
            }
            ImgDxtEncodeBlock(words, &count, pixels, dxt.kind, dxt.mode);
            // The encoder reports how many 32-bit words it wrote. Advancing by that amount packs
            // the blocks row by row, the layout that ToArgb reads.
            std::memcpy(out, words, count * 4);
            out += count * 4;
        }
    }
}

int Encode(const char in[], const char formatName[], const std::string & out) {
    std::vector<uint32_t> argb;
    ImgSize size;
    ImgFormat format;
    // Looked up before anything is allocated, so a bad extension can leave through the same early
    // return as a bad input or format.
    ImgFileWrite write = WriterByExtension(out);
    if (!LoadPam(in, &argb, &size) || !FormatByName(formatName, &format) || !write) {
        std::printf("bad input, format or extension\n");
        return 2;
    }
    uint32_t * palette = nullptr;
    bool palettised = ImgFmtGetFlags(format) & IMG_FMT_PALETTE;
    ImgBuffer * image = ImgMemAlloc(format, size, 1, palettised ? &palette : nullptr);
    DxtLayout dxt;
    if (palettised) {
        // The image's own colours; more than 256 cannot be stored.
        std::map<uint32_t, uint8_t> index;
        for (uint32_t c : argb) {
            if (!index.count(c)) {
                // Tested before a new colour is added: the 256th colour still gets index 255, and
                // the 257th ends the command.
                if (index.size() == 256) {
                    std::printf("more than 256 colours\n");
                    ImgMemFree(image);
                    return 1;
                }
                // The size is taken before index[c] inserts the entry, so colours are numbered
                // from 0 in the order they first appear.
                uint8_t n = uint8_t(index.size());
                index[c] = n;
            }
        }
        // Entries that no colour uses are opaque black, so the palette written to the file has no
        // undefined values.
        std::fill(palette, palette + 256, 0xFF000000);
        for (auto [colour, n] : index)
            palette[n] = colour;
        for (size_t i = 0; i < argb.size(); ++i)
            image[0][i] = index[argb[i]];
    } else if (ImgFmtGetFlags(format) & IMG_FMT_COMPRESSED) {
        if (!DxtLayoutOf(format, &dxt)) {
            std::printf("no block layout\n");
            ImgMemFree(image);
            return 2;
        }
        EncodeBlocks(argb, size, dxt, image[0]);
    } else {
        uint8_t * dst[1] = {image[0]};
        const uint8_t * src[1] = {reinterpret_cast<const uint8_t *>(argb.data())};
        ImgBltConvert(dst, nullptr, format, nullptr, src, nullptr, IMG_ARGB_8888, nullptr, size, 1, 0, nullptr);
    }
    ImgFileBytes bytes;
    bool ok = write(image, palette, format, size, 1, &bytes);
    // The writer has put its result into bytes by now, so the image can go before the result is
    // tested, which covers both ways out.
    ImgMemFree(image);
    if (!ok) {
        std::printf("refused\n");
        return 1;
    }
    std::printf("wrote %zu bytes\n", bytes.Count());
    return Save(out, bytes.Data(), bytes.Count()) ? 0 : 1;
}

// The seed fixes the whole sequence of mutations, so a run can be repeated with the same seed,
// count and files in the same order.
int Mutate(uint32_t seed, uint32_t count, int files, char * paths[]) {
    std::printf("mutation seed %u\n", seed);
    std::mt19937 random(seed);
    uint64_t runs = 0;
    for (int k = 0; k < files; ++k) {
        Bytes original;
        // An empty file is turned away as well, because the offsets below are taken modulo the
        // size.
        if (!Load(paths[k], &original) || original.empty()) {
            std::printf("cannot read %s\n", paths[k]);
            return 2;
        }
        // Limits the truncations of a large file to a few hundred: 1000 bytes give a step of 3 and
        // 334 lengths, starting at 0. The full length is not among them.
        size_t step = std::max<size_t>(1, original.size() / 256);
        for (size_t length = 0; length < original.size(); length += step, ++runs)
            ImgFileTest::RunReaders(original.data(), length, 1 << 22);
        for (uint32_t n = 0; n < count; ++n, ++runs) {
            // Each run starts from the intact file, so changes do not pile up from one mutation to
            // the next.
            Bytes b = original;
            for (uint32_t changes = 1 + random() % 8; changes-- > 0;) {
                size_t at = random() % b.size();
                // About one change in four overwrites four bytes at once, half of those with all
                // ones, to hit size and count fields with extreme values. The bound keeps the
                // write inside the buffer; near the end a single byte is changed instead.
                if (random() % 4 == 0 && at + 4 <= b.size())
                    ImgFilePutLe32(b.data() + at, random() % 2 ? 0xFFFFFFFF : uint32_t(random()));
                else
                    b[at] = uint8_t(random());
            }
            ImgFileTest::RunReaders(b.data(), b.size(), 1 << 22);
        }
    }
    std::printf("mutation runs %llu\n", static_cast<unsigned long long>(runs));
    return 0;
}

// argc counts the program name, so "decode FILE OUT" makes 4. The batch command is not known here:
// a batch line inside a batch file gets the usage text and code 2.
int Run(int argc, char * argv[]) {
    std::string command = argc > 1 ? argv[1] : "";
    if (command == "decode" && argc == 4)
        return Decode(argv[2], argv[3]);
    if (command == "cube" && argc == 4)
        return Cube(argv[2], argv[3]);
    if (command == "encode" && argc == 5)
        return Encode(argv[2], argv[3], argv[4]);
    // Five words are the least that include a file; whatever follows the count is taken as a path.
    if (command == "mutate" && argc >= 5)
        return Mutate(uint32_t(std::stoul(argv[2])), uint32_t(std::stoul(argv[3])), argc - 4, argv + 4);
    std::fprintf(stderr, "usage: imgtool decode FILE OUT.pam | cube FILE OUT | encode IN.pam FORMAT OUT.ext | "
                         "mutate SEED COUNT FILE... | batch FILE\n");
    return 2;
}

// One command per line, its arguments separated by tabs; each ends with a line "= CODE".
int Batch(const char path[]) {
    std::ifstream file(path);
    if (!file)
        return 2;
    for (std::string line; std::getline(file, line);) {
        // Takes the place of the program name, so that Run finds the command at index 1 as it does
        // from main.
        std::vector<std::string> words = {"imgtool"};
        // Empty arguments are kept: two tabs in a row give an empty word between them. The <= lets
        // an empty line yield one empty word, which Run answers with code 2.
        for (size_t at = 0; at <= line.size();) {
            size_t tab = std::min(line.find('\t', at), line.size());
            words.push_back(line.substr(at, tab - at));
            at = tab + 1;
        }
        // The pointers are collected only once words is complete, because a growing vector may
        // move its strings and leave earlier pointers dangling.
        std::vector<char *> argv;
        for (std::string & w : words)
            argv.push_back(w.data());
        int code = Run(int(argv.size()), argv.data());
        std::printf("= %d\n", code);
        // Flushed after each command so that a program reading through a pipe gets the result
        // before the next command runs.
        std::fflush(stdout);
    }
    return 0;
}

} // namespace

int main(int argc, char * argv[]) {
    if (argc == 3 && std::string(argv[1]) == "batch")
        return Batch(argv[2]);
    return Run(argc, argv);
}
