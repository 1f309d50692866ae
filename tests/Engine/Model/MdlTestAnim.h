// Packed animation chunks, animation-file lists and model containers built in tests.
#pragma once
#include "Base/rtl/Riff.h"
#include "Engine/Model/MdlTestPack.h"

#include <string>
#include <utility>

// Delta-delta code of a key time: 6 bits and a sign, then 7 bits a byte, the fifth byte 5 bits.
inline void MdlPutDeltaDelta(MdlBytes & out, uint32_t value, uint32_t previous, uint32_t before) {
    // The prediction is that the last step repeats, so evenly spaced keys cost one byte each.
    // Times 0, 100, 200 give 0x40, then 0xE4 0x01 for the first step of 100, then 0x40 again.
    const uint32_t predicted = previous + (previous - before);
    const bool add = value >= predicted;
    uint32_t magnitude = add ? value - predicted : predicted - value;
    // Bit 6 set means add and bit 7 stays free for the continuation mark, so an exact prediction
    // is 0x40, not 0.
    uint8_t byte = uint8_t((magnitude & 0x3f) | (add ? 0x40 : 0));
    magnitude >>= 6;
    // A byte is held back until it is known whether more bits follow, since only then can its 0x80
    // mark be set.
    while (magnitude) {
        out.push_back(byte | 0x80);
        byte = uint8_t(magnitude & 0x7f);
        magnitude >>= 7;
    }
    out.push_back(byte);
}

// The history starts at zero for each list, so the first time is coded as itself and the second is
// predicted as twice the first.
inline void MdlPutTimes(MdlBytes & out, const std::vector<uint32_t> & times) {
    uint32_t previous = 0, before = 0;
    for (uint32_t t : times) {
        MdlPutDeltaDelta(out, t, previous, before);
        // The older value must be shifted first. Otherwise both would hold t and the predicted
        // step would always be 0.
        before = previous;
        previous = t;
    }
}

// Signed delta code of an angle code: the shorter way round, up to 16 bits.
inline void MdlPutAngle(MdlBytes & out, uint16_t value, uint16_t previous) {
    // The difference wraps at 16 bits, which is what finds the shorter way. From 0x0010 to 0xFFF0,
    // up is 0xFFE0, so 0x20 is subtracted and one byte, 0x60, is enough. An exact half turn,
    // 0x8000, is subtracted.
    const uint16_t up = uint16_t(value - previous);
    const bool subtract = up >= 0x8000;
    uint32_t magnitude = subtract ? uint16_t(previous - value) : up;
    // The sign is the reverse of the key times: here 0x40 means subtract, and an unchanged angle
    // is 0.
    uint8_t byte = uint8_t((magnitude & 0x3f) | (subtract ? 0x40 : 0));
    magnitude >>= 6;
    while (magnitude) {
        out.push_back(byte | 0x80);
        byte = uint8_t(magnitude & 0x7f);
        magnitude >>= 7;
    }
    out.push_back(byte);
}

// The packer takes the rotation count from rotTimes but writes one code triple per entry of
// angles, so the two must be equally long. Position and scale values are made up by the packer.
struct MdlTestTrack {
    std::vector<uint32_t>                   posTimes, rotTimes, scaleTimes;
    std::vector<std::array<uint16_t, 3>>    angles;  // x, y, z codes per rotation key
};

struct MdlTestSound {
    uint32_t a, sequenceId;
    uint16_t occurrence;
};

// Filling a list is enough to get its section: the packer derives the section bits and counts from
// the contents.
struct MdlTestAnim {
    uint32_t                                 modelSignature = 0x51, visSignature = 0x52;
    uint32_t                                 flags = 0x4;
    std::vector<MdlSizeRecord>               sizes;
    std::vector<uint32_t>                    links;  // link-location keys, on bone 0 in no visibility group
    std::vector<MdlTestTrack>                tracks;
    std::vector<std::pair<uint32_t, uint8_t>> events;
    std::vector<MdlSequencePacked>           sequences;
    std::vector<MdlTestSound>                sounds;
    std::vector<std::array<uint32_t, 3>>     soundExtras;  // keyed sounds: name index, a word, key
    MdlBytes                                 deformers;  // a packed 0x4000 section, when any
};

// The length of 1000 is 0.01 s, at 100000 units a second.
inline MdlSequencePacked MdlTestSequence(uint32_t id, uint8_t first = 0, uint8_t end = 0) {
    return {id, 0, 1000, first, end, 0xC, 0xD};
}

