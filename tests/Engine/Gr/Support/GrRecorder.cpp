/*
 * Stands in for a graphics back end: the two static entry points find the live recorder through a
 * per-kind table and hand it the buffer they got. Execute copies the buffer, then walks it record
 * by record; Decode checks a record against the field tables and renders it as text, and Run then
 * acts on it. Much of Run works by calling back through the function table copied from the
 * create-device record, so that record has to come before any that needs the table. Calls, text
 * lines and device textures pile up in the recorder for the test to read.
 */
#include "Engine/Gr/Support/GrRecorder.h"
#include "Engine/Gr/GrId.h"
#include "Engine/Gr/GrTexture.h"
#include "Engine/Image/ImgBlt.h"
#include "Engine/Image/ImgCalc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

// Indexed by back-end kind. The static entry points carry no object pointer, so this is how they
// reach their recorder, and it is why a kind can have just one recorder at a time.
CGrRecorder * s_instances[DDI_BACKEND_STUB + 1];

// Where a record may stand: buffers 0-2, sent directly, or inside a draw batch.
enum : uint32_t { IN_RELEASE = 1, IN_TEXTURE = 2, IN_MAIN = 4, DIRECT = 8, IN_BATCH = 16 };

// The kind sets both width and printing. ADDR is pointer-sized and pointer-aligned and prints as
// "set" or "0", because real addresses would differ from run to run; the other kinds take four
// bytes.
enum FieldKind { U32, HEX, I32, F32, ADDR };

struct Field {
    const char * name;
    FieldKind    kind;
};

// Variable tails after the fixed fields.
enum Tail { NO_TAIL, PLANES, WORDS, BATCH };

struct RecordDesc {
    const char *       name;  // null: no such type
    // Bits of the enum above: the places where a record of this type is accepted.
    uint32_t           where;
    std::vector<Field> fields;
    Tail               tail = NO_TAIL;
};

