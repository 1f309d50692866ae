/*
 * Stores particles as parallel arrays, so index i across them makes up one particle. Length
 * changes go through Each, which runs one function on every array and so keeps their sizes equal,
 * while Get and Set gather and scatter a whole particle at one index.
 */
#include "Engine/Gr/GrCloudInt.h"

namespace IGrCloud {

template <typename F> void CParticles::Each(F f) {
    for (std::vector<float> * field : {&x, &y, &z, &vx, &vy, &vz, &ax, &ay, &az, &inverseMass, &age, &life})
        f(*field);
    f(variant);
}

void CParticles::Reserve(size_t count) {
    Each([count](auto & field) { field.reserve(count); });
}

void CParticles::Add(const GrCloudParticle & p) {
    const size_t count = Size() + 1;
    Each([count](auto & field) { field.resize(count); });
    Set(count - 1, p);
}

GrCloudParticle CParticles::Get(size_t i) const {
    return {{x[i], y[i], z[i]}, {vx[i], vy[i], vz[i]}, {ax[i], ay[i], az[i]}, inverseMass[i], age[i], life[i],
            variant[i]};
}

void CParticles::Set(size_t i, const GrCloudParticle & p) {
    x[i] = p.position.x, y[i] = p.position.y, z[i] = p.position.z;
    vx[i] = p.velocity.x, vy[i] = p.velocity.y, vz[i] = p.velocity.z;
    ax[i] = p.acceleration.x, ay[i] = p.acceleration.y, az[i] = p.acceleration.z;
    inverseMass[i] = p.inverseMass;
    age[i] = p.age;
    life[i] = p.life;
    variant[i] = p.variant;
}

// The last particle fills the hole, so order is not kept and a loop that removes while walking
// must visit i again. i must be below the size.
void CParticles::Remove(size_t i) {
    Each([i](auto & field) {
        field[i] = field.back();
        field.pop_back();
    });
}

// order[i] is the old index of the particle that lands at i: {2, 0} puts old particle 2 first and
// 0 second, and drops the rest.
void CParticles::Reorder(const std::vector<uint32_t> & order) {
    Each([&](auto & field) {
        std::remove_reference_t<decltype(field)> moved(order.size());
        for (size_t i = 0; i < order.size(); ++i)
            moved[i] = field[order[i]];
        field.swap(moved);
    });
}

} // namespace IGrCloud
