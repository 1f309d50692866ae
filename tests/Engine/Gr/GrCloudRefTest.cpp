// The writer that tools/cloud_ref.py runs: reads its cloud and streak scene, runs it and writes
// the particles and the vertices pulled through the callback table.
#include "Engine/Gr/GrCloud.h"
#include "Engine/Gr/GrCloudPull.h"
#include "Engine/Gr/GrStreak.h"
#include "Engine/Gr/GrView.h"
#include "Engine/Gr/Support/GrTexFixture.h"

#include <cstdlib>
#include <fstream>
#include <string>

namespace {

// Adds nothing to the fixture; it gives the writer a suite name of its own, by which it can be
// selected.
class GrCloudForNumpy : public GrTextureFixture {};

// Reads the minimum first, then the maximum. A failed read is not reported here; it stays in the
// stream's state until the test checks it.
GrCloudRange ReadRange(std::istream & in) {
    GrCloudRange r{};
    in >> r.minimum >> r.maximum;
    return r;
}

Vec3 ReadVec(std::istream & in) {
    Vec3 v{};
    in >> v.x >> v.y >> v.z;
    return v;
}

// Takes twelve numbers row by row, three rows of four, with the translation in the last column.
void ReadMatrix(std::istream & in, GrMatrix4x3 * m) {
    for (auto & row : m->m)
        for (float & x : row)
            in >> x;
    // The numbers are not examined, so the matrix is declared to hold both rotation and scale,
    // whatever was read.
    m->flags = GR_MATRIX_ROTATION | GR_MATRIX_SCALE;
}

// Writes a header with the name and vertex count, then a line per vertex with the colour as a
// decimal integer. The number of digits is the caller's stream setting.
void WriteVertices(std::ostream & out, const char name[], const GrPulled & pulled) {
    out << name << ' ' << pulled.vertices.size() << '\n';
    for (const IGrCloud::Vertex & v : pulled.vertices)
        out << v.position.x << ' ' << v.position.y << ' ' << v.position.z << ' ' << v.colour << ' ' << v.u << ' '
            << v.v << '\n';
}

} // namespace