// Sections follow the header in a fixed order with no offsets between them, so a reader finds each
// one only by consuming those before it. Nothing is checked, which lets tests pack inconsistent
// values.
inline MdlBytes MdlPackAnim(const MdlTestAnim & a) {
    MdlAnimHeaderPacked h{};
    h.version = MDL_FORMAT_VERSION;
    // Each bit has the same condition as the block that writes its section below. The two must
    // change together, or a reader would take one section for another.
    h.sections = (a.links.empty() ? 0u : uint32_t(MDL_ANIM_LINKS)) | (a.tracks.empty() ? 0u : uint32_t(MDL_ANIM_BONES)) | (a.events.empty() ? 0u : uint32_t(MDL_ANIM_EVENTS)) |
                 (a.sounds.empty() ? 0u : uint32_t(MDL_ANIM_SOUNDS)) |
                 (a.deformers.empty() ? 0u : uint32_t(MDL_ANIM_DEFORMERS));
    h.modelSignature = a.modelSignature;
    h.visSignature = a.visSignature;
    h.sizeRecordCount = uint32_t(a.sizes.size());
    h.sequenceCount = uint32_t(a.sequences.size());
    h.flags = a.flags;
    MdlBytes out;
    MdlPut(out, h);
    MdlPutAll(out, a.sizes);
    if (!a.links.empty()) {
        MdlPut(out, uint32_t(a.links.size()));
        for (uint32_t key : a.links)
            MdlPut(out, MdlLinkLocation{key, {}});
    }
    if (!a.tracks.empty()) {
        MdlPut(out, uint32_t(a.tracks.size()));
        MdlPut(out, uint32_t(0));
        for (size_t i = 0; i < a.tracks.size(); ++i) {
            const MdlTestTrack & t = a.tracks[i];
            // The three counts come first because the coded times vary in length and carry no
            // count of their own.
            MdlPut(out, MdlBoneTrackHeadPacked{{uint32_t(i), 0xFFFFFFFF, 0, 0}, uint16_t(t.posTimes.size()),
                                               uint16_t(t.rotTimes.size()), uint16_t(t.scaleTimes.size())});
            MdlPutTimes(out, t.posTimes);
            // The x coordinate is the key index, so a test can tell which key a position came
            // from.
            for (size_t k = 0; k < t.posTimes.size(); ++k)
                MdlPut(out, MdlVec3{float(k), 0, 0});
            MdlPutTimes(out, t.rotTimes);
            // Each axis is coded against the same axis of the previous key, and the first key
            // against 0, separately for each track.
            std::array<uint16_t, 3> previous{};
            for (const auto & angle : t.angles) {
                for (int c = 0; c < 3; ++c)
                    MdlPutAngle(out, angle[c], previous[c]);
                previous = angle;
            }
            MdlPutTimes(out, t.scaleTimes);
            for (size_t k = 0; k < t.scaleTimes.size(); ++k)
                MdlPut(out, MdlVec3{1, 1, 1});
        }
    }
    if (!a.events.empty()) {
        MdlPut(out, uint32_t(a.events.size()));
        // Events are stored as two arrays, all the words and then all the bytes, not as pairs.
        for (const auto & e : a.events)
            MdlPut(out, e.first);
        for (const auto & e : a.events)
            MdlPut(out, e.second);
    }
    // Size records and sequences have no section bit. Their counts in the header alone say how
    // many there are.
    MdlPutAll(out, a.sequences);
    out.insert(out.end(), a.deformers.begin(), a.deformers.end());
    if (!a.sounds.empty()) {
        // The record layout flag shares the word with the count, so a reader must mask it off. The
        // second count is written even when there are no extras.
        MdlPut(out, uint32_t(a.sounds.size()) | MDL_SOUND_WIDE_RECORDS);
        MdlPut(out, uint32_t(a.soundExtras.size()));
        // Every sound has name 1, argument 2 and offset (3, 4, 5), so an instance at (10, 20, 30)
        // plays it at (13, 24, 35).
        for (const MdlTestSound & s : a.sounds)
            MdlPut(out, MdlSoundPacked{s.a, s.sequenceId, s.occurrence, 1, 2, 3, 4, 5});
        MdlPutAll(out, a.soundExtras);
    }
    return out;
}

// A string table of UTF-16 names (with the version word of the packed chunks when asked).
inline MdlBytes MdlPackNames(const std::vector<std::wstring> & names, bool versioned = true) {
    MdlBytes out;
    if (versioned)
        MdlPut(out, MDL_BLOCK_VERSION);
    MdlPut(out, uint32_t(names.size()));
    for (const std::wstring & n : names) {
        for (wchar_t c : n)
            MdlPut(out, uint16_t(c));
        // The terminator is the only mark between names, so an empty name is a single zero word.
        MdlPut(out, uint16_t(0));
    }
    return out;
}

using MdlTestChunks = std::vector<std::pair<uint32_t, MdlBytes>>;

// Chunks are written in list order, and a repeated id is not merged here.
inline MdlBytes MdlPackContainer(uint8_t type, const MdlTestChunks & chunks) {
    HRiff riff = RiffCreate(type);
    for (const auto & [id, bytes] : chunks) {
        RiffBeginChunk(riff, id)->Append(bytes.data(), bytes.size());
        RiffEndChunk(riff, id);
    }
    TArray<uint8_t> image;
    RiffSerialize(riff, &image);
    HandleClose(riff);
    return MdlBytes(image.begin(), image.end());
}