// Written from the command table: payload fields in order; address fields are pointer-sized.
const RecordDesc & Desc(uint32_t type) {
    // Returned for types past the table and also used for gaps inside it, so Decode needs to test
    // just for a null name.
    static const RecordDesc NONE{nullptr, 0, {}};
    static const std::vector<Field> PART = {
        {"model", U32}, {"part", U32}, {"geometry", U32}, {"view", U32}, {"flags", HEX}, {"argb", HEX},
        {"group", U32}, {"lights", HEX}, {"constants", ADDR}, {"count", U32}};
    // The command type is the index, so the order must follow the command numbers and an unused
    // number keeps its place as NONE. Field order and kinds must match the command's layout, since
    // Decode derives offsets from them.
    static const RecordDesc DESCS[DDI_CMD_TYPE_COUNT] = {
        {"CLEAR", IN_MAIN, {{"flags", HEX}, {"argb", HEX}}},
        {"SET_CLIP_PLANES", IN_MAIN, {{"now", U32}, {"n", U32}}, PLANES},
        {"DESTROY_WINDOW", IN_MAIN, {}},
        {"COPY_BACK_BUFFER", IN_MAIN, {{"texture", U32}}},
        {"SET_CURSOR", IN_MAIN, {{"texture", HEX}, {"x", I32}, {"y", I32}}},
        {"DESTROY_DEVICE", IN_MAIN, {}},
        {"DISABLE_FEATURES", IN_MAIN, {{"bits", HEX}}},
        {"GET_DEVICE_INFO", IN_MAIN, {{"flag", ADDR}, {"chars", U32}, {"text", ADDR}}},
        {"GET_WINDOW", IN_MAIN, {{"window", ADDR}}},
        {"SET_FOG", IN_MAIN, {{"argb", HEX}, {"start", F32}, {"end", F32}, {"now", U32}}},
        {"SET_FOG_RANGE", IN_MAIN, {{"near", F32}, {"far", F32}, {"now", U32}}},
        {"IME_CONTROL", IN_MAIN, {{"op", U32}, {"list", U32}, {"index", U32}}},
        {"CREATE_DEVICE", IN_MAIN, {{"adapter", U32}, {"table", ADDR}}},
        {"END_SCENE", DIRECT, {}},
        {"ENABLE_PERF_HUD", IN_TEXTURE, {{"on", U32}}},
        {"PRESENT", IN_MAIN, {{"skip", U32}}},
        {"READ_BACK_BUFFER", IN_MAIN,
         {{"convert", ADDR}, {"format", U32}, {"width", U32}, {"height", U32}, {"pixels", ADDR}}},
        {"APPLY_CHANGES", IN_MAIN, {{"mask", HEX}}},
        {"SET_RENDER_TARGET", IN_MAIN, {{"texture", HEX}, {"depth", U32}}},
        NONE,
        {"SET_VIEWPORT", IN_MAIN, {{"left", F32}, {"top", F32}, {"right", F32}, {"bottom", F32}, {"now", U32}}},
        {"DRAW_BATCH", IN_MAIN, {{"ambient", HEX}, {"total", U32}}, BATCH},
        {"BATCH_TEXTURES", IN_BATCH, {{"collage", U32}, {"depth", F32}}},
        {"BATCH_GEOMETRY_PART", IN_BATCH, PART},
        {"BATCH_GEOSET_PART", IN_BATCH, PART},
        {"BATCH_MATERIAL", IN_BATCH, {{"material", U32}, {"flags", HEX}}},
        {"ENUM_ADAPTER", DIRECT,
         {{"adapter", U32}, {"chars", U32}, {"text", ADDR}, {"caps", ADDR}, {"memory", ADDR}}},
        {"ENUM_DISPLAY_MODE", DIRECT,
         {{"adapter", U32}, {"index", U32}, {"width", ADDR}, {"height", ADDR}, {"bpp", ADDR}, {"refresh", ADDR}}},
        {"RELEASE_RESOURCE", IN_RELEASE, {{"kind", U32}, {"id", U32}}},
        {"SET_LIGHT", IN_MAIN,
         {{"slot", U32}, {"type", U32}, {"b", F32}, {"g", F32}, {"r", F32}, {"b2", F32}, {"g2", F32}, {"r2", F32},
          {"x", F32}, {"y", F32}, {"z", F32}, {"near", F32}, {"far", F32}}},
        {"PERF_GRAPH_DATA", IN_MAIN, {{"graph", U32}, {"samples", ADDR}}},
        NONE,
        {"PREPARE_MATERIAL", IN_MAIN, {{"material", U32}}},
        {"TOUCH_TEXTURES", IN_TEXTURE, {{"words", U32}}, WORDS},
        {"UPDATE_TEXTURE", IN_TEXTURE,
         {{"texture", U32}, {"left", U32}, {"top", U32}, {"right", U32}, {"bottom", U32}}},
    };
    return type < DDI_CMD_TYPE_COUNT ? DESCS[type] : NONE;
}

// AlignUp(13, 8) is 20 / 8 * 8 = 16, and a multiple of the step stays as it is. The sum must not
// pass the 32-bit range, which is why Decode caps its argument.
uint32_t AlignUp(uint32_t value, uint32_t step) {
    return (value + step - 1) / step * step;
}

// Copies the bytes instead of casting, so the offset needs no particular alignment.
uint32_t Word(const uint8_t * record, uint32_t offset) {
    uint32_t value;
    std::memcpy(&value, record + offset, 4);
    return value;
}

std::string Format(const char * format, ...) __attribute__((format(gnu_printf, 1, 2)));
std::string Format(const char * format, ...) {
    // Longer output is cut at 127 characters. Decode therefore formats one field at a time and
    // joins the pieces, which lets a whole line grow past this.
    char text[128];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    return text;
}

std::string Prefix(uint32_t buffer) {
    return buffer == DDI_BUFFER_NONE ? "d " : Format("b%u ", buffer);
}

} // namespace

CGrRecorder::CGrRecorder(int32_t backEnd) : m_backEnd(backEnd) {
    // A second live recorder for the same kind would take over the first one's traffic, so it
    // fails the test.
    EXPECT_FALSE(s_instances[backEnd]);
    s_instances[backEnd] = this;
    GrDdiSetTestBackEnd(backEnd, backEnd == DDI_BACKEND_DX9 ? Execute1 : Execute2);
}

CGrRecorder::~CGrRecorder() {
    // The hook goes first and the pointer second: the entry points dereference the pointer without
    // a null check.
    GrDdiSetTestBackEnd(m_backEnd, nullptr);
    s_instances[m_backEnd] = nullptr;
}

void CGrRecorder::ScriptDisplayModes(std::vector<DisplayMode> modes) {
    m_hasDisplayModes = true;
    m_displayModes = std::move(modes);
}

