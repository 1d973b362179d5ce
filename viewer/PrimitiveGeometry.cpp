#include "viewer/PrimitiveGeometry.h"

#include <cmath>
#include <utility>

namespace ts {

namespace {

constexpr float kPi = 3.14159265358979f;

using G = PrimitiveGeometry;

void addQuad(G& g, Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec3 n) {
  auto base = static_cast<uint16_t>(g.vertices.size());
  for (Vec3 p : {a, b, c, d}) g.vertices.push_back({p, n});
  for (int i : {0, 1, 2, 0, 2, 3}) g.indices.push_back(static_cast<uint16_t>(base + i));
}

// A profile of (radius, height) points with their normals in the (radial, y) plane, turned
// about the Y axis. A point given twice with two normals makes a hard edge.
struct ProfilePoint {
  float r, y, nr, ny;
};

void lathe(G& g, const std::vector<ProfilePoint>& profile, int segments) {
  auto base = static_cast<uint16_t>(g.vertices.size());
  for (const ProfilePoint& p : profile) {
    for (int s = 0; s <= segments; ++s) {
      float a = 2.0f * kPi * s / segments;
      float c = std::cos(a), sn = std::sin(a);
      g.vertices.push_back(
          {Vec3(p.r * c, p.y, p.r * sn), glm::normalize(Vec3(p.nr * c, p.ny, p.nr * sn))});
    }
  }
  const int ring = segments + 1;
  for (size_t i = 0; i + 1 < profile.size(); ++i) {
    for (int s = 0; s < segments; ++s) {
      auto at = [&](size_t row, int col) { return static_cast<uint16_t>(base + row * ring + col); };
      uint16_t a = at(i, s), b = at(i, s + 1), c = at(i + 1, s + 1), d = at(i + 1, s);
      for (uint16_t v : {a, b, c, a, c, d}) g.indices.push_back(v);
    }
  }
}

// Half a sphere of radius r centred at height cy, from the pole to the equator (top) or from
// the equator to the pole (bottom), in rows of the profile.
void hemisphere(std::vector<ProfilePoint>& out, float r, float cy, bool top, int rows) {
  for (int i = 0; i <= rows; ++i) {
    float t = static_cast<float>(i) / rows;  // 0 at the first end
    float polar = top ? t * kPi * 0.5f : kPi * 0.5f + t * kPi * 0.5f;
    float nr = std::sin(polar), ny = std::cos(polar);
    out.push_back({r * nr, cy + r * ny, nr, ny});
  }
}

// Puts every triangle in the order that faces outward on screen (see the header): the
// geometric normal by the right-hand rule must point against the vertex normals.
void orient(G& g) {
  for (size_t i = 0; i + 2 < g.indices.size(); i += 3) {
    const Vec3 a = g.vertices[g.indices[i]].position, b = g.vertices[g.indices[i + 1]].position,
               c = g.vertices[g.indices[i + 2]].position;
    Vec3 n = g.vertices[g.indices[i]].normal + g.vertices[g.indices[i + 1]].normal +
             g.vertices[g.indices[i + 2]].normal;
    if (glm::dot(glm::cross(b - a, c - a), n) > 0.0f) std::swap(g.indices[i + 1], g.indices[i + 2]);
  }
}

}  // namespace

PrimitiveGeometry PrimitiveGeometry::build(PrimitiveMesh mesh, Detail detail) {
  // Around the Y axis, and rows of a quarter circle.
  const int segments = detail == Detail::Full ? 24 : 12, rows = detail == Detail::Full ? 8 : 4;
  G g;
  switch (mesh) {
    case PrimitiveMesh::Cube:
      for (int axis = 0; axis < 3; ++axis) {
        for (float sign : {-1.0f, 1.0f}) {
          Vec3 n(0.0f), u(0.0f), v(0.0f);
          n[axis] = sign;
          u[(axis + 1) % 3] = 0.5f;
          v[(axis + 2) % 3] = 0.5f;
          Vec3 c = n * 0.5f;
          addQuad(g, c - u - v, c + u - v, c + u + v, c - u + v, n);
        }
      }
      break;
    case PrimitiveMesh::Sphere: {
      std::vector<ProfilePoint> p;
      hemisphere(p, 0.5f, 0.0f, true, rows);
      p.pop_back();  // the equator is the first row of the lower half
      hemisphere(p, 0.5f, 0.0f, false, rows);
      lathe(g, p, segments);
      break;
    }
    case PrimitiveMesh::Capsule: {
      std::vector<ProfilePoint> p;
      hemisphere(p, 0.5f, 0.5f, true, rows * 3 / 4);
      hemisphere(p, 0.5f, -0.5f, false, rows * 3 / 4);
      lathe(g, p, segments);
      break;
    }
    case PrimitiveMesh::Cylinder:
      lathe(g,
            {{0.0f, 1.0f, 0.0f, 1.0f},
             {0.5f, 1.0f, 0.0f, 1.0f},
             {0.5f, 1.0f, 1.0f, 0.0f},
             {0.5f, -1.0f, 1.0f, 0.0f},
             {0.5f, -1.0f, 0.0f, -1.0f},
             {0.0f, -1.0f, 0.0f, -1.0f}},
            segments);
      break;
    case PrimitiveMesh::Plane:
      addQuad(g, {-5, 0, -5}, {5, 0, -5}, {5, 0, 5}, {-5, 0, 5}, kUp);
      break;
    case PrimitiveMesh::Quad:
    case PrimitiveMesh::Count:
      addQuad(g, {-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}, -kForward);
      break;
  }
  orient(g);
  return g;
}

}  // namespace ts