// Reads the scene strictly in file order, running the cloud and then the streak as their steps
// arrive, and writes the view, particles and vertices at the end. The prefix in its name keeps it
// out of normal runs, since it needs a folder from the environment.
TEST_F(GrCloudForNumpy, DISABLED_Write) {
    const char * folder = std::getenv("OV_CLOUD_DIR");
    ASSERT_TRUE(folder);
    std::ifstream in(std::string(folder) + "\\cloud.txt");
    std::string word;
    uint32_t seed = 0, flags = 0, count = 0;
    float size = 0, drag = 0;
    in >> word >> seed;
    const Vec3 force = ReadVec(in);
    in >> size;
    const Vec3 acceleration = ReadVec(in);
    in >> drag;
    // Values are read into named variables before the call, because C++ leaves the order in which
    // arguments are evaluated open.
    const GrCloudRange life = ReadRange(in);
    in >> flags;
    HGrCloud cloud = GrCloudCreate(0, force, size, acceleration, drag, life.minimum, life.maximum, 0, nullptr, flags);
    GrCloudSeed(cloud, seed);
    in >> word >> count;
    for (uint32_t e = 0; e < count; ++e) {
        uint32_t shape = 0;
        float interval = 0;
        in >> shape >> interval;
        const GrCloudRange radius = ReadRange(in);
        const Vec3 velocity = ReadVec(in);
        // Declarators in one declaration are initialised left to right, so these three ranges are
        // read in the order written.
        const GrCloudRange inherit = ReadRange(in), radial = ReadRange(in), random = ReadRange(in);
        const GrCloudRange mass = ReadRange(in);
        GrCloudSetEmitter(cloud, GrCloudShape(shape), interval, radius, velocity, inherit, radial, random, mass);
    }
    in >> word >> count;
    // Each plane's line holds normal, d, kind and factor, split here into three parallel arrays.
    std::vector<GrCloudPlane> planes(count);
    std::vector<uint32_t> kinds(count);
    std::vector<float> factors(count);
    for (uint32_t p = 0; p < count; ++p) {
        planes[p].normal = ReadVec(in);
        in >> planes[p].d >> kinds[p] >> factors[p];
    }
    GrCloudSetPlanes(cloud, count, planes.data(), kinds.data(), factors.data());
    in >> word >> count;
    std::vector<float> times(count), sizes(count);
    std::vector<uint32_t> colours(count);
    for (uint32_t k = 0; k < count; ++k)
        in >> times[k] >> colours[k];
    GrCloudSetKeyTable(cloud, count, times.data(), colours.data());
    in >> word >> count;
    // The size table has its own count and its own times, independent of the colour table, so both
    // arrays are resized and refilled.
    times.resize(count);
    sizes.resize(count);
    for (uint32_t k = 0; k < count; ++k)
        in >> times[k] >> sizes[k];
    GrCloudSetKeyTable2(cloud, count, times.data(), sizes.data());
    uint32_t columns = 0, rows = 0, first = 0, cells = 0;
    float perSecond = 0;
    in >> word >> columns >> rows >> first >> cells >> perSecond;
    GrCloudSetTextureCells(cloud, columns, rows, first, cells, perSecond);
    GrMatrix4x3 palette{};
    in >> word;
    ReadMatrix(in, &palette);
    in >> word;
    const Vec3 eye = ReadVec(in);

    uint32_t steps = 0;
    in >> word >> steps;
    // A step takes 27 numbers: the time, two emit values and two matrices of twelve. The emitter
    // count is fixed at two here, whatever count was read above.
    for (uint32_t i = 0; i < steps; ++i) {
        float dt = 0;
        uint32_t emit[2] = {};
        in >> dt >> emit[0] >> emit[1];
        for (uint32_t e = 0; e < 2; ++e) {
            GrMatrix4x3 m{};
            ReadMatrix(in, &m);
            // Each emitter's matrix is passed through the world stack, and the pop leaves the
            // stack as it was for the next one.
            GrTransformPush(GR_TRANSFORM_WORLD);
            GrTransformLoad(GR_TRANSFORM_WORLD, m);
            GrCloudSetEmitterTransform(cloud, e);
            GrTransformPop(GR_TRANSFORM_WORLD, 1);
        }
        GrCloudUpdate(cloud, {0, 0, 0}, dt, 2, emit);
    }

    uint32_t streakFlags = 0, colour = 0;
    float duration = 0, spacing = 0, scale = 0;
    in >> word >> streakFlags >> duration >> spacing >> scale >> colour >> steps;
    HGrStreak streak = GrStreakCreate(0);
    const uint32_t trail = GrStreakSetup(streak, streakFlags, duration, spacing, scale);
    GrStreakSetColors(streak, trail, colour);
    for (uint32_t i = 0; i < steps; ++i) {
        float dt = 0;
        in >> dt;
        // Two edge points, each followed by its velocity; with the time that makes 13 numbers per
        // point of the trail.
        const Vec3 a = ReadVec(in), va = ReadVec(in), b = ReadVec(in), vb = ReadVec(in);
        GrStreakAddPoint(streak, trail, dt, a, va, b, vb);
    }
    // A stream that has failed stays failed, so this one check covers every read above. It comes
    // before the output file is opened, so bad input does not overwrite an earlier result.
    ASSERT_TRUE(in);

    GrTransformPush(GR_TRANSFORM_VIEW);
    GrTransformLoadIdentity(GR_TRANSFORM_VIEW);
    GrTransformLookAt(GR_TRANSFORM_VIEW, eye, {0, 0, 0}, {0, 0, 1});
    // Fetched after the look-at, so that the matrix written out and the id used for both pulls
    // belong to the same camera. The view stays pushed until both pulls are done.
    const CIGrView * view = GrTransformGetView();
    const uint32_t viewId = view->Id();
    std::ofstream out(std::string(folder) + "\\cloud_out.txt");
    // Nine significant digits are enough to read a float back exactly.
    out.precision(9);
    // The 3 is the number of rows that follow, like the counts in the other headers.
    out << "view 3\n";
    for (const auto & row : view->view.m)
        out << row[0] << ' ' << row[1] << ' ' << row[2] << ' ' << row[3] << '\n';
    const GrCloudParticle * particles = GrCloudTestParticles(cloud, &count);
    out << "particles " << count << '\n';
    for (uint32_t i = 0; i < count; ++i) {
        // 13 values per particle: three vectors, then inverse mass, age, life and variant.
        const GrCloudParticle & p = particles[i];
        out << p.position.x << ' ' << p.position.y << ' ' << p.position.z << ' ' << p.velocity.x << ' '
            << p.velocity.y << ' ' << p.velocity.z << ' ' << p.acceleration.x << ' ' << p.acceleration.y << ' '
            << p.acceleration.z << ' ' << p.inverseMass << ' ' << p.age << ' ' << p.life << ' ' << p.variant << '\n';
    }
    const DdiCallbacks & table = m_recorder.Table();
    // Only the cloud is pulled with the palette from the scene; the streak gets none.
    WriteVertices(out, "vertices", GrTestPull(table, cloud, viewId, &palette));
    WriteVertices(out, "streak", GrTestPull(table, streak, viewId));
    GrTransformPop(GR_TRANSFORM_VIEW, 1);
    HandleClose(streak);
    HandleClose(cloud);
}