void CGrRecorder::Answer(uint32_t type, DdiResult result) {
    m_answers[type] = result;
}

void CGrRecorder::FailTarget(uint32_t textureId, DdiResult result) {
    if (result == DDI_OK)
        m_failedTargets.erase(textureId);
    else
        m_failedTargets[textureId] = result;
}

// One action is kept per type: a later one replaces it, and an empty function removes it, since
// Run tests it before calling.
void CGrRecorder::OnRecord(uint32_t type, std::function<void(uint32_t, const DdiCommand &)> action) {
    m_actions[type] = std::move(action);
}

void CGrRecorder::ScriptAdapter(const Adapter & adapter) {
    m_hasAdapter = true;
    m_adapter = adapter;
}

void CGrRecorder::ScriptBackBuffer(uint32_t depth, uint32_t width, uint32_t height) {
    m_hasBackBuffer = true;
    m_backBuffer[0] = depth;
    m_backBuffer[1] = width;
    m_backBuffer[2] = height;
}

void CGrRecorder::ScriptResidentOnTouch() {
    m_residentOnTouch = true;
}

void CGrRecorder::ScriptTextures(std::vector<uint32_t> formats) {
    m_createTextures = true;
    m_textureFormats = std::move(formats);
}

// The pointer leads into the map, so it survives the adding of other textures but not a release
// record for this id.
const CGrRecorder::DeviceTexture * CGrRecorder::Texture(uint32_t id) const {
    auto found = m_textures.find(id);
    return found == m_textures.end() ? nullptr : &found->second;
}

// An entry counts when it has all the given bits, so flags of 0 count every texture held.
size_t CGrRecorder::TextureCount(uint32_t flags) const {
    return size_t(std::count_if(m_textures.begin(), m_textures.end(),
                                [&](const auto & entry) { return (entry.second.flags & flags) == flags; }));
}

void CGrRecorder::CreateTexture(uint32_t slot, uint32_t id) {
    const DdiCallbacks & table = Table();
    uint32_t kind = table.textureGetKind(id);
    DdiSize size{};
    uint32_t levels = 0, flags = 0;
    table.textureGetData(id, &size, &levels, &flags);
    uint32_t format = 0, bits = 0, attempt = 0;
    bool found = false;
    // Candidates are asked for in order until one is in the scripted list or the table has no
    // more. With the third accepted, attempt is 2 and the line says attempts=3; with three
    // candidates and none accepted it says 4, as the refused request counts too.
    for (; table.textureGetFormat(id, attempt, &format, &bits); ++attempt) {
        EXPECT_EQ(bits, ImgFmtBitsPerPixel(format));
        if (std::find(m_textureFormats.begin(), m_textureFormats.end(), format) != m_textureFormats.end()) {
            found = true;
            break;
        }
    }
    m_lines.push_back(Format("texture id=%u kind=%u %ux%u levels=%u flags=0x%x format=%d attempts=%u", id, kind,
                             size.width, size.height, levels, flags, found ? int(format) : -1, attempt + 1));
    // The line above is logged even so, with format=-1. The texture is neither stored nor made
    // resident, so the next touch of the id tries again.
    if (!found)
        return;
    DeviceTexture texture{format, size.width, size.height, flags, {}};
    std::vector<uint32_t> pitches(levels);
    ImgBltCalcPitches(format, size.width, levels, pitches.data());
    // A render target has no pixels to fetch.
    for (uint32_t face = 0; face < (kind == 2 ? 6u : 1u) && !(flags & 0x10000); ++face) {
        // Levels are stored face after face: with 3 levels, level 1 of face 2 is at index 2 * 3 +
        // 1 = 7. Each buffer gets its full size before the callback writes into it.
        for (uint32_t n = 0; n < levels; ++n) {
            texture.levels.emplace_back(size_t(ImgCalcLevelSize(format, {size.width, size.height}, n)));
            if (kind == 2)
                table.textureCubeBlt(id, face, texture.levels.back().data(), format, pitches[n], n);
            else
                table.textureBltAll(id, texture.levels.back().data(), format, pitches[n], n);
        }
    }
    m_textures[id] = std::move(texture);
    // Unloading has to wait until the loops above have fetched every level through the table.
    if (flags & 0x20000)
        table.textureUnload(id);
    table.idSetResident(slot, GR_KIND_TEXTURE, id);
}

