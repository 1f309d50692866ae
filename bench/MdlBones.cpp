// The bone pass: 200 instances of the catalogue's 40-bone rig posed at their own times, against
// the same poses computed with glm from copies of the tracks (std::upper_bound key search,
// glm::lerp and glm::normalize of quaternions, glm::mat4_cast, products down the hierarchy), in
// bones per microsecond (target 0.5x: every animated instance runs it every frame).
#include "BenchUtil.h"
#include "MdlBench.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrTrans.h"
#include "Engine/Model/MdlAnimBones.h"
#include "Engine/Model/MdlInstance.h"

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

namespace {

constexpr int INSTANCES = 200;

template <typename T>
struct GlmTrack {
    std::vector<int32_t> times;
    std::vector<T>       values;
};

struct GlmBone {
    glm::vec3           pivot;
    uint32_t            pops;
    GlmTrack<glm::vec3> position, scale;
    GlmTrack<glm::quat> rotation;
};

template <typename T>
const uint8_t * Copy(const uint8_t * at, uint32_t count, GlmTrack<T> * track) {
    track->times.resize(count);
    std::memcpy(track->times.data(), at, 4 * size_t(count));
    at += 4 * size_t(count);
    for (uint32_t k = 0; k < count; ++k, at += sizeof(T) == sizeof(glm::quat) ? 16 : 12) {
        if constexpr (sizeof(T) == sizeof(glm::quat)) {
            float q[4];
            std::memcpy(q, at, sizeof(q));
            track->values.push_back(glm::quat(q[3], q[0], q[1], q[2]));
        } else {
            glm::vec3 v;
            std::memcpy(&v, at, sizeof(v));
            track->values.push_back(v);
        }
    }
    return at;
}

std::vector<GlmBone> CopyBones(const ModelFile * f) {
    std::vector<GlmBone> bones;
    for (const ModelBoneTrack & t : f->boneTracks) {
        GlmBone b;
        std::memcpy(&b.pivot, t.head.words, sizeof(b.pivot));
        b.pops = t.head.words[3] & MODEL_BONE_POP_MASK;
        const uint8_t * at = f->data.data() + t.keys;
        MdlKeyCounts counts;
        std::memcpy(&counts, at, sizeof(counts));
        at = Copy(at + sizeof(counts), counts.positions, &b.position);
        at = Copy(at, counts.rotations, &b.rotation);
        Copy(at, counts.scales, &b.scale);
        bones.push_back(std::move(b));
    }
    return bones;
}

// The segment and weight of t: the first key after it found by std::upper_bound.
template <typename T>
T Sample(const GlmTrack<T> & track, int32_t t) {
    const auto next = std::upper_bound(track.times.begin(), track.times.end(), t);
    if (next == track.times.begin())
        return track.values.front();
    if (next == track.times.end())
        return track.values.back();
    const size_t i = size_t(next - track.times.begin());
    const float f = float(t - track.times[i - 1]) / float(track.times[i] - track.times[i - 1]);
    if constexpr (std::is_same_v<T, glm::quat>) {
        const glm::quat a = track.values[i - 1], b = track.values[i];
        return glm::normalize(glm::lerp(a, glm::dot(a, b) < 0 ? -b : b, f));
    } else {
        return glm::mix(track.values[i - 1], track.values[i], f);
    }
}

void GlmPose(const std::vector<GlmBone> & bones, int32_t t, std::vector<glm::mat4> * slots) {
    glm::mat4 stack[32];
    uint32_t depth = 0;
    stack[0] = glm::mat4(1.0f);
    for (size_t j = 0; j < bones.size(); ++j) {
        const GlmBone & b = bones[j];
        stack[depth + 1] = stack[depth];
        depth = depth + 1 - b.pops;
        glm::vec3 position = b.pivot;
        if (!b.position.times.empty())
            position += Sample(b.position, t);
        glm::mat4 local = glm::translate(glm::mat4(1.0f), position);
        // The stored rotations turn the other way round from glm's.
        if (!b.rotation.times.empty())
            local *= glm::mat4_cast(glm::conjugate(Sample(b.rotation, t)));
        if (!b.scale.times.empty())
            local = glm::scale(local, Sample(b.scale, t));
        stack[depth] = stack[depth] * glm::translate(local, -b.pivot);
        (*slots)[j] = stack[depth];
    }
}

} // namespace

int main() {
    CMdlBenchCatalogue catalogue;
    int exitCode = 0;
    if (!catalogue.Open("MdlBones", &exitCode))
        return exitCode;
    const uint32_t id = catalogue.IdOf("long_rig");
    if (!id)
        return std::printf("no rig in the catalogue\n"), 1;
    const std::wstring name = CMdlBenchCatalogue::Name(id);
    std::vector<HModel> handles(INSTANCES);
    std::vector<ModelInstance *> instances(INSTANCES);
    for (int i = 0; i < INSTANCES; ++i) {
        handles[i] = ModelCreateSimple(name.c_str(), {});
        instances[i] = ModelFromHandle(handles[i]);
        instances[i]->primary.time = 1000 * i;
    }
    const ModelFile * file = instances[0]->file;
    const uint32_t boneCount = uint32_t(file->boneTracks.size());
    if (!(instances[0]->flags & MODEL_FLAG_BUILT) || boneCount != 40)
        return std::printf("the rig did not build with 40 bones\n"), 1;
    const std::vector<GlmBone> bones = CopyBones(file);
    std::vector<std::vector<glm::mat4>> poses(INSTANCES, std::vector<glm::mat4>(boneCount));

    GrTransformPush(GR_TRANSFORM_WORLD);
    GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
    // Both sides pose the same: slot matrices against the glm products (row r of ours is row r of
    // the column-major glm matrix). The rig's strip is skinned to its first bones only: the
    // others are posed but own no slot, so the slots the render model has are compared.
    ModelAnimateBones(instances[7], 0);
    GlmPose(bones, instances[7]->primary.time, &poses[7]);
    const uint32_t slots = std::min(boneCount, GrModelObjectGetSlotCount(instances[7]->renderModel));
    float worst = 0;
    for (uint32_t j = 0; j < slots; ++j) {
        const GrMatrix4x3 & got = *GrModelObjectGetSlotMatrix(instances[7]->renderModel, j);
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 4; ++c)
                worst = std::max(worst, std::fabs(got.m[r][c] - poses[7][j][c][r]));
    }
    if (!(worst < 1e-3f))
        return std::printf("the poses differ by %g\n", double(worst)), 1;

    const std::vector<BenchSide> sides = BenchInterleaved({
        [&] {
            for (ModelInstance * m : instances)
                ModelAnimateBones(m, 0);
        },
        [&] {
            for (int i = 0; i < INSTANCES; ++i)
                GlmPose(bones, instances[i]->primary.time, &poses[i]);
        },
    });
    BenchPrintRate("MdlBones", INSTANCES * boneCount / 1e6, "bones/us", sides[0], sides[1]);
    GrTransformPop(GR_TRANSFORM_WORLD, 1);
    for (HModel h : handles)
        HandleClose(h);
    ModelFlushCaches();
    return 0;
}
