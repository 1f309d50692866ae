// The regions of the ground geometry query: tests of a square and of a triangle, in world
// coordinates, that decide where the gathering descends and which triangles it takes.
#pragma once
#include "Base/rtl/RtlMath.h"

class CTrnGeoRegion {
public:
    virtual ~CTrnGeoRegion() = default;
    virtual bool Square(const RectF & square) const = 0;
    virtual bool Triangle(const Vec3 & a, const Vec3 & b, const Vec3 & c) const = 0;
};

class CTrnGeoDisc : public CTrnGeoRegion {
public:
    explicit CTrnGeoDisc(const Vec3 & disc) : m_disc(disc) {}
    // The square overlaps the disc's bounding square.
    bool Square(const RectF & square) const override;
    // A corner inside the circle, an edge meeting it or the centre inside the triangle.
    bool Triangle(const Vec3 & a, const Vec3 & b, const Vec3 & c) const override;

private:
    Vec3 m_disc;  // x, y, radius
};

class CTrnGeoQuad : public CTrnGeoRegion {
public:
    explicit CTrnGeoQuad(const Vec2 quad[4]) : m_quad{quad[0], quad[1], quad[2], quad[3]} {}
    // An edge of the quadrilateral meets the square, or else its top-right corner lies inside.
    bool Square(const RectF & square) const override;
    // An edge of each crosses, or else Q0 lies in the triangle, or else its first corner in the
    // quadrilateral.
    bool Triangle(const Vec3 & a, const Vec3 & b, const Vec3 & c) const override;
    // Strictly inside: right of every edge (the corners run clockwise with y up).
    bool Inside(const Vec2 & p) const;

private:
    Vec2 m_quad[4];
};