// Refreshes a rectangle of a held texture by letting the callback write straight into the stored
// level buffers. An update for an id that is not held is ignored, though its record still appears
// in the text.
void CGrRecorder::UpdateTexture(const DdiCmdUpdateTexture & update) {
    auto found = m_textures.find(update.textureId);
    if (found == m_textures.end())
        return;
    DeviceTexture & texture = found->second;
    std::vector<uint8_t *> levels;
    for (std::vector<uint8_t> & level : texture.levels)
        levels.push_back(level.data());
    std::vector<uint32_t> pitches(levels.size());
    ImgBltCalcPitches(texture.format, texture.width, uint32_t(levels.size()), pitches.data());
    Table().textureBlt(update.textureId, levels.data(), texture.format, {update.left, update.top},
                       {texture.width, texture.height}, pitches.data(),
                       {update.left, update.top, update.right, update.bottom}, uint32_t(levels.size()));
}

std::string CGrRecorder::Text() const {
    std::string text;
    for (const std::string & line : m_lines)
        text += line + "\n";
    return text;
}

// Drops only what was recorded. Scripts, answers, actions, device textures and the callback table
// stay, so a test can clear between steps without setting up again.
void CGrRecorder::Clear() {
    m_calls.clear();
    m_lines.clear();
}

// Needs a create-device record first; until then the table holds null entries and the expectation
// fails the test.
const DdiCallbacks & CGrRecorder::Table() const {
    EXPECT_TRUE(m_hasTable);
    return m_table;
}

DdiResult CGrRecorder::Execute1(uint32_t slot, uint32_t bytes, const void * buffer) {
    return s_instances[DDI_BACKEND_DX9]->Execute(slot, bytes, buffer);
}

DdiResult CGrRecorder::Execute2(uint32_t slot, uint32_t bytes, const void * buffer) {
    return s_instances[DDI_BACKEND_STUB]->Execute(slot, bytes, buffer);
}

DdiResult CGrRecorder::Execute(uint32_t slot, uint32_t bytes, const void * data) {
    const auto * base = static_cast<const uint8_t *>(data);
    // Slot 0 marks a command sent directly, which belongs to no buffer.
    uint32_t buffer = slot ? GrDeviceTestSendingBuffer(slot) : DDI_BUFFER_NONE;
    // The copy is taken before any record runs, so it shows the bytes as they were sent even if an
    // action changes something later. The result is a placeholder until the end.
    m_calls.push_back({slot, buffer, std::vector<uint8_t>(base, base + bytes), DDI_OK});
    DdiResult result = DDI_OK;
    for (uint32_t offset = 0; offset < bytes;) {
        const uint8_t * record = base + offset;
        std::string line;
        // After a bad record its size cannot be relied on to find the next one, so the rest of the
        // buffer is left alone.
        if (!Decode(buffer, record, bytes - offset, false, &line))
            break;
        m_lines.push_back(Prefix(buffer) + line);
        // Each record overwrites the result, so the call reports the answer of the last record
        // run, and a failure earlier in the buffer does not stop the ones after it.
        result = Run(slot, buffer, record);
        uint32_t type = Word(record, 4);
        // A batch is stepped over by its total, which includes the records inside it; those are
        // decoded but never reach Run. Decode has made sure the step is at least the eight header
        // bytes, so the loop advances.
        offset += type == DDI_CMD_DRAW_BATCH ? Word(record, 12) : Word(record, 0);
    }
    // Permission for moved records covers a single sending of this buffer.
    if (buffer < DDI_BUFFER_COUNT)
        m_movedFrom[buffer] = 0;
    // As every back end does: a lost device or a requested reset is not the caller's failure.
    if (result == DDI_LOST || result == DDI_RESET)
        result = DDI_OK;
    // This must still be the entry added above, so an action must neither clear the recorder nor
    // cause another send while the buffer is being interpreted.
    m_calls.back().result = result;
    m_lines.push_back(Prefix(buffer) + Format("-> %u", unsigned(result)));
    return result;
}

// The low bits of the place mask match buffer numbers: buffer 1 gives 1 << 1 = 2, which is
// IN_TEXTURE. Failing that, a record passes if its home buffer is among those whose records were
// moved here, so with IN_TEXTURE noted for buffer 2 a texture update is accepted there.
bool CGrRecorder::RoleAllows(uint32_t buffer, uint32_t type) const {
    uint32_t where = Desc(type).where;
    if (buffer == DDI_BUFFER_NONE)
        return where & DIRECT;
    if (where & (1u << buffer))
        return true;
    return where & m_movedFrom[buffer];
}

