// The reduction's first step: the vertices' quadrics and attribute sums from their faces and
// borders, the faces, corners, rings and edges, and every edge costed into the heap.
#include "Base/rtl/EdError.h"
#include "Engine/Gr/MeshReduceState.h"

#include <algorithm>
#include <cmath>

namespace IMeshReduce {

State::State(const MeshReduceInput & mesh) {
    ASSERTMSG(mesh.indexCount % 3 == 0 && mesh.vertexCount <= 0x10000, "MeshReduce");
    ASSERTMSG(mesh.adjacency && mesh.adjacency->byIndex.size() == mesh.indexCount &&
                  mesh.adjacency->byPosition.size() == mesh.indexCount, "MeshReduce");
    stride = GrFvfGetVertexSize(mesh.format);
    ASSERTMSG(stride >= 12, "MeshReduce");
    hasUv = (mesh.format & GR_FVF_TEX0) != 0;
    uvOffset = GrFvfGetVertexSize(mesh.format & 0xFF);
    bytes = static_cast<const uint8_t *>(mesh.vertices);

    // 1-2: records and vertices.
    edges.reserve(mesh.indexCount);
    // A closed mesh has 3/2 edges a triangle and about 3 a vertex; room for twice that keeps the
    // probe runs short, so lookups and erases rarely take a wrong branch.
    edgeTable.Reset(2 * std::min(mesh.indexCount / 2, mesh.vertexCount * 3));
    faceVertices.reserve(mesh.indexCount);
    cornerEdges.reserve(mesh.indexCount);
    edgeLinks.reset(new Links[mesh.indexCount]);
    ringLinks.reset(new Links[mesh.indexCount]);
    faceAlive.reserve(mesh.indexCount / 3);
    vertices.assign(mesh.vertexCount, {{}, {}, NO_GROUP, false, false});
    rings.assign(mesh.vertexCount, NONE);

    // 3: seam groups.
    groupList = mesh.adjacency->groups;
    for (size_t i = 0; i < groupList.size();) {
        const size_t count = groupList[i];
        ASSERTMSG(i + 1 + count <= groupList.size(), "MeshReduce");
        for (size_t j = i + 1; j <= i + count; ++j) {
            const uint16_t m = groupList[j];
            ASSERTMSG(m < mesh.vertexCount && vertices[m].group == NO_GROUP, "MeshReduce");
            vertices[m].group = uint16_t(groupStarts.size());
        }
        ASSERTMSG(groupStarts.size() < NO_GROUP, "MeshReduce");
        groupStarts.push_back(uint32_t(i));
        i += 1 + count;
    }

    // 4: edges, corners and face quadrics. Faces with a repeated vertex have no surface and
    // would come out with two equal vertices: they are left out.
    for (uint32_t t = 0; t < mesh.indexCount / 3; ++t) {
        const uint16_t * v = mesh.indices + t * 3;
        for (int i = 0; i < 3; ++i)
            ASSERTMSG(v[i] < mesh.vertexCount, "MeshReduce");
        // The table slots and vertices of the triangle eight ahead are fetched meanwhile: nearer,
        // they would not have come in yet.
        if (t + 8 < mesh.indexCount / 3 && mesh.vertexCount > 0) {
            const uint16_t * ahead = v + 24;
            for (int i = 0; i < 3; ++i) {
                edgeTable.Prefetch(EdgeKey(ahead[i], ahead[(i + 1) % 3]));
                __builtin_prefetch(&vertices[std::min<uint32_t>(ahead[i], mesh.vertexCount - 1)]);
            }
        }
        if (v[0] == v[1] || v[1] == v[2] || v[2] == v[0])
            continue;
        faceAlive.push_back(1);
        faceVertices.insert(faceVertices.end(), v, v + 3);
        for (int i = 0; i < 3; ++i) {
            const uint32_t a = v[i], b = v[(i + 1) % 3];
            const uint32_t edge = FindOrCreateEdge(a, b);
            const int32_t byPosition = mesh.adjacency->byPosition[t * 3 + i];
            if (byPosition < 0)
                edges[edge].flags |= BOUNDARY;
            if (byPosition != mesh.adjacency->byIndex[t * 3 + i])
                edges[edge].flags |= SEAM;
            const uint32_t corner = uint32_t(cornerEdges.size());
            cornerEdges.push_back(edge);
            ListAppend(edgeLinks.get(), edges[edge].firstCorner, corner);
            ListAppend(ringLinks.get(), rings[a], corner);
        }
        const Vec3 p0 = Position(v[0]);
        const Vec3 p1 = Position(v[1]);
        const Vec3 p2 = Position(v[2]);
        Vec3 n, cross;
        Vec3Cross(&cross, Vec3Sub(p1, p0), Vec3Sub(p2, p0));
        const float area = std::sqrt(Vec3Dot(cross, cross)) / 2;
        Vec3Cross(&n, Vec3Sub(p2, p1), Vec3Sub(p0, p1));
        Vec3NormalizeFast(&n, n);
        const Quadric q = PlaneQuadric(n, -Vec3Dot(n, p0), area, area);
        for (int i = 0; i < 3; ++i)
            vertices[v[i]].quadric.Add(q);
    }

    // 5: attribute sums weighted by the surface around each vertex.
    if (hasUv) {
        for (uint32_t v = 0; v < mesh.vertexCount; ++v) {
            Vertex & vertex = vertices[v];
            const float w = vertex.quadric.area, u = Uv(v).x, t = Uv(v).y;
            vertex.sums = {{w, w * u, w * t, w * (u * u + t * t)}};
        }
    }

    // 6: planes across boundary and seam edges keep them in place.
    for (Edge & edge : edges) {
        if (!(edge.flags & (BOUNDARY | SEAM)))
            continue;
        const float weight = (edge.flags & BOUNDARY ? mesh.boundaryWeight : 0.0f) +
                             (edge.flags & SEAM ? mesh.seamWeight : 0.0f);
        for (uint32_t c = edge.firstCorner; c != NONE; c = edgeLinks[c].next) {
            const uint32_t f = c / 3;
            const Vec3 p0 = Position(FaceVertex(f, 0));
            Vec3 n;
            Vec3Cross(&n, Vec3Sub(Position(FaceVertex(f, 1)), p0), Vec3Sub(Position(FaceVertex(f, 2)), p0));
            const float area = std::sqrt(Vec3Dot(n, n)) / 2;
            const Vec3 a = Position(faceVertices[c]);
            Vec3 normal;
            Vec3Cross(&normal, n, Vec3Sub(Position(CornerEnd(c)), a));
            const float length = std::sqrt(Vec3Dot(normal, normal));
            if (!(length > 0))
                continue;
            normal = Vec3MulScalar(normal, 1 / length);
            const Quadric q = PlaneQuadric(normal, -Vec3Dot(normal, a), area * weight, area);
            vertices[faceVertices[c]].quadric.Add(q);
            vertices[CornerEnd(c)].quadric.Add(q);
        }
    }

    // 7: the members of a seam group share their sums.
    for (const uint32_t start : groupStarts) {
        const uint16_t * members = &groupList[start + 1];
        const uint32_t count = groupList[start];
        Quadric q{};
        Sums s{};
        for (uint32_t i = 0; i < count; ++i) {
            q.Add(vertices[members[i]].quadric);
            s.Add(vertices[members[i]].sums);
        }
        for (uint32_t i = 0; i < count; ++i) {
            vertices[members[i]].quadric = q;
            vertices[members[i]].sums = s;
        }
    }

    // 8: locks.
    for (uint32_t i = 0; i < mesh.lockedCount; ++i) {
        ASSERTMSG(mesh.locked[i] < mesh.vertexCount, "MeshReduce");
        vertices[mesh.locked[i]].locked = true;
    }
    // A locked member would have to follow its seam partner: the whole side of a locked vertex
    // stays.
    for (uint32_t i = 0; i < mesh.lockedCount; ++i) {
        uint16_t alone;
        uint32_t count;
        const uint16_t * members = Side(mesh.locked[i], &alone, &count);
        for (uint32_t j = 0; j < count; ++j)
            vertices[members[j]].groupLocked = true;
    }
}

} // namespace IMeshReduce
