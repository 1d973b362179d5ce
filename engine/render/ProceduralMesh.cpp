#include "engine/render/ProceduralMesh.h"

#include "engine/core/Errors.h"

namespace ts {

void Mesh::clear() {
  vertices_.clear();
  triangles_.clear();
  normals_.clear();
  ++version_;
}

void Mesh::setVertices(std::span<const Vec3> vertices) {
  vertices_.assign(vertices.begin(), vertices.end());
  ++version_;
}

void Mesh::setTriangles(std::span<const uint32_t> indices) {
  const size_t whole = indices.size() - indices.size() % 3;
  for (size_t i = 0; i < whole; ++i)
    if (indices[i] >= vertices_.size())
      throw SceneDataError("mesh triangle index " + std::to_string(indices[i]) + " is beyond its " +
                           std::to_string(vertices_.size()) + " vertices");
  triangles_.assign(indices.begin(), indices.begin() + static_cast<std::ptrdiff_t>(whole));
  ++version_;
}

void Mesh::recalculateNormals() {
  normals_.assign(vertices_.size(), Vec3(0.0f));
  for (size_t i = 0; i + 2 < triangles_.size(); i += 3) {
    const uint32_t a = triangles_[i], b = triangles_[i + 1], c = triangles_[i + 2];
    // With x right, y up and z forward, a triangle clockwise seen from the front has
    // (b - a) × (c - a) pointing out of the front; its length is twice the area, so larger
    // triangles weigh more.
    const Vec3 n = glm::cross(vertices_[b] - vertices_[a], vertices_[c] - vertices_[a]);
    normals_[a] += n;
    normals_[b] += n;
    normals_[c] += n;
  }
  for (Vec3& n : normals_) {
    const float len = glm::length(n);
    n = len > 0.0f ? n / len : kUp;
  }
  ++version_;
}

void MeshHolder::describe(ClassBinder<MeshHolder>&) {}
TAPSTORY_CLASS(MeshHolder)

}  // namespace ts