// Checks go from header to type, place and size before any field is read, so later reads stay
// within the available bytes. A failure is reported to the test and returned as false; a batch
// calls this again for each record inside it.
bool CGrRecorder::Decode(uint32_t buffer, const uint8_t * record, uint32_t available, bool inBatch,
                         std::string * line) {
    if (available < sizeof(DdiCommand)) {
        ADD_FAILURE() << "a record header does not fit: " << available << " bytes left";
        return false;
    }
    uint32_t size = Word(record, 0);
    uint32_t type = Word(record, 4);
    const RecordDesc & desc = Desc(type);
    if (!desc.name) {
        ADD_FAILURE() << "record of no type: " << type;
        return false;
    }
    // A batch is itself not allowed in a batch, so the recursion goes one level deep.
    if (inBatch != bool(desc.where & IN_BATCH) || (!inBatch && !RoleAllows(buffer, type))) {
        ADD_FAILURE() << desc.name << " in the wrong place: buffer " << buffer << (inBatch ? ", in a batch" : "");
        return false;
    }
    // Starts behind the size and type words. With 8-byte pointers CREATE_DEVICE runs 8 + 4 = 12,
    // aligned to 16 for the address, and ends at 24.
    uint32_t fixedEnd = sizeof(uint32_t) * 2;
    for (const Field & field : desc.fields)
        fixedEnd = field.kind == ADDR ? AlignUp(fixedEnd, sizeof(void *)) + sizeof(void *) : fixedEnd + 4;
    // Has to come before the tail is measured, because the tail's count is itself one of the fixed
    // fields.
    if (size < fixedEnd || size > available) {
        ADD_FAILURE() << desc.name << ": size " << size << " within " << available << " bytes left";
        return false;
    }
    // SET_CLIP_PLANES with n = 2 has 4 * 2 = 8 tail words, so 16 fixed bytes plus 32 make 48
    // before alignment.
    uint64_t tailWords = 0;
    if (desc.tail == PLANES)
        tailWords = 4 * Word(record, 12);
    else if (desc.tail == WORDS)
        tailWords = Word(record, 8);
    // The cap leaves room for the rounding, so an absurd count ends as a size mismatch instead of
    // wrapping round to a small number that might match.
    uint64_t expected = AlignUp(uint32_t(std::min<uint64_t>(fixedEnd + 4 * tailWords, UINT32_MAX - 8)),
                                alignof(DdiCommand));
    if (size != expected) {
        ADD_FAILURE() << desc.name << ": size " << size << ", expected " << expected;
        return false;
    }
    *line = desc.name;
    // This second walk must step exactly like the one that computed fixedEnd; it ends there, which
    // is where the tail begins.
    uint32_t offset = sizeof(uint32_t) * 2;
    for (const Field & field : desc.fields) {
        if (field.kind == ADDR) {
            offset = AlignUp(offset, sizeof(void *));
            const void * address;
            std::memcpy(&address, record + offset, sizeof(address));
            *line += Format(" %s=%s", field.name, address ? "set" : "0");
            offset += sizeof(void *);
            continue;
        }
        uint32_t word = Word(record, offset);
        float real;
        std::memcpy(&real, &word, 4);
        switch (field.kind) {
        case U32: *line += Format(" %s=%u", field.name, word); break;
        case HEX: *line += Format(" %s=0x%x", field.name, word); break;
        case I32: *line += Format(" %s=%d", field.name, int32_t(word)); break;
        // Only F32 gets here, as addresses have already been handled above.
        default: *line += Format(" %s=%g", field.name, double(real)); break;
        }
        offset += 4;
    }
    for (uint32_t i = 0; i < tailWords; ++i) {
        uint32_t word = Word(record, offset + 4 * i);
        float real;
        std::memcpy(&real, &word, 4);
        *line += desc.tail == WORDS ? Format(" 0x%x", word) : Format(" %g", double(real));
    }
    if (desc.tail != BATCH)
        return true;
    // The record's own size covers just its fixed part; the total also spans the inner records,
    // which start right behind it.
    uint32_t total = Word(record, 12);
    if (total < size || total > available) {
        ADD_FAILURE() << "batch of " << total << " bytes within " << available;
        return false;
    }
    // Each inner record is limited to what is left of the batch, so the last one must end exactly
    // at the total.
    for (uint32_t inner = size; inner < total;) {
        std::string innerLine;
        if (!Decode(buffer, record + inner, total - inner, true, &innerLine))
            return false;
        *line += " | " + innerLine;
        inner += Word(record, inner);
    }
    return true;
}

// The order is built-in behaviour, then the test's action, then the scripted answer, so an action
// sees the effects of the first. The record must have passed Decode, which is what makes the casts
// to the command types fit its size.
DdiResult CGrRecorder::Run(uint32_t slot, uint32_t buffer, const uint8_t * record) {
    const auto & command = *reinterpret_cast<const DdiCommand *>(record);
    uint32_t mode = GR_DISPLAY_NONE;
    switch (command.type) {
    case DDI_CMD_CREATE_DEVICE:
        m_hasTable = true;
        // Copied whole, so later callbacks do not depend on the sender's table staying in place.
        m_table = *reinterpret_cast<const DdiCmdCreateDevice &>(command).callbacks;
        if (m_hasAdapter) {
            const uint32_t everyMode[][2] = {{GR_OPT_DEVICE_ID, m_adapter.deviceId},
                                             {GR_OPT_VENDOR_ID, m_adapter.vendorId},
                                             {GR_OPT_LEVEL_1, m_adapter.level1},
                                             {GR_OPT_LEVEL_2, m_adapter.level2},
                                             {GR_OPT_VIDEO_MEMORY, m_adapter.videoMemory}};
            for (uint32_t m = 0; m < GR_DISPLAY_MODE_COUNT; ++m)
                for (const auto & option : everyMode)
                    m_table.deviceSetOption(slot, m, option[0], option[1], false);
            // These two options belong to the current mode, so they are skipped when the device
            // reports none.
            if (m_table.deviceGetDisplayMode(slot, &mode)) {
                m_table.deviceSetOption(slot, mode, GR_OPT_CAPS, m_adapter.caps, false);
                m_table.deviceSetOption(slot, mode, GR_OPT_DESKTOP_REFRESH, m_adapter.desktopRefresh, false);
            }
        }
        break;
    case DDI_CMD_APPLY_CHANGES:
        if (m_hasBackBuffer && m_table.deviceGetDisplayMode(slot, &mode)) {
            m_table.deviceSetOption(slot, mode, GR_OPT_COLOR_DEPTH, m_backBuffer[0], false);
            m_table.deviceSetOption(slot, mode, GR_OPT_WIDTH, m_backBuffer[1], false);
            m_table.deviceSetOption(slot, mode, GR_OPT_HEIGHT, m_backBuffer[2], false);
        }
        break;
    case DDI_CMD_TOUCH_TEXTURES:
        if (m_residentOnTouch || m_createTextures) {
            const auto & touch = reinterpret_cast<const DdiCmdTouchTextures &>(command);
            const uint32_t * words = touch.Bits();
            for (uint32_t id = 0; id < touch.words * 32; ++id) {
                // One bit per texture id: id 37 is bit 5 of word 1.
                if (!(words[id / 32] >> (id % 32) & 1))
                    continue;
                // CreateTexture makes the texture resident itself. A texture already held is
                // marked again only under ScriptResidentOnTouch.
                if (m_createTextures && !m_textures.count(id))
                    CreateTexture(slot, id);
                else if (m_residentOnTouch)
                    Table().idSetResident(slot, GR_KIND_TEXTURE, id);
            }
        }
        break;
    case DDI_CMD_SET_CURSOR: {
        uint32_t id = reinterpret_cast<const DdiCmdSetCursor &>(command).textureId;
        // The cursor's texture can arrive without a touch record, so it is created here too unless
        // the record names none.
        if (m_createTextures && id != DDI_NO_TEXTURE && !m_textures.count(id))
            CreateTexture(slot, id);
        break;
    }
    case DDI_CMD_RELEASE_RESOURCE: {
        const auto & release = reinterpret_cast<const DdiCmdReleaseResource &>(command);
        if (release.kind == GR_KIND_TEXTURE)
            m_textures.erase(release.id);
        break;
    }
    case DDI_CMD_UPDATE_TEXTURE:
        UpdateTexture(reinterpret_cast<const DdiCmdUpdateTexture &>(command));
        break;
    case DDI_CMD_ENUM_ADAPTER: {
        const auto & enumerate = reinterpret_cast<const DdiCmdEnumAdapter &>(command);
        // The caller may leave either pointer null. Without a scripted adapter the values written
        // are zeros.
        if (enumerate.caps)
            *enumerate.caps = m_adapter.caps;
        if (enumerate.videoMemory)
            *enumerate.videoMemory = m_adapter.videoMemory;
        break;
    }
    case DDI_CMD_ENUM_DISPLAY_MODE: {
        // With no script the outputs stay untouched and the action and answer for the type apply.
        // With one, both returns below bypass them, and an index equal to the number of modes is
        // the first to fail.
        if (!m_hasDisplayModes)
            break;
        const auto & enumerate = reinterpret_cast<const DdiCmdEnumDisplayMode &>(command);
        if (enumerate.index >= m_displayModes.size())
            return DDI_FAILED;
        const DisplayMode & m = m_displayModes[enumerate.index];
        *enumerate.width = m.width;
        *enumerate.height = m.height;
        *enumerate.bitsPerPixel = m.bitsPerPixel;
        *enumerate.refresh = m.refresh;
        return DDI_OK;
    }
    case DDI_CMD_GET_WINDOW:
        if (OsWindow * window = reinterpret_cast<const DdiCmdGetWindow &>(command).window)
            *window = m_window;
        break;
    default:
        break;
    }
    // The permission wraps round: with three buffers, an action during buffer 2 lets buffer 0 take
    // main-buffer records, as (2 + 1) % 3 is 0. It is granted whether or not the action appends
    // anything.
    if (m_actions[command.type]) {
        // What the action appends to the buffer being sent moves on to the next one.
        if (buffer < DDI_BUFFER_COUNT)
            m_movedFrom[(buffer + 1) % DDI_BUFFER_COUNT] |= 1u << buffer;
        m_actions[command.type](slot, command);
    }
    // A failure scripted for one target wins over the general answer for the type.
    if (command.type == DDI_CMD_SET_RENDER_TARGET) {
        auto failed = m_failedTargets.find(reinterpret_cast<const DdiCmdSetRenderTarget &>(command).textureId);
        if (failed != m_failedTargets.end())
            return failed->second;
    }
    return m_answers[command.type];
}

uint32_t GrTestDeviceId(HGrDevice device) {
    return static_cast<GrIdObject *>(HandleGetObject(device, HandleKey("grdv")))->Id();
}

// Stops at the pass marked last, at a refused one, or after 16.
std::vector<std::vector<GrStageRecord>> CGrRecorder::MaterialPasses(uint32_t objectId, uint32_t capacity) const {
    std::vector<std::vector<GrStageRecord>> passes;
    std::vector<uint32_t> capacities;
    for (uint32_t pass = 0; pass < 16; ++pass) {
        capacities.push_back(capacity);
        GrStageRecord records[8] = {};
        uint32_t flags = 0;
        bool last = false;
        // The callback gets the capacities of all passes so far, not just this one's. The entry
        // for this pass is read back as its record count and capped at 8, the size of the local
        // array.
        uint32_t fits = Table().materialGetPass(objectId, pass, capacities.data(), records, &flags, &last);
        passes.emplace_back(records, records + std::min<uint32_t>(capacities[pass], 8));
        if (!fits || last)
            break;
    }
    return passes;
}

std::vector<uint8_t> CGrRecorder::MaterialChunk(uint32_t objectId, uint32_t chunkId) const {
    uint32_t flags = 0;
    uint32_t transformCount = 0;
    const uint32_t * transforms = nullptr;
    const auto * chunk =
        static_cast<const uint8_t *>(Table().materialGetChunk(objectId, chunkId, &flags, &transformCount, &transforms));
    if (!chunk)
        return {};
    // The second word of the head counts only the bytes behind the 8-byte head, so a size of 20
    // returns 28 bytes. A chunk the table does not have gives an empty vector.
    uint32_t size;
    std::memcpy(&size, chunk + 4, 4);
    return std::vector<uint8_t>(chunk, chunk + 8 + size);
}

HandleRec * GrTestCreateTexture() {
    return GrTextureCreateEmpty(IMG_ARGB_8888, {4, 4}, 1, GR_TEXTURE_LEVEL_COUNT);
}

uint32_t GrTestTextureId(HandleRec * texture) {
    return GrTextureGetId(GrTextureRefFromHandle(texture));
}
